#pragma once

#include "data/models/engagement.h"
#include "presentation/pages/monthly_calendar/engagement_chip.h"
#include "presentation/pages/monthly_calendar/month_calendar_colors.h"
#include "presentation/pages/monthly_calendar/monthly_calendar_rules.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QWidget>

#include <optional>

class QScrollArea;

// One day of the month grid: its number at the top left, its look, and the chips of its engagements below
// the number's strip, scrolling within the cell when they do not fit.
class MonthDayCell : public QWidget {
    Q_OBJECT
public:
    MonthDayCell(const QDate& day, MonthlyCalendarRules::DayLook look, bool today, bool holiday,
                 const MonthCalendarColors& colors, QWidget* parent = nullptr);

    QDate day() const { return _day; }
    MonthlyCalendarRules::DayLook look() const { return _look; }
    void setEngagements(const QList<Engagement>& engagements, bool forceDarkText);
    QList<EngagementChip*> chips() const { return _chips; }
    QScrollArea* chipArea() const { return _area; }
    // What the look paints.
    std::optional<QColor> fillColor() const;
    QColor numberColor() const;
    bool hasBorder() const;

signals:
    void tapped(const QDate& day);
    void swiped(int months);
    void engagementTapped(int engagementId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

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
