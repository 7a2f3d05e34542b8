#pragma once

#include <QDateTime>

// Easter Sunday and Easter Monday in the Gregorian calendar.
class HolidayUtils {
public:
    HolidayUtils() = delete;

    // Easter Sunday of the year, local time at 00:00.
    static QDateTime getEaster(int year);
    // Easter Sunday plus 86,400 seconds (01:00 of the Monday when summer time starts that night).
    static QDateTime getEasterMonday(int year);
    // Whether the date's year, month and day are those of Easter Sunday or Monday of its own year.
    static bool isEasterOrMonday(const QDateTime& date);
};
