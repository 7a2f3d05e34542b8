#pragma once

#include "data/models/engagement.h"
#include "presentation/pages/monthly_calendar/engagement_chip.h"
#include "presentation/pages/monthly_calendar/month_calendar_colors.h"
#include "presentation/pages/monthly_calendar/monthly_calendar_rules.h"
#include "presentation/widgets/controls/accessible_control.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QWidget>

#include <optional>

class QScrollArea;

// One day of the month grid: its number at the top left, its look, and the chips of its engagements below
// the number's strip, scrolling within the cell when they do not fit. For the keyboard the grid moves the focus
// between the days and their chips (MonthCalendarGrid); Space, Return and Enter choose the day as a tap does. To
// assistive technology it is a cell of the month's table, named by its date, its chips' names said after.
class MonthDayCell : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    MonthDayCell(const QDate& day, MonthlyCalendarRules::DayLook look, bool today, bool holiday,
                 const MonthCalendarColors& colors, QWidget* parent = nullptr);

    QDate day() const { return _day; }
    MonthlyCalendarRules::DayLook look() const { return _look; }
    void setEngagements(const QList<Engagement>& engagements, bool forceDarkText);
    QList<EngagementChip*> chips() const { return _chips; }
    QScrollArea* chipArea() const { return _area; }
    // The chip that has the focus; -1 when none has.
    int focusedChip() const;
    // The focus goes to the day itself (-1) or to one of its chips, which scrolls into view.
    void focusPart(int chip);

    // AccessibleControl
    QAccessible::Role accessibleRole() const override { return QAccessible::Cell; }
    QString accessibleLabel() const override;
    void addAccessibleState(QAccessible::State& state) const override;
    void accessibleActivate() override;
    QAccessibleInterface* createAccessibleInterface() override;
    // The chips' names, as the cell's description says them.
    QString chipsText() const;

    // What the look paints.
    std::optional<QColor> fillColor() const;
    QColor numberColor() const;
    bool hasBorder() const;

signals:
    void tapped(const QDate& day);
    void swiped(int months);
    void engagementTapped(int engagementId);
    // An arrow key on the day (chip -1) or on one of its chips: the grid moves the focus on.
    void arrowPressed(int key, int chip);
    // The day or one of its chips took the focus.
    void focusEntered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QDate _day;
    MonthlyCalendarRules::DayLook _look;
    bool _today;
    bool _holiday;
    MonthCalendarColors _colors;
    QScrollArea* _area = nullptr;
    QList<EngagementChip*> _chips;
    QPoint _pressedAt;
    bool _pressed = false;
};
