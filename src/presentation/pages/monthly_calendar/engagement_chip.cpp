/*
 * Paints an engagement as a small rounded bar with its title and reports what the user does with
 * it through signals. Title, times and colours are worked out once in the constructor and then
 * only read, by painting and by the accessible name. The chip does not move the focus itself: it
 * announces arrow keys and its own focus gain, and leaves the reaction to whoever is connected.
 */
#include "presentation/pages/monthly_calendar/engagement_chip.h"

#include "core/utils/visible_text.h"
#include "presentation/pages/monthly_calendar/monthly_calendar_rules.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// `_text` is computed from `_fill`, so `_fill` must stay declared before it in the class: members
// are initialised in declaration order. The placeholder title stands in for an absent title, not
// for an empty one.
EngagementChip::EngagementChip(const Engagement& engagement, bool forceDarkText, QWidget* parent)
    : QWidget(parent), _id(engagement.id),
      _title(engagement.title ? VisibleText::of(*engagement.title) : QStringLiteral("Senza titolo")),
      _fill(MonthlyCalendarRules::hexToColor(engagement.colorEng)),
      _text(MonthlyCalendarRules::contrastColor(_fill, forceDarkText)) {
    setFixedHeight(18);
    setCursor(Qt::PointingHandCursor);
    setToolTip(_title);
    // Reached by the arrow keys from its day, not by Tab: the month grid is one Tab stop.
    setFocusPolicy(Qt::NoFocus);
    if (engagement.dateIni && engagement.dateEnd)
        _times = engagement.dateIni->toString(QStringLiteral("HH:mm")) + QStringLiteral(" - ") +
                 engagement.dateEnd->toString(QStringLiteral("HH:mm"));
}

QString EngagementChip::accessibleLabel() const {
    // Gives "Riunione 08:00 - 10:00", or the bare title when a start or an end is missing.
    return _times.isEmpty() ? _title : _title + u' ' + _times;
}

void EngagementChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    QFont font = this->font();
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(_text);
    const QRect inner = rect().adjusted(3, 0, -3, 0);
    // The title is cut to the width inside the side margins: a chip 60 wide leaves 54 pixels. The
    // tooltip holds the whole title.
    painter.drawText(inner, Qt::AlignCenter, QFontMetrics(font).elidedText(_title, Qt::ElideRight, inner.width()));
    if (hasFocus()) {
        // In the chip's text colour, which reads on its fill whatever the fill.
        painter.setPen(QPen(_text, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    }
}

void EngagementChip::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the chip, after dragging off it, does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped(_id);
}

void EngagementChip::keyPressEvent(QKeyEvent* event) {
    if (activateByKey(event))
        return;
    const int key = event->key();
    // Arrow keys may carry the keypad modifier, so it is masked out before checking that no other
    // is held. Shift or Ctrl with an arrow goes on to the base class.
    if ((key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        emit arrowPressed(key);
        return;
    }
    QWidget::keyPressEvent(event);
}

void EngagementChip::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
    // Sent however the focus arrived, by key or by code, so a listener can follow which chip has
    // it.
    emit focusEntered();
}

void EngagementChip::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}
