/*
 * Paints a tool button by hand in layers: a faint disc, the icon, a focus ring. Painting and hit
 * testing both take their geometry from circle(), so the round shape on screen is also the one
 * that takes clicks. Hover, press and focus are read from the widget at each paint, not stored
 * here.
 */
#include "presentation/widgets/controls/circle_icon_button.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"

#include <QPainter>

namespace {
// Room around the icon for the ring and its antialiasing.
constexpr int ringRoom = 5;
constexpr double ringWidth = 2;
} // namespace

CircleIconButton::CircleIconButton(IconData icon, QColor color, int iconSize, QWidget* parent)
    : QToolButton(parent), _icon(icon), _color(std::move(color)), _iconSize(iconSize) {
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on enter and leave; the disc needs that, since underMouse() is read only
    // while painting.
    setAttribute(Qt::WA_Hover);
    setIconSize(QSize(iconSize, iconSize));
    // The disc and the ring take the theme's colours.
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
}

QSize CircleIconButton::sizeHint() const {
    const int side = _iconSize + 2 * ringRoom;
    return {side, side};
}

QRectF CircleIconButton::circle() const {
    // The largest centred circle that leaves one pixel free at the edge: a 34 by 34 button gets a
    // diameter of 32, starting at (1, 1).
    const double side = std::min(width(), height()) - 2.0;
    return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

bool CircleIconButton::hitButton(const QPoint& position) const {
    const QRectF c = circle();
    const QPointF d = QPointF(position) - c.center();
    return d.x() * d.x() + d.y() * d.y() <= (c.width() / 2) * (c.width() / 2);
}

void CircleIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF c = circle();
    QColor disc = NeumorphicConstants::getTextColor();
    const double shade = isDown() ? 0.16 : (underMouse() && isEnabled() ? 0.08 : 0);
    if (shade > 0) {
        disc.setAlphaF(shade);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(c);
    }
    QColor glyph = _color;
    if (!isEnabled())
        glyph.setAlphaF(0.4);
    const QRectF iconBox(c.center().x() - _iconSize / 2.0, c.center().y() - _iconSize / 2.0, _iconSize, _iconSize);
    MaterialIcons::paint(p, iconBox, _icon, glyph, _iconSize);
    if (hasFocus()) {
        p.setPen(QPen(NeumorphicConstants::accentColor, ringWidth));
        p.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the path shrinks by half the pen's width to keep the ring's
        // outer edge on the circle.
        const double inset = ringWidth / 2;
        p.drawEllipse(c.adjusted(inset, inset, -inset, -inset));
    }
}
