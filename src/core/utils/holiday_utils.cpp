/*
 * Computes Easter Sunday by integer arithmetic and derives the rest from it. The Sunday becomes a
 * local midnight, the Monday is that plus a day of seconds, and the check compares calendar dates
 * with both. Nothing is cached.
 */
#include "core/utils/holiday_utils.h"

namespace {

// Division that rounds down and a modulo that is never negative, whatever the sign of the year.
int floorDiv(int a, int b) {
    // -1 / 100 truncates to 0, and the correction makes it -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
int floorMod(int a, int b) {
    return a - floorDiv(a, b) * b;
}

QDate easterDate(int year) {
    // Anonymous Gregorian algorithm (Meeus, Jones, Butcher).
    const int a = floorMod(year, 19);
    const int b = floorDiv(year, 100);
    const int c = floorMod(year, 100);
    const int d = floorDiv(b, 4);
    const int e = floorMod(b, 4);
    const int f = floorDiv(b + 8, 25);
    const int g = floorDiv(b - f + 1, 3);
    const int h = floorMod(19 * a + b - d - g + 15, 30);
    const int i = floorDiv(c, 4);
    const int k = floorMod(c, 4);
    const int l = floorMod(32 + 2 * e + 2 * i - h - k, 7);
    const int m = floorDiv(a + 11 * h + 22 * l, 451);
    const int n = h + l - 7 * m + 114;
    // For 2024, h = 4, l = 5 and m = 0 give n = 123: month 123 / 31 = 3, day 30 + 1 = 31.
    return QDate(year, floorDiv(n, 31), floorMod(n, 31) + 1);
}

} // namespace

QDateTime HolidayUtils::getEaster(int year) {
    return QDateTime(easterDate(year), QTime(0, 0), Qt::LocalTime);
}

QDateTime HolidayUtils::getEasterMonday(int year) {
    return getEaster(year).addSecs(86400);
}

bool HolidayUtils::isEasterOrMonday(const QDateTime& date) {
    const QDate day = date.date();
    return day == getEaster(day.year()).date() || day == getEasterMonday(day.year()).date();
}
