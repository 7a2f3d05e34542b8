#pragma once

#include "data/models/employee.h"
#include "data/repositories/repositories.h"
#include "presentation/pages/statistics/statistics_row.h"
#include "presentation/pages/statistics/statistics_types.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class AppContext;
class Clock;

// The rules of the statistics page without any painting: the choice of entity, view, year and month, the load
// through StatisticsRepository, the name filter and the sort. Every change is announced by `changed`.
class StatisticsState : public QObject {
    Q_OBJECT
public:
    // The presets are honoured for administrators only; everybody else gets the operators' total view.
    StatisticsState(AppContext& context, Employee employee, std::optional<EntityType> initialEntity,
                    std::optional<ViewType> initialView, QObject* parent = nullptr);
    ~StatisticsState() override;

    bool isAdmin() const { return _isAdmin; }
    const Employee& employee() const { return _employee; }
    EntityType selectedEntityType() const { return _selectedEntityType; }
    ViewType selectedViewType() const { return _selectedViewType; }
    std::optional<int> selectedYear() const { return _selectedYear; }
    std::optional<int> selectedMonth() const { return _selectedMonth; }
    QString filterText() const { return _filterText; }
    bool isLoading() const { return _isLoading; }
    std::optional<QString> errorText() const { return _errorText; }
    const QList<StatisticsRow>& allData() const { return _allData; }
    const QList<StatisticsRow>& filteredData() const { return _filteredData; }
    int sortColumnIndex() const { return _sortColumnIndex; }
    bool sortAscending() const { return _sortAscending; }
    const Clock& clock() const;
    AppContext& context() const { return _context; }

    // Loads the rows of the current choice. The answer of a load overtaken by a newer one is dropped.
    QCoro::Task<> loadData();
    void sortData(int columnIndex, bool ascending);
    // A tap on a header: ascending on a new column, the other direction on the sorted one.
    void onHeaderTapped(int columnIndex);

    // Each choice loads again, also when it repeats the current one.
    void setSelectedEntityType(EntityType entity);
    void setSelectedViewType(ViewType view);
    void setSelectedYear(int year);
    void setSelectedMonth(int month);
    void setFilterText(const QString& text);
    // The PDF export shows the busy ring for its whole run.
    void setLoading(bool loading);

    // The three headers for the current entity; a narrow window has the short number headers.
    QStringList columns(bool narrow) const;
    static QString roundToHalf(double hours);

signals:
    void changed();

private:
    // The name filter over all rows, then the sort.
    void _filterData();
    QCoro::Task<QList<StatisticsRow>> _readRows(EntityType entity, ViewType view, int companyId,
                                                std::optional<int> year, std::optional<int> month);

    Employee _employee;
    bool _isAdmin = false;
    AppContext& _context;
    // The state's reads go with it: a load still running when the page closes is cut short.
    Repositories _repositories;

    EntityType _selectedEntityType = EntityType::employee;
    ViewType _selectedViewType = ViewType::total;
    std::optional<int> _selectedYear;
    std::optional<int> _selectedMonth;
    QString _filterText;
    bool _isLoading = false;
    std::optional<QString> _errorText;
    QList<StatisticsRow> _allData;
    QList<StatisticsRow> _filteredData;
    int _sortColumnIndex = 1;
    bool _sortAscending = false;
    quint64 _loadGeneration = 0;
};
