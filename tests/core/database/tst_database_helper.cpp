#include "core/database/database_exception.h"
#include "core/database/database_helper.h"
#include "support/await_task.h"
#include "support/temp_store.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <limits>

using Json = nlohmann::ordered_json;

namespace {

// Runs statements on a file through a connection of its own, as another program would.
void onFile(const QString& path, const QStringList& statements) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(sql), qPrintable(sql));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("setup");
}

QVariant scalar(DatabaseHelper& helper, const QString& sql) {
    QSqlDatabase db = awaitTask(helper.database());
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return {};
    return q.value(0);
}

QStringList columnsOf(DatabaseHelper& helper, const QString& table) {
    QSqlDatabase db = awaitTask(helper.database());
    QSqlQuery q(db);
    q.exec("PRAGMA table_info(" + table + ")");
    QStringList names;
    while (q.next())
        names << q.value(1).toString();
    return names;
}

void exec(DatabaseHelper& helper, const QString& sql) {
    QSqlDatabase db = awaitTask(helper.database());
    QSqlQuery q(db);
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

// Writing statements the cache's connection has stepped (inserts, updates, deletes), counted by a trace set up on it.
std::atomic<int> writesStepped{0};

void countWrites(DatabaseHelper& helper) {
    helper.setConnectionSetup([](sqlite3* handle) {
        sqlite3_trace_v2(
            handle, SQLITE_TRACE_STMT,
            [](unsigned, void*, void*, void* text) {
                // The statement's own start, not that of a trigger program in it ("-- TRIGGER ...").
                const QByteArray sql = QByteArray(static_cast<const char*>(text)).trimmed().toUpper();
                if (sql.startsWith("INSERT") || sql.startsWith("UPDATE") || sql.startsWith("DELETE"))
                    ++writesStepped;
                return 0;
            },
            nullptr);
    });
    writesStepped = 0;
}

Json helperEngagementRows() {
    Json rows = Json::array();
    for (int id = 1; id <= 3; ++id)
        rows.push_back(Json{{"EN01_ID", id},
                            {"EN01_ID_CM01", 4},
                            {"EN01_TITLE", "Intervento " + std::to_string(id)},
                            {"EN01_DATE_INI", "2024-03-0" + std::to_string(id) + "T08:00:00.000"},
                            {"EN01_ISDELETED", false}});
    return rows;
}

} // namespace

class TestDatabaseHelper : public QObject {
    Q_OBJECT
private slots:
    void newFileGetsTablesAndVersion();
    void storedVersionDecides_data();
    void storedVersionDecides();
    void emptyBatchDoesNotOpen();
    void batchKeepsColumnsOnlyAndReplaces();
    void batchIsAllOrNothing();
    void queryFiltersAndOrders();
    void insertOrUpdateAndDelete();
    void updateColumnsChangesOnlyItsRowsColumns();
    void failedReplaceKeepsOldRows();
    void sameRowsAgainAreNotBound_data();
    void sameRowsAgainAreNotBound();
    void sameSnapshotAgainIsNotWritten();
};

void TestDatabaseHelper::newFileGetsTablesAndVersion() {
    TempStore dir;
    DatabaseHelper helper(dir.filePath("missing/folder/flottaxis_cache.db"));
    QCOMPARE(awaitTask(helper.query("CM01_COMPANY")).size(), 0u);
    QVERIFY(QFile::exists(dir.filePath("missing/folder/flottaxis_cache.db")));
    QCOMPARE(scalar(helper, "PRAGMA user_version").toInt(), DatabaseHelper::schemaVersion);

    QSqlDatabase db = awaitTask(helper.database());
    QSqlQuery q(db);
    q.exec("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    QStringList created;
    while (q.next())
        created << q.value(0).toString();
    QCOMPARE(created, DatabaseHelper::tableNames());
    QCOMPARE(created.size(), 23);
    QCOMPARE(created.first(), QString("CM01_COMPANY"));
    QCOMPARE(created.last(), QString("CM05_DOCUMENTS"));
    QCOMPARE(columnsOf(helper, "CM05_DOCUMENTS"),
             QStringList({"CM05_ID", "CM05_GUID", "CM05_ID_CM01", "CM05_NAME", "CM05_DESCRIPTION", "CM05_RELEASE_DATE",
                          "CM05_EXPIRATION_DATE", "CM05_FILE_EXT", "CM05_GDRIVE_FILE_ID"}));
    QCOMPARE(columnsOf(helper, "EN01_ENGAGEMENTS").size(), 16);
    QCOMPARE(columnsOf(helper, "EM01_EMPLOYEES").size(), 24);
    QCOMPARE(columnsOf(helper, "CM01_COMPANY").size(), 33);
    // The token of the cloud drive has no column, so it can never reach the file; the company's choice of storage
    // has one, so the offline settings show it.
    QVERIFY(!columnsOf(helper, "CM01_COMPANY").contains("CM01_GOOGLEDRIVE_TOKEN"));
    QVERIFY(columnsOf(helper, "CM01_COMPANY").contains("CM01_STORAGE_SERVICE"));
    // A second helper on the same file shares the one connection.
    DatabaseHelper again(helper.filePath());
    QCOMPARE(awaitTask(again.database()).connectionName(), db.connectionName());
}

void TestDatabaseHelper::storedVersionDecides_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("rowsKept");
    QTest::newRow("older: rebuilt") << 3 << false;
    QTest::newRow("the one before: rebuilt") << DatabaseHelper::schemaVersion - 1 << false;
    QTest::newRow("newer: kept as it is") << DatabaseHelper::schemaVersion + 1 << true;
}

void TestDatabaseHelper::storedVersionDecides() {
    QFETCH(int, stored);
    QFETCH(bool, rowsKept);
    TempStore dir;
    const QString path = dir.filePath("flottaxis_cache.db");
    onFile(path, {"CREATE TABLE VE01_VEHICLES (VE01_ID INTEGER PRIMARY KEY, VE01_NAME TEXT)",
                  "INSERT INTO VE01_VEHICLES VALUES (7, 'Gru')", QString("PRAGMA user_version = %1").arg(stored)});
    DatabaseHelper helper(path);
    const Json rows = awaitTask(helper.query("VE01_VEHICLES"));
    QCOMPARE(scalar(helper, "PRAGMA user_version").toInt(), DatabaseHelper::schemaVersion);
    if (rowsKept) {
        QCOMPARE(rows, Json::array({Json{{"VE01_ID", 7}, {"VE01_NAME", "Gru"}}}));
        QCOMPARE(columnsOf(helper, "VE01_VEHICLES").size(), 2);
        QVERIFY(columnsOf(helper, "CM01_COMPANY").isEmpty());
    } else {
        QCOMPARE(rows.size(), 0u);
        QCOMPARE(columnsOf(helper, "VE01_VEHICLES").size(), 22);
        QCOMPARE(scalar(helper, "SELECT count(*) FROM sqlite_master WHERE type = 'table'").toInt(), 23);
    }
}

void TestDatabaseHelper::emptyBatchDoesNotOpen() {
    TempStore dir;
    DatabaseHelper helper(dir.filePath("flottaxis_cache.db"));
    awaitTask(helper.batchInsert("VE01_VEHICLES", Json::array()));
    QVERIFY(!QFile::exists(helper.filePath()));
}

void TestDatabaseHelper::batchKeepsColumnsOnlyAndReplaces() {
    TempStore dir;
    DatabaseHelper helper(dir.filePath("flottaxis_cache.db"));
    awaitTask(helper.batchInsert(
        "EN01_ENGAGEMENTS",
        Json::array({Json{{"EN01_ID", 1},
                          {"EN01_ID_CM01", 4},
                          {"EN01_TITLE", "Trasloco"},
                          {"EN01_ID_DUPLICA", 1},
                          {"DAYS_REMAINING", 3},
                          {"EN01_NOTE", nullptr},
                          {"EN01_ISDELETED", false}},
                     Json{{"NOT_A_COLUMN", 1}},
                     Json{{"EN01_ID", 2}, {"EN01_ID_CM01", 4}, {"EN01_TITLE", "Prima"}, {"EN01_COLOR_ENG", "#FF0000"}},
                     // Written again with fewer keys: the columns it does not give become NULL.
                     Json{{"EN01_ID", 2}, {"EN01_TITLE", "Dopo"}}})));
    const Json rows = awaitTask(helper.query("EN01_ENGAGEMENTS", {}, {}, "EN01_ID ASC"));
    QCOMPARE(rows.size(), 2u);
    QCOMPARE(rows[0]["EN01_ID_DUPLICA"], Json(1));
    QCOMPARE(rows[0]["EN01_ISDELETED"], Json(0));
    QVERIFY(rows[0]["EN01_NOTE"].is_null());
    QVERIFY(!rows[0].contains("DAYS_REMAINING"));
    QCOMPARE(rows[1]["EN01_TITLE"], Json("Dopo"));
    QVERIFY(rows[1]["EN01_ID_CM01"].is_null());
    QVERIFY(rows[1]["EN01_COLOR_ENG"].is_null());

    // Composite keys and value kinds: an integer position comes back as a real, hours stay reals.
    awaitTask(helper.batchInsert("CACHE_STAT_EMPL_YEARLY",
                                 Json::array({Json{{"EM01_ID", 3}, {"ANNO", 2023}, {"TOT_ORE", 10.5}},
                                              Json{{"EM01_ID", 3}, {"ANNO", 2024}, {"TOT_ORE", 1}},
                                              Json{{"EM01_ID", 3}, {"ANNO", 2024}, {"TOT_ORE", 2.25}}})));
    const Json stats = awaitTask(helper.query("CACHE_STAT_EMPL_YEARLY", "EM01_ID = ?", {3}, "ANNO ASC"));
    QCOMPARE(stats.size(), 2u);
    QCOMPARE(stats[1]["TOT_ORE"], Json(2.25));
    awaitTask(helper.batchInsert("EM01_EMPLOYEES", Json::array({Json{{"EM01_ID", 1}, {"EM01_POSITION", 4}}})));
    const Json employee = awaitTask(helper.query("EM01_EMPLOYEES"))[0];
    QVERIFY(employee["EM01_POSITION"].is_number_float());
    QVERIFY(employee["EM01_ID"].is_number_integer());

    // Lists and objects are kept as their JSON text, an unsigned past the integers as a real, texts as they are.
    awaitTask(helper.batchInsert("EN01_ENGAGEMENTS",
                                 Json::array({Json{{"EN01_ID", 5},
                                                   {"EN01_NOTE", Json{{"a", Json::array({1, "b"})}}},
                                                   {"EN01_ID_DUPLICA", std::numeric_limits<std::uint64_t>::max()},
                                                   {"EN01_TITLE", "Città \"€\"\n"}}})));
    const Json kinds = awaitTask(helper.query("EN01_ENGAGEMENTS", "EN01_ID = ?", {5}))[0];
    QCOMPARE(kinds["EN01_NOTE"], Json(R"({"a":[1,"b"]})"));
    QCOMPARE(kinds["EN01_ID_DUPLICA"], Json(double(std::numeric_limits<std::uint64_t>::max())));
    QCOMPARE(kinds["EN01_TITLE"], Json("Città \"€\"\n"));

    QVERIFY_THROWS_EXCEPTION(DatabaseException,
                             awaitTask(helper.batchInsert("NO_SUCH_TABLE", Json::array({Json{{"A", 1}}}))));
    QVERIFY_THROWS_EXCEPTION(DatabaseException,
                             awaitTask(helper.batchInsert("VE01; DROP TABLE X", Json::array({Json{{"A", 1}}}))));
}

void TestDatabaseHelper::batchIsAllOrNothing() {
    TempStore dir;
    DatabaseHelper helper(dir.filePath("flottaxis_cache.db"));
    exec(helper, "CREATE TRIGGER refuse BEFORE INSERT ON VE01_VEHICLES WHEN NEW.VE01_NAME = 'boom' "
                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    QVERIFY_THROWS_EXCEPTION(
        DatabaseException,
        awaitTask(helper.batchInsert("VE01_VEHICLES", Json::array({Json{{"VE01_ID", 1}, {"VE01_NAME", "ok"}},
                                                                   Json{{"VE01_ID", 2}, {"VE01_NAME", "boom"}}}))));
    QCOMPARE(awaitTask(helper.query("VE01_VEHICLES")).size(), 0u);
}

void TestDatabaseHelper::queryFiltersAndOrders() {
    TempStore dir;
    DatabaseHelper helper(dir.filePath("flottaxis_cache.db"));
    awaitTask(helper.batchInsert("VE01_VEHICLES",
                                 Json::array({Json{{"VE01_ID", 1}, {"VE01_ID_CM01", 4}, {"VE01_POSITION", 3.0}},
                                              Json{{"VE01_ID", 2}, {"VE01_ID_CM01", 5}, {"VE01_POSITION", 1.0}},
                                              Json{{"VE01_ID", 3}, {"VE01_ID_CM01", 4}, {"VE01_POSITION", 2.0}}})));
    const Json rows = awaitTask(helper.query("VE01_VEHICLES", "VE01_ID_CM01 = ?", {4}, "VE01_POSITION ASC"));
    QCOMPARE(rows.size(), 2u);
    QCOMPARE(rows[0]["VE01_ID"], Json(3));
    QCOMPARE(rows[1]["VE01_ID"], Json(1));
    // A value is always bound, never part of the statement.
    QCOMPARE(awaitTask(helper.query("VE01_VEHICLES", "VE01_ID_CM01 = ?", {"4 OR 1=1"})).size(), 0u);
    QVERIFY_THROWS_EXCEPTION(DatabaseException, awaitTask(helper.query("VE01_VEHICLES", "NO_COLUMN = ?", {1})));
}

void TestDatabaseHelper::insertOrUpdateAndDelete() {
    TempStore dir;
    DatabaseHelper helper(dir.filePath("flottaxis_cache.db"));
    QCOMPARE(awaitTask(helper.insertOrUpdate(
                 "CM05_DOCUMENTS", Json{{"CM05_ID", 9}, {"CM05_ID_CM01", 4}, {"CM05_NAME", "Visura"}, {"EXTRA", 1}})),
             9);
    QCOMPARE(awaitTask(helper.insertOrUpdate("CM05_DOCUMENTS", Json{{"CM05_ID", 10}, {"CM05_ID_CM01", 4}})), 10);
    QVERIFY_THROWS_EXCEPTION(DatabaseException, awaitTask(helper.insertOrUpdate("CM05_DOCUMENTS", Json{{"EXTRA", 1}})));
    QCOMPARE(awaitTask(helper.delete_("CM05_DOCUMENTS", "CM05_ID = ?", {9})), 1);
    QCOMPARE(awaitTask(helper.query("CM05_DOCUMENTS")).size(), 1u);
}

void TestDatabaseHelper::updateColumnsChangesOnlyItsRowsColumns() {
    TempStore dir;
    DatabaseHelper helper(dir.filePath("flottaxis_cache.db"));
    awaitTask(helper.batchInsert("CM05_DOCUMENTS",
                                 Json::array({Json{{"CM05_ID", 9}, {"CM05_ID_CM01", 4}, {"CM05_NAME", "Visura"}},
                                              Json{{"CM05_ID", 10}, {"CM05_ID_CM01", 4}, {"CM05_NAME", "Statuto"}}})));
    // A key that is no column is passed over, and the row's id goes after the changed values.
    awaitTask(helper.updateColumns("CM05_DOCUMENTS", "CM05_ID", 9,
                                   Json{{"EXTRA", 1}, {"CM05_NAME", "Bilancio"}, {"CM05_ID_CM01", 5}}));
    awaitTask(helper.updateColumns("CM05_DOCUMENTS", "CM05_ID", 10, Json{{"EXTRA", 1}}));
    const Json rows = awaitTask(helper.query("CM05_DOCUMENTS", {}, {}, "CM05_ID ASC"));
    QCOMPARE(rows.size(), 2u);
    QCOMPARE(rows[0]["CM05_NAME"], Json("Bilancio"));
    QCOMPARE(rows[0]["CM05_ID_CM01"], Json(5));
    QCOMPARE(rows[1]["CM05_NAME"], Json("Statuto"));
    QCOMPARE(rows[1]["CM05_ID_CM01"], Json(4));
}

void TestDatabaseHelper::failedReplaceKeepsOldRows() {
    TempStore dir;
    DatabaseHelper helper(dir.filePath("flottaxis_cache.db"));
    const Json old = Json::array({Json{{"COMPANY_ID", 4}, {"RECORD_TYPE", "VEHICLES"}, {"TOTAL_COUNT", 3}},
                                  Json{{"COMPANY_ID", 5}, {"RECORD_TYPE", "VEHICLES"}, {"TOTAL_COUNT", 8}}});
    awaitTask(helper.batchInsert("CACHE_TOTAL_COUNTS", old));
    awaitTask(
        helper.replaceRows("CACHE_TOTAL_COUNTS", "COMPANY_ID = ?", {4},
                           Json::array({Json{{"COMPANY_ID", 4}, {"RECORD_TYPE", "EMPLOYEES"}, {"TOTAL_COUNT", 2}}})));
    Json rows = awaitTask(helper.query("CACHE_TOTAL_COUNTS", {}, {}, "COMPANY_ID ASC"));
    QCOMPARE(rows.size(), 2u);
    QCOMPARE(rows[0]["RECORD_TYPE"], Json("EMPLOYEES"));
    QCOMPARE(rows[1]["TOTAL_COUNT"], Json(8));

    exec(helper,
         "CREATE TRIGGER refuse BEFORE INSERT ON CACHE_TOTAL_COUNTS BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    QVERIFY_THROWS_EXCEPTION(DatabaseException,
                             awaitTask(helper.replaceRows(
                                 "CACHE_TOTAL_COUNTS", "COMPANY_ID = ?", {4},
                                 Json::array({Json{{"COMPANY_ID", 4}, {"RECORD_TYPE", "X"}, {"TOTAL_COUNT", 1}}}))));
    rows = awaitTask(helper.query("CACHE_TOTAL_COUNTS", "COMPANY_ID = ?", {4}));
    QCOMPARE(rows.size(), 1u);
    QCOMPARE(rows[0]["RECORD_TYPE"], Json("EMPLOYEES"));
}

QTEST_GUILESS_MAIN(TestDatabaseHelper)
#include "tst_database_helper.moc"

// A load that brings the rows the cache wrote last binds nothing; whatever changed them in between (a write of the
// helper's, another connection, a trigger, a failed batch) makes the next load write them again.
void TestDatabaseHelper::sameRowsAgainAreNotBound_data() {
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("asAnswer"); // written as the service's answer bytes, not as rows
    const QStringList betweens{"nothing", "changed",     "moved",      "updateColumns", "insertOrUpdate",
                               "delete",  "replaceRows", "connection", "trigger",       "failed"};
    const QStringList names{"nothing",       "a changed row",      "a value under another column",
                            "updateColumns", "insertOrUpdate",     "delete",
                            "replaceRows",   "another connection", "a trigger of another table",
                            "a failed batch"};
    for (const bool asAnswer : {false, true})
        for (qsizetype i = 0; i < betweens.size(); ++i)
            QTest::addRow("%s%s", qPrintable(names[i]), asAnswer ? ", answer bytes" : "") << betweens[i] << asAnswer;
}

void TestDatabaseHelper::sameRowsAgainAreNotBound() {
    QFETCH(QString, between);
    QFETCH(bool, asAnswer);
    TempStore dir;
    DatabaseHelper helper(dir.filePath("flottaxis_cache.db"));
    countWrites(helper);
    const QString table = "EN01_ENGAGEMENTS";
    if (between == "trigger")
        exec(helper, "CREATE TRIGGER retitle AFTER INSERT ON CM01_COMPANY "
                     "BEGIN UPDATE EN01_ENGAGEMENTS SET EN01_TITLE = 'altro' WHERE EN01_ID = 2; END");
    if (between == "failed")
        exec(helper, "CREATE TRIGGER refuse BEFORE INSERT ON EN01_ENGAGEMENTS WHEN NEW.EN01_TITLE = 'boom' "
                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // An answer's bytes with nothing written in the table since are not even read again.
    const auto write = [&](const Json& rows) {
        if (!asAnswer) {
            awaitTask(helper.batchInsert(table, rows));
            return;
        }
        helper.batchInsertLater(table, QByteArray::fromStdString(rows.dump()), "cache write failed: ");
        awaitTask(helper.settled());
    };
    const Json rows = helperEngagementRows();
    write(rows);
    QCOMPARE(writesStepped.load(), 3);
    write(rows);
    QCOMPARE(writesStepped.load(), 3);

    Json last = rows;
    const Json retitled{{"EN01_ID", 2}, {"EN01_ID_CM01", 4}, {"EN01_TITLE", "altro"}};
    if (between == "changed") {
        last[1]["EN01_TITLE"] = "altro";
    } else if (between == "moved") {
        // The same values in the same order, the title under the destination's column.
        Json moved = Json::object();
        for (auto it = last[1].begin(); it != last[1].end(); ++it)
            moved[it.key() == "EN01_TITLE" ? std::string("EN01_DEST_NAME") : it.key()] = it.value();
        last[1] = moved;
    } else if (between == "updateColumns") {
        awaitTask(helper.updateColumns(table, "EN01_ID", 2, Json{{"EN01_TITLE", "altro"}}));
    } else if (between == "insertOrUpdate") {
        awaitTask(helper.insertOrUpdate(table, retitled));
    } else if (between == "delete") {
        QCOMPARE(awaitTask(helper.delete_(table, "EN01_ID = ?", {2})), 1);
    } else if (between == "replaceRows") {
        awaitTask(helper.replaceRows(table, "EN01_ID = ?", {2}, Json::array({retitled})));
    } else if (between == "connection") {
        exec(helper, "UPDATE EN01_ENGAGEMENTS SET EN01_TITLE = 'altro' WHERE EN01_ID = 2");
    } else if (between == "trigger") {
        awaitTask(helper.batchInsert("CM01_COMPANY", Json::array({Json{{"CM01_ID", 1}}})));
    } else if (between == "failed") {
        // Row 2 changed, then refused by the next row: all of it rolled back, row 2 as it was.
        Json refused = rows;
        refused[1]["EN01_TITLE"] = "altro";
        refused[2]["EN01_TITLE"] = "boom";
        QVERIFY_THROWS_EXCEPTION(DatabaseException, awaitTask(helper.batchInsert(table, refused)));
        last[1]["EN01_TITLE"] = "altro";
    }
    // What came in between did change the file (or, for a failed batch, left row 2 as it was).
    const Json two = awaitTask(helper.query(table, "EN01_ID = ?", {2}));
    const bool rowTwoChanged = two.empty() || two[0]["EN01_TITLE"] != Json("Intervento 2");
    QCOMPARE(rowTwoChanged, between != "nothing" && between != "changed" && between != "moved" && between != "failed");
    const int before = writesStepped.load();
    write(last);
    if (between == "nothing")
        QCOMPARE(writesStepped.load(), before);
    else if (between == "changed" || between == "moved")
        QCOMPARE(writesStepped.load(), before + 1);
    else
        QVERIFY(writesStepped.load() > before);
    Json stored = awaitTask(helper.query(table, {}, {}, "EN01_ID ASC"));
    for (auto& row : last)
        row["EN01_ISDELETED"] = 0;
    for (auto& row : stored)
        for (auto it = row.begin(); it != row.end();)
            it = it.value().is_null() ? row.erase(it) : std::next(it);
    // The same columns and values, in whatever order the rows name them.
    QCOMPARE(nlohmann::json(stored), nlohmann::json(last));

    // The first rows again, after other rows took their keys: written again.
    if (between == "changed") {
        write(rows);
        QCOMPARE(writesStepped.load(), before + 2);
        const Json two = awaitTask(helper.query(table, "EN01_ID = ?", {2}));
        QCOMPARE(two[0]["EN01_TITLE"], Json("Intervento 2"));
    }
}

// A snapshot's same answer again (its delete and inserts) writes nothing, until something is written in its table.
void TestDatabaseHelper::sameSnapshotAgainIsNotWritten() {
    TempStore dir;
    DatabaseHelper helper(dir.filePath("flottaxis_cache.db"));
    countWrites(helper);
    const QString table = "EN01_ENGAGEMENTS";
    const Json rows = helperEngagementRows();
    awaitTask(helper.replaceRows(table, "EN01_ID_CM01 = ?", {4}, rows));
    const int first = writesStepped.load();
    QVERIFY(first >= 3);
    awaitTask(helper.replaceRows(table, "EN01_ID_CM01 = ?", {4}, rows));
    QCOMPARE(writesStepped.load(), first);
    // Another scope of the same table is its own snapshot.
    awaitTask(helper.replaceRows(table, "EN01_ID_CM01 = ?", {5}, Json::array()));
    QVERIFY(writesStepped.load() > first);

    Json changed = rows;
    changed[0]["EN01_TITLE"] = "altro";
    awaitTask(helper.batchInsert(table, Json::array({changed[0]})));
    awaitTask(helper.replaceRows(table, "EN01_ID_CM01 = ?", {4}, rows));
    const Json stored = awaitTask(helper.query(table, "EN01_ID = ?", {1}));
    QCOMPARE(stored[0]["EN01_TITLE"], Json("Intervento 1"));
}
