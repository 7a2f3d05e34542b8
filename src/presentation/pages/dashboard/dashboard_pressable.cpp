/*
 * Turns mouse releases, keys and accessibility actions into one stored callback, and draws the
 * surface, glyph and focus ring of a small control. Mouse and accessibility run the callback
 * themselves, while keys go through activateByKey first. A kind derived from this class draws
 * itself in its own paint handler, with paintFace at hand, and event adds the ring afterwards.
 */
#include "presentation/pages/dashboard/dashboard_pressable.h"

#include "core/theme/neumorphic_constants.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

DashboardPressable::DashboardPressable(const QString& name, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), _onPressed(std::move(onPressed)) {
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
    // As the soft buttons: reached by Tab, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

SoftShadowStyle DashboardPressable::raisedStyle(double depth, const QColor& color) {
    SoftShadowStyle style;
    style.depth = depth;
    style.color = color;
    style.lightShadow = NeumorphicConstants::getShadowLightColor();
    return style;
}

void DashboardPressable::paintFace(const SoftShadowStyle& style, double inset, IconData glyph, const QColor& color,
                                   int glyphSize) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    SoftShadowPainter::paint(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), style);
    MaterialIcons::paint(p, QRectF(rect()), glyph, color, glyphSize);
}

void DashboardPressable::mousePressEvent(QMouseEvent* event) {
    // A plain QWidget ignores the press, which would then travel up to the parent.
    event->accept();
}

void DashboardPressable::mouseReleaseEvent(QMouseEvent* event) {
    // The release arrives here even when the pointer has left, so dragging away cancels the press.
    if (rect().contains(event->position().toPoint()) && _onPressed)
        _onPressed();
}

void DashboardPressable::accessibleActivate() {
    if (_onPressed)
        _onPressed();
}

void DashboardPressable::keyPressEvent(QKeyEvent* event) {
    if (!activateByKey(event))
        QWidget::keyPressEvent(event);
}

bool DashboardPressable::event(QEvent* event) {
    // The base runs first: the ring must be drawn after the paint handler has finished.
    const bool handled = QWidget::event(event);
    // Over whatever the kind paints, so that every kind shows the focus alike.
    if (event->type() == QEvent::Paint && hasFocus()) {
        QPainter p(this);
        SoftShadowPainter::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 6);
    }
    return handled;
}
