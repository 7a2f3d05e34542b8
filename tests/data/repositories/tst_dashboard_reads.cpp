/*
 * Runs the dashboard's reads of due dates, statistics, totals and upcoming engagements against a
 * test service filled by seed(), online and then with the connection refused, and compares short
 * texts built from the returned rows. The due-date and statistics tests share one path: a data row
 * names a read, runRead finds it in reads() and calls it before a row leaves the service, after
 * that, and offline. The online calls fill the cache the offline one depends on, so their order
 * matters. Other tests cover number conversion, a failing cache write and the service's views
 * queried directly.
 */
#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "core/services/preferences_store.h"
#include "data/models/stat_rows.h"
#include "data/repositories/detail/expiration_reads.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/statistics_repository.h"
#include "data/repositories/vehicle_repository.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/fake_connectivity_monitor.h"
#include "support/repository_fixture.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <cmath>
#include <functional>

using Json = nlohmann::ordered_json;

namespace {

// The last three due dates share one value and have their alert fixed at 1, so only the revision
// can be switched off. That is why the ispesl, bollo and insurance rows further down expect the
// same lists while the revisions have their own.
Json vehicle(int id, int company, int active, int deleted, int revisionAlert, const char* revision, const char* other) {
    return {{"VE01_ID", id},
            {"VE01_ID_CM01", company},
            {"VE01_NAME", "Mezzo " + std::to_string(id)},
            {"VE01_PLATE", "AA" + std::to_string(id)},
            {"VE01_ISACTIVE", active},
            {"VE01_ISDELETED", deleted},
            {"VE01_DATE_NEXT_REV", revision},
            {"VE01_ALERT_NEXT_REV", revisionAlert},
            {"VE01_ALERT_DAYS_BEF_REV", 30},
            {"VE01_DATE_NEXT_ISPESL", other},
            {"VE01_ALERT_NEXT_ISPESL", 1},
            {"VE01_DATE_NEXT_BOLLO", other},
            {"VE01_ALERT_NEXT_BOLLO", 1},
            {"VE01_DATE_NEXT_INSURANCE", other},
            {"VE01_ALERT_NEXT_INSURANCE", 1}};
}

// Only the licence alert can be turned off; the medical one is fixed at 1. Operator 2 relies on
// this to be left out of the licences and still appear among the medical visits.
Json employee(int id, int company, int active, int deleted, int licenseAlert, const char* license,
              const char* medical) {
    return {{"EM01_ID", id},
            {"EM01_ID_CM01", company},
            {"EM01_NAME", "Nome " + std::to_string(id)},
            {"EM01_SURNAME", "Cognome " + std::to_string(id)},
            {"EM01_ISACTIVE", active},
            {"EM01_ISDELETED", deleted},
            {"EM01_DATE_NEXT_LICENSE", license},
            {"EM01_ALERT_NEXT_LICENSE", licenseAlert},
            {"EM01_DATE_NEXT_MEDICAL", medical},
            {"EM01_ALERT_NEXT_MEDICAL", 1}};
}

// Each engagement belongs to company 1 and carries a map link, so a row read back without one lost
// it on the way. Start and end are plain text, which lets the seed mix date formats: engagement 6
// has a blank instead of the T and no milliseconds, and must still be counted.
Json engagement(int id, const std::string& start, const std::string& end, int deleted = 0) {
    return {{"EN01_ID", id},
            {"EN01_ID_CM01", 1},
            {"EN01_TITLE", "Lavoro " + std::to_string(id)},
            {"EN01_DATE_INI", start},
            {"EN01_DATE_END", end},
            {"EN01_MAPS", "https://maps.example/"},
            {"EN01_ISDELETED", deleted}};
}

// The code is both the prefix of the column names and the choice of owner: link("LK01", 3, 2, 2)
// ties engagement 2 to operator 2 through LK01_ID_EM01, while a code other than LK01 puts the
// owner in LK02_ID_VE01.
Json link(const char* code, int id, int engagementId, int ownerId, int deleted = 0) {
    const std::string p = code;
    const std::string owner = p == "LK01" ? "LK01_ID_EM01" : "LK02_ID_VE01";
    return {{p + "_ID", id},
            {p + "_ID_CM01", 1},
            {p + "_ID_EN01", engagementId},
            {owner, ownerId},
            {p + "_ISDELETED", deleted}};
}

// Due dates relative to the real today (the views count from the database's today); statistics on fixed dates,
// one engagement running across the end of January.
Json seed() {
    // The expected statistics follow from the links. Operator 1 has engagements 1 and 2, 4 + 3 = 7
    // hours. Operator 2 has 2, 5 and 6, 3 + 2 + 1 = 6 hours: the second link to 2 must not count
    // again, engagement 3 is deleted, and so is the link to 4. Vehicle 1 also has 7 hours, vehicle
    // 3 only the 1.5 of engagement 4. Engagements 7 to 10 have no links, so their moving dates
    // cannot disturb these figures.
    return {
        {"CM01",
         Json::array({{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Uno"}}, {{"CM01_ID", 2}, {"CM01_COMPANY_NAME", "Due"}}})},
        {"VE01", Json::array({vehicle(1, 1, 1, 0, 1, "{today+5}", "{today+6}"),
                              vehicle(2, 1, 1, 1, 1, "{today+1}", "{today+1}"), // deleted
                              vehicle(3, 1, 1, 0, 0, "{today+2}", "{today-3}"), // revision alert off, overdue rest
                              vehicle(4, 1, 0, 0, 1, "{today+1}", "{today+1}"), // not active
                              vehicle(5, 2, 1, 0, 1, "{today+1}", "{today+1}")})},
        {"EM01", Json::array({employee(1, 1, 1, 0, 1, "{today+10}", "{today+20}"),
                              employee(2, 1, 1, 0, 0, "{today+1}", "{today+4}"), // licence alert off
                              employee(3, 1, 1, 1, 1, "{today+1}", "{today+1}"), // deleted
                              employee(4, 1, 0, 0, 1, "{today+1}", "{today+1}")})},
        {"EN01", Json::array({engagement(1, "2024-01-31T22:00:00.000", "2024-02-01T02:00:00.000"),
                              engagement(2, "2024-03-10T08:00:00.000", "2024-03-10T11:00:00.000"),
                              engagement(3, "2024-03-11T08:00:00.000", "2024-03-11T18:00:00.000", 1),
                              engagement(4, "2024-03-12T08:00:00.000", "2024-03-12T09:30:00.000"),
                              engagement(5, "2023-06-01T08:00:00.000", "2023-06-01T10:00:00.000"),
                              engagement(6, "2023-06-02 08:00:00", "2023-06-02 09:00:00"),
                              engagement(7, "{today+1}T08:00:00.000", "{today+1}T12:00:00.000"),
                              engagement(8, "{today+2}T08:00:00.000", "{today+2}T12:00:00.000", 1),
                              engagement(9, "{today-1}T08:00:00.000", "{today-1}T12:00:00.000"),
                              engagement(10, "{today+3}T08:00:00.000", "{today+3}T09:00:00.000")})},
        {"LK01", Json::array({link("LK01", 1, 1, 1), link("LK01", 2, 2, 1), link("LK01", 3, 2, 2),
                              link("LK01", 4, 3, 2), link("LK01", 5, 4, 2, 1), link("LK01", 6, 5, 2),
                              link("LK01", 7, 6, 2), link("LK01", 8, 2, 2)})}, // the same booking twice
        {"LK02",
         Json::array({link("LK02", 1, 1, 1), link("LK02", 2, 2, 1), link("LK02", 3, 4, 3), link("LK02", 4, 3, 3)})},
    };
}

// "id:days" per row; "-" for a null count of days.
template <class Row> QStringList describeDue(const QList<Row>& rows) {
    // The rows stay in the order received, so comparing the list also checks the sorting of the
    // read. A present 0 prints as 0 and stays distinct from the dash, which the tests use to tell
    // a cached row from one sent by the service.
    QStringList list;
    for (const auto& row : rows)
        list << QString::number(row.id) + u':' +
                    (row.daysRemaining ? QString::number(*row.daysRemaining) : QStringLiteral("-"));
    return list;
}

// "id:engagements:hours" per row.
template <class Row> QStringList describeStat(const QList<Row>& rows) {
    // One fixed decimal keeps the texts stable: 7 hours print as 7.0 and an hour and a half as
    // 1.5.
    QStringList list;
    for (const auto& row : rows)
        list << QStringLiteral("%1:%2:%3").arg(row.id).arg(row.totalEngagements).arg(row.totalHours, 0, 'f', 1);
    return list;
}

using Read = std::function<QStringList(ApiClient&, DatabaseHelper&)>;

// The due-date reads as pages call them, through the operator and vehicle repositories.
template <class Repository, class Row> Read dueRead(QCoro::Task<QList<Row>> (Repository::*read)(int)) {
    // The repository is built anew for each call and is gone when the call ends, so whatever a
    // later call still knows comes from the database helper or the service. The wait must finish
    // inside the lambda, while the repository is alive. The company is fixed at 1.
    return [read](ApiClient& api, DatabaseHelper& db) {
        Repository repository(api, db);
        return describeDue(awaitTask((repository.*read)(1)));
    };
}

template <class Row, class... Args>
Read statRead(QCoro::Task<QList<Row>> (StatisticsRepository::*read)(int, Args...), Args... args) {
    // Captures by value because the lambda is stored in a static table and outlives this call;
    // references to the arguments would dangle.
    return [=](ApiClient& api, DatabaseHelper& db) {
        StatisticsRepository repository(api, db);
        return describeStat(awaitTask((repository.*read)(1, args...)));
    };
}

// The keys double as the method names expected in the fallback message on the console, so they
// must match the names the repositories report. The filters are written as std::optional<int>
// because Args is deduced from both the method pointer and the values, and a bare 1 would deduce
// int and not compile. The monthly reads take the month first, then the year; an empty optional
// means any year.
const QHash<QString, Read>& reads() {
    static const QHash<QString, Read> table{
        {"getExpiringLicenses", dueRead(&EmployeeRepository::getExpiringLicenses)},
        {"getExpiringMedicalVisits", dueRead(&EmployeeRepository::getExpiringMedicalVisits)},
        {"getExpiringRevisions", dueRead(&VehicleRepository::getExpiringRevisions)},
        {"getExpiringIspesl", dueRead(&VehicleRepository::getExpiringIspesl)},
        {"getExpiringBollo", dueRead(&VehicleRepository::getExpiringBollo)},
        {"getExpiringInsurance", dueRead(&VehicleRepository::getExpiringInsurance)},
        {"getEmployeeTotalStats", statRead(&StatisticsRepository::getEmployeeTotalStats)},
        {"getEmployeeYearlyStats", statRead(&StatisticsRepository::getEmployeeYearlyStats, std::optional<int>(2024))},
        {"getEmployeeMonthlyStats",
         statRead(&StatisticsRepository::getEmployeeMonthlyStats, std::optional<int>(1), std::optional<int>())},
        {"getVehicleTotalStats", statRead(&StatisticsRepository::getVehicleTotalStats)},
        {"getVehicleYearlyStats", statRead(&StatisticsRepository::getVehicleYearlyStats, std::optional<int>(2024))},
        {"getVehicleMonthlyStats",
         statRead(&StatisticsRepository::getVehicleMonthlyStats, std::optional<int>(1), std::optional<int>(2024))},
    };
    return table;
}

} // namespace

// Qt Test pairs each function with the one of the same name ending in _data and runs it once for
// each row that one adds.
class TestDashboardReads : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void converters_data();
    void converters();
    void dueDateReads_data();
    void dueDateReads();
    void statisticsReads_data();
    void statisticsReads();
    void snapshotWriteFailureKeepsThePreviousRows();
    void companyTotalsAndUpcomingEngagements();
    void viewsSelectAndGroup();

private:
    void addReadColumns();
    void runRead();

    // Owns the service, the cache and the connectivity switch of the current run. Repositories and
    // queries made in a test refer into it and must be gone before it is reset.
    std::unique_ptr<RepositoryFixture> _world;
};

// Called before each test function and each data row, so an UPDATE made by one row is not seen by
// the next.
void TestDashboardReads::init() {
    _world = std::make_unique<RepositoryFixture>(seed());
}

// Dropping the fixture here means the old one is destroyed before the next is built. With the
// assignment in init() alone, the new one would be constructed while the old one still existed.
void TestDashboardReads::cleanup() {
    _world.reset();
}

void TestDashboardReads::converters_data() {
    // The json column is parsed before use, so a row with inner quotes tests a JSON text and one
    // without tests a JSON number, flag or null.
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("whole");
    QTest::addColumn<double>("real");

    QTest::newRow("number 7") << "7" << 7 << 7.0;
    QTest::newRow("text 7") << R"("7")" << 7 << 7.0;
    // The integer reading does not truncate: a real, even one without a fraction, gives 0, and so
    // does its text form in the next row.
    QTest::newRow("real 12.0") << "12.0" << 0 << 12.0;
    QTest::newRow("text 12.0") << R"("12.0")" << 0 << 12.0;
    QTest::newRow("null") << "null" << 0 << 0.0;
    QTest::newRow("blanks and sign") << R"(" -3 ")" << -3 << -3.0;
    // The two readings differ on purpose in what they accept: the integer one understands the 0x
    // prefix (1 * 16 + 15 = 31), the real one does not and gives 0.0. With an exponent it is the
    // other way round.
    QTest::newRow("hexadecimal") << R"("0x1F")" << 31 << 0.0;
    QTest::newRow("exponent") << R"("1.5e2")" << 0 << 150.0;
    QTest::newRow("not a number") << R"("dieci")" << 0 << 0.0;
    QTest::newRow("group separator") << R"("1,5")" << 0 << 0.0;
    QTest::newRow("flag true") << "true" << 0 << 0.0;
    // The value is 2 to the power of 32, too large for an int, yet a double holds it exactly.
    QTest::newRow("beyond int") << "4294967296" << 0 << 4294967296.0;
}

void TestDashboardReads::converters() {
    QFETCH(QString, json);
    QFETCH(int, whole);
    QFETCH(double, real);
    const Json value = Json::parse(json.toStdString());
    QCOMPARE(intFromString(value), whole);
    QCOMPARE(doubleFromString(value), real);
    // NaN is not equal to itself, so it needs isnan rather than a comparison of values. These two
    // special texts do not depend on the data row.
    QVERIFY(std::isnan(doubleFromString(Json("NaN"))));
    QCOMPARE(doubleFromString(Json("-Infinity")), -std::numeric_limits<double>::infinity());

    // A statistics row never fails on its numbers: a missing id reads 0, a missing TOT_ORE 0.0.
    const StatEmployeeTotal row = StatEmployeeTotal::fromJson(Json{{"TOT_INTERVENTI", value}});
    QCOMPARE(row.id, 0);
    QCOMPARE(row.totalEngagements, whole);
    QCOMPARE(row.totalHours, 0.0);
}

// The names and types here must agree with the QFETCH lines in runRead, and the values of each row
// must follow this order; Qt Test checks both only at run time.
void TestDashboardReads::addReadColumns() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("cacheTable");
    QTest::addColumn<QStringList>("online");
    QTest::addColumn<QString>("vanish");      // statement on the service that takes a row out of the answer
    QTest::addColumn<QStringList>("after");   // the online answer afterwards
    QTest::addColumn<QStringList>("offline"); // what the cache then gives
}

void TestDashboardReads::dueDateReads_data() {
    addReadColumns();
    // Vehicle 1 leaves the answer by being deleted and operator 1 by being made inactive, so both
    // conditions of the views are tried on rows that were first present.
    const QString vehicleGone = QStringLiteral("UPDATE VE01_VEHICLES SET VE01_ISDELETED = 1 WHERE VE01_ID = 1");
    const QString employeeGone = QStringLiteral("UPDATE EM01_EMPLOYEES SET EM01_ISACTIVE = 0 WHERE EM01_ID = 1");
    // Operator 1 alone qualifies: 2 has the alert off, 3 is deleted and 4 is not active. The
    // answer afterwards is empty, and an empty answer must clear the snapshot too, or operator 1
    // would come back offline.
    QTest::newRow("licences") << "getExpiringLicenses"
                              << "CACHE_EXP_LICENSES" << QStringList{"1:10"} << employeeGone << QStringList{}
                              << QStringList{};
    // Nearest date first: operator 2 at 4 days comes before operator 1 at 20. Offline the
    // surviving row has a dash instead of its 4 days.
    QTest::newRow("medical visits") << "getExpiringMedicalVisits"
                                    << "CACHE_EXP_MEDICAL" << QStringList{"2:4", "1:20"} << employeeGone
                                    << QStringList{"2:4"} << QStringList{"2:-"};
    // Vehicle 3 is due sooner, in 2 days, but its alert is off, and vehicle 5 belongs to company
    // 2, which leaves vehicle 1 at 5 days.
    QTest::newRow("revisions") << "getExpiringRevisions"
                               << "CACHE_EXP_REVISIONS" << QStringList{"1:5"} << vehicleGone << QStringList{}
                               << QStringList{};
    // An overdue date is still reported and sorts first, since -3 is less than 6.
    QTest::newRow("ispesl") << "getExpiringIspesl"
                            << "CACHE_EXP_ISPESL" << QStringList{"3:-3", "1:6"} << vehicleGone << QStringList{"3:-3"}
                            << QStringList{"3:-"};
    QTest::newRow("bollo") << "getExpiringBollo"
                           << "CACHE_EXP_BOLLO" << QStringList{"3:-3", "1:6"} << vehicleGone << QStringList{"3:-3"}
                           << QStringList{"3:-"};
    QTest::newRow("insurance") << "getExpiringInsurance"
                               << "CACHE_EXP_INSURANCE" << QStringList{"3:-3", "1:6"} << vehicleGone
                               << QStringList{"3:-3"} << QStringList{"3:-"};
}

// Online, the view's rows in its order; after a row left the service's answer, online and from the cache alike
// it is gone (the snapshot); offline the cache answers, without the count of days it does not keep.
void TestDashboardReads::dueDateReads() {
    runRead();
}

void TestDashboardReads::statisticsReads_data() {
    addReadColumns();
    // The links are marked deleted while the engagements remain, so operator 2 keeps the 3 hours
    // of engagement 2, which both operators share.
    const QString employeeUnlinked = QStringLiteral("UPDATE LK01_LINKS_EN01_EM01 SET LK01_ISDELETED = 1 "
                                                    "WHERE LK01_ID_EM01 = 1");
    const QString vehicleUnlinked = QStringLiteral("UPDATE LK02_LINKS_EN01_VE01 SET LK02_ISDELETED = 1 "
                                                   "WHERE LK02_ID_VE01 = 1");
    // Operator 2 comes first with 3 engagements against 2, although operator 1 has more hours: the
    // count decides the order.
    QTest::newRow("operators, all time") << "getEmployeeTotalStats"
                                         << "CACHE_STAT_EMPL_TOTAL" << QStringList{"2:3:6.0", "1:2:7.0"}
                                         << employeeUnlinked << QStringList{"2:3:6.0"}
                                         << QStringList{"2:3:6.0", "1:2:7.0"};
    // The year filter drops engagements 5 and 6 of 2023, leaving operator 2 with engagement 2
    // alone, and the order turns round.
    QTest::newRow("operators, 2024") << "getEmployeeYearlyStats"
                                     << "CACHE_STAT_EMPL_YEARLY" << QStringList{"1:2:7.0", "2:1:3.0"}
                                     << employeeUnlinked << QStringList{"2:1:3.0"} << QStringList{"1:2:7.0", "2:1:3.0"};
    // Only engagement 1 starts in January. Its end in February does not split it, so all 4 hours
    // are here.
    QTest::newRow("operators, January of any year") << "getEmployeeMonthlyStats"
                                                    << "CACHE_STAT_EMPL_MONTHLY" << QStringList{"1:1:4.0"}
                                                    << employeeUnlinked << QStringList{} << QStringList{"1:1:4.0"};
    // Vehicle 3 is also linked to engagement 3, but that one is deleted and adds neither a count
    // nor its 10 hours.
    QTest::newRow("vehicles, all time") << "getVehicleTotalStats"
                                        << "CACHE_STAT_VEHIC_TOTAL" << QStringList{"1:2:7.0", "3:1:1.5"}
                                        << vehicleUnlinked << QStringList{"3:1:1.5"}
                                        << QStringList{"1:2:7.0", "3:1:1.5"};
    QTest::newRow("vehicles, 2024") << "getVehicleYearlyStats"
                                    << "CACHE_STAT_VEHIC_YEARLY" << QStringList{"1:2:7.0", "3:1:1.5"} << vehicleUnlinked
                                    << QStringList{"3:1:1.5"} << QStringList{"1:2:7.0", "3:1:1.5"};
    QTest::newRow("vehicles, January 2024") << "getVehicleMonthlyStats"
                                            << "CACHE_STAT_VEHIC_MONTHLY" << QStringList{"1:1:4.0"} << vehicleUnlinked
                                            << QStringList{} << QStringList{"1:1:4.0"};
}

// The statistics caches only grow: a row the service stops sending still comes back offline, ordered by the
// number of engagements.
void TestDashboardReads::statisticsReads() {
    runRead();
}

void TestDashboardReads::runRead() {
    QFETCH(QString, method);
    QFETCH(QString, cacheTable);
    QFETCH(QStringList, online);
    QFETCH(QString, vanish);
    QFETCH(QStringList, after);
    QFETCH(QStringList, offline);
    // A name that is not in the table gives an empty function; the check that follows stops the
    // run before it could be called.
    const Read read = reads().value(method);
    QVERIFY(read);
    ApiClient api;

    ConsoleCapture console;
    QCOMPARE(read(api, _world->db), online);
    // This changes the service alone. The cache still holds the old row until the next online
    // read, which is what makes the snapshot and the growing caches behave differently.
    _world->service.exec(vanish);
    QCOMPARE(read(api, _world->db), after);
    // Without this check, a read that failed and was answered from the cache could pass for an
    // online one.
    QVERIFY(console.lines().filter(QStringLiteral("Errore API")).isEmpty());

    // From here on calls are refused with a SocketException, and the read must log one message and
    // turn to the cache.
    _world->connectivity.service().setLogicalOffline(true);
    QCOMPARE(read(api, _world->db), offline);
    QCOMPARE(console.count(QStringLiteral("Errore API ") + method +
                           QStringLiteral(", tento offline: SocketException: App is in Offline Mode")),
             1);

    // Nothing cached for the company: the empty list.
    QVERIFY(awaitTask(_world->db.delete_(cacheTable, QString())) >= 0);
    // With nothing left to fall back on, the refused call must end in an empty list, not in an
    // exception.
    QCOMPARE(read(api, _world->db), QStringList{});
}

// The delete and the insert of a snapshot are one transaction: when the insert fails, the service's answer is still
// given, and the company keeps the rows of the last answer that was written, which the fallback gives offline.
void TestDashboardReads::snapshotWriteFailureKeepsThePreviousRows() {
    ApiClient api;
    // This first read fills the snapshot with vehicles 3 and 1, the rows that must survive the
    // failed write.
    QCOMPARE(describeDue(awaitTask(
                 ExpirationReads::dueDates<VehicleExpirationIspesl>(api, _world->db, "getExpiringIspesl", 1))),
             (QStringList{"3:-3", "1:6"}));
    QSqlDatabase cache = awaitTask(_world->db.database());
    QSqlQuery trigger(cache);
    // In SQLite, RAISE(ABORT) undoes only the statement that failed. The delete that ran before it
    // stays in effect unless the whole transaction is rolled back, so this trigger shows whether
    // the two really belong together.
    QVERIFY2(trigger.exec(QStringLiteral("CREATE TRIGGER full_disk BEFORE INSERT ON CACHE_EXP_ISPESL "
                                         "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END")),
             qPrintable(trigger.lastError().text()));

    ConsoleCapture console;
    QCOMPARE(describeDue(awaitTask(
                 ExpirationReads::dueDates<VehicleExpirationIspesl>(api, _world->db, "getExpiringIspesl", 1))),
             (QStringList{"3:-3", "1:6"}));
    // Polls while events are processed, so the cache write need not have finished when the read
    // returns. Waiting here also ensures the write has failed before the offline read looks at the
    // table.
    QTRY_COMPARE_WITH_TIMEOUT(console.startingWith(QStringLiteral("Errore caching getExpiringIspesl: ")).size(), 1,
                              30000);
    // A failed cache write must not be reported as a failed call to the service.
    QVERIFY(console.startingWith(QStringLiteral("Errore API getExpiringIspesl")).isEmpty());
    _world->connectivity.service().setLogicalOffline(true);
    // The dashes prove that these rows come from the cache, and vehicle 3 is still ahead of
    // vehicle 1.
    QCOMPARE(describeDue(awaitTask(
                 ExpirationReads::dueDates<VehicleExpirationIspesl>(api, _world->db, "getExpiringIspesl", 1))),
             (QStringList{"3:-", "1:-"}));
    _world->connectivity.service().resetLogicalOffline();
}

void TestDashboardReads::companyTotalsAndUpcomingEngagements() {
    ApiClient api;
    StatisticsRepository statistics(api, _world->db);
    EngagementRepository engagements(api, _world->db);
    // Each use runs a new read. The list is sorted here, so the order of the record types is not
    // part of the test.
    const auto totals = [&] {
        QStringList list;
        for (const auto& row : awaitTask(statistics.getCompanyTotals(1)))
            list << row.recordType + u'=' + QString::number(row.totalCount);
        list.sort();
        return list;
    };
    // Left unsorted on purpose, because the order by start date is checked.
    const auto upcoming = [&] {
        QStringList list;
        for (const auto& row : awaitTask(engagements.getUpcomingEngagements(1)))
            list << QString::number(row.id) + (row.maps ? QStringLiteral("+maps") : QString());
        return list;
    };
    // Operators 1 and 2 and vehicles 1 and 3 count; deleted and inactive ones do not, while a
    // switched-off alert makes no difference.
    QCOMPARE(totals(), (QStringList{"EMPLOYEES=2", "VEHICLES=2"}));
    // Of engagements 7 to 10, number 8 is deleted and 9 was yesterday. The other two come in order
    // of date, tomorrow before three days from now.
    QCOMPARE(upcoming(), (QStringList{"7+maps", "10+maps"}));

    // The snapshot follows the service: an engagement deleted there leaves the cache too.
    _world->service.exec(QStringLiteral("UPDATE VE01_VEHICLES SET VE01_ISACTIVE = 0 WHERE VE01_ID = 3"));
    _world->service.exec(QStringLiteral("UPDATE EN01_ENGAGEMENTS SET EN01_ISDELETED = 1 WHERE EN01_ID = 7"));
    QCOMPARE(totals(), (QStringList{"EMPLOYEES=2", "VEHICLES=1"}));
    QCOMPARE(upcoming(), QStringList{"10+maps"});

    _world->connectivity.service().setLogicalOffline(true);
    ConsoleCapture console;
    // The cached totals are those of the second answer, so the first count of 2 vehicles was
    // replaced and not kept beside it.
    QCOMPARE(totals(), (QStringList{"EMPLOYEES=2", "VEHICLES=1"}));
    // Read back from the cache, an engagement has only the columns the dashboard shows.
    QCOMPARE(upcoming(), QStringList{"10"});
    QCOMPARE(console.startingWith(QStringLiteral("Errore API getCompanyTotals, tento offline: SocketException")).size(),
             1);
    QCOMPARE(console.startingWith(QStringLiteral("Errore API getUpcomingEngagements, tento offline: ")).size(), 1);
}

void TestDashboardReads::viewsSelectAndGroup() {
    // Whole days from today, negative once past; the revision with its alert off and the deleted vehicle are out.
    const Json revisions = _world->service.rows(QStringLiteral("VIEW_EXPIRING_REVISIONS"));
    QStringList due;
    for (const auto& row : revisions)
        due << QStringLiteral("%1:%2").arg(row["VE01_ID"].get<int>()).arg(row["DAYS_REMAINING"].get<int>());
    due.sort();
    QCOMPARE(due, (QStringList{"1:5", "5:1"}));

    // The engagement across the end of January counts whole, in January; February has none.
    const Json monthly = _world->service.rows(QStringLiteral("VSTAT_EMPL_ENG_ANNO_MESE"));
    QStringList months;
    for (const auto& row : monthly)
        if (row["EM01_ID"] == 1)
            months << QStringLiteral("%1-%2:%3")
                          .arg(row["ANNO"].get<int>())
                          .arg(row["MESE"].get<int>())
                          .arg(row["TOT_MINUTI"].get<int>());
    months.sort();
    QCOMPARE(months, (QStringList{"2024-1:240", "2024-3:180"}));
    // The count must arrive as a JSON integer, because intFromString reads a real such as 2.0 as
    // 0.
    for (const auto& row : monthly)
        QVERIFY(row["TOT_INTERVENTI"].is_number_integer());

    const Json counts = _world->service.rows(QStringLiteral("VIEW_TOTAL_COUNTS"));
    // Two companies times two record types. Company 2 has one vehicle and no operators, and its
    // operators still get a row, with 0.
    QCOMPARE(counts.size(), size_t(4));
    for (const auto& row : counts)
        if (row["COMPANY_ID"] == 2)
            QCOMPARE(row["TOTAL_COUNT"].get<int>(), row["RECORD_TYPE"] == "VEHICLES" ? 1 : 0);
}

// Runs on a QCoreApplication, without a display. The moc output is included below because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestDashboardReads)
#include "tst_dashboard_reads.moc"
