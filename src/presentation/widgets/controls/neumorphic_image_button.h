#pragma once

#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/controls/animated_value.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// A raised button around any content (an icon, or an icon and a label); it sinks flat while a pointer is held
// on it, and only when it has an action. Disabled, it lies flat with its content faded and ignores the pointer.
// With an action, Tab reaches it and Space or Return press it; it is a button named by its tooltip.
class NeumorphicImageButton : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    NeumorphicImageButton(std::function<void()> onPressed, QWidget* child, const QString& tooltip,
                          QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);
    bool isPressed() const { return _isPressed; }
    // The depth the button shows at the end of its animation: 0 while pressed or disabled, 2 otherwise.
    double depth() const;
    QWidget* child() const { return _child; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void accessibleActivate() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _onPointerDown();
    void _resetState();

    std::function<void()> _onPressed;
    QPointer<QWidget> _child;
    bool _isPressed = false;
    bool _tracking = false; // a press that may still become a tap
    AnimatedValue _shownDepth;
};
