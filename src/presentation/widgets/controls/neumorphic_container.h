#pragma once

#include "presentation/widgets/painting/soft_shadow_painter.h"
#include "presentation/widgets/painting/theme_colors.h"

#include <QWidget>

// A soft-shadow panel that holds other widgets (set a layout on it). Its margins leave room for the shadows.
class NeumorphicContainer : public QWidget {
    Q_OBJECT
public:
    explicit NeumorphicContainer(QWidget* parent = nullptr);

    double depth() const { return _depth; }
    void setDepth(double depth);
    void setColor(PaletteColor role, const QColor& custom = {});
    void setLightShadow(ShadowColor role, const std::optional<QColor>& custom = std::nullopt);
    void setShape(SoftShadowStyle::Shape shape, double radius = 12);
    void setLightSource(SoftShadowStyle::LightSource source);
    // Space between the surface's edge and the content.
    void setPadding(int padding);
    // Room reserved for the shadows; defaults to what the depth needs.
    void setShadowRoom(int room);
    // A sticky action bar's shadow spreads above, to the right and below, never to the left: the surface reaches
    // the left edge and what the shadow would paint beyond it is cut off.
    void setLeftShadowClipped(bool clipped);
    // The keyboard focus ring around the surface while `owner` has the focus (a control drawn as this panel).
    void setFocusRingOwner(QWidget* owner);

    QColor color() const;
    std::optional<QColor> lightShadow() const;
    SoftShadowStyle style() const;
    QRectF surfaceRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMargins();
    int room() const;

    double _depth = 0;
    PaletteColor _colorRole = PaletteColor::Base;
    QColor _customColor;
    ShadowColor _shadowRole = ShadowColor::Light;
    std::optional<QColor> _customShadow;
    SoftShadowStyle::Shape _shape = SoftShadowStyle::Shape::RoundRect;
    double _radius = 12;
    SoftShadowStyle::LightSource _lightSource = SoftShadowStyle::LightSource::TopLeft;
    int _padding = 0;
    int _shadowRoom = -1;
    bool _leftShadowClipped = false;
    QWidget* _ringOwner = nullptr;
};
