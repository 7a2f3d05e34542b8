#pragma once

#include "data/models/employee.h"
#include "presentation/pages/dashboard/dashboard_data.h"
#include "presentation/pages/statistics/statistics_types.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class AppContext;

// What the dashboard's cards show, without any painting: the fifteen reads of a load, their fallbacks, and per card
// its title, number, icon, colour and where a tap on it leads. The page draws it and rebuilds its grid on
// dataChanged.
class DashboardState : public QObject {
    Q_OBJECT
public:
    // Where a tap on a card leads.
    enum class Opens { vehicleList, employeeList, vehicleCalendar, statistics };

    struct Card {
        QString title;
        // The big number; empty on the statistics cards, which show only their rows.
        QString value;
        IconData icon;
        QColor color;
        // The number takes the card's colour.
        bool valueColored = true;
        Opens opens = Opens::vehicleList;
        // The statistics page's entity and view (Opens::statistics only).
        EntityType statisticsEntity = EntityType::employee;
        ViewType statisticsView = ViewType::total;
    };

    DashboardState(AppContext& context, Employee employee, QObject* parent = nullptr);
    ~DashboardState() override;

    const Employee& employee() const { return _employee; }
    // From the start until the first load ends, and during every load after it.
    bool isLoading() const { return _isLoading; }
    const DashboardData& data() const { return _data; }
    // The notice of the last load when it failed.
    const std::optional<QString>& errorText() const { return _errorText; }

    // The fifteen reads, all started before any is awaited; skipped while a load runs. A failed statistics read
    // leaves only its card without rows; any other failure empties every card and is reported by loadFailed. The
    // window's title takes the company's name, also when the state is gone before the reads answer, while the session
    // that started the load stands: after a logout the load writes nothing.
    QCoro::Task<> loadData();

    // The cards of a grid cell: one for a card key, the two totals for the combination, none for any other text.
    // The period cards name the clock's year or month.
    QList<Card> cards(const QString& key) const;

signals:
    // The busy ring shows or goes.
    void loadingChanged();
    // The cards' values changed: the grid is built again.
    void dataChanged();
    // The fifteen reads of a load have answered; what follows is shaping and showing (benchmarks time it).
    void readsEnded();
    // A load failed; the text is the red notice's.
    void loadFailed(const QString& notice);
    // A data load ended (filled or reset).
    void dataLoaded();

private:
    void _setLoading(bool loading);
    // Stores what a load gave (or the empty values after a failure) and ends it.
    void _store(DashboardData data);

    AppContext& _context;
    Employee _employee;
    bool _isLoading = true;
    bool _loadRunning = false;
    DashboardData _data;
    std::optional<QString> _errorText;
};
