#include "presentation/pages/monthly_calendar/engagement_chip.h"

#include "core/utils/visible_text.h"
#include "presentation/pages/monthly_calendar/monthly_calendar_rules.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

EngagementChip::EngagementChip(const Engagement& engagement, bool forceDarkText, QWidget* parent)
    : QWidget(parent), _id(engagement.id),
      _title(engagement.title ? VisibleText::of(*engagement.title) : QStringLiteral("Senza titolo")),
      _fill(MonthlyCalendarRules::hexToColor(engagement.colorEng)),
      _text(MonthlyCalendarRules::contrastColor(_fill, forceDarkText)) {
    setFixedHeight(18);
    setCursor(Qt::PointingHandCursor);
    setToolTip(_title);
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
    painter.drawText(inner, Qt::AlignCenter, QFontMetrics(font).elidedText(_title, Qt::ElideRight, inner.width()));
}

void EngagementChip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped(_id);
}
