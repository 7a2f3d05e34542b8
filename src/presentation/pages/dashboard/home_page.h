#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"
#include "presentation/pages/dashboard/dashboard_data.h"
#include "presentation/pages/dashboard/dashboard_layout.h"

#include <QList>

#include <memory>

class DashboardGrid;
class MainScaffold;
class NeumorphicCircularLoader;
class QScrollArea;
class QStackedLayout;

// The home dashboard: a grid of cards about the operator's company (due dates, upcoming engagements, totals,
// statistics) that the user hides, shows again and reorders; the layout is stored in the preferences. The data
// comes from fifteen reads started together; a downward pull at the top of the grid or F5 loads it again.
class HomePage : public Page {
    Q_OBJECT
public:
    HomePage(AppContext& context, Employee employee, QWidget* parent = nullptr);
    ~HomePage() override;

    const Employee& employee() const { return _employee; }
    MainScaffold* scaffold() const { return _scaffold; }
    bool isLoading() const { return _isLoading; }
    const DashboardLayout& layout() const { return *_layout; }
    DashboardGrid* grid() const { return _grid; }
    QWidget* addButton() const { return _addButton; }
    QWidget* loader() const;

    // The loaded values.
    const QList<Engagement>& upcomingEngagements() const { return _data.upcomingEngagements; }
    qint64 totalEmployees() const { return _data.totalEmployees; }
    qint64 totalVehicles() const { return _data.totalVehicles; }
    qint64 revisionsCount() const { return _data.expiringRevisions.size(); }
    qint64 upcomingCount() const { return _data.upcomingEngagements.size(); }
    qint64 licensesCount() const { return _data.expiringLicenses.size(); }
    const QList<Vehicle>& expiringRevisions() const { return _data.expiringRevisions; }
    const QList<Vehicle>& expiringInsurance() const { return _data.expiringInsurance; }
    const QList<StatEmployeeTotal>& employeeTotalStats() const { return _data.employeeTotalStats; }
    const QList<StatVehicleTotal>& vehicleTotalStats() const { return _data.vehicleTotalStats; }
    const QList<StatEmployeeMonthly>& employeeMonthlyStats() const { return _data.employeeMonthlyStats; }

    // Starts a reload unless one runs.
    void refresh();
    void hideWidget(const QString& key);
    void showWidget(const QString& key);
    void showHiddenWidgetsDialog();

    // The grid item of a card key; an empty widget for a text that is no card key.
    QWidget* buildWidgetByKey(const QString& key);

signals:
    // The fifteen reads of a load have answered; what follows is shaping and showing (benchmarks time it).
    void readsEnded();
    // A data load ended (filled or reset).
    void dataLoaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> _initializeDashboard();
    QCoro::Task<> _loadDashboardData();
    void _rebuildGrid();
    void _updateAddButton();
    void _push(Page* page);
    void _setLoading(bool loading);

    Employee _employee;
    MainScaffold* _scaffold = nullptr;
    QWidget* _body = nullptr;

    bool _isLoading = true;
    DashboardData _data;

    std::unique_ptr<DashboardLayout> _layout;
    bool _loadRunning = false;
    QStackedLayout* _stack = nullptr;
    NeumorphicCircularLoader* _loader = nullptr;
    QScrollArea* _scroll = nullptr;
    DashboardGrid* _grid = nullptr;
    QWidget* _addButton = nullptr;
};
