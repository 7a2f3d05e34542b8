#pragma once

#include <memory>

class QVariantAnimation;
class QWidget;

// A painted number (a depth, a thumb's place) that glides to each new target and repaints its widget on every
// step. It jumps instead while animations are off or the widget is hidden, so tests and screenshots see the end.
class AnimatedValue {
public:
    AnimatedValue(QWidget* owner, double value, int durationMs);
    ~AnimatedValue();
    AnimatedValue(const AnimatedValue&) = delete;
    AnimatedValue& operator=(const AnimatedValue&) = delete;

    double value() const { return _value; }
    void animateTo(double target);
    // Stops a running glide where it is and shows `value` at once.
    void jumpTo(double value);

private:
    QWidget* _owner;
    double _value;
    int _durationMs;
    std::unique_ptr<QVariantAnimation> _animation;
};
