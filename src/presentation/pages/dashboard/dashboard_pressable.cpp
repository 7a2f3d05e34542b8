#include "presentation/pages/dashboard/dashboard_pressable.h"

#include "core/theme/neumorphic_constants.h"

#include <QMouseEvent>
#include <QPainter>

DashboardPressable::DashboardPressable(const QString& name, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), _onPressed(std::move(onPressed)) {
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
}

SoftShadowStyle DashboardPressable::raisedStyle(double depth, const QColor& color) {
    SoftShadowStyle style;
    style.depth = depth;
    style.color = color;
    style.lightShadow = NeumorphicConstants::getShadowLightColor();
    return style;
}

void DashboardPressable::paintFace(const SoftShadowStyle& style, double inset, IconData glyph, const QColor& color,
                                   int glyphSize) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    SoftShadowPainter::paint(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), style);
    MaterialIcons::paint(p, QRectF(rect()), glyph, color, glyphSize);
}

void DashboardPressable::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void DashboardPressable::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint()) && _onPressed)
        _onPressed();
}
