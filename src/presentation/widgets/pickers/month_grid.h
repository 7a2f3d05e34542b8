#pragma once

#include "presentation/widgets/controls/neumorphic_cell.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>

class NeumorphicButton;
class QGridLayout;
class QLabel;

// The month view the date pickers share: a title between two month-stepping buttons, the weekday row
// (Monday first) and the days of the month as square cells. What a day looks like is the owner's business.
class MonthGrid : public QWidget {
    Q_OBJECT
public:
    using LookOf = std::function<NeumorphicCell::Look(const QDate& day)>;

    explicit MonthGrid(const QDate& month, QWidget* parent = nullptr);

    // 31, 30, 28 or 29 days (Gregorian leap years).
    static int daysInMonth(int year, int month);
    // Empty cells before day 1: its weekday (Monday 1 to Sunday 7) less one.
    static int leadingBlanks(int year, int month);
    // The cells in reading order: 0 for an empty cell, else the day number. Nothing follows the last day.
    static QList<int> cells(int year, int month);
    // "gennaio 2025": the month in the Italian locale's full name and the four-digit year.
    static QString monthTitle(const QDate& month);
    // "Lun" ... "Dom".
    static QStringList weekdayLabels();

    // The first day of the month on screen.
    QDate currentMonth() const { return _currentMonth; }
    void setCurrentMonth(const QDate& month);
    void previousMonth();
    void nextMonth();

    void setLookOf(LookOf lookOf);
    // Restyles every day cell (after a selection changed).
    void refresh();

    NeumorphicCell* dayCell(int day) const;
    QList<NeumorphicCell*> dayCells() const { return _dayCells; }
    int cellCount() const { return _cellCount; }
    int rowCount() const;
    QString title() const;
    NeumorphicButton* previousButton() const { return _previous; }
    NeumorphicButton* nextButton() const { return _next; }

signals:
    void dayTapped(const QDate& day);
    void monthChanged(const QDate& month);

private:
    void rebuild();

    QDate _currentMonth;
    LookOf _lookOf;
    NeumorphicButton* _previous;
    NeumorphicButton* _next;
    QLabel* _title;
    QWidget* _grid;
    QGridLayout* _gridLayout;
    QList<NeumorphicCell*> _dayCells;
    int _cellCount = 0;
};
