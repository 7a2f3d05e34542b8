/*
 * Tells which days are holidays and turns a list of calendar entries into row colours, asking
 * isHoliday for the days that are neither a separator nor today.
 */
#include "presentation/pages/boards/holiday_rule.h"

#include "core/utils/holiday_utils.h"

void HolidayRule::setHolidays(const QList<Holiday>& holidays) {
    _holidays = holidays;
    _monthDays.clear();
    // The year is left out, so 25 December is 1225 in each year; days stay below 100, so no two
    // dates share a number.
    for (const Holiday& holiday : holidays)
        _monthDays.insert(holiday.month * 100 + holiday.day);
}

bool HolidayRule::isHoliday(const QDate& day) const {
    if (_monthDays.contains(day.month() * 100 + day.day()))
        return true;
    if (showSaturday && day.dayOfWeek() == Qt::Saturday)
        return true;
    if (showSunday && day.dayOfWeek() == Qt::Sunday)
        return true;
    return showEaster && HolidayUtils::isEasterOrMonday(day.startOfDay());
}

QList<QColor> HolidayRule::calculateRowBackgrounds(const QList<CalendarEntry>& entries, const QDate& today,
                                                   const BoardColors& colors) const {
    QList<QColor> backgrounds;
    backgrounds.reserve(entries.size());
    // Counts ordinary days alone: with weekends marked, a Friday in the normal colour is followed
    // by a Monday in the alternate one.
    int ordinary = 0;
    for (const CalendarEntry& entry : entries) {
        if (entry.isSeparator)
            backgrounds << colors.monthSeparator;
        else if (entry.day == today)
            backgrounds << colors.today;
        else if (isHoliday(entry.day))
            backgrounds << colors.holiday;
        else
            backgrounds << (ordinary++ % 2 == 0 ? colors.normalRow : colors.alternateRow);
    }
    return backgrounds;
}
