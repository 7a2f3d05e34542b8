#pragma once

#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class NeumorphicContainer;
class QGridLayout;
class QLabel;

// One row of the settings page: a raised panel with a leading mark, a bold title over a subtitle and an optional
// trailing control; a tile with an action runs it when clicked. When the tile is too narrow to give the texts
// room beside the trailing control, the control moves under them. A tile with an action is a button named by its
// title (Tab, Space and Return reach and press it); one without is the group that names its trailing control.
class SettingsTile : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    // The mark that shows a colour of its own as a swatch rather than an icon.
    static constexpr IconData swatchIcon = Icons::circle;

    explicit SettingsTile(QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    bool isTappable() const { return bool(_onTap); }

    void setTitle(const QString& title);
    // The icon in the given colour, or in the theme's icon colour; the swatch icon with a colour is a swatch.
    void setMark(IconData icon, std::optional<QColor> iconColor);
    // The subtitle in the given colour (bold), or in the theme's subtitle colour.
    void setSubtitle(const QString& text, std::optional<QColor> color = std::nullopt);
    void setTrailing(QWidget* trailing);
    void setAction(std::function<void()> onTap);

    // The mark's colour now: the swatch's fill or the icon's colour.
    QColor markColor() const;
    QLabel* subtitleLabel() const { return _subtitle; }
    QLabel* markLabel() const { return _icon; }
    QWidget* trailing() const { return _trailing; }
    bool isTrailingBelow() const { return _trailingBelow; }

    QAccessible::Role accessibleRole() const override;
    QString accessibleLabel() const override { return title(); }
    void accessibleActivate() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static constexpr int markSize = 28;
    static constexpr int markSpacing = 16;
    // The least width the title and subtitle keep beside a trailing control.
    static constexpr int minTextWidth = 180;

    void _placeTrailing();
    // Margins around the tile's content.
    int _chromeWidth() const;

    NeumorphicContainer* _panel;
    QGridLayout* _grid;
    QWidget* _trailing = nullptr;
    bool _trailingBelow = false;
    QString _subtitleText;
    NeumorphicContainer* _swatch;
    QLabel* _icon;
    QLabel* _title;
    QLabel* _subtitle;
    std::optional<QColor> _iconColor;
    std::function<void()> _onTap;
};
