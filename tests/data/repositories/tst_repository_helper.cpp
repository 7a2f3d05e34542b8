/*
 * Checks how the RepositoryHelper functions read from the service, keep the answers in the local
 * VE01_VEHICLES table and fall back to it when a request fails. A CachedRead describes such a read
 * twice, as a request and as a local query, and the two must choose and order the same rows.
 * Before each test init builds a fixture with two vehicles of company 4 and one of company 5, and
 * cleanup drops it. Most cache tests read online first to fill the table, then change the service,
 * break a write or go offline, and read again. The captured console lines tell which path gave the
 * answer.
 */
#include "core/api/general_exception.h"
#include "core/api/socket_exception.h"
#include "core/database/database_exception.h"
#include "data/repositories/detail/repository_helper.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/repository_fixture.h"

#include <QSqlQuery>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

// A record as small as the helper needs: it fails to build without an id and a plate.
struct TestVehicle {
    qint64 id = 0;
    QString plate;

    // A null or missing plate makes a row unbuildable, which the tests use to break single rows.
    // The error is a plain std::runtime_error whose text carries the FormatException prefix that
    // the console lines are compared with.
    static TestVehicle fromJson(const Json& json) {
        // The contains checks come first because reading a missing key of a const JSON object with
        // the square brackets is not defined.
        if (!json.contains("VE01_ID") || !json["VE01_ID"].is_number_integer() || !json.contains("VE01_PLATE") ||
            !json["VE01_PLATE"].is_string())
            // A row of the long lists' broken kind (a numbered plate) names itself.
            throw std::runtime_error(json.value("VE01_PLATE", Json()).is_number()
                                         ? "FormatException: bad vehicle row " + json["VE01_ID"].dump()
                                         : "FormatException: bad vehicle row");
        return {json["VE01_ID"].get<qint64>(), QString::fromStdString(json["VE01_PLATE"].get<std::string>())};
    }
};

// Builds a row with the columns the requests filter and sort by. The position is separate from the
// id, so that a test can tell the two orders apart.
Json vehicle(int id, int company, const char* plate, double position) {
    return {{"VE01_ID", id},       {"VE01_ID_CM01", company}, {"VE01_NAME", "Mezzo"},
            {"VE01_PLATE", plate}, {"VE01_ISDELETED", 0},     {"VE01_POSITION", position}};
}

// Keeps the order of the list, so comparing the ids checks the order of the records as well.
QList<qint64> idsOf(const QList<TestVehicle>& vehicles) {
    QList<qint64> ids;
    for (const auto& v : vehicles)
        ids << v.id;
    return ids;
}

// The filter and the order stand both in the endpoint and in where, arguments and orderBy. If one
// side is changed alone, the offline answer no longer matches the online one.
CachedRead vehiclesOf(int company, CacheFlavour flavour = CacheFlavour::Append) {
    CachedRead read;
    read.method = "getVehiclesByCompany";
    read.endpoint = QString("VE01_VEHICLES?VE01_ID_CM01=%1&VE01_ISDELETED=0&order_by=VE01_POSITION ASC").arg(company);
    read.flavour = flavour;
    read.table = "VE01_VEHICLES";
    // Names the parent whose cached rows a snapshot write replaces: for company 4, the rows with
    // VE01_ID_CM01 = 4.
    read.snapshotColumn = "VE01_ID_CM01";
    read.snapshotValue = company;
    read.where = "VE01_ID_CM01 = ? AND VE01_ISDELETED = 0";
    read.arguments = {company};
    read.orderBy = "VE01_POSITION ASC";
    return read;
}

// A single row is found by its key, so neither an order nor a snapshot parent is set.
CachedRead vehicleById(int id) {
    CachedRead read;
    read.method = "getVehicleById";
    read.endpoint = QString("VE01_VEHICLES/%1").arg(id);
    read.flavour = CacheFlavour::SingleRow;
    read.table = "VE01_VEHICLES";
    read.where = "VE01_ID = ?";
    read.arguments = {id};
    return read;
}

// Holds the method name that vehiclesOf sets and the text of the refusal, so it matches just the
// fallbacks of that read.
const QString offlineLine = "Errore API getVehiclesByCompany, tento offline: SocketException: App is in Offline Mode";

} // namespace

class TestRepositoryHelper : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function, and around each data row of those
    // that have rows.
    void init();
    void cleanup();

    void appendReadKeepsVanishedRows();
    void snapshotReadReplacesParentRows();
    void offlineListWithoutCacheIsEmpty();
    void offlineByIdNeverCachedRaisesRefusal();
    void failingCacheWriteKeepsTheAnswer_data();
    void failingCacheWriteKeepsTheAnswer();
    void unbuildableRecordFallsBack();
    void offlineOnlyFallbackRaisesOtherErrors();
    void departuresForTheEngagementRead();
    void uncachedReadAndWritesFailOffline();
    void writesGiveTheAnsweredRecord();
    void longListsBuildInOrder_data();
    void longListsBuildInOrder();

private:
    void cacheExec(const QString& sql);
    // Reads the cache table directly, without the helper, and sorts by id so that a row can be
    // checked by its index.
    Json cached(const QString& where = {});

    std::unique_ptr<RepositoryFixture> _f;
};

// Within company 4 the positions run against the ids: vehicle 2 has position 1 and vehicle 1 has
// position 2. A list in the requested order is therefore 2, 1, and one that came back in id order
// would fail.
void TestRepositoryHelper::init() {
    _f = std::make_unique<RepositoryFixture>(
        Json{{"VE01",
              Json::array({vehicle(1, 4, "AA111AA", 2), vehicle(2, 4, "BB222BB", 1), vehicle(3, 5, "CC333CC", 1)})}});
    DatabaseHelper::setInstance(&_f->db);
}

void TestRepositoryHelper::cleanup() {
    // The shared instance points into the fixture, so it is cleared before the fixture is
    // destroyed and does not dangle.
    DatabaseHelper::setInstance(nullptr);
    _f.reset();
}

// A failing QVERIFY2 returns from this helper alone: the test is marked as failed, but its next
// lines still run.
void TestRepositoryHelper::cacheExec(const QString& sql) {
    QSqlDatabase db = awaitTask(_f->db.database());
    QSqlQuery q(db);
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

Json TestRepositoryHelper::cached(const QString& where) {
    return awaitTask(_f->db.query("VE01_VEHICLES", where, {}, "VE01_ID ASC"));
}

// An append read adds to the cache or updates it, but does not remove a row that the service no
// longer gives.
void TestRepositoryHelper::appendReadKeepsVanishedRows() {
    ApiClient& api = _f->api;
    QCOMPARE(idsOf(awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, vehiclesOf(4)))),
             QList<qint64>({2, 1}));
    // The service has three vehicles; the one of company 5 was not asked for and so is not cached.
    QCOMPARE(cached().size(), 2u);

    _f->service.exec("DELETE FROM VE01_VEHICLES WHERE VE01_ID = 2");
    QCOMPARE(idsOf(awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, vehiclesOf(4)))), QList<qint64>({1}));
    QCOMPARE(cached().size(), 2u);

    _f->goOffline();
    // The count is taken after going offline and compared at the end, to show that the refused
    // read did not reach the service.
    const int before = _f->service.requestCount();
    ConsoleCapture console;
    const auto offline = awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, vehiclesOf(4)));
    QCOMPARE(idsOf(offline), QList<qint64>({2, 1})); // the vanished row, in the request's order
    QCOMPARE(offline.first().plate, QString("BB222BB"));
    QCOMPARE(console.count(offlineLine), 1);
    QCOMPARE(_f->service.requestCount(), before);
}

// A snapshot read makes the cached rows of one parent equal to the answer, so a row deleted on the
// service goes from the cache too.
void TestRepositoryHelper::snapshotReadReplacesParentRows() {
    ApiClient& api = _f->api;
    // Company 5 is read first so that the cache holds rows of another parent when those of company
    // 4 are replaced.
    awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, vehiclesOf(5, CacheFlavour::Snapshot)));
    awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, vehiclesOf(4, CacheFlavour::Snapshot)));
    _f->service.exec("DELETE FROM VE01_VEHICLES WHERE VE01_ID = 2");
    QCOMPARE(
        idsOf(awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, vehiclesOf(4, CacheFlavour::Snapshot)))),
        QList<qint64>({1}));
    // Gone for company 4; company 5's rows are another parent and stay.
    const Json rows = cached();
    QCOMPARE(rows.size(), 2u);
    QCOMPARE(rows[0]["VE01_ID"], Json(1));
    QCOMPARE(rows[1]["VE01_ID"], Json(3));

    _f->goOffline();
    QCOMPARE(
        idsOf(awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, vehiclesOf(4, CacheFlavour::Snapshot)))),
        QList<qint64>({1}));
}

// By default an offline read with nothing cached gives an empty list and prints the fallback line,
// so the caller sees no error.
void TestRepositoryHelper::offlineListWithoutCacheIsEmpty() {
    _f->goOffline();
    ApiClient& api = _f->api;
    ConsoleCapture console;
    QVERIFY(awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, vehiclesOf(4))).isEmpty());
    QCOMPARE(console.count(offlineLine), 1);

    // Reads that must not answer with nothing raise the request's own error instead.
    CachedRead read = vehiclesOf(4);
    read.reraiseWhenEmpty = true;
    QVERIFY_THROWS_EXCEPTION(SocketException, awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, read)));
}

// Vehicle 3 exists on the service but was not read before going offline. The single read then
// raises the refusal instead of giving an empty record.
void TestRepositoryHelper::offlineByIdNeverCachedRaisesRefusal() {
    ApiClient& api = _f->api;
    QCOMPARE(awaitTask(RepositoryHelper::readOne<TestVehicle>(api, _f->db, vehicleById(1))).plate, QString("AA111AA"));
    QCOMPARE(cached().size(), 1u);
    _f->goOffline();
    QCOMPARE(awaitTask(RepositoryHelper::readOne<TestVehicle>(api, _f->db, vehicleById(1))).id, 1);
    // Caught by hand because the text is checked too, not just the type.
    try {
        awaitTask(RepositoryHelper::readOne<TestVehicle>(api, _f->db, vehicleById(3)));
        QFAIL("an uncached id must not be found offline");
    } catch (const SocketException& error) {
        QCOMPARE(error.toString(), QString("SocketException: App is in Offline Mode"));
    }
}

void TestRepositoryHelper::failingCacheWriteKeepsTheAnswer_data() {
    // The flavour travels through the data table as an int and is cast back in the test, so the
    // enum need not be known to Qt's type system.
    QTest::addColumn<int>("flavour");
    QTest::newRow("append") << int(CacheFlavour::Append);
    QTest::newRow("snapshot") << int(CacheFlavour::Snapshot);
}

void TestRepositoryHelper::failingCacheWriteKeepsTheAnswer() {
    QFETCH(int, flavour);
    ApiClient& api = _f->api;
    awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, vehiclesOf(4, CacheFlavour(flavour))));
    _f->service.exec("UPDATE VE01_VEHICLES SET VE01_PLATE = 'NEW' WHERE VE01_ID = 1");
    // Updates and inserts are both refused, so the write fails whichever of them it uses. The text
    // given to RAISE is what comes back as the message of the DatabaseException.
    cacheExec("CREATE TRIGGER refuse BEFORE UPDATE ON VE01_VEHICLES BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    cacheExec("CREATE TRIGGER refuseNew BEFORE INSERT ON VE01_VEHICLES BEGIN SELECT RAISE(ABORT, 'disk full'); END");

    ConsoleCapture console;
    const auto vehicles =
        awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, vehiclesOf(4, CacheFlavour(flavour))));
    // The service answered: its rows are given, not the older cached ones.
    QCOMPARE(idsOf(vehicles), QList<qint64>({2, 1}));
    QCOMPARE(vehicles.last().plate, QString("NEW"));
    // Waited for, since the line may be printed after the answer was given. Comparing the whole
    // list also shows that there was no fallback line.
    QTRY_COMPARE_WITH_TIMEOUT(console.lines(),
                              QStringList{"Errore caching getVehiclesByCompany: DatabaseException: disk full"}, 30000);
    // The failed write emptied nothing: offline, the rows of the last write that went through.
    _f->goOffline();
    const auto offline =
        awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, vehiclesOf(4, CacheFlavour(flavour))));
    // Deletes are not blocked by the triggers, so for the snapshot flavour this shows that
    // removing the old rows does not outlast a failed insert.
    QCOMPARE(idsOf(offline), QList<qint64>({2, 1}));
    // Vehicle 1 comes last by position. Its plate is the one from before the refused write, not
    // the NEW that the service gave.
    QCOMPARE(offline.last().plate, QString("AA111AA"));
}

// A record that cannot be built counts as a failed read, just like a failed request.
void TestRepositoryHelper::unbuildableRecordFallsBack() {
    ApiClient& api = _f->api;
    awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, vehiclesOf(4)));
    _f->service.exec("UPDATE VE01_VEHICLES SET VE01_PLATE = NULL WHERE VE01_ID = 1");
    ConsoleCapture console;
    const auto vehicles = awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, vehiclesOf(4)));
    // One broken row turns the whole answer over to the cache: vehicle 2, which was fine, also
    // comes from there and the two sources are not mixed.
    QCOMPARE(idsOf(vehicles), QList<qint64>({2, 1}));
    QCOMPARE(console.lines(),
             QStringList{"Errore API getVehiclesByCompany, tento offline: FormatException: bad vehicle row"});
    // The failed attempt wrote nothing over the good cached row.
    QCOMPARE(cached("VE01_ID = 1")[0]["VE01_PLATE"], Json("AA111AA"));
}

// With onlyWhenRefusedOffline set, a server error and a time-out reach the caller even though the
// cache holds rows that could answer.
void TestRepositoryHelper::offlineOnlyFallbackRaisesOtherErrors() {
    ApiClient& api = _f->api;
    CachedRead read = vehiclesOf(4);
    read.onlyWhenRefusedOffline = true;
    awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, read));

    // The cache was filled just before, so the error below cannot come from an empty fallback.
    _f->service.faults().failWith("VE01_VEHICLES", 500);
    ConsoleCapture console;
    QVERIFY_THROWS_EXCEPTION(GeneralException, awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, read)));
    QVERIFY(console.lines().isEmpty());

    _f->service.faults().clear();
    // The answer is held back for 1300 ms against a time-out of 300 ms, so the client gives up
    // about a second before it would come.
    _f->service.faults().stall("VE01_VEHICLES", 1300);
    api.setRequestTimeout(std::chrono::milliseconds(300));
    try {
        awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, read));
        QFAIL("a time-out is not answered from the cache here");
    } catch (const GeneralException& error) {
        QCOMPARE(error.message(), QString("Connessione lenta o assente. Riprova più tardi."));
    }
    QVERIFY(console.startingWith("Errore API").isEmpty());

    // Now logically offline: the refusal is answered from the cache.
    QCOMPARE(idsOf(awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, read))), QList<qint64>({2, 1}));
    QCOMPARE(console.count(offlineLine), 1);
}

// Covers three settings together: the text printed when a write fails, the dropping of rows that
// cannot be built, and the text printed when the local query fails.
void TestRepositoryHelper::departuresForTheEngagementRead() {
    ApiClient& api = _f->api;
    CachedRead read = vehiclesOf(4);
    read.writeFailureLine = "Errore caching getVehiclesByCompany: ";
    read.dropUnbuildableRows = true;
    read.localQueryFailureLine = "Errore query locale VehicleRepository: ";
    // The cache is still empty here, so refusing inserts is enough to make the write fail.
    cacheExec("CREATE TRIGGER refuse BEFORE INSERT ON VE01_VEHICLES BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    ConsoleCapture console;
    QCOMPARE(idsOf(awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, read))), QList<qint64>({2, 1}));
    QTRY_COMPARE_WITH_TIMEOUT(console.lines(),
                              QStringList{"Errore caching getVehiclesByCompany: DatabaseException: disk full"}, 30000);

    cacheExec("DROP TRIGGER refuse");
    // Vehicle 8 has no plate and cannot be built. Its position 0 would put it first, so the
    // offline list holding just vehicle 9 shows that it was dropped without failing the rest.
    cacheExec("INSERT INTO VE01_VEHICLES (VE01_ID, VE01_ID_CM01, VE01_ISDELETED, VE01_POSITION) VALUES (8, 4, 0, 0)");
    cacheExec("INSERT INTO VE01_VEHICLES (VE01_ID, VE01_ID_CM01, VE01_PLATE, VE01_ISDELETED, VE01_POSITION) "
              "VALUES (9, 4, 'ZZ999ZZ', 0, 5)");
    _f->goOffline();
    QCOMPARE(idsOf(awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, read))), QList<qint64>({9}));

    console.clear();
    // SQLite refuses the unknown column. With the failure text set, the error is printed and the
    // list is empty; the rest of the message is left out of the check.
    read.where = "NO_SUCH_COLUMN = ?";
    QVERIFY(awaitTask(RepositoryHelper::readList<TestVehicle>(api, _f->db, read)).isEmpty());
    QCOMPARE(console.startingWith("Errore query locale VehicleRepository: DatabaseException: ").size(), 1);
}

// getList, create and remove have no cache to fall back to, so offline they raise the refusal and
// print nothing.
void TestRepositoryHelper::uncachedReadAndWritesFailOffline() {
    ApiClient& api = _f->api;
    QCOMPARE(awaitTask(RepositoryHelper::getList<Json>(api, "VE01_VEHICLES?VE01_ID_CM01=5")).size(), 1);
    const Json before = _f->service.rows("VE01_VEHICLES");
    _f->goOffline();
    const int requests = _f->service.requestCount();
    ConsoleCapture console;
    QVERIFY_THROWS_EXCEPTION(SocketException, awaitTask(RepositoryHelper::getList<Json>(api, "VE01_VEHICLES")));
    QVERIFY_THROWS_EXCEPTION(SocketException, awaitTask(RepositoryHelper::create<TestVehicle>(
                                                  api, "VE01_VEHICLES", vehicle(0, 4, "NEW", 9))));
    QVERIFY_THROWS_EXCEPTION(SocketException, awaitTask(RepositoryHelper::remove(api, "VE01_VEHICLES", 1)));
    QVERIFY(console.lines().isEmpty());
    QCOMPARE(_f->service.requestCount(), requests);
    QCOMPARE(_f->service.rows("VE01_VEHICLES"), before);
    // Still empty although the first read was answered online, since getList does not store its
    // rows.
    QCOMPARE(cached().size(), 0u);
}

void TestRepositoryHelper::writesGiveTheAnsweredRecord() {
    ApiClient& api = _f->api;
    Json body = vehicle(0, 4, "DD444DD", 3);
    // Without an id the service assigns one, which must be above the three seeded ids.
    body.erase("VE01_ID");
    const TestVehicle created = awaitTask(RepositoryHelper::create<TestVehicle>(api, "VE01_VEHICLES", body));
    QVERIFY(created.id > 3);
    QCOMPARE(created.plate, QString("DD444DD"));

    Json change = vehicle(int(created.id), 4, "EE555EE", 3);
    change["VE01_NAME"] = nullptr; // dropped on sending, so the name is kept
    const TestVehicle updated =
        awaitTask(RepositoryHelper::update<TestVehicle>(api, "VE01_VEHICLES", created.id, change));
    QCOMPARE(updated.plate, QString("EE555EE"));
    // Read back from the service, because the built record has no name field to check.
    const Json stored = awaitTask(RepositoryHelper::getOne<Json>(api, QString("VE01_VEHICLES/%1").arg(created.id)));
    QCOMPARE(stored["VE01_NAME"], Json("Mezzo"));

    awaitTask(RepositoryHelper::remove(api, "VE01_VEHICLES", created.id));
    // A second look at the deleted id has to fail, which shows that the row is gone from the
    // service and not just that remove returned.
    QVERIFY_THROWS_EXCEPTION(
        GeneralException, awaitTask(RepositoryHelper::getOne<Json>(api, QString("VE01_VEHICLES/%1").arg(created.id))));
    QCOMPARE(cached().size(), 0u); // writes leave the cache alone
}

void TestRepositoryHelper::longListsBuildInOrder_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("broken");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("failure");
    // Long lists are built in runs at once: the records keep the rows' order, a dropped row leaves only itself out,
    // and the failure is the first broken row's, as when built one after the other.
    QTest::newRow("short") << 10 << QList<int>{} << false << QString();
    QTest::newRow("long") << 9000 << QList<int>{} << false << QString();
    // The broken rows lie near the start, in the middle and at the very end, so 8997 records are
    // expected with no gap or shift around them.
    QTest::newRow("long, broken rows dropped") << 9000 << QList<int>{17, 4500, 8999} << true << QString();
    // The broken rows are given out of order on purpose: row 6001 comes before row 8000 in the
    // list, so its error is the one expected.
    QTest::newRow("long, first broken row fails it")
        << 9000 << QList<int>{8000, 6001} << false << QStringLiteral("FormatException: bad vehicle row 6001");
    QTest::newRow("long, broken in the first run and the last")
        << 9000 << QList<int>{8999, 3} << false << QStringLiteral("FormatException: bad vehicle row 3");
}

void TestRepositoryHelper::longListsBuildInOrder() {
    QFETCH(int, rows);
    QFETCH(QList<int>, broken);
    QFETCH(bool, drop);
    QFETCH(QString, failure);
    Json list = Json::array();
    // A broken row has its own number as its plate, which is the kind of row whose error names the
    // id. The id equals the index, so the message tells which row failed.
    for (int i = 0; i < rows; ++i)
        list.push_back(broken.contains(i) ? Json{{"VE01_ID", i}, {"VE01_PLATE", i}} : vehicle(i, 1, "AA000AA", i));
    QString raised;
    QList<TestVehicle> built;
    try {
        built = RepositoryHelper::buildAll<TestVehicle>(list, drop);
    } catch (const std::exception& error) {
        raised = QString::fromUtf8(error.what());
    }
    // When a failure is expected there are no records to compare, so the test ends with the text.
    if (!failure.isEmpty()) {
        QCOMPARE(raised, failure);
        return;
    }
    QVERIFY2(raised.isEmpty(), qPrintable(raised));
    // The expected ids are the indexes in rising order without the broken ones, so a swapped run
    // and a lost row both show up.
    QList<qint64> expected;
    for (int i = 0; i < rows; ++i)
        if (!broken.contains(i))
            expected << i;
    QCOMPARE(idsOf(built), expected);
}

QTEST_GUILESS_MAIN(TestRepositoryHelper)
#include "tst_repository_helper.moc"
