#pragma once

#include "presentation/pages/shell/menu_model.h"
#include "presentation/widgets/controls/accessible_control.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QRectF>

#include <optional>

// A toolbar button of the top menu bar: sunk in (-2) when selected, raised (2) while the pointer is over it,
// flat otherwise. It holds an icon (or the planning boards' stacked calendar) above a short label. To assistive
// technology an entry is a tab of the bar, selected while its page is on screen; a group's opens a pop-up.
class HoverToolbarButton : public QAbstractButton, public AccessibleControl {
    Q_OBJECT
public:
    HoverToolbarButton(const MenuEntry& entry, QWidget* parent = nullptr);

    const MenuEntry& entry() const { return _entry; }
    bool isSelected() const { return _isSelected; }
    void setSelected(bool selected);
    bool isHovered() const { return _isHovered; }
    double depth() const { return depthOf(_isSelected, _isHovered); }
    double intensity() const { return intensityOf(_isSelected); }
    // The colour of icon and label: the accent when selected, red for the logout, else the text colour.
    QColor contentColor() const;
    void setFixedContentColor(const QColor& color) { _fixedColor = color; }

    // Narrower, for a bar short of room: only the label's own width and a little padding, the label still whole.
    void setCompact(bool compact);
    bool isCompact() const { return _compact; }
    // The width it takes, compact or not.
    int widthFor(bool compact) const;

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override;
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Left and Right go along the bar's entries and stop at its ends; Down opens a group.
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static constexpr double kRadius = 8;
    static double depthOf(bool selected, bool hovered) { return selected ? -2 : hovered ? 2 : 0; }
    static double intensityOf(bool selected) { return selected ? 1.0 : 0.9; }
    QRectF _surface() const;
    QPixmap _look() const { return _lookOf(_isSelected, _isHovered); }
    QPixmap _lookOf(bool selected, bool hovered) const;
    QColor _contentColorOf(bool selected) const;

    MenuEntry _entry;
    bool _isSelected = false;
    bool _isHovered = false;
    std::optional<QColor> _fixedColor;
    bool _compact = false;
};
