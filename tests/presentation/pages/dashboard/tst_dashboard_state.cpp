#include "core/providers/theme_provider.h"
#include "core/services/image_cache_service.h"
#include "core/utils/clock.h"
#include "presentation/app/app_context.h"
#include "presentation/app/memory_credential_store.h"
#include "presentation/app/url_opener.h"
#include "presentation/pages/dashboard/dashboard_layout.h"
#include "presentation/pages/dashboard/dashboard_state.h"
#include "support/await_task.h"
#include "support/context_services.h"
#include "support/fault_proxy.h"
#include "support/repository_fixture.h"
#include "support/scoped_read_limits.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using Json = nlohmann::ordered_json;

namespace {

Json vehicleRow(int id, int company, const char* name, bool active) {
    return {{"VE01_ID", id},
            {"VE01_ID_CM01", company},
            {"VE01_NAME", name},
            {"VE01_PLATE", "AB" + std::to_string(id)},
            {"VE01_ISACTIVE", active ? 1 : 0},
            {"VE01_ISDELETED", 0}};
}

// A due date with its alert on, under the column stem ("REV", "ISPESL", "BOLLO", "INSURANCE").
void due(Json& row, const std::string& stem, const char* date) {
    row["VE01_DATE_NEXT_" + stem] = date;
    row["VE01_ALERT_NEXT_" + stem] = 1;
}

Json employeeRow(int id, int company, const char* name, const char* surname, bool active) {
    return {{"EM01_ID", id},           {"EM01_ID_CM01", company},         {"EM01_NAME", name},
            {"EM01_SURNAME", surname}, {"EM01_ISACTIVE", active ? 1 : 0}, {"EM01_ISDELETED", 0}};
}

Json engagementRow(int id, int company, const char* title, const char* start, const char* end) {
    return {{"EN01_ID", id},          {"EN01_ID_CM01", company}, {"EN01_TITLE", title},
            {"EN01_DATE_INI", start}, {"EN01_DATE_END", end},    {"EN01_ISDELETED", 0}};
}

// Company 1: three operators (one inactive), three vehicles (one inactive), due dates of every kind, two coming
// engagements and three past ones linked for the statistics; company 2 has one of each that must not show.
// The clock stands at 16 March 2026; the coming engagements lie far ahead of any real today.
Json stateSeed() {
    Json furgone = vehicleRow(1, 1, "Furgone", true);
    due(furgone, "REV", "2026-05-01T00:00:00.000");
    due(furgone, "BOLLO", "2026-04-10T00:00:00.000");
    Json gru = vehicleRow(2, 1, "Gru", true);
    due(gru, "REV", "2026-03-20T00:00:00.000");
    due(gru, "ISPESL", "2026-06-01T00:00:00.000");
    due(gru, "INSURANCE", "2026-03-30T00:00:00.000");
    Json idle = vehicleRow(3, 1, "Fermo", false);
    due(idle, "REV", "2026-03-18T00:00:00.000");
    Json other = vehicleRow(4, 2, "Altrui", true);
    due(other, "REV", "2026-03-17T00:00:00.000");

    Json anna = employeeRow(1, 1, "Anna", "Neri", true);
    anna["EM01_DATE_NEXT_LICENSE"] = "2026-04-01T00:00:00.000";
    anna["EM01_ALERT_NEXT_LICENSE"] = 1;
    Json bruno = employeeRow(2, 1, "Bruno", "Verdi", true);
    bruno["EM01_DATE_NEXT_MEDICAL"] = "2026-03-20T00:00:00.000";
    bruno["EM01_ALERT_NEXT_MEDICAL"] = 1;
    Json carlo = employeeRow(3, 1, "Carlo", "Bianchi", false);
    carlo["EM01_DATE_NEXT_LICENSE"] = "2026-03-25T00:00:00.000";
    carlo["EM01_ALERT_NEXT_LICENSE"] = 1;
    Json stranger = employeeRow(4, 2, "Dario", "Altri", true);
    stranger["EM01_DATE_NEXT_LICENSE"] = "2026-03-21T00:00:00.000";
    stranger["EM01_ALERT_NEXT_LICENSE"] = 1;

    return {
        {"CM01", Json::array({{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Uno"}},
                              {{"CM01_ID", 2}, {"CM01_COMPANY_NAME", "Altra"}}})},
        {"VE01", Json::array({furgone, gru, idle, other})},
        {"EM01", Json::array({anna, bruno, carlo, stranger})},
        {"EN01", Json::array({engagementRow(1, 1, "Trasloco", "2099-01-02T08:00:00.000", "2099-01-02T12:00:00.000"),
                              engagementRow(2, 1, "Consegna", "2099-01-01T08:00:00.000", "2099-01-01T09:00:00.000"),
                              engagementRow(3, 2, "Altrui", "2099-01-01T07:00:00.000", "2099-01-01T09:00:00.000"),
                              engagementRow(4, 1, "Marzo", "2026-03-10T08:00:00.000", "2026-03-10T10:00:00.000"),
                              engagementRow(5, 1, "Gennaio", "2026-01-05T08:00:00.000", "2026-01-05T09:00:00.000"),
                              engagementRow(6, 1, "Giugno", "2025-06-01T08:00:00.000", "2025-06-01T11:00:00.000")})},
        // Anna has March and June, Bruno January, Carlo June; the crane January and June, the van March.
        {"LK01", Json::array({linkRow("LK01", 1, 1, 4, 1), linkRow("LK01", 2, 1, 6, 1), linkRow("LK01", 3, 1, 5, 2),
                              linkRow("LK01", 4, 1, 6, 3)})},
        {"LK02", Json::array({linkRow("LK02", 1, 1, 4, 1), linkRow("LK02", 2, 1, 5, 2), linkRow("LK02", 3, 1, 6, 2)})},
    };
}

Employee stateAdmin() {
    Employee e;
    e.id = 1;
    e.companyId = 1;
    e.isAdmin = true;
    return e;
}

// The service, cache and preferences of one test, and the context a state is handed: no window, no widget.
struct World {
    World()
        : repositories(stateSeed()), clock(std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 16), QTime(10, 0)))),
          context(services()) {
        Clock::setInstance(clock);
        DatabaseHelper::setInstance(&repositories.db);
    }
    ~World() {
        DatabaseHelper::setInstance(nullptr);
        Clock::setInstance(nullptr);
    }
    AppContext::Services services() {
        AppContext::Services s =
            contextServices(repositories.db, repositories.connectivity.service(), ThemeProvider::instance(),
                            repositories.prefs, *clock, urlOpener, credentials, images);
        s.installation = repositories.service.installationSettings();
        return s;
    }
    // Loads and waits for the end; the state's own signals tell.
    void load(DashboardState& state) {
        awaitTask(state.loadData(), 60000);
        awaitTask(repositories.db.settled(), 60000);
    }

    RepositoryFixture repositories;
    std::shared_ptr<FixedClock> clock;
    UrlOpener urlOpener;
    MemoryCredentialStore credentials;
    TempStore documents;
    ImageCacheService images{documents.path()};
    AppContext context;
};

template <class T> QStringList names(const QList<T>& rows) {
    QStringList list;
    for (const T& row : rows)
        list << (row.name.value_or(QString()) + u' ' + row.surname.value_or(QString())).trimmed();
    return list;
}

QStringList vehicleNames(const QList<Vehicle>& vehicles) {
    QStringList list;
    for (const Vehicle& v : vehicles)
        list << v.name.value_or(QString());
    return list;
}

template <class T> QStringList statNames(const QList<T>& rows) {
    QStringList list;
    for (const T& row : rows) {
        QString name = row.name.value_or(QString());
        if constexpr (std::is_base_of_v<StatEmployeeRow, T>)
            name += u' ' + row.surname.value_or(QString());
        list << name + u':' + QString::number(row.totalEngagements);
    }
    return list;
}

// Every card's content in one line each, so that a test states what changes and the rest stays as it was.
QStringList summary(const DashboardData& d) {
    QStringList titles;
    for (const Engagement& e : d.upcomingEngagements)
        titles << e.title.value_or(QString());
    return {
        "engagements: " + titles.join(','),
        "operators: " + QString::number(d.totalEmployees),
        "vehicles: " + QString::number(d.totalVehicles),
        "revisions: " + vehicleNames(d.expiringRevisions).join(','),
        "ispesl: " + vehicleNames(d.expiringIspesl).join(','),
        "bollo: " + vehicleNames(d.expiringBollo).join(','),
        "insurance: " + vehicleNames(d.expiringInsurance).join(','),
        "licenses: " + names(d.expiringLicenses).join(','),
        "medical: " + names(d.expiringMedicalVisits).join(','),
        "operator totals: " + statNames(d.employeeTotalStats).join(','),
        "vehicle totals: " + statNames(d.vehicleTotalStats).join(','),
        "operator year: " + statNames(d.employeeYearlyStats).join(','),
        "vehicle year: " + statNames(d.vehicleYearlyStats).join(','),
        "operator month: " + statNames(d.employeeMonthlyStats).join(','),
        "vehicle month: " + statNames(d.vehicleMonthlyStats).join(','),
    };
}

const QStringList loaded{
    "engagements: Consegna,Trasloco",
    "operators: 2",
    "vehicles: 2",
    "revisions: Gru,Furgone",
    "ispesl: Gru",
    "bollo: Furgone",
    "insurance: Gru",
    "licenses: Anna Neri",
    "medical: Bruno Verdi",
    "operator totals: Anna Neri:2,Bruno Verdi:1,Carlo Bianchi:1",
    "vehicle totals: Gru:2,Furgone:1",
    "operator year: Anna Neri:1,Bruno Verdi:1",
    "vehicle year: Furgone:1,Gru:1",
    "operator month: Anna Neri:1",
    "vehicle month: Furgone:1",
};

// The summary of an empty dashboard.
QStringList emptied(QStringList lines) {
    for (QString& line : lines) {
        const bool count = line.startsWith("operators:") || line.startsWith("vehicles:");
        line = line.left(line.indexOf(u':') + 2) + (count ? "0" : "");
    }
    return lines;
}

// The summary with the lines that begin with one of the prefixes emptied.
QStringList withEmpty(const QStringList& prefixes) {
    QStringList lines = loaded;
    for (QString& line : lines)
        for (const QString& prefix : prefixes)
            if (line.startsWith(prefix + u':'))
                line = emptied({line}).first();
    return lines;
}

const QStringList resources{"VIEW_UPCOMING_ENGAGEMENTS", "VIEW_TOTAL_COUNTS",         "VSTAT_EMPL_ENG_TOTALI",
                            "VSTAT_VEHIC_ENG_TOTALI",    "VSTAT_EMPL_ENG_ANNO",       "VSTAT_VEHIC_ENG_ANNO",
                            "VSTAT_EMPL_ENG_ANNO_MESE",  "VSTAT_VEHIC_ENG_ANNO_MESE", "CM01_COMPANY",
                            "VIEW_EXPIRING_REVISIONS",   "VIEW_EXPIRING_ISPESL",      "VIEW_EXPIRING_BOLLO",
                            "VIEW_EXPIRING_INSURANCE",   "VIEW_EXPIRING_LICENSES",    "VIEW_EXPIRING_MEDICAL_VISITS"};

struct Spies {
    explicit Spies(DashboardState& state)
        : readsEnded(&state, &DashboardState::readsEnded), dataLoaded(&state, &DashboardState::dataLoaded),
          dataChanged(&state, &DashboardState::dataChanged), loadFailed(&state, &DashboardState::loadFailed) {}
    QSignalSpy readsEnded, dataLoaded, dataChanged, loadFailed;
};

} // namespace

class TestDashboardState : public QObject {
    Q_OBJECT
private slots:
    void fifteenReadsFillTheCards();
    void cards_data();
    void cards();
    void failedReads_data();
    void failedReads();
    void cutReads_data();
    void cutReads();
    void brokenAnswersOnTheWire_data();
    void brokenAnswersOnTheWire();
    void offlineShowsWhatTheCacheKept();
    void aLoadWhileOneRunsIsSkipped();
    void readsEndWhenTheStateIsGone();
};

// One load reads each of the fifteen resources once, the company's rows only, due dates soonest first and the
// statistics by their engagements.
void TestDashboardState::fifteenReadsFillTheCards() {
    World world;
    DashboardState state(world.context, stateAdmin());
    QVERIFY(state.isLoading()); // until the first load ends
    Spies spies(state);
    world.load(state);
    QVERIFY(!state.isLoading());
    QCOMPARE(summary(state.data()), loaded);
    QVERIFY(!state.errorText());
    QCOMPARE(spies.readsEnded.count(), 1);
    QCOMPARE(spies.dataChanged.count(), 1);
    QCOMPARE(spies.dataLoaded.count(), 1);
    QCOMPARE(spies.loadFailed.count(), 0);
    for (const QString& resource : resources)
        QVERIFY2(world.repositories.service.requestCount(resource) == 1, qPrintable(resource));
    QCOMPARE(world.repositories.service.requestCount(), int(resources.size()));
    // Each due vehicle carries the date of its own kind.
    QCOMPARE(state.data().expiringRevisions.first().dateNextRevision,
             std::optional<QDateTime>(QDateTime(QDate(2026, 3, 20), QTime(0, 0))));
    QCOMPARE(state.data().expiringInsurance.first().dateNextInsurance,
             std::optional<QDateTime>(QDateTime(QDate(2026, 3, 30), QTime(0, 0))));
    QVERIFY(!state.data().expiringInsurance.first().dateNextRevision);
}

void TestDashboardState::cards_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("shown"); // "title = value" per card
    QTest::addColumn<int>("opens");
    QTest::addColumn<int>("entity");
    QTest::addColumn<int>("view");
    using O = DashboardState::Opens;
    const int none = -1;
    QTest::newRow("revisions") << "revisions" << QStringList{"Revisioni in Scadenza = 2"} << int(O::vehicleList) << none
                               << none;
    QTest::newRow("ispesl") << "ispesl" << QStringList{"Scadenze ISPESL = 1"} << int(O::vehicleList) << none << none;
    QTest::newRow("bollo") << "bollo" << QStringList{"Bolli in Scadenza = 1"} << int(O::vehicleList) << none << none;
    QTest::newRow("insurance") << "insurance" << QStringList{"Assicurazioni in Scadenza = 1"} << int(O::vehicleList)
                               << none << none;
    QTest::newRow("engagements") << "engagements" << QStringList{"Prossimi Interventi = 2"} << int(O::vehicleCalendar)
                                 << none << none;
    QTest::newRow("licenses") << "licenses" << QStringList{"Patenti in Scadenza = 1"} << int(O::employeeList) << none
                              << none;
    QTest::newRow("medical visits") << "medical_visits" << QStringList{"Visite Mediche in Scadenza = 1"}
                                    << int(O::employeeList) << none << none;
    QTest::newRow("totals") << DashboardLayout::comboKey << QStringList{"Totale Operatori = 2", "Totale Veicoli = 2"}
                            << int(O::employeeList) << none << none;
    const int employee = int(EntityType::employee);
    const int vehicle = int(EntityType::vehicle);
    QTest::newRow("operators, total") << "employee_stats" << QStringList{"Statistiche Operatori = "}
                                      << int(O::statistics) << employee << int(ViewType::total);
    QTest::newRow("vehicles, total") << "vehicle_stats" << QStringList{"Statistiche Veicoli = "} << int(O::statistics)
                                     << vehicle << int(ViewType::total);
    QTest::newRow("operators, year") << "employee_yearly_stats" << QStringList{"Statistiche Operatori (2026) = "}
                                     << int(O::statistics) << employee << int(ViewType::yearly);
    QTest::newRow("vehicles, year") << "vehicle_yearly_stats" << QStringList{"Statistiche Veicoli (2026) = "}
                                    << int(O::statistics) << vehicle << int(ViewType::yearly);
    QTest::newRow("operators, month") << "employee_monthly_stats" << QStringList{"Stat. Operatori (2026/03) = "}
                                      << int(O::statistics) << employee << int(ViewType::monthly);
    QTest::newRow("vehicles, month") << "vehicle_monthly_stats" << QStringList{"Stat. Veicoli (2026/03) = "}
                                     << int(O::statistics) << vehicle << int(ViewType::monthly);
    QTest::newRow("no card") << "no_such_card" << QStringList() << none << none << none;
}

// What each card shows after a load: its title (the period cards the clock's), its number and where a tap leads;
// the numbers count the rows of the card's list, the statistics cards show none.
void TestDashboardState::cards() {
    QFETCH(QString, key);
    QFETCH(QStringList, shown);
    QFETCH(int, opens);
    QFETCH(int, entity);
    QFETCH(int, view);
    World world;
    DashboardState state(world.context, stateAdmin());
    world.load(state);
    const QList<DashboardState::Card> cards = state.cards(key);
    QStringList texts;
    for (const DashboardState::Card& card : cards)
        texts << card.title + " = " + card.value;
    QCOMPARE(texts, shown);
    if (cards.isEmpty())
        return;
    const DashboardState::Card& card = cards.first();
    QCOMPARE(int(card.opens), opens);
    // The numbers take the card's colour; the statistics cards have none.
    QCOMPARE(card.valueColored, !card.value.isEmpty());
    if (entity >= 0) {
        QCOMPARE(int(card.statisticsEntity), entity);
        QCOMPARE(int(card.statisticsView), view);
    }
    if (key == DashboardLayout::comboKey)
        QCOMPARE(cards.last().opens, DashboardState::Opens::vehicleList);
    // A new day in another month renames the period cards.
    world.clock->set(QDateTime(QDate(2027, 1, 2), QTime(9, 0)));
    const QString title = state.cards(key).first().title;
    if (view == int(ViewType::yearly))
        QVERIFY2(title.endsWith("(2027)"), qPrintable(title));
    if (view == int(ViewType::monthly))
        QVERIFY2(title.endsWith("(2027/01)"), qPrintable(title));
}

void TestDashboardState::failedReads_data() {
    QTest::addColumn<bool>("warm");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("fails");
    // Nothing cached yet: a failed list read falls back to the empty cache.
    QTest::newRow("operators' total statistics")
        << false << "VSTAT_EMPL_ENG_TOTALI" << 500 << withEmpty({"operator totals"}) << false;
    QTest::newRow("vehicles' monthly statistics")
        << false << "VSTAT_VEHIC_ENG_ANNO_MESE" << 503 << withEmpty({"vehicle month"}) << false;
    QTest::newRow("due revisions") << false << "VIEW_EXPIRING_REVISIONS" << 500 << withEmpty({"revisions"}) << false;
    QTest::newRow("due licences") << false << "VIEW_EXPIRING_LICENSES" << 500 << withEmpty({"licenses"}) << false;
    QTest::newRow("coming engagements") << false << "VIEW_UPCOMING_ENGAGEMENTS" << 500 << withEmpty({"engagements"})
                                        << false;
    QTest::newRow("totals") << false << "VIEW_TOTAL_COUNTS" << 500 << withEmpty({"operators", "vehicles"}) << false;
    // The company's record is a read by id: with none cached the whole load fails and every card is empty.
    QTest::newRow("company") << false << "CM01_COMPANY" << 500 << emptied(loaded) << true;
    QTest::newRow("company refused") << false << "CM01_COMPANY" << 403 << emptied(loaded) << true;
    // After a load the cache answers in the service's place.
    QTest::newRow("company, cached") << true << "CM01_COMPANY" << 500 << loaded << false;
    QTest::newRow("statistics, cached") << true << "VSTAT_EMPL_ENG_ANNO" << 500 << loaded << false;
    QTest::newRow("due bollo, cached") << true << "VIEW_EXPIRING_BOLLO" << 500 << loaded << false;
}

void TestDashboardState::failedReads() {
    QFETCH(bool, warm);
    QFETCH(QString, resource);
    QFETCH(int, status);
    QFETCH(QStringList, shown);
    QFETCH(bool, fails);
    World world;
    DashboardState state(world.context, stateAdmin());
    if (warm) {
        world.load(state);
        QCOMPARE(summary(state.data()), loaded);
    }
    world.repositories.service.faults().failWith(resource, status);
    Spies spies(state);
    world.load(state);
    QCOMPARE(summary(state.data()), shown);
    QVERIFY(!state.isLoading());
    QCOMPARE(spies.dataLoaded.count(), 1);
    QCOMPARE(spies.dataChanged.count(), 1);
    QCOMPARE(spies.loadFailed.count(), fails ? 1 : 0);
    QCOMPARE(bool(state.errorText()), fails);
    if (fails) {
        const QString text = *state.errorText();
        QCOMPARE(spies.loadFailed.first().first().toString(), text);
        const QString prefix = "Errore nel caricamento della dashboard: ";
        QVERIFY2(text.startsWith(prefix), qPrintable(text));
        // The printed failure follows without its "Exception: ".
        QVERIFY2(text.size() > prefix.size() && !text.mid(prefix.size()).startsWith("Exception: "), qPrintable(text));
    }
    // A good load after a failed one clears its notice.
    world.repositories.service.faults().clear();
    world.load(state);
    QCOMPARE(summary(state.data()), loaded);
    QVERIFY(!state.errorText());
}

void TestDashboardState::cutReads_data() {
    QTest::addColumn<int>("rowLimit");
    QTest::addColumn<QStringList>("shown");
    // Only the operators' totals have three rows; with two the other statistics of all time and of the year go too,
    // the month's single rows stay. The due dates, engagements and totals are not held to the limit.
    QTest::newRow("three rows") << 3 << withEmpty({"operator totals"});
    QTest::newRow("two rows") << 2 << withEmpty({"operator totals", "vehicle totals", "operator year", "vehicle year"});
}

// A statistics answer that reaches the row limit may be incomplete and no cache stands in for it: that read fails,
// and only its card goes empty.
void TestDashboardState::cutReads() {
    QFETCH(int, rowLimit);
    QFETCH(QStringList, shown);
    World world;
    const ScopedReadLimits limits(rowLimit);
    DashboardState state(world.context, stateAdmin());
    world.load(state);
    QCOMPARE(summary(state.data()), shown);
    QVERIFY(!state.errorText());
}

void TestDashboardState::brokenAnswersOnTheWire_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("fails");
    const int garble = int(FaultProxy::Kind::garbleAnswer);
    const int drop = int(FaultProxy::Kind::dropAfterForwarding);
    const int cut = int(FaultProxy::Kind::truncateAnswer);
    QTest::newRow("garbled company") << garble << "CM01_COMPANY" << emptied(loaded) << true;
    QTest::newRow("dropped company") << drop << "CM01_COMPANY" << emptied(loaded) << true;
    QTest::newRow("garbled statistics") << garble << "VSTAT_VEHIC_ENG_TOTALI" << withEmpty({"vehicle totals"}) << false;
    QTest::newRow("cut due dates") << cut << "VIEW_EXPIRING_ISPESL" << withEmpty({"ispesl"}) << false;
}

// The same fallbacks when the network spoils an answer the service gave.
void TestDashboardState::brokenAnswersOnTheWire() {
    QFETCH(int, kind);
    QFETCH(QString, resource);
    QFETCH(QStringList, shown);
    QFETCH(bool, fails);
    World world;
    FaultProxy proxy("127.0.0.1", world.repositories.service.port());
    InstallationSettings settings = InstallationSettings::instance();
    settings.dataServiceBase = proxy.baseUrl();
    InstallationSettings::setInstance(settings);
    FaultProxy::Fault fault;
    fault.kind = FaultProxy::Kind(kind);
    fault.path = "/api-new/v1/" + resource.toLatin1();
    fault.bytes = 20;
    fault.times = -1;
    proxy.add(fault);
    DashboardState state(world.context, stateAdmin());
    world.load(state);
    QVERIFY(proxy.faulted() >= 1);
    QCOMPARE(summary(state.data()), shown);
    QCOMPARE(bool(state.errorText()), fails);
}

// Offline, the reads answer from the cache: the last online figures; with nothing cached the load fails.
void TestDashboardState::offlineShowsWhatTheCacheKept() {
    World world;
    DashboardState state(world.context, stateAdmin());
    world.repositories.goOffline();
    world.load(state);
    QVERIFY(state.errorText());
    QCOMPARE(summary(state.data()), emptied(loaded));

    world.repositories.goOnline();
    world.load(state);
    QCOMPARE(summary(state.data()), loaded);
    world.repositories.goOffline();
    const int asked = world.repositories.service.requestCount();
    world.load(state);
    QCOMPARE(summary(state.data()), loaded);
    QVERIFY(!state.errorText());
    QCOMPARE(world.repositories.service.requestCount(), asked);
}

// A second load asked while one runs reads nothing and ends at once; the first one ends as usual.
void TestDashboardState::aLoadWhileOneRunsIsSkipped() {
    World world;
    DashboardState state(world.context, stateAdmin());
    Spies spies(state);
    world.repositories.service.faults().stall("CM01_COMPANY", 300);
    world.context.tasks().start(state.loadData());
    QVERIFY(state.isLoading());
    awaitTask(state.loadData(), 60000);
    QVERIFY(state.isLoading());
    QVERIFY(waitUntil([&] { return world.context.tasks().running() == 0; }, 60000));
    QVERIFY(!state.isLoading());
    QCOMPARE(spies.dataLoaded.count(), 1);
    for (const QString& resource : resources)
        QVERIFY2(world.repositories.service.requestCount(resource) == 1, qPrintable(resource));
    QCOMPARE(summary(state.data()), loaded);
}

// The state may go while its reads run (the page closed): they end on their own and nothing touches it.
void TestDashboardState::readsEndWhenTheStateIsGone() {
    World world;
    auto state = std::make_unique<DashboardState>(world.context, stateAdmin());
    world.repositories.service.faults().stall("CM01_COMPANY", 300);
    world.context.tasks().start(state->loadData());
    state.reset();
    QVERIFY(waitUntil([&] { return world.context.tasks().running() == 0; }, 60000));
    QCOMPARE(world.repositories.service.requestCount("CM01_COMPANY"), 1);
}

QTEST_MAIN(TestDashboardState)
#include "tst_dashboard_state.moc"
