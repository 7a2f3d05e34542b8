#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

// One entry of a board's day axis: a day, or the separator in front of the first day of a month.
struct CalendarEntry {
    bool isSeparator = false;
    QDate day;     // a day entry
    int month = 0; // a separator: the month that begins (1 to 12)
    int year = 0;

    static CalendarEntry forDay(const QDate& day) { return {false, day, 0, 0}; }
    static CalendarEntry separator(int month, int year) { return {true, {}, month, year}; }
};

// The day window of a board, counted in calendar days so that a change to or from summer time never shifts a day:
// it starts daysBack + 2 days before today at local midnight and covers daysForward days.
class DayWindow {
public:
    DayWindow() = delete;

    static constexpr int pageDays = 60;

    static QDate startDay(const QDate& today, int daysBack) { return today.addDays(-(qint64(daysBack) + 2)); }
    static QDateTime start(const QDate& today, int daysBack) { return startDay(today, daysBack).startOfDay(); }
    // The midnight that ends the window's last day.
    static QDateTime end(const QDate& today, int daysBack, int daysForward) {
        return startDay(today, daysBack).addDays(daysForward).startOfDay();
    }
    // What a step forward reads: the 60 days from the window's end.
    static std::pair<QDateTime, QDateTime> nextRange(const QDate& today, int daysBack, int daysForward);
    // What a step back reads: the 60 days before the window's start.
    static std::pair<QDateTime, QDateTime> previousRange(const QDate& today, int daysBack);

    // The days of the window in order, with a separator before each first day of a month but the very first entry.
    static QList<CalendarEntry> entries(const QDate& today, int daysBack, int daysForward);

    // "Mar/2025", or "03/2025" when narrow: the separator's label on the vehicle board.
    static QString separatorLabel(const CalendarEntry& separator, bool narrow);
    // The capitalised abbreviated Italian month name ("Mar").
    static QString monthName(int month);
    // "lun 03/03": the label of a day.
    static QString dayLabel(const QDate& day);
};
