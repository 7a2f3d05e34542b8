/*
 * Moves one number to its target over a fixed time and asks the owner to repaint as it goes. The
 * owner must outlive this object, which keeps a plain pointer to it.
 */
#include "presentation/widgets/controls/animated_value.h"

#include "presentation/widgets/controls/neumorphic_animations.h"

#include <QVariantAnimation>
#include <QWidget>

AnimatedValue::AnimatedValue(QWidget* owner, double value, int durationMs)
    : _owner(owner), _value(value), _durationMs(durationMs) {}

AnimatedValue::~AnimatedValue() = default;

void AnimatedValue::animateTo(double target) {
    if (!NeumorphicAnimations::enabled() || !_owner->isVisible()) {
        jumpTo(target);
        return;
    }
    if (!_animation) {
        _animation = std::make_unique<QVariantAnimation>();
        _animation->setDuration(_durationMs);
        _animation->setEasingCurve(QEasingCurve::Linear);
        QObject::connect(_animation.get(), &QVariantAnimation::valueChanged, _owner, [this](const QVariant& v) {
            _value = v.toDouble();
            _owner->update();
        });
    }
    _animation->stop();
    // A new target starts from the value now shown: turned back to 0 at 0.4, the glide runs from
    // 0.4 to 0 over the full duration.
    _animation->setStartValue(_value);
    _animation->setEndValue(target);
    _animation->start();
}

void AnimatedValue::jumpTo(double value) {
    if (_animation)
        _animation->stop();
    _value = value;
    _owner->update();
}
