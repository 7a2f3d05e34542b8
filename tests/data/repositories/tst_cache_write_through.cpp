/*
 * Checks the local cache behind the repositories: rows loaded from the service are stored by a
 * queued write, that write touches only rows that changed, the caller does not wait for it, and an
 * offline read picks exactly the rows of its date window. The tests fill the cache by a load
 * through a short-lived repository, or directly, then inspect it with SQL, counting triggers or a
 * read made after going offline. A load can return while its write is still pending, so the tests
 * depend on cache work running in the order it was queued.
 */
#include "core/database/database_helper.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/vehicle_repository.h"
#include "support/await_task.h"
#include "support/ids_of.h"
#include "support/repository_fixture.h"

#include <QSqlQuery>
#include <QTest>

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using Json = nlohmann::ordered_json;

namespace {

const int company = 4;

// The start text goes into the row verbatim, so a caller can store a zone suffix or a compact date
// as it stands. With deleted at 1 or another companyId the row must stay out of the window reads.
Json engagementRow(int id, const char* start, int companyId = company, int deleted = 0) {
    return {{"EN01_ID", id},          {"EN01_ID_CM01", companyId}, {"EN01_TITLE", "Intervento " + std::to_string(id)},
            {"EN01_DATE_INI", start}, {"EN01_DATE_END", nullptr},  {"EN01_ISDELETED", deleted},
            {"EN01_ID_DUPLICA", 0}};
}

// Ids run from 1 to count and all share one start, 10 May 09:00, which lies inside the May window
// the load tests ask for, so such a load must return exactly count rows.
Json engagements(int count) {
    Json rows = Json::array();
    for (int id = 1; id <= count; ++id)
        rows.push_back(engagementRow(id, "2024-05-10T09:00:00.000"));
    return rows;
}

// The plate is derived from the id, so each row differs: id 7 gets "AA107AA" and id 200 gets
// "AA300AA".
Json vehicles(int count) {
    Json rows = Json::array();
    for (int id = 1; id <= count; ++id)
        rows.push_back({{"VE01_ID", id},
                        {"VE01_ID_CM01", company},
                        {"VE01_NAME", "Mezzo " + std::to_string(id)},
                        {"VE01_PLATE", "AA" + std::to_string(100 + id) + "AA"},
                        {"VE01_ISDELETED", 0},
                        {"VE01_ISACTIVE", 1},
                        {"VE01_POSITION", id}});
    return rows;
}

// The text carries no offset, so Qt reads it as local time and the resulting instant depends on
// the time zone of the process.
QDateTime local(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// A data column of type QDateTime cannot hold "no bound", so the rows use an invalid QDateTime for
// it and this turns it into nullopt.
std::optional<QDateTime> optional(const QDateTime& value) {
    return value.isValid() ? std::optional<QDateTime>(value) : std::nullopt;
}

// The repository lives in the coroutine's frame, so it lasts until the read has finished even when
// the caller keeps the task and awaits it later. The bounds are copied for the same reason, while
// api and db are references and must outlive the task.
QCoro::Task<QList<Engagement>> windowRead(ApiClient& api, DatabaseHelper& db, std::optional<QDateTime> start,
                                          std::optional<QDateTime> end) {
    EngagementRepository repository(api, db);
    auto read = repository.getEngagementsByCompany(company, start, end);
    QList<Engagement> list = co_await read;
    co_return list;
}

QCoro::Task<int> vehicleRead(ApiClient& api, DatabaseHelper& db) {
    VehicleRepository repository(api, db);
    auto read = repository.getVehiclesByCompany(company);
    const QList<Vehicle> list = co_await read;
    co_return int(list.size());
}

// QVERIFY2 returns from this helper only: a failed statement marks the test as failed, but the
// caller still goes on to its next line.
void cacheExec(DatabaseHelper& db, const QString& sql) {
    QSqlDatabase connection = awaitTask(db.database());
    QSqlQuery q(connection);
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

// Rows the cache wrote (inserted or changed) into a table, counted by triggers in the file itself.
void countWrites(DatabaseHelper& db, const QString& table) {
    // Must run before the load to be measured, and once per table, since CREATE TRIGGER fails on a
    // name already taken. Each written row adds one row to WRITES. A row replaced by an INSERT
    // also counts once, because SQLite fires the insert trigger for it and not the update one.
    cacheExec(db, "CREATE TABLE IF NOT EXISTS WRITES (N INTEGER)");
    cacheExec(db,
              "CREATE TRIGGER counted_insert AFTER INSERT ON " + table + " BEGIN INSERT INTO WRITES VALUES (1); END");
    cacheExec(db,
              "CREATE TRIGGER counted_update AFTER UPDATE ON " + table + " BEGIN INSERT INTO WRITES VALUES (1); END");
}

// Called straight after a load with no wait between, so the figure is right only if the count runs
// behind the write that load queued.
qint64 writes(DatabaseHelper& db) {
    return awaitTask(db.count("WRITES"));
}

// An SQL function that a trigger calls: it notes the thread that runs the write and holds it until released.
struct WriteGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::thread::id writer;

    // The flag stays set, so a second call does no harm and a later hold() passes straight
    // through. It is set under the mutex so that hold() cannot miss it between testing it and
    // going to sleep.
    void release() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
    // Meant for polling from the test thread, which must not block on the condition while its
    // event loop is needed.
    bool hasEntered() {
        const std::lock_guard<std::mutex> lock(mutex);
        return entered;
    }
    // Runs on whichever thread executes the SQL statement, and that statement cannot finish until
    // this returns. The wait gives up the mutex, so release() and hasEntered() can still take it,
    // and the predicate covers both a spurious wake-up and a release that came first.
    static void hold(sqlite3_context* context, int, sqlite3_value**) {
        auto* gate = static_cast<WriteGate*>(sqlite3_user_data(context));
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->writer = std::this_thread::get_id();
        gate->entered = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [gate] { return gate->released; });
        sqlite3_result_int(context, 1);
    }
};

} // namespace

class TestCacheWriteThrough : public QObject {
    Q_OBJECT
private slots:
    void readRightAfterALoadSeesItsRows();
    void unchangedRowsAreNotWrittenAgain_data();
    void unchangedRowsAreNotWrittenAgain();
    void theBoardDoesNotWaitForTheWrite();
    void offlineWindowReadTakesExactlyTheWindow_data();
    void offlineWindowReadTakesExactlyTheWindow();
};

void TestCacheWriteThrough::readRightAfterALoadSeesItsRows() {
    RepositoryFixture world({{"EN01", engagements(500)}});
    const std::optional<QDateTime> start = local("2024-05-01T00:00:00");
    const std::optional<QDateTime> end = local("2024-05-31T00:00:00");
    QCOMPARE(awaitTask(windowRead(world.api, world.db, start, end)).size(), 500);
    // At once, with the write-through perhaps still queued: the offline read is queued behind it.
    world.goOffline();
    QCOMPARE(awaitTask(windowRead(world.api, world.db, start, end)).size(), 500);
    // Counts the whole table, with no window or company filter, so it also shows that no row was
    // stored twice.
    QCOMPARE(awaitTask(world.db.count("EN01_ENGAGEMENTS")), qint64(500));
}

void TestCacheWriteThrough::unchangedRowsAreNotWrittenAgain_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("engagements of the board") << "EN01_ENGAGEMENTS";
    QTest::newRow("vehicles of the board") << "VE01_VEHICLES";
}

// The expected totals add up as 200 for the first load, 0 for the identical second one, 1 for the
// update by hand and 1 for the row changed at the service, giving 202.
void TestCacheWriteThrough::unchangedRowsAreNotWrittenAgain() {
    QFETCH(QString, table);
    RepositoryFixture world({{"EN01", engagements(200)}, {"VE01", vehicles(200)}});
    const bool ofEngagements = table == "EN01_ENGAGEMENTS";
    const auto load = [&] {
        if (ofEngagements)
            return int(
                awaitTask(windowRead(world.api, world.db, local("2024-05-01T00:00:00"), local("2024-05-31T00:00:00")))
                    .size());
        return awaitTask(vehicleRead(world.api, world.db));
    };
    countWrites(world.db, table);
    QCOMPARE(load(), 200);
    QCOMPARE(writes(world.db), qint64(200));
    QCOMPARE(load(), 200);
    QCOMPARE(writes(world.db), qint64(200)); // the same answer again: nothing written

    // A column the answers never give, set by hand: the next write of that row clears it, as a replaced row would.
    const QString extra = ofEngagements ? "EN01_NOTE" : "VE01_SERIAL";
    // The first four letters of the table name are its column prefix, so "EN01_ENGAGEMENTS" gives
    // EN01_ID. This update fires the counting trigger too, hence 201 below.
    cacheExec(world.db, "UPDATE " + table + " SET " + extra + " = 'a mano' WHERE " + table.left(4) + "_ID = 7");
    QCOMPARE(writes(world.db), qint64(201));
    // Changes the service's copy, not the cache, so the next load brings one row that differs from
    // the cached one.
    world.service.exec(ofEngagements ? "UPDATE EN01_ENGAGEMENTS SET EN01_TITLE = 'Nuovo' WHERE EN01_ID = 7"
                                     : "UPDATE VE01_VEHICLES SET VE01_PLATE = 'ZZ999ZZ' WHERE VE01_ID = 7");
    QCOMPARE(load(), 200);
    QCOMPARE(writes(world.db), qint64(202)); // that one row
    const Json row = awaitTask(world.db.query(table, table.left(4) + "_ID = 7"))[0];
    QCOMPARE(row[ofEngagements ? "EN01_TITLE" : "VE01_PLATE"], Json(ofEngagements ? "Nuovo" : "ZZ999ZZ"));
    QVERIFY(row[extra.toStdString()].is_null());
}

void TestCacheWriteThrough::theBoardDoesNotWaitForTheWrite() {
    WriteGate gate; // before the fixture, whose cache's worker may be inside it until the fixture goes
    RepositoryFixture world({{"EN01", engagements(50)}});
    // Whatever happens below, the worker is let go before the fixture waits for it.
    const std::unique_ptr<WriteGate, void (*)(WriteGate*)> releaser(&gate, [](WriteGate* g) { g->release(); });
    // SQLite registers a function for a single connection, so it has to be added to the connection
    // the cache writes on, or the trigger below would fail on an unknown function. The gate's
    // address comes back in hold() through sqlite3_user_data.
    world.db.setConnectionSetup([&gate](sqlite3* handle) {
        sqlite3_create_function(handle, "hold", 0, SQLITE_UTF8, &gate, &WriteGate::hold, nullptr, nullptr);
    });
    // The WHEN clause stops the write at one row out of the 50, so a single release lets the whole
    // batch through.
    cacheExec(world.db, "CREATE TRIGGER held AFTER INSERT ON EN01_ENGAGEMENTS WHEN NEW.EN01_ID = 1 "
                        "BEGIN SELECT hold(); END");

    // The read ends while its write-through is held mid-transaction on the worker.
    const std::optional<QDateTime> start = local("2024-05-01T00:00:00");
    const std::optional<QDateTime> end = local("2024-05-31T00:00:00");
    // Nothing has opened the gate yet, so a read that waited for its own write would hang here.
    QCOMPARE(awaitTask(windowRead(world.api, world.db, start, end)).size(), 50);
    // The read may end before the worker has reached the trigger, so this polls rather than
    // checking once.
    QTRY_VERIFY_WITH_TIMEOUT(gate.hasEntered(), 30000);
    // Reading writer without the mutex is in order here: hold() sets it before entered, and
    // hasEntered() saw entered under that same mutex.
    QVERIFY(gate.writer != std::this_thread::get_id());

    // A cache read queued now waits for that write, and sees it.
    world.goOffline();
    // Started but not awaited: awaiting it before the release would block on the held write. The
    // cache began empty, so 50 rows can only come from that write.
    auto offline = windowRead(world.api, world.db, start, end);
    gate.release();
    QCOMPARE(awaitTask(std::move(offline)).size(), 50);
}

// The start is inclusive: rows 1 and 3 at 09:00 are in, rows 2 and 4 one second earlier are out.
// The end counts by its day and stops short of the last second: with 12 May 00:00 as end, rows 5
// and 7 at 23:59:58 are in, rows 6 and 8 at 23:59:59 are out. Rows 14 and 15 appear in no list.
void TestCacheWriteThrough::offlineWindowReadTakesExactlyTheWindow_data() {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QList<int>>("expected");
    // Cached (Europe/Rome, summer time: UTC+2):
    //  1 10 May 09:00 local, the start itself    2 10 May 08:59:59 local
    //  3 10 May 07:00Z = 09:00 local              4 10 May 06:59:59Z = 08:59:59 local
    //  5 12 May 23:59:58 local                    6 12 May 23:59:59 local
    //  7 12 May 21:59:58Z = 23:59:58 local        8 12 May 21:59:59Z = 23:59:59 local
    //  9 13 May 02:00+05:00 = 12 May 23:00 local  10 9 May 23:30-10:00 = 10 May 11:30 local
    // 11 "20240511T10:00:00" (no dashes)          12 a year before; 13 a week after; 14 deleted; 15 another company
    // Near the edges of a month, on other days than their local ones:
    // 16 1 May 05:00+14:00 = 30 Apr 17:00 local    17 31 May 23:30-10:00 = 1 Jun 11:30 local
    // 18 30 Apr 22:00Z = 1 May 00:00 local         19 31 May 23:59:58 local    20 31 May 23:59:59 local
    // 21 4 May 00:00+14:00 = 3 May 12:00 local
    QTest::newRow("start and end") << local("2024-05-10T09:00:00") << local("2024-05-12T00:00:00")
                                   << QList<int>{1, 3, 10, 11, 9, 5, 7};
    // Without an end, rows 6, 8 and 20 at 23:59:59 come in, and so does row 17, which is already
    // in June by local time.
    QTest::newRow("start only") << local("2024-05-10T09:00:00") << QDateTime()
                                << QList<int>{1, 3, 10, 11, 9, 5, 7, 6, 8, 13, 17, 19, 20};
    QTest::newRow("end only") << QDateTime() << local("2024-05-12T00:00:00")
                              << QList<int>{12, 4, 2, 1, 3, 10, 11, 9, 5, 7, 16, 18, 21};
    // The local month decides, not the date in the text: row 18 is written as 30 April yet belongs
    // to May, while row 16 is written as 1 May and falls in April.
    QTest::newRow("a month") << local("2024-05-01T00:00:00") << local("2024-05-31T00:00:00")
                             << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 18, 19, 21};
}

void TestCacheWriteThrough::offlineWindowReadTakesExactlyTheWindow() {
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QList<int>, expected);
    RepositoryFixture world;
    // The rows go straight into the cache and the fixture is given none for the service, so only
    // the cache can supply the answer.
    awaitTask(
        world.db.batchInsert("EN01_ENGAGEMENTS", Json::array({engagementRow(1, "2024-05-10T09:00:00.000"),
                                                              engagementRow(2, "2024-05-10T08:59:59.000"),
                                                              engagementRow(3, "2024-05-10T07:00:00.000Z"),
                                                              engagementRow(4, "2024-05-10T06:59:59.000Z"),
                                                              engagementRow(5, "2024-05-12T23:59:58.000"),
                                                              engagementRow(6, "2024-05-12T23:59:59.000"),
                                                              engagementRow(7, "2024-05-12T21:59:58.000Z"),
                                                              engagementRow(8, "2024-05-12T21:59:59.000Z"),
                                                              engagementRow(9, "2024-05-13T02:00:00.000+05:00"),
                                                              engagementRow(10, "2024-05-09T23:30:00.000-10:00"),
                                                              engagementRow(11, "20240511T10:00:00"),
                                                              engagementRow(12, "2023-05-11T10:00:00.000"),
                                                              engagementRow(13, "2024-05-19T10:00:00.000"),
                                                              engagementRow(14, "2024-05-11T10:00:00.000", company, 1),
                                                              engagementRow(15, "2024-05-11T10:00:00.000", company + 1),
                                                              engagementRow(16, "2024-05-01T05:00:00.000+14:00"),
                                                              engagementRow(17, "2024-05-31T23:30:00.000-10:00"),
                                                              engagementRow(18, "2024-04-30T22:00:00.000Z"),
                                                              engagementRow(19, "2024-05-31T23:59:58.000"),
                                                              engagementRow(20, "2024-05-31T23:59:59.000"),
                                                              engagementRow(21, "2024-05-04T00:00:00.000+14:00")})));
    world.goOffline();
    QList<int> ids = idsOf(awaitTask(windowRead(world.api, world.db, optional(start), optional(end))));
    // Text order is not time order across zones: compare as sets, then check the local rows kept their order.
    QList<int> sortedIds = ids;
    QList<int> sortedExpected = expected;
    std::sort(sortedIds.begin(), sortedIds.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    QCOMPARE(sortedIds, sortedExpected);
    // Both ids are in all four expected lists, so after the comparison above neither indexOf can
    // be -1, which would make this check meaningless.
    QVERIFY(ids.indexOf(1) < ids.indexOf(5));
}

QTEST_GUILESS_MAIN(TestCacheWriteThrough)
#include "tst_cache_write_through.moc"
