/*
 * Runs a list of cases, each one way in which reading, writing or loading a page's state fills a
 * cache table, and checks in which cache file the rows end up. Every test row builds a fresh World
 * with one data service, two contexts and three separate cache files, runs its case over the first
 * context and then over the second, and counts the rows of every table after each run. The acting
 * context's cache must hold the expected table, and the process-wide cache must stay empty
 * throughout. The rows carry only an index into cases(), so the list alone decides what is tested.
 */
#include "core/database/database_helper.h"
#include "core/providers/theme_provider.h"
#include "core/services/image_cache_service.h"
#include "core/services/preferences_store.h"
#include "core/utils/clock.h"
#include "data/calendar_writer.h"
#include "data/holiday_writer.h"
#include "data/repositories/calendar_repository.h"
#include "data/repositories/company_document_repository.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/holiday_repository.h"
#include "data/repositories/statistics_repository.h"
#include "data/repositories/vehicle_repository.h"
#include "data/vehicle_writer.h"
#include "presentation/app/app_context.h"
#include "presentation/app/memory_credential_store.h"
#include "presentation/app/url_opener.h"
#include "presentation/pages/boards/board_state.h"
#include "presentation/pages/dashboard/dashboard_state.h"
#include "presentation/pages/statistics/statistics_state.h"
#include "support/await_task.h"
#include "support/context_services.h"
#include "support/fake_connectivity_monitor.h"
#include "support/repository_fixture.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"
#include "support/wait_until.h"

#include <QTest>

#include <functional>
#include <memory>

using Json = nlohmann::ordered_json;

namespace {

// Each table starts with one row, and the rows that name a company name company 1, the one the
// cases and admin() ask for. A read with an empty answer would leave its cache table at zero rows,
// and the test could not tell that from a write gone to the wrong file.
Json seed() {
    return {
        {"CM01", Json::array({{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Uno"}, {"CM01_ISDELETED", 0}}})},
        {"CM02", Json::array({{{"CM02_ID", 3}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Cantieri"}}})},
        {"CM03",
         Json::array(
             {{{"CM03_ID", 1}, {"CM03_ID_CM01", 1}, {"CM03_NAME", "Natale"}, {"CM03_DAY", 25}, {"CM03_MONTH", 12}}})},
        {"CM05",
         Json::array({{{"CM05_ID", 1}, {"CM05_ID_CM01", 1}, {"CM05_NAME", "Visura"}, {"CM05_GDRIVE_FILE_ID", "f"}}})},
        {"EM01", Json::array({{{"EM01_ID", 1},
                               {"EM01_ID_CM01", 1},
                               {"EM01_NAME", "Anna"},
                               {"EM01_SURNAME", "Neri"},
                               {"EM01_ISACTIVE", 1},
                               {"EM01_ISADMIN", 1},
                               {"EM01_ISDELETED", 0},
                               {"EM01_ID_CM02", 0}}})},
        {"VE01", Json::array({{{"VE01_ID", 1},
                               {"VE01_ID_CM01", 1},
                               {"VE01_NAME", "Furgone"},
                               {"VE01_ISACTIVE", 1},
                               {"VE01_ISDELETED", 0},
                               {"VE01_ID_CM02", 0}}})},
        {"EN01", Json::array({{{"EN01_ID", 1},
                               {"EN01_ID_CM01", 1},
                               {"EN01_TITLE", "Trasloco"},
                               {"EN01_DATE_INI", "2026-03-16T08:00:00.000"},
                               {"EN01_DATE_END", "2026-03-16T10:00:00.000"},
                               {"EN01_ISDELETED", 0}}})},
        {"LK01", Json::array({linkRow("LK01", 1, 1, 1, 1)})},
        {"LK02", Json::array({linkRow("LK02", 1, 1, 1, 1)})},
    };
}

// Matches the seeded EM01 row (id 1, company 1, admin), so the dashboard, statistics and board
// states are opened for the company that has data.
Employee admin() {
    Employee e;
    e.id = 1;
    e.companyId = 1;
    e.isAdmin = true;
    return e;
}

// One service and two contexts over it, as two sessions of two machines would be, each with its own cache file; the
// process-wide cache is a third file. Everything else the contexts share.
struct World {
    // Members are built in the order they are declared, whatever the order written here.
    // services() reads connectivity, theme, prefs, clock and the others while it makes the two
    // contexts, so all of those must be declared above first and second.
    World()
        : prefs(dir.filePath("prefs.json")), service(seed()), processCache(dir.filePath("process/cache.db")),
          firstCache(dir.filePath("first/cache.db")), secondCache(dir.filePath("second/cache.db")),
          clock(std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 16), QTime(9, 30)))), theme(&prefs),
          images(dir.filePath("documents")), first(services(firstCache)), second(services(secondCache)) {
        PreferencesStore::setInstance(&prefs);
        prefs.setInt("api_timeout_seconds", 30);
        service.installSettings();
        // Code that reaches for the process-wide helper instead of its context's own cache leaves
        // its rows in this file, where the test then finds them.
        DatabaseHelper::setInstance(&processCache);
        Clock::setInstance(clock);
    }
    // The tasks of both contexts end first, while the service, the caches and the clock they may
    // use still exist. The process-wide pointers are cleared next, before the members they point
    // to are destroyed, so nothing is left dangling for the next row's World.
    ~World() {
        first.endTasks();
        second.endTasks();
        Clock::setInstance(nullptr);
        DatabaseHelper::setInstance(nullptr);
        PreferencesStore::setInstance(nullptr);
    }
    // Called from the initialiser list, on a World that is only partly built, so it may use no
    // member declared after the ones it uses now. The two contexts get the same objects apart from
    // the cache passed in.
    AppContext::Services services(DatabaseHelper& cache) {
        AppContext::Services s =
            contextServices(cache, connectivity.service(), theme, prefs, *clock, urlOpener, credentials, images);
        s.installation = service.installationSettings();
        return s;
    }
    // The rows of every table of a cache, once every write queued on it has landed.
    static QStringList filledTables(DatabaseHelper& cache) {
        // Without this wait an empty list could just mean that a row was still on its way, and the
        // checks that a cache stays empty would pass for the wrong reason.
        awaitTask(cache.settled(), 60000);
        QStringList filled;
        for (const QString& table : DatabaseHelper::tableNames())
            if (awaitTask(cache.count(table)) > 0)
                filled << table;
        return filled;
    }

    // Declared first and so destroyed last, after the three helpers whose files lie in it.
    TempStore dir;
    PreferencesStore prefs;
    FakeConnectivity connectivity;
    TestDataService service;
    DatabaseHelper processCache;
    DatabaseHelper firstCache;
    DatabaseHelper secondCache;
    std::shared_ptr<FixedClock> clock;
    ThemeProvider theme;
    UrlOpener urlOpener;
    MemoryCredentialStore credentials;
    ImageCacheService images;
    // Declared last and so destroyed first, before the services and caches they were given.
    AppContext first;
    AppContext second;
};

// One way a page's work reaches the cache, run over a context, and a table it fills.
struct Case {
    const char* name;
    std::function<void(AppContext&)> run;
    // Looked up among the names filledTables() returns, so it must be one of
    // DatabaseHelper::tableNames(). A case may fill other tables too; naming one is enough.
    const char* table;
};

// Builds a case from a single repository call: the repository type is given, the type of the
// lambda is deduced. The lambda is captured by copy because the returned function outlives this
// call. The answer is dropped, since only what the read left in the cache matters.
template <class Repository, class Read> std::function<void(AppContext&)> reading(Read read) {
    return [read](AppContext& context) {
        auto repos = context.repositories();
        Repository repository = repos.template make<Repository>();
        awaitTask(read(repository), 60000);
    };
}

// The list is built once and lives to the end of the program, so an index stored by the data
// function means the same case later, and a reference to an entry stays valid.
const QList<Case>& cases() {
    static const QList<Case> list{
        {"company read", reading<CompanyRepository>([](auto& r) { return r.getCompanyById(1); }), "CM01_COMPANY"},
        {"calendars read", reading<CalendarRepository>([](auto& r) { return r.getCalendarsByCompany(1); }),
         "CM02_CALENDARS"},
        {"holidays read", reading<HolidayRepository>([](auto& r) { return r.getHolidaysByCompany(1); }),
         "CM03_HOLIDAYS"},
        {"operators read", reading<EmployeeRepository>([](auto& r) { return r.getEmployeesByCompany(1); }),
         "EM01_EMPLOYEES"},
        {"vehicles read", reading<VehicleRepository>([](auto& r) { return r.getVehiclesByCompany(1); }),
         "VE01_VEHICLES"},
        {"engagements read", reading<EngagementRepository>([](auto& r) { return r.getEngagementsByCompany(1); }),
         "EN01_ENGAGEMENTS"},
        {"documents read", reading<CompanyDocumentRepository>([](auto& r) { return r.getDocumentsByCompany(1); }),
         "CM05_DOCUMENTS"},
        {"counts read", reading<StatisticsRepository>([](auto& r) { return r.getCompanyTotals(1); }),
         "CACHE_TOTAL_COUNTS"},
        {"context call",
         [](AppContext& context) {
             // The same read as "company read", but through the context's own call() instead of a
             // repository made by the test, so this path is checked against the same table.
             awaitTask(context.call<CompanyRepository>(&CompanyRepository::getCompanyById, 1), 60000);
         },
         "CM01_COMPANY"},
        {"vehicle created",
         [](AppContext& context) {
             auto repos = context.repositories();
             VehicleWriter writer(repos.api(), repos.database());
             VehicleDraft draft;
             draft.changes.name = QStringLiteral("Gru");
             const auto result = awaitTask(writer.createVehicle(draft, 1, std::nullopt), 60000);
             // A failed check here returns from this lambda only, not from the test, which
             // therefore has to ask whether the case failed.
             QVERIFY2(result.succeeded(), qPrintable(result.failureText()));
         },
         "VE01_VEHICLES"},
        {"holiday created",
         [](AppContext& context) {
             auto repos = context.repositories();
             HolidayWriter writer(repos.api(), repos.database(), 1);
             // No read comes before the save, so a row in CM03_HOLIDAYS can only be there because
             // of it.
             const auto result = awaitTask(writer.saveHoliday({QStringLiteral("Capodanno"), 1, 1}, std::nullopt));
             QVERIFY2(result.succeeded(), qPrintable(result.failureText()));
         },
         "CM03_HOLIDAYS"},
        {"calendar created",
         [](AppContext& context) {
             auto repos = context.repositories();
             CalendarWriter writer(repos.api(), repos.database(), 1);
             const auto result = awaitTask(writer.saveCalendar(QStringLiteral("Traslochi"), std::nullopt), 60000);
             QVERIFY2(result.succeeded(), qPrintable(result.failureText()));
         },
         "CM02_CALENDARS"},
        {"dashboard loaded",
         [](AppContext& context) {
             DashboardState state(context, admin());
             awaitTask(state.loadData(), 60000);
             // Tells a load that failed apart from one that succeeded but stored its rows
             // elsewhere.
             QVERIFY(!state.errorText());
         },
         "CACHE_STAT_EMPL_TOTAL"},
        {"statistics loaded",
         [](AppContext& context) {
             StatisticsState state(context, admin(), EntityType::vehicle, ViewType::total);
             awaitTask(state.loadData(), 60000);
             QVERIFY(!state.errorText());
         },
         "CACHE_STAT_VEHIC_TOTAL"},
        {"board loaded",
         [](AppContext& context) {
             BoardState state(BoardKind::vehicle, context, admin());
             state.initState();
             // The end of the loading is read from the two flags, and both must be down; the links
             // may still be under way while only one is.
             QVERIFY(waitUntil([&] { return !state.isFetching() && !state.isLoading(); }, 60000));
             QVERIFY(!state.errorMessage());
         },
         "LK02_LINKS_EN01_VE01"},
    };
    return list;
}

} // namespace

// Each context writes what its reads and writes bring into its own cache, never into the other's or the process's.
class TestContextCaches : public QObject {
    Q_OBJECT
private slots:
    void eachContextKeepsToItsCache_data();
    void eachContextKeepsToItsCache();
};

void TestContextCaches::eachContextKeepsToItsCache_data() {
    // The column is a plain int because a Case holds a std::function and is not a type the test's
    // data table knows. A new entry in cases() becomes a row without any change here.
    QTest::addColumn<int>("index");
    for (int i = 0; i < cases().size(); ++i)
        QTest::newRow(cases()[i].name) << i;
}

void TestContextCaches::eachContextKeepsToItsCache() {
    QFETCH(int, index);
    const Case& c = cases()[index];
    // Made anew for each row, so all three caches start empty and no case sees what another one
    // stored.
    World world;
    c.run(world.first);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(World::filledTables(world.firstCache).contains(QString::fromLatin1(c.table)),
             qPrintable(World::filledTables(world.firstCache).join(", ")));
    // The first cache only has to contain the expected table, but these two must hold no rows in
    // any table, so a stray write to a table the case doesn't name is caught as well.
    QCOMPARE(World::filledTables(world.secondCache), QStringList());
    QCOMPARE(World::filledTables(world.processCache), QStringList());

    // The other way round: the second context's work stays in the second cache.
    c.run(world.second);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(World::filledTables(world.secondCache).contains(QString::fromLatin1(c.table)));
    // Asked again because the earlier check covered only the first context's run.
    QCOMPARE(World::filledTables(world.processCache), QStringList());
}

QTEST_MAIN(TestContextCaches)
#include "tst_context_caches.moc"
