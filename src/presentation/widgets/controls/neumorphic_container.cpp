/*
 * Paints a soft-shadow surface behind whatever layout is set on the panel. The setters store the
 * look, and each paint gathers it into a style and resolves the colours anew, so a theme change
 * needs only a repaint. The room kept for the shadows feeds both the content margins and the
 * painted surface, which keeps the content at the padding's distance from the surface's edge.
 */
#include "presentation/widgets/controls/neumorphic_container.h"

#include "core/providers/theme_provider.h"

#include <QPainter>

#include <cmath>

NeumorphicContainer::NeumorphicContainer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
    updateMargins();
}

void NeumorphicContainer::setDepth(double depth) {
    _depth = depth;
    updateMargins();
    update();
}

void NeumorphicContainer::setColor(PaletteColor role, const QColor& custom) {
    _colorRole = role;
    _customColor = custom;
    update();
}

void NeumorphicContainer::setLightShadow(ShadowColor role, const std::optional<QColor>& custom) {
    _shadowRole = role;
    _customShadow = custom;
    update();
}

void NeumorphicContainer::setShape(SoftShadowStyle::Shape shape, double radius) {
    _shape = shape;
    _radius = radius;
    update();
}

void NeumorphicContainer::setLightSource(SoftShadowStyle::LightSource source) {
    _lightSource = source;
    update();
}

// Padding moves only the content; the surface does not depend on it.
void NeumorphicContainer::setPadding(int padding) {
    _padding = padding;
    updateMargins();
}

void NeumorphicContainer::setShadowRoom(int room) {
    _shadowRoom = room;
    updateMargins();
}

void NeumorphicContainer::setLeftShadowClipped(bool clipped) {
    _leftShadowClipped = clipped;
    updateMargins();
    update();
}

// A negative setting means automatic, taken from the depth; 0 is a real choice and reserves
// nothing.
int NeumorphicContainer::room() const {
    return _shadowRoom >= 0 ? _shadowRoom : int(std::ceil(SoftShadowPainter::shadowExtent(_depth)));
}

// Must run after any change to depth, padding, shadow room or clipping. With a room of 6 and a
// padding of 4 the margins are 10 and the surface is inset by 6; clipped, the left margin is 4 and
// the surface starts at 0.
void NeumorphicContainer::updateMargins() {
    const int m = room() + _padding;
    setContentsMargins(_leftShadowClipped ? _padding : m, m, m, m);
}

QColor NeumorphicContainer::color() const {
    return ThemeColors::resolve(_colorRole, _customColor);
}

std::optional<QColor> NeumorphicContainer::lightShadow() const {
    return ThemeColors::resolve(_shadowRole, _customShadow);
}

SoftShadowStyle NeumorphicContainer::style() const {
    SoftShadowStyle s;
    s.depth = _depth;
    s.color = color();
    s.lightShadow = lightShadow();
    s.shape = _shape;
    s.radius = _radius;
    s.lightSource = _lightSource;
    return s;
}

QRectF NeumorphicContainer::surfaceRect() const {
    const int r = room();
    return QRectF(rect()).adjusted(_leftShadowClipped ? 0 : r, r, -r, -r);
}

void NeumorphicContainer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SoftShadowPainter::paint(painter, surfaceRect(), style());
    // Around the surface, or just inside the edge where the surface fills the panel (an inset one has no shadow room).
    if (_ringOwner && _ringOwner->hasFocus())
        SoftShadowPainter::paintFocusRing(
            painter, surfaceRect().adjusted(-2, -2, 2, 2).intersected(QRectF(rect()).adjusted(1, 1, -1, -1)),
            _radius + 2);
}

// The owner is kept as a plain pointer and read at each paint, so it must outlive the panel or be
// replaced by null. Its focus changes are not watched here: the panel needs an update when they
// happen.
void NeumorphicContainer::setFocusRingOwner(QWidget* owner) {
    _ringOwner = owner;
    update();
}
