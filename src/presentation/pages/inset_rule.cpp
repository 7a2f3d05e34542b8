/*
 * Draws the groove as a soft shadow of radius 1 over the widget's whole area. The surface is kept
 * as a palette entry and resolved at each paint, so a theme change needs a repaint only.
 */
#include "presentation/pages/inset_rule.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QPainter>

InsetRule::InsetRule(double depth, PaletteColor surface, QWidget* parent)
    : QWidget(parent), _depth(depth), _surface(surface) {}

void InsetRule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    SoftShadowStyle style;
    style.depth = _depth;
    style.color = ThemeColors::resolve(_surface);
    style.lightShadow = NeumorphicConstants::getShadowLightColorInset();
    style.radius = 1;
    SoftShadowPainter::paint(p, QRectF(rect()), style);
}
