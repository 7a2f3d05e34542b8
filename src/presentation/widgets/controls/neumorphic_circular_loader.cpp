/*
 * Paints a busy indicator, an arc turning on a raised disc. While the widget is shown, a timer
 * advances one angle and asks for a repaint, which draws the arc from that angle. The size hint
 * and the painting work out the disc by the same sum, so a change to one must be made in the
 * other.
 */
#include "presentation/widgets/controls/neumorphic_circular_loader.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_animations.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {
const double kDepth = 4;
// The gap between ring and disc edge: a ring of 40 gets 12, and one of 20 or less gets the minimum
// of 6.
double inner(double size) {
    return std::max(6.0, size * 0.3);
}
} // namespace

NeumorphicCircularLoader::NeumorphicCircularLoader(double size, QWidget* parent)
    : QWidget(parent), _size(size), _timer(new QTimer(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _timer->setInterval(16);
    connect(_timer, &QTimer::timeout, this, [this] {
        // Six degrees a tick makes a full turn in 60 ticks, a little under a second.
        _angle = std::fmod(_angle + 6.0, 360.0);
        update();
    });
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
}

QSize NeumorphicCircularLoader::sizeHint() const {
    const int side = int(std::ceil(_size + 2 * inner(_size) + 2 * SoftShadowPainter::shadowExtent(kDepth)));
    return QSize(side, side);
}

void NeumorphicCircularLoader::showEvent(QShowEvent*) {
    // With animations off the timer stays stopped and the arc is painted still.
    if (NeumorphicAnimations::enabled())
        _timer->start();
}

void NeumorphicCircularLoader::hideEvent(QHideEvent*) {
    _timer->stop();
}

void NeumorphicCircularLoader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double disc = _size + 2 * inner(_size);
    const QRectF panel(QPointF(width() / 2.0 - disc / 2.0, height() / 2.0 - disc / 2.0), QSizeF(disc, disc));
    SoftShadowStyle s;
    s.depth = kDepth;
    s.shape = SoftShadowStyle::Shape::Circle;
    s.color = NeumorphicConstants::getBaseColor();
    s.lightShadow = NeumorphicConstants::getShadowLightColor();
    SoftShadowPainter::paint(painter, panel, s);

    const double stroke = 3;
    // A pen straddles its path, so the path is inset by half the stroke: a ring of 40 has a path
    // 37 wide and its outer edge at 40.
    const QRectF ring = QRectF(panel.center() - QPointF(_size / 2, _size / 2), QSizeF(_size, _size))
                            .adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPen pen(NeumorphicConstants::accentColor, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A quarter-turn arc that spins; Qt angles are in sixteenths of a degree, counter-clockwise.
    painter.drawArc(ring, int(-_angle * 16) + 90 * 16, 270 * 16 / 2);
}
