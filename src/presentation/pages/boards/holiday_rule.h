#pragma once

#include "data/models/holiday.h"
#include "presentation/pages/boards/board_colors.h"
#include "presentation/pages/boards/day_window.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QSet>

// Which days a board marks as holidays: the company's own days (every year) and, by three settings, Saturdays,
// Sundays and Easter Sunday and Monday.
class HolidayRule {
public:
    void setHolidays(const QList<Holiday>& holidays);
    const QList<Holiday>& holidays() const { return _holidays; }

    bool showSaturday = true;
    bool showSunday = true;
    bool showEaster = true;

    bool isHoliday(const QDate& day) const;

    // One background per entry of the day axis: separators the separator colour, today the today colour, holidays
    // the holiday colour, and the ordinary days alternating normal and alternate without a break.
    QList<QColor> calculateRowBackgrounds(const QList<CalendarEntry>& entries, const QDate& today,
                                          const BoardColors& colors) const;

private:
    QList<Holiday> _holidays;
    QSet<int> _monthDays; // month * 100 + day
};
