/*
 * Turns a Content (the month, the chosen day and callbacks that answer for single days) into a
 * week-by-week block of day cells. setContent stores it and _rebuild deletes the old cells, makes
 * new ones and asks the callbacks about each day, so nothing is patched in place. Taps, drags and
 * chip taps pass from the cells out through the grid's own signals, while arrow keys stay inside
 * and end in _step. _cells is in date order, seven to a row, and _step and _place count on that
 * order. _tabStop points into _cells and has to be cleared before they are deleted.
 */
#include "presentation/pages/monthly_calendar/month_calendar_grid.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/monthly_calendar/month_accessibility.h"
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
    // The colours of the weekday row are looked up while painting, so a repaint is enough to
    // follow the theme. qOverload picks the update() without arguments.
    connect(&_theme, &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
}

// Must not run directly from a cell's signal: the rebuild deletes the cells, the sender among
// them. The owner connects queued for this reason.
void MonthCalendarGrid::setContent(Content content) {
    _content = std::move(content);
    _rebuild();
}

// With 2 leading blanks the first row starts two days before the 1st, in the month before.
QDate MonthCalendarGrid::firstShownDay() const {
    const QDate first(_content.focused.year(), _content.focused.month(), 1);
    return first.addDays(-MonthGrid::leadingBlanks(first.year(), first.month()));
}

// Null for a day that is not on the grid; _rebuild leans on this for a chosen day or today in some
// other month.
MonthDayCell* MonthCalendarGrid::cell(const QDate& day) const {
    for (auto* each : _cells)
        if (each->day() == day)
            return each;
    return nullptr;
}

QSize MonthCalendarGrid::sizeHint() const {
    return {700, weekdayRowHeight + _rows * rowHeight};
}

// Cells get their look in the constructor, so a change of content means new cells. The order
// matters: note the focus, drop the tab stop, delete, build, choose the new stop, place, and give
// the focus back last.
void MonthCalendarGrid::_rebuild() {
    // The focus stays on its day, or on the same chip of it, across the rebuild (a day chosen, engagements read).
    QDate focusedDay;
    int focusedChip = -1;
    for (const MonthDayCell* cell : std::as_const(_cells))
        if (cell->hasFocus() || cell->focusedChip() >= 0) {
            focusedDay = cell->day();
            focusedChip = cell->focusedChip();
        }
    // Cleared before the cells go, or _setTabStop would later change the focus policy of a deleted
    // cell.
    _tabStop = nullptr;
    qDeleteAll(_cells);
    _cells.clear();
    const QDate focused = _content.focused;
    const int blanks = MonthGrid::leadingBlanks(focused.year(), focused.month());
    const int length = MonthGrid::daysInMonth(focused.year(), focused.month());
    // Rounds up to whole weeks: 2 blanks and 31 days give 39 / 7 = 5 rows, 6 blanks and 31 days
    // give 43 / 7 = 6.
    _rows = (blanks + length + 6) / 7;
    const QDate start = firstShownDay();
    for (int i = 0; i < _rows * 7; ++i) {
        const QDate day = start.addDays(i);
        MonthlyCalendarRules::DayFacts facts;
        // Days beyond the calendar's limits still get a cell, so that the rows stay full, but a
        // disabled one. Without an enabled callback the days within the limits are all enabled.
        const bool inRange = day >= MonthlyCalendarRules::firstDay && day <= MonthlyCalendarRules::lastDay;
        facts.enabled = inRange && (!_content.enabled || _content.enabled(day));
        facts.selected = _content.selected && *_content.selected == day;
        facts.today = day == _content.today;
        facts.holiday = _content.holiday && _content.holiday(day);
        facts.outside = day.month() != focused.month();
        facts.weekend = day.dayOfWeek() >= Qt::Saturday;
        // Today and holiday go along beside the look, because a chosen day has the look Selected
        // and still takes its fill from them.
        auto* cell = new MonthDayCell(day, MonthlyCalendarRules::dayLook(facts), facts.today, facts.holiday,
                                      _content.colors, this);
        // A disabled day's engagements are not even asked for.
        if (facts.enabled && _content.engagements)
            cell->setEngagements(_content.engagements(day), _content.forceDarkText);
        connect(cell, &MonthDayCell::tapped, this, &MonthCalendarGrid::dayTapped);
        connect(cell, &MonthDayCell::swiped, this, &MonthCalendarGrid::monthSwiped);
        connect(cell, &MonthDayCell::engagementTapped, this, &MonthCalendarGrid::engagementTapped);
        connect(cell, &MonthDayCell::arrowPressed, this, [this, cell](int key, int chip) { _step(cell, key, chip); });
        // The Tab stop follows the focus, so Tab comes back to the day last reached by the arrows.
        // A chip's focus counts as its day's.
        connect(cell, &MonthDayCell::focusEntered, this, [this, cell] { _setTabStop(cell); });
        // A child added to a parent that is already on screen stays hidden until it is shown.
        cell->show();
        _cells.append(cell);
    }
    // Tab reaches the chosen day, else today, else the month's first day that takes a tap.
    MonthDayCell* stop = _content.selected ? cell(*_content.selected) : nullptr;
    // A chosen day of a neighbouring month may be visible at the edge, but does not hold the stop
    // for this month.
    if (!stop || !_reachable(stop) || stop->day().month() != focused.month())
        stop = cell(_content.today);
    if (!stop || !_reachable(stop) || stop->day().month() != focused.month()) {
        stop = nullptr;
        for (MonthDayCell* each : std::as_const(_cells))
            if (!stop && _reachable(each) && each->day().month() == focused.month())
                stop = each;
    }
    // With no day of the month to reach, the first cell takes the stop, so that Tab can still
    // enter the grid.
    if (!stop && !_cells.isEmpty())
        stop = _cells.first();
    _setTabStop(stop);
    MonthAccessibility::tableChanged(this);
    updateGeometry();
    setMinimumHeight(weekdayRowHeight + _rows * rowHeight);
    _place();
    update();
    // A day that is no longer shown gets no focus back; a chip index that no longer exists falls
    // back to the day itself.
    if (focusedDay.isValid())
        if (MonthDayCell* again = cell(focusedDay))
            again->focusPart(focusedChip);
}

bool MonthCalendarGrid::_reachable(const MonthDayCell* cell) {
    return cell->look() != DayLook::Disabled;
}

// Keeps at most one cell with a Tab policy. The others can still be focused by setFocus, which the
// arrow keys use.
void MonthCalendarGrid::_setTabStop(MonthDayCell* cell) {
    if (_tabStop == cell)
        return;
    if (_tabStop)
        _tabStop->setFocusPolicy(Qt::NoFocus);
    _tabStop = cell;
    if (_tabStop)
        _tabStop->setFocusPolicy(Qt::TabFocus);
}

// With 3 chips, Down goes from the day (-1) through 0, 1 and 2, then to the day a week below; Up
// from chip 0 returns to the day.
void MonthCalendarGrid::_step(MonthDayCell* from, int key, int chip) {
    const int index = int(_cells.indexOf(from));
    if (index < 0)
        return;
    const int chips = int(from->chips().size());
    // Up and Down go through the day's chips first: the day itself stands above them.
    if (key == Qt::Key_Down && chip + 1 < chips) {
        from->focusPart(chip + 1);
        return;
    }
    if (key == Qt::Key_Up && chip >= 0) {
        from->focusPart(chip - 1);
        return;
    }
    // Left and Right step through the flat list, so Left from a Monday lands on the Sunday of the
    // row above.
    const int by = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : key == Qt::Key_Up ? -7 : 7;
    // Disabled days are skipped in the same direction; if the grid ends first, the focus stays
    // where it is.
    for (int at = index + by; at >= 0 && at < _cells.size(); at += by) {
        MonthDayCell* to = _cells[at];
        if (!_reachable(to))
            continue;
        // Up into a day: its lowest chip, as when coming back up its list.
        to->focusPart(key == Qt::Key_Up ? int(to->chips().size()) - 1 : -1);
        // The scroll view around the grid follows.
        for (QWidget* up = parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(to))
                area->ensureWidgetVisible(to, 0, 0);
        return;
    }
}

QAccessibleInterface* MonthCalendarGrid::createAccessibleInterface() {
    return MonthAccessibility::tableFor(this);
}

void MonthCalendarGrid::_place() {
    const double columnWidth = width() / 7.0;
    for (int i = 0; i < _cells.size(); ++i) {
        const int row = i / 7;
        const int column = i % 7;
        // Both edges are rounded from the same products, so neighbours meet without gap or
        // overlap: at width 500 the first columns run 0 to 71 and 71 to 143.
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
        // Labels start on Monday, so indexes 5 and 6 are Saturday and Sunday.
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
    // Small touchpad deltas add up to one wheel notch, 120: three of 50 make 150 and step one
    // month, and the remainder is dropped. A negative sum asks for the next month.
    _wheel += sideways ? delta.x() : delta.y();
    event->accept();
    if (std::abs(_wheel) < 120)
        return;
    const int months = _wheel < 0 ? 1 : -1;
    _wheel = 0;
    emit monthSwiped(months);
}
