/*
 * Loads the dashboard's data with fifteen overlapping reads and turns the result into card
 * descriptions on request. loadData wraps each read in measured, which records the first failure
 * in a slot shared by all of them, and looks at that slot once they have all ended. Success sorts
 * and converts the rows into a DashboardData, failure replaces it with an empty one, and both go
 * through _store, which ends the load and announces it. cards only reads what _store left behind.
 */
#include "presentation/pages/dashboard/dashboard_state.h"

#include "core/api/app_exception.h"
#include "core/api/read_cancelled.h"
#include "core/utils/clock.h"
#include "core/utils/task_group.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/statistics_repository.h"
#include "data/repositories/vehicle_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/page.h"
#include "presentation/app/window_persistence.h"
#include "presentation/pages/dashboard/dashboard_layout.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace {

// Runs a read, prints how long it took and gives its result; a failure is printed too and, when no read failed
// before it, kept in first. A failed read gives an empty value.
template <class T>
QCoro::Task<T> measured(QCoro::Task<T> read, QString label, std::shared_ptr<std::exception_ptr> first) {
    // A QCoro::Task starts running when it is created, so the read is already under way here. This
    // coroutine starts at once too, so the time runs to the end of the read and not to the moment
    // loadData gets round to awaiting it.
    QElapsedTimer timer;
    timer.start();
    // The failure comes back as a value instead of being thrown, so loadData can await its tasks
    // one after another without an exception leaving the rest behind.
    auto settled = settle(std::move(read));
    Settled<T> outcome = co_await settled;
    if (outcome.failure && ReadCancelled::is(outcome.failure)) {
        // The way out or a logout cut it short: nothing failed, and nothing is left to say.
        if (!*first)
            *first = outcome.failure;
    } else if (outcome.failure) {
        qInfo().noquote() << QStringLiteral("--- PERF [") + label + QStringLiteral("] FAILED after ") +
                                 QString::number(timer.elapsed()) + QStringLiteral("ms: ") +
                                 AppException::describe(outcome.failure);
        // First in time, not in the order of the awaits: if the twelfth read fails before the
        // second, the twelfth is the one reported. The slot sits behind a shared pointer because
        // every measured coroutine writes to the same one.
        if (!*first)
            *first = outcome.failure;
    } else {
        qInfo().noquote() << QStringLiteral("--- PERF [") + label + QStringLiteral("]: ") +
                                 QString::number(timer.elapsed()) + QStringLiteral("ms ---");
    }
    // After a failure the value is empty and T{} stands in, so T must be default constructible.
    // The caller can't tell that from a genuine empty answer and has to consult the shared slot.
    T result = std::move(outcome.value).value_or(T{});
    co_return result;
}

// A statistics read whose failure counts as an empty list.
template <class T> QCoro::Task<QList<T>> orEmpty(QCoro::Task<QList<T>> read) {
    // Used inside measured, so the failure is swallowed before measured can see it: the shared
    // slot stays untouched and the timing is printed as that of a finished read. A cancelled read
    // becomes an empty list in the same way.
    auto settled = settle(std::move(read));
    Settled<QList<T>> outcome = co_await settled;
    QList<T> result = std::move(outcome.value).value_or(QList<T>());
    co_return result;
}

template <class T> void sortByEngagements(QList<T>& list) {
    // Most engagements first. Equal counts keep the order they arrived in: A 5, B 9, C 5 becomes
    // B, A, C.
    std::stable_sort(list.begin(), list.end(),
                     [](const T& a, const T& b) { return a.totalEngagements > b.totalEngagements; });
}

// The vehicle's due date that a list of expiration rows reads.
using DueDate = std::optional<QDateTime> Vehicle::*;

// Copies expiration rows into vehicles that carry just the fields set here. The member pointer
// picks which due date is filled: with &Vehicle::dateNextBollo the row's expirationDate lands in
// dateNextBollo, and the other due dates stay as a new Vehicle has them.
template <class Row> QList<Vehicle> toVehicles(const QList<Row>& rows, DueDate due) {
    QList<Vehicle> vehicles;
    for (const Row& row : rows) {
        Vehicle v;
        v.id = row.id;
        v.companyId = row.companyId;
        v.name = row.name;
        v.plate = row.plate;
        v.imageExtension = row.imageExtension;
        v.*due = row.expirationDate;
        vehicles << v;
    }
    // No due date counts as 1 January 2100, so those vehicles come last.
    const QDateTime never(QDate(2100, 1, 1), QTime(0, 0));
    auto dueOf = [due, &never](const Vehicle& v) {
        const std::optional<QDateTime>& d = v.*due;
        return d && d->isValid() ? *d : never;
    };
    std::stable_sort(vehicles.begin(), vehicles.end(),
                     [&dueOf](const Vehicle& a, const Vehicle& b) { return dueOf(a) < dueOf(b); });
    return vehicles;
}

DashboardState::Card numberCard(QString title, qsizetype count, IconData icon, QColor color,
                                DashboardState::Opens opens) {
    // valueColored keeps its default of true, so the number is drawn in the card's colour.
    DashboardState::Card card;
    card.title = std::move(title);
    card.value = QString::number(count);
    card.icon = icon;
    card.color = color;
    card.opens = opens;
    return card;
}

DashboardState::Card statisticsCard(QString title, IconData icon, QColor color, EntityType entity, ViewType view) {
    DashboardState::Card card;
    // The value stays empty on purpose: these cards show rows in place of a number.
    card.title = std::move(title);
    card.icon = icon;
    card.color = color;
    card.valueColored = false;
    card.opens = DashboardState::Opens::statistics;
    card.statisticsEntity = entity;
    card.statisticsView = view;
    return card;
}
} // namespace

DashboardState::DashboardState(AppContext& context, Employee employee, QObject* parent)
    : QObject(parent), _context(context), _employee(std::move(employee)) {}

DashboardState::~DashboardState() = default;

void DashboardState::_setLoading(bool loading) {
    // Emitted even when the value doesn't change. The first load finds _isLoading already true and
    // still announces it.
    _isLoading = loading;
    emit loadingChanged();
}

void DashboardState::_store(DashboardData data) {
    // The order matters to the slots: the new data is in place and the load is marked as over
    // before either signal goes out, so a slot may read data() or call loadData again at once.
    _data = std::move(data);
    _loadRunning = false;
    _setLoading(false);
    emit dataChanged();
}

QCoro::Task<> DashboardState::loadData() {
    // A flag apart from _isLoading, which is true from construction on and would turn the very
    // first load away.
    if (_loadRunning)
        co_return;
    // This object may be destroyed while the coroutine is suspended. After an await, members and
    // signals are touched only once self has been tested.
    auto self = _context.guard(this);
    _loadRunning = true;
    _errorText.reset();
    _setLoading(true);
    const int companyId = _employee.companyId;
    // The day is taken once, so year and month belong together: a load begun at midnight on New
    // Year's Eve can't pair the old year with January.
    const QDate today = _context.clock().today();
    std::optional<int> yearArg = today.year();
    std::optional<int> monthArg = today.month();
    auto first = std::make_shared<std::exception_ptr>();

    // The reads end on their own when the state goes: the title still wants the company's name while the session
    // stands.
    auto repos = _context.repositories();
    // Locals of the coroutine, so the repositories stay alive until the reads made from them have
    // been awaited.
    auto engagements = repos.make<EngagementRepository>();
    auto employees = repos.make<EmployeeRepository>();
    auto vehicles = repos.make<VehicleRepository>();
    auto statistics = repos.make<StatisticsRepository>();
    auto companies = repos.make<CompanyRepository>();

    // All fifteen start before any is awaited.
    auto t1 = measured(engagements.getUpcomingEngagements(companyId), "UpcomingEngagements", first);
    auto t2 = measured(statistics.getCompanyTotals(companyId), "TotalCounts", first);
    // The six lists of statistics go through orEmpty and can't fail the load. The totals above are
    // not wrapped, so losing them counts as a failure of the whole load.
    auto t3 = measured(orEmpty(statistics.getEmployeeTotalStats(companyId)), "EmpTotalStats", first);
    auto t4 = measured(orEmpty(statistics.getVehicleTotalStats(companyId)), "VehTotalStats", first);
    auto t5 = measured(orEmpty(statistics.getEmployeeYearlyStats(companyId, yearArg)), "EmpYearlyStats", first);
    auto t6 = measured(orEmpty(statistics.getVehicleYearlyStats(companyId, yearArg)), "VehYearlyStats", first);
    auto t7 =
        measured(orEmpty(statistics.getEmployeeMonthlyStats(companyId, monthArg, yearArg)), "EmpMonthlyStats", first);
    auto t8 =
        measured(orEmpty(statistics.getVehicleMonthlyStats(companyId, monthArg, yearArg)), "VehMonthlyStats", first);
    auto t9 = measured(companies.getCompanyById(companyId), "CompanyInfo", first);
    auto t10 = measured(vehicles.getExpiringRevisions(companyId), "ExpRevisions", first);
    auto t11 = measured(vehicles.getExpiringIspesl(companyId), "ExpIspesl", first);
    auto t12 = measured(vehicles.getExpiringBollo(companyId), "ExpBollo", first);
    auto t13 = measured(vehicles.getExpiringInsurance(companyId), "ExpInsurance", first);
    auto t14 = measured(employees.getExpiringLicenses(companyId), "ExpLicenses", first);
    auto t15 = measured(employees.getExpiringMedicalVisits(companyId), "ExpMedical", first);

    // Awaiting in turn costs no extra time, since the reads already overlap: one of 200 ms and one
    // of 300 ms are both done after about 300 ms. All fifteen are awaited even if an early one
    // failed.
    QList<Engagement> upcoming = co_await t1;
    QList<TotalCounts> totals = co_await t2;
    QList<StatEmployeeTotal> empTotal = co_await t3;
    QList<StatVehicleTotal> vehTotal = co_await t4;
    QList<StatEmployeeYearly> empYearly = co_await t5;
    QList<StatVehicleYearly> vehYearly = co_await t6;
    QList<StatEmployeeMonthly> empMonthly = co_await t7;
    QList<StatVehicleMonthly> vehMonthly = co_await t8;
    Company company = co_await t9;
    QList<VehicleExpiration> revisions = co_await t10;
    QList<VehicleExpirationIspesl> ispesl = co_await t11;
    QList<VehicleExpirationBollo> bollo = co_await t12;
    QList<VehicleExpirationInsurance> insurance = co_await t13;
    QList<EmployeeExpirationLicense> licenses = co_await t14;
    QList<EmployeeExpirationMedical> medical = co_await t15;
    if (self)
        emit readsEnded();
    // Looked at only after the last await, because until then a read may still fill the slot.
    std::exception_ptr failure = *first;

    bool stored = false;
    if (!failure) {
        DashboardData data;
        // Rows of another type are skipped, a type without a row leaves its total at the default,
        // and of two rows with the same type the later one counts.
        for (const TotalCounts& row : std::as_const(totals)) {
            if (row.recordType == QLatin1String("EMPLOYEES"))
                data.totalEmployees = row.totalCount;
            else if (row.recordType == QLatin1String("VEHICLES"))
                data.totalVehicles = row.totalCount;
        }
        sortByEngagements(empTotal);
        sortByEngagements(vehTotal);
        sortByEngagements(empYearly);
        sortByEngagements(vehYearly);
        sortByEngagements(empMonthly);
        sortByEngagements(vehMonthly);
        data.upcomingEngagements = upcoming;
        // Each list fills its own due-date member. The detail body that shows the list must read
        // that same member, or it finds no date.
        data.expiringRevisions = toVehicles(revisions, &Vehicle::dateNextRevision);
        data.expiringIspesl = toVehicles(ispesl, &Vehicle::dateNextIspesl);
        data.expiringBollo = toVehicles(bollo, &Vehicle::dateNextBollo);
        data.expiringInsurance = toVehicles(insurance, &Vehicle::dateNextInsurance);
        data.expiringLicenses = licenses;
        data.expiringMedicalVisits = medical;
        data.employeeTotalStats = empTotal;
        data.vehicleTotalStats = vehTotal;
        data.employeeYearlyStats = empYearly;
        data.vehicleYearlyStats = vehYearly;
        data.employeeMonthlyStats = empMonthly;
        data.vehicleMonthlyStats = vehMonthly;
        // With the state gone the data is dropped, but the coroutine goes on to the title, which
        // doesn't belong to this object.
        if (self) {
            _store(std::move(data));
            stored = true;
        }

        // The title names the session's company also when the dashboard was left meanwhile, but never over the
        // login page of the next user.
        if (self.sessionStands()) {
            // A company without a name gives an empty string, not an empty optional.
            std::optional<QString> name = company.companyName.value_or(QString());
            auto titled = settle(WindowPersistence::updateTitleWithCompany(name));
            const Settled<void> retitled = co_await titled;
            // A failed title update counts as a failed load, so the cards just stored are emptied
            // again further down.
            failure = retitled.failure;
        }
    }
    if (!failure) {
        // self is tested again because the state may have gone during the title update. dataLoaded
        // therefore comes after dataChanged and after the title.
        if (self && stored)
            emit dataLoaded();
        co_return;
    }
    if (!self)
        co_return;
    qInfo().noquote() << QStringLiteral("--- ERRORE CARICAMENTO DASHBOARD ---");
    qInfo().noquote() << AppException::describe(failure);
    qInfo().noquote() << QStringLiteral("------------------------------------");
    // Set before the signal, so that a slot of loadFailed already finds the same text in
    // errorText().
    _errorText = QStringLiteral("Errore nel caricamento della dashboard: ") + Page::failureText(failure, true);
    emit loadFailed(*_errorText);
    // Values from an earlier load go as well, so old numbers don't stand beside the error. The
    // signals follow in the order loadFailed, loadingChanged, dataChanged, dataLoaded.
    _store(DashboardData());
    emit dataLoaded();
}

QList<DashboardState::Card> DashboardState::cards(const QString& key) const {
    // Here only: in a batch of files a namespace-wide directive would meet other files' shades of the same names.
    using namespace DashboardColors;
    // The clock is read at each call, so the period in a title is that of the moment the cards are
    // built, while the rows belong to the day the load began.
    const QDateTime now = _context.clock().now();
    const QString year = QString::number(now.date().year());
    // Capital MM is the month, as small mm would give the minutes: 7 March 2025 becomes "2025/03".
    const QString yearMonth = now.toString(QStringLiteral("yyyy/MM"));
    const DashboardData& d = _data;
    // Keys are compared exactly, including case. Before the first load ends the lists are still
    // empty and these counts show 0.
    if (key == QLatin1String("revisions"))
        return {
            numberCard("Revisioni in Scadenza", d.expiringRevisions.size(), Icons::warning, red, Opens::vehicleList)};
    if (key == QLatin1String("ispesl"))
        return {numberCard("Scadenze ISPESL", d.expiringIspesl.size(), Icons::warning, orange, Opens::vehicleList)};
    if (key == QLatin1String("bollo"))
        return {numberCard("Bolli in Scadenza", d.expiringBollo.size(), Icons::euro, brown, Opens::vehicleList)};
    if (key == QLatin1String("insurance"))
        return {numberCard("Assicurazioni in Scadenza", d.expiringInsurance.size(), Icons::shield, teal,
                           Opens::vehicleList)};
    if (key == QLatin1String("engagements"))
        return {numberCard("Prossimi Interventi", d.upcomingEngagements.size(), Icons::calendar_month, purple,
                           Opens::vehicleCalendar)};
    if (key == QLatin1String("licenses"))
        return {
            numberCard("Patenti in Scadenza", d.expiringLicenses.size(), Icons::badge, purple, Opens::employeeList)};
    if (key == QLatin1String("medical_visits"))
        return {numberCard("Visite Mediche in Scadenza", d.expiringMedicalVisits.size(), Icons::medical_services, grey,
                           Opens::employeeList)};
    // The view given here has to match the period in the title, since a tap opens the statistics
    // page with it.
    if (key == QLatin1String("employee_stats"))
        return {
            statisticsCard("Statistiche Operatori", Icons::leaderboard, teal, EntityType::employee, ViewType::total)};
    if (key == QLatin1String("vehicle_stats"))
        return {
            statisticsCard("Statistiche Veicoli", Icons::leaderboard, indigo, EntityType::vehicle, ViewType::total)};
    if (key == QLatin1String("employee_yearly_stats"))
        return {statisticsCard("Statistiche Operatori (" + year + ")", Icons::leaderboard, teal300,
                               EntityType::employee, ViewType::yearly)};
    if (key == QLatin1String("vehicle_yearly_stats"))
        return {statisticsCard("Statistiche Veicoli (" + year + ")", Icons::leaderboard, indigo300, EntityType::vehicle,
                               ViewType::yearly)};
    if (key == QLatin1String("employee_monthly_stats"))
        return {statisticsCard("Stat. Operatori (" + yearMonth + ")", Icons::stacked_bar_chart, teal200,
                               EntityType::employee, ViewType::monthly)};
    if (key == QLatin1String("vehicle_monthly_stats"))
        return {statisticsCard("Stat. Veicoli (" + yearMonth + ")", Icons::stacked_bar_chart, indigo200,
                               EntityType::vehicle, ViewType::monthly)};
    // The one key that yields two cards, operators first.
    if (key == DashboardLayout::comboKey)
        return {numberCard("Totale Operatori", d.totalEmployees, Icons::people, green, Opens::employeeList),
                numberCard("Totale Veicoli", d.totalVehicles, Icons::directions_car, blue, Opens::vehicleList)};
    return {};
}
