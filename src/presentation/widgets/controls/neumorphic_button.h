#pragma once

#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"
#include "presentation/widgets/painting/theme_colors.h"

#include <QAbstractButton>

#include <optional>

// A soft-shadow button holding an optional icon and an optional label, both in its content colour.
// It sinks flat while held. Disabled, it lies flat with its icon and label in grey.
class NeumorphicButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NeumorphicButton(QWidget* parent = nullptr);
    NeumorphicButton(std::optional<IconData> icon, const QString& text, QWidget* parent = nullptr);

    double depth() const { return _depth; }
    void setDepth(double depth);
    std::optional<IconData> iconData() const { return _icon; }
    void setIconData(std::optional<IconData> icon);
    // Colour of the icon and the label while enabled; until one is set, the current theme's text colour.
    QColor contentColor() const;
    // What is painted now: the disabled look wins over depth and content colour.
    QColor shownContentColor() const;
    double shownDepth() const;
    static QColor disabledContentColor();
    // The room left around the surface for the shadows: content laid inside the button keeps within it.
    QMargins surfaceMargins() const;
    void setContentColor(const QColor& color);
    void setIconSize(int pixelSize);
    void setBold(bool bold);
    void setLightShadow(ShadowColor role, const std::optional<QColor>& custom = std::nullopt);
    void setShape(SoftShadowStyle::Shape shape, double radius = 12);
    void setPadding(int horizontal, int vertical);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont labelFont() const;
    int room() const;

    double _depth = 2;
    std::optional<IconData> _icon;
    std::optional<QColor> _contentColor;
    int _iconSize = 20;
    bool _bold = true;
    ShadowColor _shadowRole = ShadowColor::Light;
    std::optional<QColor> _customShadow;
    SoftShadowStyle::Shape _shape = SoftShadowStyle::Shape::RoundRect;
    double _radius = 12;
    int _padH = 16;
    int _padV = 10;
};
