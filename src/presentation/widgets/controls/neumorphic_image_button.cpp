/*
 * Turns pointer, key and accessibility input into one stored action, and paints the raised surface
 * around the content. A left press starts tracking and sinks the surface; a release inside, if
 * tracking still holds, runs the action. Leaving the button, hiding it, disabling it or losing the
 * mouse grab ends the tracking, so a later release does nothing. Painting follows the animated
 * depth, while depth() gives the one it is heading for.
 */
#include "presentation/widgets/controls/neumorphic_image_button.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
// Always the room for the raised depth of 2, so the surface keeps its size while it sinks.
int room() {
    return int(std::ceil(SoftShadowPainter::shadowExtent(2)));
}
} // namespace

NeumorphicImageButton::NeumorphicImageButton(std::function<void()> onPressed, QWidget* child, const QString& tooltip,
                                             QWidget* parent)
    : QWidget(parent), _onPressed(std::move(onPressed)), _child(child), _shownDepth(this, 2, 100) {
    setToolTip(tooltip);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    const int m = room() + 10;
    layout->setContentsMargins(m, m, m, m);
    if (child) {
        child->setParent(this);
        // Presses on the content must land on the button, which does all the tracking itself.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(child, 0, Qt::AlignCenter);
    }
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
    setFocusPolicy(_onPressed ? Qt::TabFocus : Qt::NoFocus);
}

void NeumorphicImageButton::setOnPressed(std::function<void()> onPressed) {
    _onPressed = std::move(onPressed);
    // As the soft buttons: reached by Tab while it has something to do; a click leaves the focus where it was.
    setFocusPolicy(_onPressed ? Qt::TabFocus : Qt::NoFocus);
}

void NeumorphicImageButton::accessibleActivate() {
    if (_onPressed && isEnabled())
        _onPressed();
}

void NeumorphicImageButton::keyPressEvent(QKeyEvent* event) {
    if (_onPressed && activateByKey(event))
        return;
    // A key that was not used goes to the base class, which leaves it for the parent.
    QWidget::keyPressEvent(event);
}

double NeumorphicImageButton::depth() const {
    if (!isEnabled())
        return 0;
    return _isPressed ? 0 : 2;
}

void NeumorphicImageButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        _tracking = false;
        _isPressed = false;
        // The press is cleared first because depth() reads it; the change of state is shown at
        // once, without animation.
        _shownDepth.jumpTo(depth());
        // The content is any widget, often a glyph in a fixed colour: fading it is the one way to mute them all.
        if (_child) {
            if (isEnabled()) {
                // Setting another effect, or null, makes Qt delete the one installed before.
                _child->setGraphicsEffect(nullptr);
            } else {
                auto* faded = new QGraphicsOpacityEffect(_child);
                faded->setOpacity(0.38);
                _child->setGraphicsEffect(faded);
            }
        }
        update();
    }
    QWidget::changeEvent(event);
}

void NeumorphicImageButton::_onPointerDown() {
    if (!_onPressed || !isEnabled())
        return;
    _isPressed = true;
    _shownDepth.animateTo(0);
}

// Does nothing unless the button is sunk, so every way of ending a press may call it, even twice,
// and a disabled button is not raised again.
void NeumorphicImageButton::_resetState() {
    if (!_isPressed)
        return;
    _isPressed = false;
    _shownDepth.animateTo(2);
}

void NeumorphicImageButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Set even without an action; the release checks for one before running it.
    _tracking = true;
    _onPointerDown();
    event->accept();
}

void NeumorphicImageButton::mouseMoveEvent(QMouseEvent* event) {
    // Dragged away (into a scroll, say): the press is cancelled and will not become a tap.
    if (_tracking && !rect().contains(event->position().toPoint())) {
        // Coming back inside with the button still held does not resume the press.
        _tracking = false;
        _resetState();
    }
    event->accept();
}

void NeumorphicImageButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Must be read before the tracking is cleared on the next line.
    const bool tap = _tracking && rect().contains(event->position().toPoint());
    _tracking = false;
    _resetState();
    event->accept();
    // The action comes last, when the press is already undone, so it finds the button in its
    // resting state and may itself disable or hide it.
    if (tap && _onPressed && isEnabled())
        _onPressed();
}

void NeumorphicImageButton::hideEvent(QHideEvent* event) {
    // A press cut short by hiding must not leave the button sunk when it is shown again.
    _tracking = false;
    _resetState();
    QWidget::hideEvent(event);
}

bool NeumorphicImageButton::event(QEvent* event) {
    // The grab can be lost without a release, which would otherwise leave the press pending.
    if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::TouchCancel) {
        _tracking = false;
        _resetState();
    }
    return QWidget::event(event);
}

void NeumorphicImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int r = room();
    SoftShadowStyle s;
    s.depth = _shownDepth.value();
    s.color = NeumorphicConstants::getBaseColor();
    s.lightShadow = NeumorphicConstants::getShadowLightColor();
    const QRectF surface = QRectF(rect()).adjusted(r, r, -r, -r);
    SoftShadowPainter::paint(painter, surface, s);
    // The ring lies 2 pixels outside the surface, and its radius grows by the same 2 so that the
    // corners stay parallel.
    if (hasFocus())
        SoftShadowPainter::paintFocusRing(painter, surface.adjusted(-2, -2, 2, 2), s.radius + 2);
}
