/*
 * Presents the painted month to assistive technology as a table of seven columns, with weekday
 * headers and days as cells. The table's children are the seven headers followed by the grid's
 * cells in order, so a day's child index is its cell index plus 7, while row and column come from
 * dividing the cell index by 7. Days are real widgets and are found through Qt's query; headers
 * have no object behind them, so the table registers them and removes them itself. Cells,
 * selection and positions are read from the grid at each call, so nothing has to be synchronised
 * when the month changes.
 */
#include "presentation/pages/monthly_calendar/month_accessibility.h"

#include "presentation/pages/monthly_calendar/month_calendar_grid.h"
#include "presentation/pages/monthly_calendar/month_day_cell.h"
#include "presentation/widgets/pickers/month_grid.h"

#include <QAccessible>
#include <QPointer>
#include <QWindow>

#include <array>

namespace {

class MonthTable;

// A weekday's label over its column, painted by the grid.
class WeekdayHeader : public QAccessibleInterface {
public:
    WeekdayHeader(MonthCalendarGrid* grid, int column) : _grid(grid), _column(column) {}

    // The pointer to the grid turns null when the grid is destroyed, and a client may still hold
    // this header then; the methods that use the grid therefore test it first.
    bool isValid() const override { return _grid; }
    // With no object to look it up by, a header can be reached just through the id it was
    // registered under.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return _grid && _grid->window() ? _grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return _grid ? QAccessible::queryAccessibleInterface(_grid.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? MonthGrid::weekdayLabels().value(_column) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!_grid)
            return {};
        // The width stays fractional until after the multiplication, so rounding losses do not add
        // up across the columns: in a grid 380 wide, column 3 starts at int(162.86) = 162, and
        // each header is 54 wide.
        const double width = _grid->width() / 7.0;
        const QRect local(int(_column * width), 0, int(width), MonthCalendarGrid::weekdayRowHeight);
        return QRect(_grid->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !_grid;
        state.invisible = !_grid || !_grid->isVisible();
        return state;
    }

private:
    QPointer<MonthCalendarGrid> _grid;
    int _column;
};

class MonthTable : public AccessibleControlInterface, public QAccessibleTableInterface {
public:
    explicit MonthTable(MonthCalendarGrid* grid) : AccessibleControlInterface(grid, grid) {
        // Registering hands the header to Qt's accessibility cache, which owns it from then on;
        // the table keeps the id.
        for (int i = 0; i < 7; ++i)
            _headers[size_t(i)] = QAccessible::registerAccessibleInterface(new WeekdayHeader(grid, i));
    }
    // Removes the headers from the cache and deletes them. Without this they would outlive the
    // table, as nothing else here releases them.
    ~MonthTable() override {
        for (const QAccessible::Id id : _headers)
            QAccessible::deleteAccessibleInterface(id);
    }

    MonthCalendarGrid* grid() const { return static_cast<MonthCalendarGrid*>(widget()); }
    // A column outside 0 to 6 gives null, which also covers negative child indexes passed on by
    // `child`.
    QAccessibleInterface* header(int column) const {
        return column >= 0 && column < 7 ? QAccessible::accessibleInterface(_headers[size_t(column)]) : nullptr;
    }

    // The weekday headers, then the days in reading order.
    int childCount() const override { return 7 + int(grid()->cells().size()); }
    // Index 0 to 6 is a header and 7 the first day, so 9 is `cells[2]`; past the last day the
    // result is null.
    QAccessibleInterface* child(int index) const override {
        if (index < 7)
            return header(index);
        const QList<MonthDayCell*> cells = grid()->cells();
        return index - 7 < cells.size() ? QAccessible::queryAccessibleInterface(cells[index - 7]) : nullptr;
    }
    // The inverse of `child`, and the two must keep the same numbering. Headers are compared by
    // address, since they have no object; days are recognised by the widget behind their
    // interface.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < 7; ++i)
            if (header(i) == child)
                return i;
        const int day = child ? int(grid()->cells().indexOf(qobject_cast<MonthDayCell*>(child->object()))) : -1;
        return day < 0 ? -1 : 7 + day;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast is needed before the pointer becomes `void*`: the table base lies at a
        // different address within the object than the first base, and a plain `this` would be
        // read as the wrong type.
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return AccessibleControlInterface::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        const QList<MonthDayCell*> cells = grid()->cells();
        const int index = row * 7 + column;
        // The column is checked on its own because a wrong one can still give a valid index: row
        // 1, column -1 is index 6, the last day of the row above, and row 0, column 7 is the first
        // day of the next.
        if (row < 0 || column < 0 || column >= 7 || index >= cells.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(cells[index]);
    }
    int selectedCellCount() const override { return int(selectedCells().size()); }
    // Selection is read from the look of the day cells and concerns single days; rows and columns
    // report none and refuse to be selected.
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> chosen;
        for (MonthDayCell* cell : grid()->cells())
            if (cell->look() == MonthlyCalendarRules::DayLook::Selected)
                chosen << QAccessible::queryAccessibleInterface(cell);
        return chosen;
    }
    QString columnDescription(int column) const override { return MonthGrid::weekdayLabels().value(column); }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return 7; }
    int rowCount() const override { return grid()->rowCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    std::array<QAccessible::Id, 7> _headers{};
};

class DayCellInterface : public AccessibleControlInterface, public QAccessibleTableCellInterface {
public:
    explicit DayCellInterface(MonthDayCell* cell) : AccessibleControlInterface(cell, cell) {}

    MonthDayCell* cell() const { return static_cast<MonthDayCell*>(widget()); }
    // Expects the cell to be a direct child of the grid. With another parent, or none, this is
    // null, `index` is -1, and the position and header methods answer with -1 or an empty list.
    MonthCalendarGrid* grid() const { return qobject_cast<MonthCalendarGrid*>(cell()->parentWidget()); }
    // Searched for at each call instead of stored, so it stays right when the grid's list of cells
    // changes.
    int index() const { return grid() ? int(grid()->cells().indexOf(cell())) : -1; }

    QString text(QAccessible::Text kind) const override {
        // The description is the text of the day's chips; the other kinds, the name among them,
        // come from the base class.
        if (kind == QAccessible::Description)
            return cell()->chipsText();
        return AccessibleControlInterface::text(kind);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return AccessibleControlInterface::interface_cast(type);
    }

    bool isSelected() const override { return cell()->look() == MonthlyCalendarRules::DayLook::Selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        auto* grid = this->grid();
        auto* table = grid ? dynamic_cast<MonthTable*>(QAccessible::queryAccessibleInterface(grid)) : nullptr;
        // A negative index has to stop here, because -1 % 7 is -1 in C++ and the list would then
        // hold a null header. A cell at index 9 gets header 2.
        if (!table || index() < 0)
            return {};
        return {table->header(index() % 7)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return index() < 0 ? -1 : index() % 7; }
    // Index 9 is row 1, column 2, the reverse of the sum in `MonthTable::cellAt`.
    int rowIndex() const override { return index() < 0 ? -1 : index() / 7; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override {
        return grid() ? QAccessible::queryAccessibleInterface(grid()) : nullptr;
    }
};

} // namespace

// Makes a new interface at each call and keeps no pointer to it, so ownership passes to the
// caller.
QAccessibleInterface* MonthAccessibility::tableFor(MonthCalendarGrid* grid) {
    return new MonthTable(grid);
}

QAccessibleInterface* MonthAccessibility::cellFor(MonthDayCell* cell) {
    return new DayCellInterface(cell);
}

void MonthAccessibility::tableChanged(MonthCalendarGrid* grid) {
    // Without an active accessibility client there is nobody to tell, and the event is not built.
    if (!QAccessible::isActive())
        return;
    // Announces a reset of the whole table instead of single changes, so that clients drop what
    // they remembered of the earlier cells.
    QAccessibleTableModelChangeEvent event(grid, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}
