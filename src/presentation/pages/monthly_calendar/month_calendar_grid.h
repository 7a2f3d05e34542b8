#pragma once

#include "data/models/engagement.h"
#include "presentation/pages/monthly_calendar/monthly_calendar_rules.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;

// The colours of the day cells, read from the preferences by the page.
struct MonthCalendarColors {
    QColor holiday = QColor::fromRgba(0xFFFFEBEE);
    QColor today = QColor::fromRgba(0xFFFFFDE7);
    QColor normalRow = QColor::fromRgba(0xFFFAFAFA);
    QColor alternateRow = QColor::fromRgba(0xFFF5F5F5);
    QColor gridLine = QColor::fromRgba(0xFFE0E0E0);
};

// One engagement's chip in a day cell: its colour, its title centred in the contrast colour.
class EngagementChip : public QWidget {
    Q_OBJECT
public:
    EngagementChip(const Engagement& engagement, bool forceDarkText, QWidget* parent = nullptr);
    int engagementId() const { return _id; }
    QString title() const { return _title; }
    QColor fill() const { return _fill; }
    QColor textColor() const { return _text; }
    QSize sizeHint() const override { return {60, 18}; }

signals:
    void tapped(int engagementId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int _id;
    QString _title;
    QColor _fill;
    QColor _text;
};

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

// The month grid of the monthly calendar: the weekday row (Monday first) and one row of 90 px per week that
// the month touches, the neighbouring months' days included. A horizontal drag, a sideways wheel or Ctrl+wheel
// asks for another month (the plain wheel is left to the scroll view around it); what each day shows comes from
// the owner.
class MonthCalendarGrid : public QWidget {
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

    explicit MonthCalendarGrid(QWidget* parent = nullptr);

    void setContent(Content content);
    QDate focusedDay() const { return _content.focused; }
    QDate firstShownDay() const;
    int rowCount() const { return _rows; }
    QList<MonthDayCell*> cells() const { return _cells; }
    MonthDayCell* cell(const QDate& day) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {280, sizeHint().height()}; }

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

    Content _content;
    QList<MonthDayCell*> _cells;
    int _rows = 0;
    int _wheel = 0;
};
