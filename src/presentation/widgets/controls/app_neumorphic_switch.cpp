/*
 * Paints an on/off switch whose thumb glides between its two ends and turns mouse clicks into
 * requests. A click does not change the value: it emits changed with the opposite value, and the
 * switch moves only when setValue is called in answer. The boolean is the truth for assistive
 * technology and the thumb's colour, while a separate position from 0 to 1 drives the thumb's
 * place and the track's blend.
 */
#include "presentation/widgets/controls/app_neumorphic_switch.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
const double kMargin = 6; // room for the shadows
}

AppNeumorphicSwitch::AppNeumorphicSwitch(bool value, QWidget* parent)
    : QWidget(parent), _value(value), _position(this, value ? 1.0 : 0.0, 200) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The colours are looked up at paint time, so a theme change needs no more than a repaint.
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
}

void AppNeumorphicSwitch::setValue(bool value) {
    // Setting the same value again neither restarts the glide nor notifies anyone.
    if (value == _value)
        return;
    _value = value;
    _position.animateTo(value ? 1.0 : 0.0);
    QAccessible::State changed;
    // Marks the checked state as the one that changed, also when the switch goes off; the new
    // value is read from addAccessibleState.
    changed.checked = true;
    Accessibility::notifyState(this, changed);
}

void AppNeumorphicSwitch::addAccessibleState(QAccessible::State& state) const {
    state.checkable = true;
    state.checked = _value;
}

void AppNeumorphicSwitch::setSwitchHeight(double height) {
    _height = height;
    // The size hint depends on the height, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QColor AppNeumorphicSwitch::trackColor() const {
    return _value ? NeumorphicConstants::accentColor : NeumorphicConstants::getInputColor();
}

// The switch's own theme takes the base colour when on and the accent colour when off; the thumb wears it.
QColor AppNeumorphicSwitch::thumbColor() const {
    return _value ? NeumorphicConstants::getBaseColor() : NeumorphicConstants::accentColor;
}

QColor AppNeumorphicSwitch::lightShadowColor() const {
    return NeumorphicConstants::getShadowLightColor().value_or(QColor(Qt::white));
}

QSize AppNeumorphicSwitch::sizeHint() const {
    // The track is twice as wide as high, with the margin on each side: a height of 30 gives 72 by
    // 42.
    return QSize(int(std::ceil(_height * 2 + 2 * kMargin)), int(std::ceil(_height + 2 * kMargin)));
}

void AppNeumorphicSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(kMargin, (height() - _height) / 2.0, _height * 2, _height);
    const double position = _position.value();

    SoftShadowStyle trackStyle;
    trackStyle.depth = -2;
    trackStyle.shape = SoftShadowStyle::Shape::Stadium;
    trackStyle.lightShadow = lightShadowColor();
    // Between the two track colours while the thumb travels.
    trackStyle.color =
        NeumorphicConstants::lerp(NeumorphicConstants::getInputColor(), NeumorphicConstants::accentColor, position);
    if (position == 0.0 || position == 1.0)
        trackStyle.color = trackColor();
    SoftShadowPainter::paint(painter, track, trackStyle);

    const double pad = std::max(2.0, _height * 0.1);
    const double d = _height - 2 * pad;
    // With a height of 30 the pad is 3 and the thumb 24 across, which leaves 60 - 6 - 24 = 30 to
    // travel; at position 0.5 the thumb starts 18 from the track's left edge.
    const double x = track.left() + pad + (track.width() - 2 * pad - d) * position;
    SoftShadowStyle thumb;
    thumb.depth = _pressed ? 1 : 2;
    thumb.shape = SoftShadowStyle::Shape::Circle;
    thumb.surface = SoftShadowStyle::Surface::Concave;
    thumb.lightShadow = lightShadowColor();
    thumb.color = thumbColor();
    SoftShadowPainter::paint(painter, QRectF(x, track.top() + pad, d, d), thumb);

    if (!isEnabled()) {
        QColor veil = NeumorphicConstants::getBaseColor();
        // A half-clear layer of the base colour over track and thumb makes a disabled switch look
        // faded.
        veil.setAlphaF(0.45);
        painter.setPen(Qt::NoPen);
        painter.setBrush(veil);
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), _height / 2 + 2, _height / 2 + 2);
    }
    if (hasFocus())
        SoftShadowPainter::paintFocusRing(painter, track.adjusted(-3, -3, 3, 3), _height / 2 + 3);
}

void AppNeumorphicSwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) {
        _pressed = true;
        update();
    }
    event->accept();
}

void AppNeumorphicSwitch::mouseReleaseEvent(QMouseEvent* event) {
    // Kept before the reset, because only a release that follows a press on the switch counts;
    // letting go outside its rectangle cancels the click.
    const bool wasPressed = _pressed;
    _pressed = false;
    update();
    if (event->button() == Qt::LeftButton && wasPressed && rect().contains(event->position().toPoint()))
        request();
    event->accept();
}

void AppNeumorphicSwitch::keyPressEvent(QKeyEvent* event) {
    if (activateByKey(event))
        return;
    QWidget::keyPressEvent(event);
}

void AppNeumorphicSwitch::request() {
    if (isEnabled())
        emit changed(!_value);
}
