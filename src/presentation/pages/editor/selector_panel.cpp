#include "presentation/pages/editor/selector_panel.h"

#include <QMouseEvent>
#include <QPainter>

SelectorPanel::SelectorPanel(QWidget* parent) : NeumorphicContainer(parent) {}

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
    painter.drawRoundedRect(surfaceRect().adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
