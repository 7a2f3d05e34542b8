/*
 * Holds the choices, rows and order behind a statistics page and reloads or rearranges them on
 * demand. A setter stores its choice and loadData reads the matching rows through _readRows;
 * _filterData then copies the matches from _allData to _filteredData, and sortData orders that
 * copy and emits changed. Text and sort changes enter this chain late and work on rows already in
 * memory. The constructor reads nothing, so loadData has to be called once from outside.
 */
#include "presentation/pages/statistics/statistics_state.h"

#include "core/api/app_exception.h"
#include "core/utils/clock.h"
#include "core/utils/task_group.h"
#include "data/repositories/statistics_repository.h"
#include "presentation/app/app_context.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// The rows of one of the six reads, whatever record it answers.
template <class Record> QCoro::Task<QList<StatisticsRow>> rowsOf(QCoro::Task<QList<Record>> read) {
    // The task is a by-value parameter, so it lives in this coroutine's frame until the read has
    // answered.
    const QList<Record> records = co_await read;
    QList<StatisticsRow> rows;
    rows.reserve(records.size());
    for (const auto& record : records)
        rows.append(StatisticsRow::from(record));
    co_return rows;
}

// Missing keys are equal among themselves and smaller than any present one; texts compare by code units.
int compareKeys(const std::optional<QString>& a, const std::optional<QString>& b) {
    // With a missing key the presence flags are subtracted: both missing gives 0, only a missing
    // gives 0 - 1 = -1, only b missing gives 1.
    if (!a || !b)
        return int(bool(a)) - int(bool(b));
    return QString::compare(*a, *b, Qt::CaseSensitive);
}

// Compares instead of subtracting: 1.5 - 1.0 cut to an int would be 0 and make different hours
// look equal.
template <class T> int compareNumbers(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// An employee without an isAdmin value counts as no administrator. The flag is read from
// _employee, because the parameter has already been moved from.
StatisticsState::StatisticsState(AppContext& context, Employee employee, std::optional<EntityType> initialEntity,
                                 std::optional<ViewType> initialView, QObject* parent)
    : QObject(parent), _employee(std::move(employee)), _isAdmin(_employee.isAdmin.value_or(false)), _context(context),
      _repositories(context.repositories()) {
    if (_isAdmin) {
        _selectedEntityType = initialEntity.value_or(EntityType::employee);
        _selectedViewType = initialView.value_or(ViewType::total);
    }
    // Year and month are set only as far as the view needs them, so a total view starts with
    // neither and a yearly one without a month.
    const QDate today = clock().today();
    if (_selectedViewType != ViewType::total)
        _selectedYear = today.year();
    if (_selectedViewType == ViewType::monthly)
        _selectedMonth = today.month();
}

StatisticsState::~StatisticsState() = default;

const Clock& StatisticsState::clock() const {
    return _context.clock();
}

// The arguments are copies and no member is used after the first wait, so a later change of the
// selection can't alter a read under way.
QCoro::Task<QList<StatisticsRow>> StatisticsState::_readRows(EntityType entity, ViewType view, int companyId,
                                                             std::optional<int> year, std::optional<int> month) {
    auto repository = _repositories.make<StatisticsRepository>();
    const bool employees = entity == EntityType::employee;
    QList<StatisticsRow> rows;
    if (view == ViewType::total) {
        auto read = employees ? rowsOf(repository.getEmployeeTotalStats(companyId))
                              : rowsOf(repository.getVehicleTotalStats(companyId));
        rows = co_await read;
    } else if (view == ViewType::yearly) {
        auto read = employees ? rowsOf(repository.getEmployeeYearlyStats(companyId, year))
                              : rowsOf(repository.getVehicleYearlyStats(companyId, year));
        rows = co_await read;
    } else {
        // The monthly reads take the month before the year. Both are optional ints, so swapping
        // them would still compile.
        auto read = employees ? rowsOf(repository.getEmployeeMonthlyStats(companyId, month, year))
                              : rowsOf(repository.getVehicleMonthlyStats(companyId, month, year));
        rows = co_await read;
    }
    co_return rows;
}

QCoro::Task<> StatisticsState::loadData() {
    QPointer<StatisticsState> self(this);
    // Numbers this load. If load 1 is waiting when load 2 starts, the counter becomes 2 and the
    // answer to load 1 no longer matches.
    const quint64 generation = ++_loadGeneration;
    _isLoading = true;
    _errorText.reset();
    _allData.clear();
    _filteredData.clear();
    emit changed();

    // Only administrators choose the entity; everybody else sees operators, and only the own row.
    const EntityType entity = _isAdmin ? _selectedEntityType : EntityType::employee;
    const ViewType view = _selectedViewType;
    const int companyId = _employee.companyId;
    const std::optional<int> year = _selectedYear;
    const std::optional<int> month = _selectedMonth;
    auto read = _readRows(entity, view, companyId, year, month);
    auto settled = settle(std::move(read));
    Settled<QList<StatisticsRow>> outcome = co_await settled;
    // self is tested first, since the counter is a member and can't be read once the object is
    // gone. An overtaken load leaves _isLoading alone: the newer load is responsible for it.
    if (!self || generation != _loadGeneration)
        co_return;
    if (!outcome.ok()) {
        // A failed read arrives as a value in outcome. The lists were emptied at the start, so no
        // old rows stay beside the error.
        _errorText =
            QStringLiteral("Errore nel caricamento delle statistiche: ") + AppException::describe(outcome.failure);
        _isLoading = false;
        emit changed();
        co_return;
    }
    QList<StatisticsRow> rows = std::move(*outcome.value);
    if (!_isAdmin) {
        const int ownId = _employee.id;
        rows.removeIf([ownId](const StatisticsRow& row) { return row.id != ownId; });
    }
    _allData = std::move(rows);
    // Must come before _filterData, whose sort emits the one changed signal of a successful load;
    // listeners would otherwise still see it loading.
    _isLoading = false;
    _filterData();
}

void StatisticsState::_filterData() {
    // Only the query is lowered here, so "Ros" finds a row if its filterKey contains "ros".
    // Starting from _allData each time lets a shorter query bring rows back.
    const QString query = _filterText.toLower();
    const EntityType entity = _selectedEntityType;
    _filteredData.clear();
    for (const auto& row : _allData)
        if (query.isEmpty() || row.filterKey(entity).contains(query))
            _filteredData.append(row);
    sortData(_sortColumnIndex, _sortAscending);
}

void StatisticsState::sortData(int columnIndex, bool ascending) {
    // The order is remembered, so the next load or filter text sorts the same way.
    _sortColumnIndex = columnIndex;
    _sortAscending = ascending;
    const EntityType entity = _selectedEntityType;
    const auto compare = [columnIndex, entity](const StatisticsRow& a, const StatisticsRow& b) {
        switch (columnIndex) {
        case 0:
            return compareKeys(a.nameSortKey(entity), b.nameSortKey(entity));
        case 1:
            return compareNumbers(a.totalEngagements, b.totalEngagements);
        default:
            return compareNumbers(a.totalHours, b.totalHours);
        }
    };
    // Descending swaps the arguments instead of negating the result, so equal rows keep their
    // order: A 5, B 3, C 5 becomes A, C, B.
    std::stable_sort(_filteredData.begin(), _filteredData.end(), [&](const StatisticsRow& a, const StatisticsRow& b) {
        return ascending ? compare(a, b) < 0 : compare(b, a) < 0;
    });
    emit changed();
}

void StatisticsState::onHeaderTapped(int columnIndex) {
    // Sorting starts on column 1, descending: a first tap there gives ascending, while a tap on
    // column 0 starts ascending and a second one turns it round.
    const bool ascending = columnIndex == _sortColumnIndex ? !_sortAscending : true;
    sortData(columnIndex, ascending);
}

void StatisticsState::setSelectedEntityType(EntityType entity) {
    _selectedEntityType = entity;
    auto load = loadData();
}

// Changing the view drops an earlier period: with 2020 picked, choosing the monthly view goes to
// the current year and month.
void StatisticsState::setSelectedViewType(ViewType view) {
    _selectedViewType = view;
    const QDate today = clock().today();
    switch (view) {
    case ViewType::total:
        _selectedYear.reset();
        _selectedMonth.reset();
        break;
    case ViewType::yearly:
        _selectedYear = today.year();
        _selectedMonth.reset();
        break;
    case ViewType::monthly:
        _selectedYear = today.year();
        _selectedMonth = today.month();
        break;
    }
    _context.tasks().start(loadData());
}

void StatisticsState::setSelectedYear(int year) {
    _selectedYear = year;
    _context.tasks().start(loadData());
}

void StatisticsState::setSelectedMonth(int month) {
    _selectedMonth = month;
    _context.tasks().start(loadData());
}

// Needs no read. During a load _allData is empty, so the text is just kept and applied when the
// rows arrive.
void StatisticsState::setFilterText(const QString& text) {
    if (text == _filterText)
        return;
    _filterText = text;
    _filterData();
}

void StatisticsState::setLoading(bool loading) {
    _isLoading = loading;
    emit changed();
}

// The order of the headers is that of the column numbers in sortData.
QStringList StatisticsState::columns(bool narrow) const {
    const QString name =
        _selectedEntityType == EntityType::employee ? QStringLiteral("Operatore") : QStringLiteral("Veicolo");
    if (narrow)
        return {name, QStringLiteral("Int."), QStringLiteral("Ore")};
    return {name, QStringLiteral("Tot. Interventi"), QStringLiteral("Tot. Ore")};
}

// Doubles, rounds and halves: 7.25 becomes 14.5, 15 and "7.5"; 7.2 becomes 14.4, 14 and "7.0".
QString StatisticsState::roundToHalf(double hours) {
    // std::round takes halves away from zero.
    return QString::number(std::round(hours * 2) / 2, 'f', 1);
}
