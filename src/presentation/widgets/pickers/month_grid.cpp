/*
 * Shows one month as a seven-column grid of day cells and reports taps on them. Both step buttons
 * lead to setCurrentMonth, which reduces its date to day 1, rebuilds the cells and then announces
 * the month. rebuild() turns the numbers from cells() into widgets and ends in refresh(), which
 * asks the owner's look function how each day should appear. _dayCells holds the days alone,
 * without the leading blanks, so index and day number differ by one.
 */
#include "presentation/widgets/pickers/month_grid.h"

#include "core/providers/theme_provider.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/pickers/picker_elements.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {
// A fixed locale keeps month and weekday names Italian, like the tooltips, whatever the system
// language is.
QLocale italian() {
    return QLocale(QLocale::Italian, QLocale::Italy);
}

NeumorphicButton* stepButton(IconData icon, QWidget* parent) {
    auto* b = PickerElements::adjustedButton(icon, QString(), parent);
    b->setPadding(8, 6);
    b->setIconSize(24);
    b->setContentColor(NeumorphicConstants::getTextColor());
    return b;
}
} // namespace

MonthGrid::MonthGrid(const QDate& month, QWidget* parent)
    : QWidget(parent), _currentMonth(month.year(), month.month(), 1) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    _previous = stepButton(Icons::chevron_left, this);
    _previous->setToolTip(QStringLiteral("Mese precedente"));
    _next = stepButton(Icons::chevron_right, this);
    _next->setToolTip(QStringLiteral("Mese successivo"));
    _title = PickerElements::label(QString(), this, 16, true);
    _title->setAlignment(Qt::AlignCenter);
    header->addWidget(_previous);
    // Equal stretches on both sides keep the title between the buttons as its width changes from
    // month to month.
    header->addStretch(1);
    header->addWidget(_title);
    header->addStretch(1);
    header->addWidget(_next);
    column->addLayout(header);
    connect(_previous, &QAbstractButton::clicked, this, &MonthGrid::previousMonth);
    connect(_next, &QAbstractButton::clicked, this, &MonthGrid::nextMonth);
    // The buttons receive their colour once, in stepButton, so a theme change has to hand them the
    // new one.
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, [this] {
        _previous->setContentColor(NeumorphicConstants::getTextColor());
        _next->setContentColor(NeumorphicConstants::getTextColor());
    });

    auto* weekdays = new QGridLayout();
    weekdays->setContentsMargins(0, 0, 0, 0);
    const QStringList labels = weekdayLabels();
    for (int i = 0; i < labels.size(); ++i) {
        auto* label = PickerElements::label(labels[i], this, 14, true, PickerElements::TextRole::Grey);
        label->setAlignment(Qt::AlignCenter);
        weekdays->addWidget(label, 0, i);
        weekdays->setColumnStretch(i, 1);
    }
    column->addLayout(weekdays);

    _grid = new QWidget(this);
    _gridLayout = new QGridLayout(_grid);
    _gridLayout->setContentsMargins(0, 0, 0, 0);
    _gridLayout->setSpacing(2);
    for (int i = 0; i < 7; ++i)
        _gridLayout->setColumnStretch(i, 1);
    column->addWidget(_grid);
    // Needs _title and _gridLayout in place. Calling rebuild() directly means that construction
    // emits no monthChanged.
    rebuild();
}

// month must be 1 to 12, as it indexes the table. 2000 divides by 400 and gives February 29 days;
// 1900 divides by 100 but not by 400 and gives 28.
int MonthGrid::daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

// 1 January 2025 is a Wednesday, day 3 of the week, so two cells stay empty.
int MonthGrid::leadingBlanks(int year, int month) {
    return QDate(year, month, 1).dayOfWeek() - 1;
}

// The parentheses build a list of that many zeros. January 2025 gives two zeros and then 1 to 31,
// 33 entries.
QList<int> MonthGrid::cells(int year, int month) {
    QList<int> result(leadingBlanks(year, month), 0);
    const int n = daysInMonth(year, month);
    for (int day = 1; day <= n; ++day)
        result.append(day);
    return result;
}

QString MonthGrid::monthTitle(const QDate& month) {
    return italian().toString(month, QStringLiteral("MMMM yyyy"));
}

QStringList MonthGrid::weekdayLabels() {
    // The locale writes them in lower case; the row shows them capitalised.
    QStringList labels;
    const QLocale locale = italian();
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
        QString name = locale.dayName(day, QLocale::ShortFormat);
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        labels.append(name);
    }
    return labels;
}

// Any day of the month will do. The signal comes last, so a listener already finds the new cells,
// and it is sent even when the month is unchanged.
void MonthGrid::setCurrentMonth(const QDate& month) {
    _currentMonth = QDate(month.year(), month.month(), 1);
    rebuild();
    emit monthChanged(_currentMonth);
}

// Stepping from day 1 never needs the day shortened, and the year follows: January 2025 goes back
// to December 2024.
void MonthGrid::previousMonth() {
    setCurrentMonth(_currentMonth.addMonths(-1));
}

void MonthGrid::nextMonth() {
    setCurrentMonth(_currentMonth.addMonths(1));
}

void MonthGrid::setLookOf(LookOf lookOf) {
    _lookOf = std::move(lookOf);
    refresh();
}

void MonthGrid::rebuild() {
    _title->setText(monthTitle(_currentMonth));
    // A rebuild can start inside a cell's own clicked signal, when the owner answers dayTapped
    // with another month; deleting later keeps the sender alive until that signal has returned.
    for (auto* cell : _dayCells)
        cell->deleteLater();
    _dayCells.clear();
    // takeAt gives up ownership of the layout item, so it is deleted here. For a cell this frees
    // only the wrapper, not the widget.
    while (auto* item = _gridLayout->takeAt(0))
        delete item;

    const QList<int> all = cells(_currentMonth.year(), _currentMonth.month());
    _cellCount = int(all.size());
    for (int i = 0; i < all.size(); ++i) {
        if (all[i] == 0) {
            // An empty cell keeps its column.
            _gridLayout->addItem(new QSpacerItem(0, 0), i / 7, i % 7);
            continue;
        }
        const QDate day(_currentMonth.year(), _currentMonth.month(), all[i]);
        auto* cell = new NeumorphicCell(QString::number(all[i]), _grid);
        connect(cell, &QAbstractButton::clicked, this, [this, day] { emit dayTapped(day); });
        // With two blanks, day 1 has index 2 and lands in row 0, column 2; day 6 has index 7 and
        // starts row 1.
        _gridLayout->addWidget(cell, i / 7, i % 7);
        _dayCells.append(cell);
    }
    refresh();
}

// Without a look function each cell gets a default Look, which also clears earlier styling.
void MonthGrid::refresh() {
    for (int i = 0; i < _dayCells.size(); ++i) {
        const QDate day(_currentMonth.year(), _currentMonth.month(), i + 1);
        _dayCells[i]->setLook(_lookOf ? _lookOf(day) : NeumorphicCell::Look{});
    }
}

NeumorphicCell* MonthGrid::dayCell(int day) const {
    return day >= 1 && day <= _dayCells.size() ? _dayCells[day - 1] : nullptr;
}

// Rounds up to whole weeks: 33 cells give 39 / 7 = 5 rows, 28 cells give 34 / 7 = 4.
int MonthGrid::rowCount() const {
    return (_cellCount + 6) / 7;
}

QString MonthGrid::title() const {
    return _title->text();
}
