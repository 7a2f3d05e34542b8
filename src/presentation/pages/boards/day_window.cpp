/*
 * Turns day counts around today into the midnights to read between, the axis entries and their
 * Italian labels. All ranges are derived from startDay, so the pages before and after the window
 * meet it without gap or overlap. Nothing is kept between calls but the locales.
 */
#include "presentation/pages/boards/day_window.h"

#include <QLocale>

std::pair<QDateTime, QDateTime> DayWindow::nextRange(const QDate& today, int daysBack, int daysForward) {
    // With today 10 March 2025, daysBack 0 and daysForward 60, the window starts on 8 March and
    // this reads from 7 May up to 6 July.
    const QDate from = startDay(today, daysBack).addDays(daysForward);
    return {from.startOfDay(), from.addDays(pageDays).startOfDay()};
}

std::pair<QDateTime, QDateTime> DayWindow::previousRange(const QDate& today, int daysBack) {
    const QDate to = startDay(today, daysBack);
    return {to.addDays(-pageDays).startOfDay(), to.startOfDay()};
}

QList<CalendarEntry> DayWindow::entries(const QDate& today, int daysBack, int daysForward) {
    QList<CalendarEntry> list;
    if (daysForward <= 0)
        return list;
    const QDate first = startDay(today, daysBack);
    list.reserve(daysForward + daysForward / 28 + 1);
    // Starting at the first day itself keeps a separator from opening the list, even when the
    // window begins on the 1st.
    QDate previous = first;
    for (int i = 0; i < daysForward; ++i) {
        const QDate day = first.addDays(i);
        if (day.month() != previous.month() || day.year() != previous.year())
            list.append(CalendarEntry::separator(day.month(), day.year()));
        list.append(CalendarEntry::forDay(day));
        previous = day;
    }
    return list;
}

QString DayWindow::monthName(int month) {
    static const QLocale italian(QLocale::Italian, QLocale::Italy);
    QString name = italian.monthName(month, QLocale::ShortFormat);
    name.remove(u'.');
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

QString DayWindow::separatorLabel(const CalendarEntry& separator, bool narrow) {
    const QString year = QString::number(separator.year);
    if (narrow)
        return QStringLiteral("%1/%2").arg(separator.month, 2, 10, QLatin1Char('0')).arg(year);
    return monthName(separator.month) + u'/' + year;
}

QString DayWindow::dayLabel(const QDate& day) {
    static const QLocale italian(QLocale::Italian, QLocale::Italy);
    QString weekday = italian.dayName(day.dayOfWeek(), QLocale::ShortFormat);
    weekday.remove(u'.');
    return weekday + u' ' + day.toString(QStringLiteral("dd/MM"));
}
