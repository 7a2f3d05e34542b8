#include "presentation/pages/monthly_calendar/month_calendar_grid.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/pickers/month_grid.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

using MonthlyCalendarRules::DayLook;

namespace {

QColor redWeekday(bool dark) {
    return dark ? QColor::fromRgba(0xFFE57373) : QColor::fromRgba(0xFFFF5252);
}
} // namespace

MonthCalendarGrid::MonthCalendarGrid(ThemeProvider& theme, QWidget* parent) : QWidget(parent), _theme(theme) {
    connect(&_theme, &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
}

void MonthCalendarGrid::setContent(Content content) {
    _content = std::move(content);
    _rebuild();
}

QDate MonthCalendarGrid::firstShownDay() const {
    const QDate first(_content.focused.year(), _content.focused.month(), 1);
    return first.addDays(-MonthGrid::leadingBlanks(first.year(), first.month()));
}

MonthDayCell* MonthCalendarGrid::cell(const QDate& day) const {
    for (auto* each : _cells)
        if (each->day() == day)
            return each;
    return nullptr;
}

QSize MonthCalendarGrid::sizeHint() const {
    return {700, weekdayRowHeight + _rows * rowHeight};
}

void MonthCalendarGrid::_rebuild() {
    qDeleteAll(_cells);
    _cells.clear();
    const QDate focused = _content.focused;
    const int blanks = MonthGrid::leadingBlanks(focused.year(), focused.month());
    const int length = MonthGrid::daysInMonth(focused.year(), focused.month());
    _rows = (blanks + length + 6) / 7;
    const QDate start = firstShownDay();
    for (int i = 0; i < _rows * 7; ++i) {
        const QDate day = start.addDays(i);
        MonthlyCalendarRules::DayFacts facts;
        const bool inRange = day >= MonthlyCalendarRules::firstDay && day <= MonthlyCalendarRules::lastDay;
        facts.enabled = inRange && (!_content.enabled || _content.enabled(day));
        facts.selected = _content.selected && *_content.selected == day;
        facts.today = day == _content.today;
        facts.holiday = _content.holiday && _content.holiday(day);
        facts.outside = day.month() != focused.month();
        facts.weekend = day.dayOfWeek() >= Qt::Saturday;
        auto* cell = new MonthDayCell(day, MonthlyCalendarRules::dayLook(facts), facts.today, facts.holiday,
                                      _content.colors, this);
        if (facts.enabled && _content.engagements)
            cell->setEngagements(_content.engagements(day), _content.forceDarkText);
        connect(cell, &MonthDayCell::tapped, this, &MonthCalendarGrid::dayTapped);
        connect(cell, &MonthDayCell::swiped, this, &MonthCalendarGrid::monthSwiped);
        connect(cell, &MonthDayCell::engagementTapped, this, &MonthCalendarGrid::engagementTapped);
        cell->show();
        _cells.append(cell);
    }
    updateGeometry();
    setMinimumHeight(weekdayRowHeight + _rows * rowHeight);
    _place();
    update();
}

void MonthCalendarGrid::_place() {
    const double columnWidth = width() / 7.0;
    for (int i = 0; i < _cells.size(); ++i) {
        const int row = i / 7;
        const int column = i % 7;
        const int left = int(std::round(column * columnWidth));
        const int right = int(std::round((column + 1) * columnWidth));
        _cells[i]->setGeometry(left, weekdayRowHeight + row * rowHeight, right - left, rowHeight);
    }
}

void MonthCalendarGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = _theme.isDark();
    painter.fillRect(QRect(0, 0, width(), weekdayRowHeight), NeumorphicConstants::getInputColor());
    const QStringList names = MonthGrid::weekdayLabels();
    const double columnWidth = width() / 7.0;
    QFont font = this->font();
    font.setPixelSize(13);
    painter.setFont(font);
    for (int i = 0; i < 7; ++i) {
        QColor color = i >= 5 ? redWeekday(dark)
                       : dark ? QColor(255, 255, 255, int(0.70 * 255))
                              : QColor(0, 0, 0, int(0.54 * 255));
        painter.setPen(color);
        painter.drawText(QRectF(i * columnWidth, 0, columnWidth, weekdayRowHeight), Qt::AlignCenter, names.value(i));
    }
}

void MonthCalendarGrid::resizeEvent(QResizeEvent*) {
    _place();
}

void MonthCalendarGrid::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const bool sideways = std::abs(delta.x()) > std::abs(delta.y());
    // The plain wheel goes on to the scroll view around the grid, which reaches the lower weeks of a low window;
    // Ctrl+wheel and a sideways wheel (a touchpad's swipe) step the month.
    if (!sideways && !event->modifiers().testFlag(Qt::ControlModifier)) {
        _wheel = 0;
        event->ignore();
        return;
    }
    _wheel += sideways ? delta.x() : delta.y();
    event->accept();
    if (std::abs(_wheel) < 120)
        return;
    const int months = _wheel < 0 ? 1 : -1;
    _wheel = 0;
    emit monthSwiped(months);
}
