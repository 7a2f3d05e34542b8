#include "presentation/app/wheel_router.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
// The wheel's turn as it reaches another widget: the same turn at the same point on the screen. Whether it took it.
bool deliver(QWidget* to, QWheelEvent* wheel, QPoint pixelDelta, QPoint angleDelta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(to->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), pixelDelta, angleDelta,
                      wheel->buttons(), modifiers, wheel->phase(), wheel->inverted(), wheel->source(),
                      wheel->pointingDevice());
    event.setTimestamp(wheel->timestamp());
    QCoreApplication::sendEvent(to, &event);
    return event.isAccepted();
}

// Hands the wheel to the control's holders, nearest first, as Qt hands on a wheel that a widget leaves: to each
// until one takes it, never past the window.
void passOn(QWidget* control, QWheelEvent* wheel) {
    for (QWidget* holder = control->parentWidget(); holder; holder = holder->parentWidget()) {
        if (deliver(holder, wheel, wheel->pixelDelta(), wheel->angleDelta(), wheel->modifiers()) ||
            holder->isWindow() || holder->testAttribute(Qt::WA_NoMousePropagation))
            break;
    }
    // Taken here in any case: the control must not have it, nor Qt hand it on a second time.
    wheel->accept();
}
} // namespace

WheelRouter::WheelRouter(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

WheelRouter::~WheelRouter() {
    qApp->removeEventFilter(this);
}

bool WheelRouter::holdsValue(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object) ||
           (qobject_cast<const QAbstractSlider*>(object) && !qobject_cast<const QScrollBar*>(object));
}

QAbstractScrollArea* WheelRouter::areaOfViewport(const QWidget* widget) {
    auto* area = widget ? qobject_cast<QAbstractScrollArea*>(widget->parentWidget()) : nullptr;
    return area && area->viewport() == widget ? area : nullptr;
}

void WheelRouter::sendSideways(QWidget* viewport, QWheelEvent* wheel) {
    const QPoint angle = wheel->angleDelta();
    const QPoint pixels = wheel->pixelDelta();
    wheel->setAccepted(
        deliver(viewport, wheel, QPoint(pixels.y(), 0), QPoint(angle.y(), 0), wheel->modifiers() & ~Qt::ShiftModifier));
}

bool WheelRouter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish && holdsValue(watched)) {
        // Qt's default lets the wheel give such a control the focus on its way past.
        auto* control = static_cast<QWidget*>(watched);
        if ((control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
    }
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (holdsValue(widget)) {
        passOn(widget, wheel);
        return true;
    }
    const QPoint angle = wheel->angleDelta();
    if ((wheel->modifiers() & Qt::ShiftModifier) && angle.x() == 0 && angle.y() != 0 && areaOfViewport(widget)) {
        // Left untaken (nothing to move that way), a real wheel goes on to the areas around, as Qt hands it on.
        sendSideways(widget, wheel);
        return true;
    }
    return false;
}
