/*
 * Draws a round paging button from a kept picture and fades it through its opacity property. Being
 * shown and having the focus both call for full opacity, and the fade goes to zero only when
 * neither holds. The busy state disables the button, swaps the arrow for the loader and selects
 * another picture.
 */
#include "presentation/pages/boards/board_paging_button.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_animations.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/painting/kept_look.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QPainter>
#include <QPropertyAnimation>

BoardPagingButton::BoardPagingButton(IconData icon, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), _icon(icon) {
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(56, 56);
    // As the soft buttons: reached by Tab, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    _loader = new NeumorphicCircularLoader(24, this);
    _loader->hide();
    _fade = new QPropertyAnimation(this, "opacity", this);
    _fade->setDuration(200);
}

// The temporary buttons are never shown; asking for their look is enough to have it drawn. The
// constructor fixes the size, so their pictures have the right measures.
void BoardPagingButton::readyLooks() {
    for (const IconData icon : {Icons::arrow_upward, Icons::arrow_downward, Icons::arrow_back, Icons::arrow_forward}) {
        const BoardPagingButton button(icon, QString());
        (void)button._look();
    }
}

void BoardPagingButton::setBusy(bool busy) {
    if (_busy == busy)
        return;
    _busy = busy;
    setEnabled(!busy);
    _loader->setVisible(busy && _opacity > 0);
    _loader->move((width() - _loader->sizeHint().width()) / 2, (height() - _loader->sizeHint().height()) / 2);
    update();
}

void BoardPagingButton::setShown(bool shown) {
    if (_shown == shown)
        return;
    _shown = shown;
    // Focus outweighs a request to hide; focusOutEvent then lets the button fade once the focus
    // leaves.
    _fadeTo(_shown || hasFocus() ? 1.0 : 0.0);
}

void BoardPagingButton::_fadeTo(double opacity) {
    _fade->stop();
    if (!NeumorphicAnimations::enabled()) {
        _setOpacity(opacity);
        return;
    }
    // Starts from the current opacity, so a fade reversed halfway does not jump.
    _fade->setStartValue(_opacity);
    _fade->setEndValue(opacity);
    _fade->start();
}

void BoardPagingButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    _fadeTo(1.0);
}

void BoardPagingButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    _fadeTo(_shown ? 1.0 : 0.0);
}

void BoardPagingButton::_setOpacity(double opacity) {
    if (_opacity == opacity)
        return;
    _opacity = opacity;
    // The loader is a child widget and does not take on the painter's opacity, so it has to be
    // hidden when the button is fully faded.
    _loader->setVisible(_busy && _opacity > 0);
    update();
}

void BoardPagingButton::paintEvent(QPaintEvent*) {
    if (_opacity <= 0)
        return;
    QPainter p(this);
    p.setOpacity(_opacity);
    p.drawPixmap(0, 0, _look());
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        // The inset leaves a 54.5 wide square, and 27.25 is half of that, which makes the ring a
        // circle.
        SoftShadowPainter::paintFocusRing(p, QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 27.25);
    }
}

// Every board makes its own pair, and both fade in as it shows: the disc and its arrow are drawn once, and each
// paint draws that picture at the button's opacity.
QPixmap BoardPagingButton::_look() const {
    const QColor accent = NeumorphicConstants::accentColor;
    // The key names what the picture depends on: accent, icon and busy state. Anything else that
    // alters the drawing must be added here, or an outdated picture could be reused.
    const QString key =
        QString::asprintf("paging-button:%u:%u:%d", accent.rgba(), unsigned(_icon.codePoint), int(_busy));
    return KeptLook::of(*this, key, [this, &accent](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawEllipse(QRectF(rect()).adjusted(3, 5, -3, -1));
        p.setBrush(accent);
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        if (!_busy)
            MaterialIcons::paint(p, QRectF(rect()), _icon, Qt::white, 24);
    });
}
