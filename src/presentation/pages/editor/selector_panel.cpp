/*
 * Funnels a left click, an activating key press and an accessibility request into one replaceable
 * action, and paints the error border on top of the container's own drawing.
 */
#include "presentation/pages/editor/selector_panel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

SelectorPanel::SelectorPanel(QWidget* parent) : NeumorphicContainer(parent) {
    setFocusPolicy(Qt::TabFocus);
    setFocusRingOwner(this);
}

void SelectorPanel::accessibleActivate() {
    if (action && isEnabled())
        action();
}

void SelectorPanel::keyPressEvent(QKeyEvent* event) {
    // A key that does not activate, or one pressed while no action is set, goes on to the
    // container.
    if (!(action && activateByKey(event)))
        NeumorphicContainer::keyPressEvent(event);
}

void SelectorPanel::setError(bool error) {
    setProperty("error", error);
    update();
}

void SelectorPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action)
        action();
}

void SelectorPanel::paintEvent(QPaintEvent* event) {
    NeumorphicContainer::paintEvent(event);
    if (!property("error").toBool())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(Qt::red), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inwards on each side keeps the one pixel line inside the surface.
    painter.drawRoundedRect(surfaceRect().adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
