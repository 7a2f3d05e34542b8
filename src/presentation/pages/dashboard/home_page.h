#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"
#include "presentation/pages/dashboard/dashboard_layout.h"
#include "presentation/pages/dashboard/dashboard_state.h"

#include <QList>

#include <functional>
#include <memory>

class DashboardGrid;
class MainScaffold;
class NeumorphicCircularLoader;
class QScrollArea;
class QStackedLayout;

// The home dashboard: a grid of cards about the operator's company (due dates, upcoming engagements, totals,
// statistics) that the user hides, shows again and reorders; the layout is stored in the preferences. What the
// cards show comes from its DashboardState; a downward pull at the top of the grid or F5 loads it again.
class HomePage : public Page {
    Q_OBJECT
public:
    HomePage(AppContext& context, Employee employee, QWidget* parent = nullptr);
    ~HomePage() override;

    const Employee& employee() const { return _employee; }
    MainScaffold* scaffold() const { return _scaffold; }
    const DashboardState& state() const { return *_state; }
    bool isLoading() const;
    const DashboardLayout& layout() const { return *_layout; }
    DashboardGrid* grid() const { return _grid; }
    QWidget* addButton() const { return _addButton; }
    QWidget* loader() const;

    // The loaded values.
    const DashboardData& data() const;
    const QList<Engagement>& upcomingEngagements() const { return data().upcomingEngagements; }
    qint64 totalEmployees() const { return data().totalEmployees; }
    qint64 totalVehicles() const { return data().totalVehicles; }
    qint64 revisionsCount() const { return data().expiringRevisions.size(); }
    qint64 upcomingCount() const { return data().upcomingEngagements.size(); }
    qint64 licensesCount() const { return data().expiringLicenses.size(); }
    const QList<Vehicle>& expiringRevisions() const { return data().expiringRevisions; }
    const QList<Vehicle>& expiringInsurance() const { return data().expiringInsurance; }
    const QList<StatEmployeeTotal>& employeeTotalStats() const { return data().employeeTotalStats; }
    const QList<StatVehicleTotal>& vehicleTotalStats() const { return data().vehicleTotalStats; }
    const QList<StatEmployeeMonthly>& employeeMonthlyStats() const { return data().employeeMonthlyStats; }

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
    void _rebuildGrid();
    void _updateAddButton();
    void _push(Page* page);
    // The busy ring while the state loads, the grid otherwise.
    void _showLoading();
    // What a tap on the card opens.
    std::function<void()> _opener(const DashboardState::Card& card);
    // The rows under a card's number; none for the totals.
    QWidget* _detailsFor(const QString& key) const;

    Employee _employee;
    MainScaffold* _scaffold = nullptr;
    QWidget* _body = nullptr;

    DashboardState* _state = nullptr;

    std::unique_ptr<DashboardLayout> _layout;
    QStackedLayout* _stack = nullptr;
    NeumorphicCircularLoader* _loader = nullptr;
    QScrollArea* _scroll = nullptr;
    DashboardGrid* _grid = nullptr;
    QWidget* _addButton = nullptr;
};
