#pragma once

#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/controls/animated_value.h"

#include <QColor>
#include <QWidget>

#include <optional>

// A controlled switch: a click asks for the other value through `changed`; the owner sets `value`. To assistive
// technology it is a check box, named by the label the caller gives it (a buddy label or an accessible name).
class AppNeumorphicSwitch : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit AppNeumorphicSwitch(bool value = false, QWidget* parent = nullptr);

    bool value() const { return _value; }
    void setValue(bool value);
    // Height of the switch; the width follows.
    void setSwitchHeight(double height);
    double switchHeight() const { return _height; }

    // What the switch paints now, from the palette and the accent colour.
    QColor trackColor() const;
    QColor thumbColor() const;
    QColor lightShadowColor() const;

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    void addAccessibleState(QAccessible::State& state) const override;
    void accessibleActivate() override { request(); }

signals:
    void changed(bool newValue);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void request();

    bool _value;
    double _height = 28;
    AnimatedValue _position; // thumb position, 0 off to 1 on
    bool _pressed = false;
};
