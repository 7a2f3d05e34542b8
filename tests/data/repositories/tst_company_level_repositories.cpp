/*
 * Runs the company, vehicle, calendar, holiday, engagement type and app version repositories
 * against a seeded local service and a cache database. Each test builds its own Fixture, works
 * through the repository while the service answers, and checks either the returned records or the
 * service's raw rows. Most tests then go offline or inject a fault and repeat a call, to tell a
 * fallback on the cache from a raised error. The order inside a test matters: offline answers come
 * from what earlier online reads left in the cache, and raw rows are addressed by their position
 * in the seed.
 */
#include "core/api/api_client.h"
#include "core/api/app_exception.h"
#include "core/database/database_helper.h"
#include "data/repositories/app_version_repository.h"
#include "data/repositories/calendar_repository.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/engagement_type_repository.h"
#include "data/repositories/holiday_repository.h"
#include "data/repositories/vehicle_repository.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/repository_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using nlohmann::ordered_json;

namespace {

// Compared whole with the raised error and also appended to the expected console lines, so the
// fallback has to print the same text that it would otherwise raise.
const QString kOffline = QStringLiteral("SocketException: App is in Offline Mode");
const char* const kToken = "drive-token-7f3a9c";

// Turns a failure into a string that can be compared: the text of the AppException, or an empty
// string when the callable returns normally. Any other exception type passes through and fails the
// test.
QString errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const AppException& error) {
        return error.toString();
    }
    return {};
}

// Row order is part of the contract, because the tests read rows by index: vehicle 2 is row 1 and
// company 1 is row 0. Calendars and holidays are seeded out of their expected order (Traslochi
// before Cantieri, Natale first), so a correctly sorted result cannot come from the seed order
// alone.
ordered_json companyLevelSeed() {
    // The main calendar is passed as JSON so that it can be a number or null: 0 is the Default
    // calendar, 4 is Traslochi, null is none.
    const auto vehicle = [](int id, ordered_json mainCalendar, int active) {
        return ordered_json{
            {"VE01_ID", id},       {"VE01_ID_CM01", 1},           {"VE01_NAME", "V" + std::to_string(id)},
            {"VE01_ISDELETED", 0}, {"VE01_ISACTIVE", active},     {"VE01_POSITION", double(id)},
            {"VE01_IMG_EXT", ""},  {"VE01_ID_CM02", mainCalendar}};
    };
    return {
        {"CM01",
         {{{"CM01_ID", 1},
           {"CM01_COMPANY_NAME", "Trasporti"},
           {"CM01_GOOGLEDRIVE_TOKEN", kToken},
           {"CM01_ISDELETED", 0},
           {"CM01_IMG_EXT", ""}}}},
        {"CM02",
         {{{"CM02_ID", 4}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Traslochi"}},
          {{"CM02_ID", 3}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Cantieri"}}}},
        {"CM03",
         {{{"CM03_ID", 1}, {"CM03_ID_CM01", 1}, {"CM03_NAME", "Natale"}, {"CM03_DAY", 25}, {"CM03_MONTH", 12}},
          {{"CM03_ID", 2}, {"CM03_ID_CM01", 1}, {"CM03_NAME", "Capodanno"}, {"CM03_DAY", 1}, {"CM03_MONTH", 1}},
          {{"CM03_ID", 3}, {"CM03_ID_CM01", 1}, {"CM03_NAME", "Befana"}, {"CM03_DAY", 6}, {"CM03_MONTH", 1}}}},
        {"VE01", {vehicle(1, 0, 1), vehicle(2, 4, 1), vehicle(3, nullptr, 0)}},
        {"LK04", {{{"LK04_ID", 1}, {"LK04_ID_CM01", 1}, {"LK04_ID_VE01", 1}, {"LK04_ID_CM02", 4}}}},
    };
}

struct Fixture : RepositoryFixture {
    Fixture() : RepositoryFixture(companyLevelSeed()) {}
};

// Keeps the order of the records, so comparing the ids checks the sorting as well as the
// membership.
QList<int> vehicleIds(const QList<Vehicle>& records) {
    QList<int> ids;
    for (const Vehicle& record : records)
        ids << record.id;
    return ids;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row; the other tests run once.
class TestCompanyLevelRepositories : public QObject {
    Q_OBJECT

private slots:
    // Has to happen before the first Fixture exists, so that paths taken from QStandardPaths point
    // to the test locations and not to the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void vehicleMembership_data();
    void vehicleMembership();
    void vehicleImagesAndSoftDelete();
    void companyTokenStaysOffTheCache();
    void companyWrites();
    void calendars();
    void holidayFallbackRule_data();
    void holidayFallbackRule();
    void holidayWrites();
    void engagementTypesAndVersion();
};

void TestCompanyLevelRepositories::vehicleMembership_data() {
    // An empty optional means no calendar filter, while 0 filters on the Default calendar; a plain
    // int could not tell the two apart.
    QTest::addColumn<std::optional<int>>("calendar");
    QTest::addColumn<bool>("onlyActive");
    QTest::addColumn<QList<int>>("online");
    QTest::addColumn<QList<int>>("offline");

    QTest::newRow("all") << std::optional<int>() << false << QList<int>{1, 2, 3} << QList<int>{1, 2, 3};
    // Vehicle 3 is the one seeded with VE01_ISACTIVE 0.
    QTest::newRow("active") << std::optional<int>() << true << QList<int>{1, 2} << QList<int>{1, 2};
    // Vehicle 3 has a null main calendar, which does not count as 0, so only vehicle 1 matches.
    QTest::newRow("Default") << std::optional(0) << false << QList<int>{1} << QList<int>{1};
    // Offline only the main calendar counts: vehicle 1 is linked to 4 but its main calendar is Default.
    QTest::newRow("linked calendar") << std::optional(4) << false << QList<int>{1, 2} << QList<int>{2};
}

// Reads the same list twice, first from the service and then from the cache which the first reads
// filled; without the online part the offline comparison would have nothing to find.
void TestCompanyLevelRepositories::vehicleMembership() {
    QFETCH(std::optional<int>, calendar);
    QFETCH(bool, onlyActive);
    QFETCH(QList<int>, online);
    QFETCH(QList<int>, offline);
    Fixture f;
    VehicleRepository repository(f.api, f.db);

    const QList<Vehicle> list = awaitTask(repository.getVehiclesByCompany(1, calendar, onlyActive));
    QCOMPARE(vehicleIds(list), online);
    // The first record is vehicle 1 in all four rows of the table. Its list joins the main
    // calendar 0 with calendar 4 from the LK04 link, whichever filter was asked.
    QCOMPARE(list.first().calendarIds, std::optional(QList<int>{0, 4}));
    QCOMPARE(awaitTask(repository.getVehicleById(1)).calendarIds, std::optional(QList<int>{0, 4}));
    // By id, a main calendar without links is no list at all.
    QVERIFY(!awaitTask(repository.getVehicleById(2)).calendarIds);
    // Vehicle 3 has neither a main calendar nor a link and gives the same empty optional as
    // vehicle 2.
    QVERIFY(!awaitTask(repository.getVehicleById(3)).calendarIds);

    f.goOffline();
    // Created after the online reads, so the count below concerns the offline calls.
    ConsoleCapture console;
    QCOMPARE(vehicleIds(awaitTask(repository.getVehiclesByCompany(1, calendar, onlyActive))), offline);
    QCOMPARE(console.count("Errore API getVehiclesByCompany, tento offline: " + kOffline), 1);
    // No vehicle 77 was ever cached, so the original offline error comes out instead of an empty
    // record.
    QCOMPARE(errorOf([&] { awaitTask(repository.getVehicleById(77)); }), kOffline);
}

// Follows a picture through the stored file and VE01_IMG_EXT, then a soft delete whose picture is
// already gone, then the calendar links. Vehicle 1 is used up by the soft delete, so the link
// steps work on vehicle 2.
void TestCompanyLevelRepositories::vehicleImagesAndSoftDelete() {
    Fixture f;
    VehicleRepository repository(f.api, f.db);
    TempStore files;
    // Wider than 500 pixels and saved as PNG, so the stored width of 500 and the extension "jpg"
    // prove that the picture was scaled and converted.
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = files.filePath("van.png");
    QVERIFY(picture.save(file));

    awaitTask(repository.changeVehicleImage(2, file));
    QCOMPARE(QImage(QDir(f.service.dataDir()).filePath("images/vehicles/2.jpg")).width(), 500);
    QCOMPARE(f.service.rows("VE01_VEHICLES")[1]["VE01_IMG_EXT"], "jpg");
    awaitTask(repository.deleteVehicleImage(2, "jpg"));
    QCOMPARE(f.service.rows("VE01_VEHICLES")[1]["VE01_IMG_EXT"], "");

    // A refused removal leaves the extension; the soft delete goes on regardless.
    awaitTask(repository.changeVehicleImage(1, file));
    // Takes the stored file away behind the service's back, which makes the following removal
    // fail.
    QFile::remove(QDir(f.service.dataDir()).filePath("images/vehicles/1.jpg"));
    QVERIFY(!errorOf([&] { awaitTask(repository.deleteVehicleImage(1, "jpg")); }).isEmpty());
    QCOMPARE(f.service.rows("VE01_VEHICLES")[0]["VE01_IMG_EXT"], "jpg");
    ConsoleCapture console;
    // Given the extension, the soft delete tries to remove the picture again. That fails as
    // before, is printed once, and the row is still marked deleted with its extension cleared,
    // unlike after deleteVehicleImage alone.
    awaitTask(repository.softDeleteVehicle(1, QStringLiteral("jpg")));
    QCOMPARE(console.startingWith("Impossibile cancellare l'immagine per il veicolo 1, ma si procede").size(), 1);
    QCOMPARE(f.service.rows("VE01_VEHICLES")[0]["VE01_ISDELETED"], 1);
    QCOMPARE(f.service.rows("VE01_VEHICLES")[0]["VE01_IMG_EXT"], "");
    // The row stays in the table but leaves the list. Vehicle 3 is listed although inactive,
    // because no active filter is asked here.
    QCOMPARE(vehicleIds(awaitTask(repository.getVehiclesByCompany(1))), (QList<int>{2, 3}));

    // Links: null leaves them, a list replaces them.
    Vehicle record = awaitTask(repository.getVehicleById(2));
    record.calendarIds = QList<int>{3, 4};
    awaitTask(repository.updateVehicle(record));
    QCOMPARE(awaitTask(repository.getVehicleById(2)).calendarIds, std::optional(QList<int>{3, 4}));
    // An empty optional means "not stated", which differs from an empty list; the links are read
    // back from the service to show that they survived.
    record.calendarIds = std::nullopt;
    awaitTask(repository.updateVehicle(record));
    QCOMPARE(awaitTask(repository.getVehicleById(2)).calendarIds, std::optional(QList<int>{3, 4}));
}

// Looks for the token in three places: the cached row, the raw bytes of the database file and the
// console output.
void TestCompanyLevelRepositories::companyTokenStaysOffTheCache() {
    Fixture f;
    CompanyRepository repository(f.api, f.db);
    // The caller does get the token online, and this read is also what writes the company to the
    // cache.
    QCOMPARE(awaitTask(repository.getCompanyById(1)).googleDriveToken, std::optional(QString(kToken)));

    const ordered_json cached = awaitTask(f.db.query("CM01_COMPANY"));
    // Proves that a row was cached at all; otherwise the missing token would prove nothing.
    QCOMPARE(cached.size(), size_t(1));
    QVERIFY(!cached[0].contains("CM01_GOOGLEDRIVE_TOKEN"));
    // The raw bytes would also show a token kept in another table or in leftovers that a query
    // does not return.
    QFile file(f.db.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(kToken));

    f.goOffline();
    ConsoleCapture console;
    const Company offline = awaitTask(repository.getCompanyById(1));
    QCOMPARE(offline.companyName, std::optional(QStringLiteral("Trasporti")));
    QVERIFY(!offline.googleDriveToken);
    QCOMPARE(console.count("Errore API getCompanyById, tento offline: " + kOffline), 1);
    // Company 2 was never cached, so there is nothing to fall back on and the offline error is
    // raised.
    QCOMPARE(errorOf([&] { awaitTask(repository.getCompanyById(2)); }), kOffline);
    for (const QString& line : console.lines())
        QVERIFY(!line.contains(kToken));
}

void TestCompanyLevelRepositories::companyWrites() {
    Fixture f;
    CompanyRepository repository(f.api, f.db);
    Company fresh;
    fresh.companyName = QStringLiteral("Nuova");
    const Company created = awaitTask(repository.createCompany(fresh));
    // The seed already holds company 1, so a new row has to get a higher id.
    QVERIFY(created.id > 1);
    Company changed = created;
    changed.city = QStringLiteral("Lodi");
    QCOMPARE(awaitTask(repository.updateCompany(changed)).city, std::optional(QStringLiteral("Lodi")));

    TempStore files;
    QImage logo(300, 100, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    QVERIFY(logo.save(files.filePath("logo.png")));
    awaitTask(repository.changeCompanyImage(1, files.filePath("logo.png")));
    QCOMPARE(f.service.rows("CM01_COMPANY")[0]["CM01_IMG_EXT"], "jpg");
    awaitTask(repository.deleteCompanyImage(1, "jpg"));
    QCOMPARE(f.service.rows("CM01_COMPANY")[0]["CM01_IMG_EXT"], "");
    // The store refuses the removal of a picture that is not there: the extension is not touched.
    awaitTask(repository.changeCompanyImage(1, files.filePath("logo.png")));
    QFile::remove(QDir(f.service.dataDir()).filePath("images/companies/1.jpg"));
    QVERIFY(!errorOf([&] { awaitTask(repository.deleteCompanyImage(1, "jpg")); }).isEmpty());
    QCOMPARE(f.service.rows("CM01_COMPANY")[0]["CM01_IMG_EXT"], "jpg");

    // The created company is the second row, hence index 1 below; the row is flagged and not
    // removed.
    awaitTask(repository.softDeleteCompany(created.id));
    QCOMPARE(f.service.rows("CM01_COMPANY")[1]["CM01_ISDELETED"], 1);
    f.goOffline();
    // A write has no fallback: offline it raises the error.
    QCOMPARE(errorOf([&] { awaitTask(repository.softDeleteCompany(1)); }), kOffline);
}

void TestCompanyLevelRepositories::calendars() {
    Fixture f;
    CalendarRepository repository(f.api, f.db);
    const QList<Calendar> online = awaitTask(repository.getCalendarsByCompany(1));
    QCOMPARE(online.size(), 2);
    QCOMPARE(online[0].name, QStringLiteral("Cantieri"));

    // The later calls use the id in the returned record, not the 0 given here.
    const Calendar created = awaitTask(repository.createCalendar(Calendar{0, 1, QStringLiteral("Aaa")}));
    QCOMPARE(awaitTask(repository.getCalendarsByCompany(1)).size(), 3);
    QCOMPARE(awaitTask(repository.updateCalendar(created.copyWith("Zeta"))).name, QStringLiteral("Zeta"));
    awaitTask(repository.deleteCalendar(created.id));
    QCOMPARE(awaitTask(repository.getCalendarsByCompany(1)).size(), 2);

    f.goOffline();
    const QList<Calendar> offline = awaitTask(repository.getCalendarsByCompany(1));
    // The deleted one left the cache with its deletion; ordered by name.
    QCOMPARE(offline.size(), 2);
    QCOMPARE(offline[0].name, QStringLiteral("Cantieri"));
    QCOMPARE(offline[1].name, QStringLiteral("Traslochi"));
    // With no cached calendars the offline error is raised, whereas the holiday list below comes
    // back empty in the same case.
    QCOMPARE(errorOf([&] { awaitTask(repository.getCalendarsByCompany(2)); }), kOffline);
}

// Spells out the rule for holidays: only offline mode falls back on the cache. A 500 or a stopped
// service raises an error even when the rows are cached, and prints no fallback line.
void TestCompanyLevelRepositories::holidayFallbackRule_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("cachedFirst");
    QTest::addColumn<int>("expected"); // holidays given, or -1 for the error raised
    QTest::addColumn<bool>("printed");

    QTest::newRow("offline, cached") << "offline" << true << 3 << true;
    QTest::newRow("offline, nothing cached") << "offline" << false << 0 << true;
    QTest::newRow("refused status") << "500" << true << -1 << false;
    QTest::newRow("unreachable service") << "stopped" << true << -1 << false;
}

void TestCompanyLevelRepositories::holidayFallbackRule() {
    QFETCH(QString, situation);
    QFETCH(bool, cachedFirst);
    QFETCH(int, expected);
    QFETCH(bool, printed);
    Fixture f;
    HolidayRepository repository(f.api, f.db);
    // Has to run before the fault is set, since this online read fills the cache. Holidays come by
    // month and then day: 1 January, 6 January, 25 December.
    if (cachedFirst) {
        const QList<Holiday> online = awaitTask(repository.getHolidaysByCompany(1));
        QCOMPARE(online.first().name, QStringLiteral("Capodanno"));
        QCOMPARE(online.last().name, QStringLiteral("Natale"));
    }
    if (situation == u"offline")
        f.goOffline();
    else if (situation == u"500")
        f.service.faults().failWith("CM03_HOLIDAYS", 500);
    else
        f.service.stop();

    ConsoleCapture console;
    if (expected < 0) {
        const QString error = errorOf([&] { awaitTask(repository.getHolidaysByCompany(1)); });
        // Offline errors begin with "SocketException: ", so this prefix also shows that the
        // failure was not taken for offline mode.
        QVERIFY2(error.startsWith("Exception: "), qPrintable(error));
    } else {
        const QList<Holiday> holidays = awaitTask(repository.getHolidaysByCompany(1));
        QCOMPARE(holidays.size(), expected);
        if (expected > 0)
            QCOMPARE(holidays.first().name, QStringLiteral("Capodanno"));
    }
    QCOMPARE(console.startingWith("Errore API getHolidaysByCompany, tento offline: ").size(), printed ? 1 : 0);
}

void TestCompanyLevelRepositories::holidayWrites() {
    Fixture f;
    HolidayRepository repository(f.api, f.db);
    Holiday fresh;
    fresh.companyId = 1;
    fresh.name = QStringLiteral("Santo Stefano");
    fresh.day = 26;
    fresh.month = 12;
    const Holiday created = awaitTask(repository.createHoliday(fresh));
    QCOMPARE(awaitTask(repository.updateHoliday(created.copyWith({QStringLiteral("S. Stefano")}))).name,
             QStringLiteral("S. Stefano"));

    // The second of three deletions fails: the first stays deleted, the third is not tried.
    f.service.faults().resetCounts();
    // An empty list must send no request; the counter was reset because the create and update
    // above had already raised it.
    awaitTask(repository.deleteAllHolidays({}));
    QCOMPARE(f.service.requestCount(), 0);
    QVERIFY(!errorOf([&] { awaitTask(repository.deleteAllHolidays({1, 99, 2})); }).isEmpty());
    // Three seeded holidays and the created one make four, less holiday 1. Holiday 2 in the first
    // row shows that the loop stopped at 99.
    QCOMPARE(f.service.rows("CM03_HOLIDAYS").size(), size_t(3));
    QCOMPARE(f.service.rows("CM03_HOLIDAYS")[0]["CM03_ID"], 2);
}

// Both repositories are built from the API client alone, without the cache database, so offline
// their reads raise the error.
void TestCompanyLevelRepositories::engagementTypesAndVersion() {
    Fixture f;
    EngagementTypeRepository types(f.api);
    EngagementType fresh;
    fresh.companyId = 1;
    fresh.description = QStringLiteral("Trasloco");
    fresh.color = QStringLiteral("#1e88e5");
    const EngagementType created = awaitTask(types.createEngagementType(fresh));
    QVERIFY(created.id > 0);
    QCOMPARE(awaitTask(types.getEngagementTypesByCompany(1)).size(), 1);
    EngagementType changed = created;
    changed.color = QStringLiteral("#43a047");
    QCOMPARE(awaitTask(types.updateEngagementType(changed)).color, QStringLiteral("#43a047"));
    awaitTask(types.deleteEngagementType(created.id));
    QVERIFY(awaitTask(types.getEngagementTypesByCompany(1)).isEmpty());

    AppVersionRepository versions(f.api);
    const AppVersion version = awaitTask(versions.getLatestVersion());
    QVERIFY(!version.versionNumber.isEmpty());
    QVERIFY(!version.versionDate.isEmpty());

    f.goOffline();
    QCOMPARE(errorOf([&] { awaitTask(types.getEngagementTypesByCompany(1)); }), kOffline);
    QCOMPARE(errorOf([&] { awaitTask(versions.getLatestVersion()); }), kOffline);
}

// A QCoreApplication is enough here, since QImage needs no window system. The moc include that
// follows is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCompanyLevelRepositories)
#include "tst_company_level_repositories.moc"
