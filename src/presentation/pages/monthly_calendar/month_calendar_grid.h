#pragma once

#include "data/models/engagement.h"
#include "presentation/pages/monthly_calendar/month_calendar_colors.h"
#include "presentation/pages/monthly_calendar/month_day_cell.h"
#include "presentation/pages/monthly_calendar/monthly_calendar_rules.h"
#include "presentation/widgets/controls/accessible_control.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class ThemeProvider;

// The month grid of the monthly calendar: the weekday row (Monday first) and one row of 90 px per week that
// the month touches, the neighbouring months' days included. A horizontal drag, a sideways wheel or Ctrl+wheel
// asks for another month (the plain wheel is left to the scroll view around it); what each day shows comes from
// the owner. For the keyboard the grid is one Tab stop, on the chosen day (else today, else the month's first day
// that takes a tap): the arrow keys go from day to day, Up and Down through a day's chips before they leave it, as
// on the planning boards. To assistive technology it is a table of the weeks by the weekdays.
class MonthCalendarGrid : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    static constexpr int rowHeight = 90;
    static constexpr int weekdayRowHeight = 30;

    struct Content {
        QDate focused;
        std::optional<QDate> selected;
        QDate today;
        std::function<bool(const QDate&)> enabled;
        std::function<bool(const QDate&)> holiday;
        std::function<QList<Engagement>(const QDate&)> engagements;
        MonthCalendarColors colors;
        bool forceDarkText = false;
    };

    explicit MonthCalendarGrid(ThemeProvider& theme, QWidget* parent = nullptr);

    void setContent(Content content);
    QDate focusedDay() const { return _content.focused; }
    QDate firstShownDay() const;
    int rowCount() const { return _rows; }
    QList<MonthDayCell*> cells() const { return _cells; }
    MonthDayCell* cell(const QDate& day) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {280, sizeHint().height()}; }
    // The day that Tab reaches.
    MonthDayCell* tabStop() const { return _tabStop; }

    // AccessibleControl
    QAccessible::Role accessibleRole() const override { return QAccessible::Table; }
    QString accessibleLabel() const override { return MonthlyCalendarRules::monthTitle(_content.focused); }
    QAccessibleInterface* createAccessibleInterface() override;

signals:
    void dayTapped(const QDate& day);
    void monthSwiped(int months);
    void engagementTapped(int engagementId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void _rebuild();
    void _place();
    // The focus moves on from a day (chip -1) or one of its chips by an arrow key.
    void _step(MonthDayCell* from, int key, int chip);
    void _setTabStop(MonthDayCell* cell);
    // A day that takes no tap is passed over.
    static bool _reachable(const MonthDayCell* cell);

    ThemeProvider& _theme;
    Content _content;
    QList<MonthDayCell*> _cells;
    MonthDayCell* _tabStop = nullptr;
    int _rows = 0;
    int _wheel = 0;
};
