/*
 * Keeps a local SQLite copy of the service's tables and lets the app read and write it without
 * waiting on the disk. The table calls wrap their SQL or a CacheRowWriter call in a job for the
 * file's CacheWorker, whose single queue fixes the order: a read queued after a write sees it. The
 * coroutines hand back the job's result, while the calls ending in Later return at once and tell a
 * failure on the console. The worker runs _initDatabase while it opens the file, before any job
 * gets the connection. database() stands apart: it opens a second connection, Qt's own, once the
 * queue has been passed.
 */
#include "core/database/database_helper.h"

#include "core/api/app_exception.h"
#include "core/database/cache_row_writer.h"
#include "core/database/database_exception.h"
#include "core/database/sqlite_statement.h"
#include "core/database/sqlite_transaction.h"
#include "core/utils/parallel_runs.h"
#include "core/utils/process_instance.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QStandardPaths>

#include <sqlite3.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

// The columns text goes unchanged between the brackets of CREATE TABLE, so it also carries the
// table's constraints, such as the two-column key of the yearly tables. A change here reaches
// existing files only when schemaVersion is raised as well, since a file of the current version is
// not created again.
struct TableSchema {
    const char* name;
    const char* columns;
};

// The cache tables, in creation order, with their columns as the service names them.
const TableSchema tables[] = {
    {"CM01_COMPANY",
     "CM01_ID INTEGER PRIMARY KEY, CM01_ALIAS TEXT, CM01_COMPANY_NAME TEXT, CM01_COMPANY_EXT TEXT, CM01_ADDRESS TEXT, "
     "CM01_ADDRESS_EXT TEXT, CM01_ZIPCODE TEXT, CM01_CITY TEXT, CM01_COUNTRY TEXT, CM01_COUNTRY_ISO TEXT, "
     "CM01_PROVINCE TEXT, CM01_PROVINCE_CODE TEXT, CM01_VAT TEXT, CM01_SURNAME TEXT, CM01_NAME TEXT, CM01_TAXCODE "
     "TEXT, CM01_PHONE1 TEXT, CM01_PHONE2 TEXT, CM01_MOBILE1 TEXT, CM01_MOBILE2 TEXT, CM01_FAX1 TEXT, CM01_EMAIL1 "
     "TEXT, CM01_EMAIL2 TEXT, CM01_EMAIL_INVOICE TEXT, CM01_EMAIL_PEC TEXT, CM01_SDI TEXT, CM01_GOOGLEDRIVE_ID TEXT, "
     "CM01_CREATION_DATE TEXT, CM01_CHANGE_DATE TEXT, CM01_GUID TEXT, CM01_ISDELETED INTEGER, CM01_IMG_EXT TEXT, "
     "CM01_STORAGE_SERVICE INTEGER"},
    {"CM02_CALENDARS", "CM02_ID INTEGER PRIMARY KEY, CM02_GUID TEXT, CM02_DATAREG TEXT, CM02_ORAREG TEXT, CM02_ID_CM01 "
                       "INTEGER, CM02_NOME TEXT"},
    {"EM01_EMPLOYEES",
     "EM01_ID INTEGER PRIMARY KEY, EM01_ID_CM01 INTEGER, EM01_MOBILE_PHONE TEXT, EM01_PASSWORD TEXT, EM01_ISACTIVE "
     "INTEGER, EM01_ISADMIN INTEGER, EM01_SURNAME TEXT, EM01_NAME TEXT, EM01_EMAIL TEXT, EM01_TAXCODE TEXT, "
     "EM01_ADDRESS TEXT, EM01_ZIPCODE TEXT, EM01_CITY TEXT, EM01_PROVINCE TEXT, EM01_COUNTRY TEXT, EM01_HIDDEN "
     "INTEGER, EM01_CREATION_DATE TEXT, EM01_CHANGE_DATE TEXT, EM01_GUID TEXT, EM01_ISDELETED INTEGER, EM01_POSITION "
     "REAL, EM01_IMG_EXT TEXT, EM01_ID_CM02 INTEGER, EM01_COMPANY_CREATOR INTEGER"},
    {"VE01_VEHICLES",
     "VE01_ID INTEGER PRIMARY KEY, VE01_ID_CM01 INTEGER, VE01_NAME TEXT, VE01_SERIAL TEXT, VE01_PLATE TEXT, VE01_TYPE "
     "TEXT, VE01_DATE_LAST_REV TEXT, VE01_DATE_NEXT_REV TEXT, VE01_ALERT_NEXT_REV INTEGER, VE01_ALERT_DAYS_BEF_REV "
     "INTEGER, VE01_CREATION_DATE TEXT, VE01_CHANGE_DATE TEXT, VE01_GUID TEXT, VE01_ISDELETED INTEGER, VE01_ISACTIVE "
     "INTEGER, VE01_POSITION REAL, VE01_DATE_NEXT_ISPESL TEXT, VE01_DATE_LAST_ISPESL TEXT, VE01_ALERT_NEXT_ISPESL "
     "INTEGER, VE01_ALERT_DAYS_BEF_ISPESL INTEGER, VE01_IMG_EXT TEXT, VE01_ID_CM02 INTEGER"},
    {"EN01_ENGAGEMENTS", "EN01_ID INTEGER PRIMARY KEY, EN01_ID_CM01 INTEGER, EN01_TITLE TEXT, EN01_DATE_INI TEXT, "
                         "EN01_DATE_END TEXT, EN01_DEST_NAME TEXT, EN01_DEST_PHONE TEXT, EN01_ADDRESS TEXT, EN01_MAPS "
                         "TEXT, EN01_NOTE TEXT, EN01_CREATION_DATE TEXT, EN01_CHANGE_DATE TEXT, EN01_GUID TEXT, "
                         "EN01_ISDELETED INTEGER, EN01_COLOR_ENG TEXT, EN01_ID_DUPLICA INTEGER"},
    {"LK01_LINKS_EN01_EM01",
     "LK01_ID INTEGER PRIMARY KEY, LK01_ID_CM01 INTEGER, LK01_ID_EN01 INTEGER, LK01_ID_EM01 INTEGER, "
     "LK01_CREATION_DATE TEXT, LK01_CHANGE_DATE TEXT, LK01_GUID TEXT, LK01_ISDELETED INTEGER"},
    {"LK02_LINKS_EN01_VE01",
     "LK02_ID INTEGER PRIMARY KEY, LK02_ID_CM01 INTEGER, LK02_ID_EN01 INTEGER, LK02_ID_VE01 INTEGER, "
     "LK02_CREATION_DATE TEXT, LK02_CHANGE_DATE TEXT, LK02_GUID TEXT, LK02_ISDELETED INTEGER"},
    {"CM03_HOLIDAYS", "CM03_ID INTEGER PRIMARY KEY, CM03_GUID TEXT, CM03_CREATION_DATE TEXT, CM03_CHANGE_DATE TEXT, "
                      "CM03_ID_CM01 INTEGER, CM03_NAME TEXT, CM03_DAY INTEGER, CM03_MONTH INTEGER"},
    {"CACHE_STAT_EMPL_TOTAL",
     "EM01_ID INTEGER PRIMARY KEY, EM01_ID_CM01 INTEGER, EM01_IMG_EXT TEXT, EM01_ISACTIVE INTEGER, EM01_SURNAME TEXT, "
     "EM01_NAME TEXT, EM01_MOBILE_PHONE TEXT, TOT_INTERVENTI INTEGER, TOT_ORE REAL, TOT_MINUTI INTEGER"},
    {"CACHE_STAT_VEHIC_TOTAL",
     "VE01_ID INTEGER PRIMARY KEY, VE01_ID_CM01 INTEGER, VE01_IMG_EXT TEXT, VE01_ISACTIVE INTEGER, VE01_NAME TEXT, "
     "VE01_PLATE TEXT, TOT_INTERVENTI INTEGER, TOT_ORE REAL, TOT_MINUTI INTEGER"},
    {"CACHE_STAT_EMPL_YEARLY",
     "EM01_ID INTEGER, EM01_ID_CM01 INTEGER, ANNO INTEGER, EM01_IMG_EXT TEXT, EM01_ISACTIVE INTEGER, EM01_SURNAME "
     "TEXT, EM01_NAME TEXT, TOT_INTERVENTI INTEGER, TOT_ORE REAL, TOT_MINUTI INTEGER, PRIMARY KEY (EM01_ID, ANNO)"},
    {"CACHE_STAT_VEHIC_YEARLY",
     "VE01_ID INTEGER, VE01_ID_CM01 INTEGER, ANNO INTEGER, VE01_IMG_EXT TEXT, VE01_ISACTIVE INTEGER, VE01_NAME TEXT, "
     "VE01_PLATE TEXT, TOT_INTERVENTI INTEGER, TOT_ORE REAL, TOT_MINUTI INTEGER, PRIMARY KEY (VE01_ID, ANNO)"},
    {"CACHE_STAT_EMPL_MONTHLY", "EM01_ID INTEGER, EM01_ID_CM01 INTEGER, ANNO INTEGER, MESE INTEGER, EM01_IMG_EXT TEXT, "
                                "EM01_ISACTIVE INTEGER, EM01_SURNAME TEXT, EM01_NAME TEXT, TOT_INTERVENTI INTEGER, "
                                "TOT_ORE REAL, TOT_MINUTI INTEGER, PRIMARY KEY (EM01_ID, ANNO, MESE)"},
    {"CACHE_STAT_VEHIC_MONTHLY", "VE01_ID INTEGER, VE01_ID_CM01 INTEGER, ANNO INTEGER, MESE INTEGER, VE01_IMG_EXT "
                                 "TEXT, VE01_ISACTIVE INTEGER, VE01_NAME TEXT, VE01_PLATE TEXT, TOT_INTERVENTI "
                                 "INTEGER, TOT_ORE REAL, TOT_MINUTI INTEGER, PRIMARY KEY (VE01_ID, ANNO, MESE)"},
    {"CACHE_EXP_REVISIONS", "VE01_ID INTEGER PRIMARY KEY, VE01_ID_CM01 INTEGER, VE01_NAME TEXT, VE01_PLATE TEXT, "
                            "VE01_IMG_EXT TEXT, VE01_DATE_NEXT_REV TEXT, VE01_ALERT_DAYS_BEF_REV INTEGER"},
    {"CACHE_EXP_ISPESL", "VE01_ID INTEGER PRIMARY KEY, VE01_ID_CM01 INTEGER, VE01_NAME TEXT, VE01_PLATE TEXT, "
                         "VE01_IMG_EXT TEXT, VE01_DATE_NEXT_ISPESL TEXT, VE01_ALERT_DAYS_BEF_ISPESL INTEGER"},
    {"CACHE_EXP_BOLLO", "VE01_ID INTEGER PRIMARY KEY, VE01_ID_CM01 INTEGER, VE01_NAME TEXT, VE01_PLATE TEXT, "
                        "VE01_IMG_EXT TEXT, VE01_DATE_NEXT_BOLLO TEXT, VE01_ALERT_DAYS_BEF_BOLLO INTEGER"},
    {"CACHE_EXP_INSURANCE", "VE01_ID INTEGER PRIMARY KEY, VE01_ID_CM01 INTEGER, VE01_NAME TEXT, VE01_PLATE TEXT, "
                            "VE01_IMG_EXT TEXT, VE01_DATE_NEXT_INSURANCE TEXT, VE01_ALERT_DAYS_BEF_INSURANCE INTEGER"},
    {"CACHE_UPCOMING_ENGAGEMENTS",
     "EN01_ID INTEGER PRIMARY KEY, EN01_ID_CM01 INTEGER, EN01_TITLE TEXT, EN01_DATE_INI TEXT, EN01_DATE_END TEXT, "
     "EN01_DEST_NAME TEXT, EN01_DEST_PHONE TEXT, EN01_ADDRESS TEXT, EN01_COLOR_ENG TEXT, EN01_NOTE TEXT"},
    {"CACHE_TOTAL_COUNTS",
     "COMPANY_ID INTEGER, RECORD_TYPE TEXT, TOTAL_COUNT INTEGER, PRIMARY KEY (COMPANY_ID, RECORD_TYPE)"},
    {"CACHE_EXP_LICENSES",
     "EM01_ID INTEGER PRIMARY KEY, EM01_ID_CM01 INTEGER, EM01_SURNAME TEXT, EM01_NAME TEXT, EM01_IMG_EXT TEXT, "
     "EM01_DATE_NEXT_LICENSE TEXT, EM01_ALERT_DAYS_BEF_LICENSE INTEGER, EM01_ISACTIVE INTEGER"},
    {"CACHE_EXP_MEDICAL",
     "EM01_ID INTEGER PRIMARY KEY, EM01_ID_CM01 INTEGER, EM01_SURNAME TEXT, EM01_NAME TEXT, EM01_IMG_EXT TEXT, "
     "EM01_DATE_NEXT_MEDICAL TEXT, EM01_ALERT_DAYS_BEF_MEDICAL INTEGER, EM01_ISACTIVE INTEGER"},
    {"CM05_DOCUMENTS",
     "CM05_ID INTEGER PRIMARY KEY, CM05_GUID TEXT, CM05_ID_CM01 INTEGER, CM05_NAME TEXT, CM05_DESCRIPTION TEXT, "
     "CM05_RELEASE_DATE TEXT, CM05_EXPIRATION_DATE TEXT, CM05_FILE_EXT TEXT, CM05_GDRIVE_FILE_ID TEXT"},
};

} // namespace

const QString DatabaseHelper::fileName = QStringLiteral("flottaxis_cache.db");

DatabaseHelper::DatabaseHelper() : DatabaseHelper(defaultFilePath()) {}

// The path is made absolute so that helpers given different spellings of one file, relative and
// full, find the same worker and the same Qt connection name. The worker is looked up by
// _filePath, which therefore has to be initialised before it.
DatabaseHelper::DatabaseHelper(QString filePath)
    : _filePath(QFileInfo(filePath).absoluteFilePath()),
      _connectionName(QStringLiteral("flottaxis_cache:") + QFileInfo(filePath).absoluteFilePath()),
      _worker(CacheWorker::forFile(_filePath)) {}

// Qt derives this folder from the application's name and organisation, so both have to be set
// before the first call; set later, they would lead to another folder and so to another, empty
// cache.
QString DatabaseHelper::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(fileName);
}

DatabaseHelper& DatabaseHelper::instance() {
    return ProcessInstance<DatabaseHelper>::get([] { return new DatabaseHelper(); });
}

void DatabaseHelper::setInstance(DatabaseHelper* helper) {
    ProcessInstance<DatabaseHelper>::set(helper);
}

QStringList DatabaseHelper::tableNames() {
    QStringList names;
    for (const auto& table : tables)
        names << QString::fromLatin1(table.name);
    return names;
}

// Runs on the worker's thread inside CacheWorker::_connection. An exception from here makes the
// worker close the handle and fail the job that asked for it, and the next job that needs the file
// tries the whole opening again.
void DatabaseHelper::_initDatabase(sqlite3* handle) {
    const auto storedVersion = [handle] {
        SqliteStatement version(handle, QStringLiteral("PRAGMA user_version"));
        return version.step() ? sqlite3_column_int(version.get(), 0) : 0;
    };
    // The offline board read asks a company's engagements by start; a file that cannot take the index is still read.
    const auto indexed = [handle] {
        // The result is ignored because the index only speeds reads up. IF NOT EXISTS lets this
        // run at each opening and also gives the index to files made before it existed.
        sqlite3_exec(handle,
                     "CREATE INDEX IF NOT EXISTS EN01_COMPANY_START ON EN01_ENGAGEMENTS (EN01_ID_CM01, EN01_ISDELETED, "
                     "EN01_DATE_INI)",
                     nullptr, nullptr, nullptr);
    };
    // Read outside a transaction first: a read-only file of the right version is still read.
    if (storedVersion() == schemaVersion) {
        indexed();
        return;
    }
    // The exclusive lock keeps two processes from building the tables at once. The version is read
    // again under it, because another process may have finished the same work between the first
    // read and the lock; this one then leaves without touching anything.
    inTransaction(handle, "BEGIN EXCLUSIVE", [&] {
        const int stored = storedVersion();
        if (stored == schemaVersion)
            return;
        // SQLite reports 0 for a file that was never given a version, which is how a new, empty
        // file is told from an older layout.
        if (stored == 0)
            _onCreate(handle, schemaVersion);
        else if (stored < schemaVersion)
            _onUpgrade(handle, stored, schemaVersion);
        SqliteStatement::exec(handle, QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
    });
    // This has to follow the table creation, and an upgrade needs it too: dropping
    // EN01_ENGAGEMENTS drops its index with it.
    indexed();
}

// There is no IF NOT EXISTS: a table already there makes the statement fail, and with it the
// transaction around it, rather than leaving a table of unknown layout under the new version
// number.
void DatabaseHelper::_onCreate(sqlite3* handle, int) {
    for (const auto& table : tables)
        SqliteStatement::exec(
            handle,
            QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(table.name), QLatin1String(table.columns)));
}

void DatabaseHelper::_onUpgrade(sqlite3* handle, int, int newVersion) {
    // The cache only holds copies of the service's rows, so an older layout is thrown away.
    for (const auto& table : tables)
        SqliteStatement::exec(handle, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table.name)));
    _onCreate(handle, newVersion);
}

// Waiting for settled() first means that the worker has opened the file and brought its tables up
// to date, and that the writes queued before have ended. Qt allows a connection to be used only on
// the thread that made it, so callers stay on one thread.
QCoro::Task<QSqlDatabase> DatabaseHelper::database() {
    auto opened = settled();
    co_await opened;
    if (QSqlDatabase::contains(_connectionName)) {
        // The false keeps Qt from opening the connection by itself, so that isOpen() tells its
        // real state and the options below are set before any opening.
        QSqlDatabase db = QSqlDatabase::database(_connectionName, false);
        if (db.isOpen())
            co_return db;
    }
    // A known name is taken up again even when its connection is closed: addDatabase with a name
    // in use would replace that connection under whoever still holds it.
    QSqlDatabase db = QSqlDatabase::contains(_connectionName)
                          ? QSqlDatabase::database(_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
    db.setDatabaseName(_filePath);
    // This connection may block its calling thread for up to 5000 ms on a lock, while a worker's
    // job gives up after kBusyBoundMs, 100 ms. Qt applies the options on opening, so they come
    // before open().
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        // The engine's text is preferred and the driver's is the fallback. An error code that is
        // not a number turns into 0, the value DatabaseException uses when the engine gave none.
        const QSqlError error = db.lastError();
        throw DatabaseException(error.databaseText().isEmpty() ? error.driverText() : error.databaseText(),
                                error.nativeErrorCode().toInt());
    }
    co_return db;
}

// An empty job serves as a marker: jobs run one at a time in queue order, so once it has run, each
// job queued before it has ended, whether it succeeded or failed. Jobs queued later are not waited
// for.
QCoro::Task<> DatabaseHelper::settled() {
    const std::function<bool(sqlite3*)> work = [](sqlite3*) { return true; };
    auto run = _run<bool>(CacheWorker::Kind::Read, work);
    co_await run;
}

// The work takes its turn in the same queue as the reads and writes: it starts after those already
// queued and holds up those behind it, so long work here delays the cache.
QCoro::Task<> DatabaseHelper::onWorker(std::function<void()> work) {
    const std::function<bool(sqlite3*)> job = [work = std::move(work)](sqlite3*) {
        work();
        return true;
    };
    // Without the connection: the file is not opened for it, and it tells nothing of the file's locks.
    auto run = _run<bool>(CacheWorker::Kind::Read, job, false);
    co_await run;
}

// Table and column names cannot be bound as parameters, so they are checked before they enter the
// text. The where and orderBy texts are used as given: values belong in the arguments, behind "?".
// Columns CM02_ID and CM02_NOME give the list "CM02_ID, CM02_NOME"; no columns give "*".
QString DatabaseHelper::_selectSql(const QString& table, const QString& where, const QString& orderBy,
                                   const QStringList& columns) {
    SqliteStatement::checkIdentifier(table);
    for (const QString& column : columns)
        SqliteStatement::checkIdentifier(column);
    const QString selected = columns.isEmpty() ? QStringLiteral("*") : columns.join(QStringLiteral(", "));
    QString sql =
        QStringLiteral("SELECT ") + selected + QStringLiteral(" FROM ") + table + SqliteStatement::whereClause(where);
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    return sql;
}

void DatabaseHelper::_eachRow(sqlite3* handle, const QString& sql, const QVariantList& arguments,
                              const std::function<void(const CacheRecordRow&)>& take) {
    // With the largest possible limit the rows run out before the count reaches it, so the chunk
    // stage is not entered and the null chunkBuild is not called.
    _eachRowThenChunks(handle, sql, arguments, std::numeric_limits<std::size_t>::max(), take, nullptr);
}

// The first firstRows rows go to take one by one on this thread; the rest are copied into chunks
// whose building can overlap with further reading. Were kRowsPerChunk 60, a result of 250 rows
// with firstRows 100 would give 100 calls of take and chunks 0, 1 and 2 of 60, 60 and 30 rows. The
// call returns only after every chunk is built.
void DatabaseHelper::_eachRowThenChunks(sqlite3* handle, const QString& sql, const QVariantList& arguments,
                                        std::size_t firstRows, const std::function<void(const CacheRecordRow&)>& take,
                                        const std::function<ChunkBuild(std::size_t chunk)>& chunkBuild) {
    // The copies' memory stays with the connection's thread from one long read to the next, as much as a board's
    // read takes; what a read far past it took goes back.
    constexpr std::size_t keptBytes = std::size_t(8) << 20;
    // The pointers matter: a growing vector moves its elements, but the chunks themselves stay
    // where they are, so the builds already started keep valid references to them.
    thread_local std::vector<std::unique_ptr<CacheRowCopies>> copies;
    SqliteStatement statement(handle, sql);
    statement.bindAll(arguments);
    // This row reads from the statement, and the next step replaces what SQLite holds for its
    // columns, so take has to copy whatever it wants to keep before it returns.
    const CacheRecordRow row(statement.get());
    std::size_t taken = 0;
    // The count is tested before the step. The other way round, the row after the last one wanted
    // would be stepped onto and then lost to the chunks.
    while (taken < firstRows && statement.step()) {
        take(row);
        ++taken;
    }
    // Fewer rows than asked means that the statement has finished. Stepping it again would start
    // the query anew and deliver its rows a second time.
    if (taken < firstRows)
        return;
    const int columns = sqlite3_column_count(statement.get());
    ParallelRuns::Stream building;
    std::size_t used = 0;
    // chunkBuild(index) is called here, on the reading thread and in chunk order, so it may
    // prepare a place for each result without locking. Only the function it returns runs as part
    // of the build, which may overlap with others and so should write to its own chunk's place
    // alone.
    const auto hand = [&](CacheRowCopies& chunk, std::size_t index) {
        building.start([&row, &chunk, build = chunkBuild(index)] {
            CacheRecordRow copied(row, chunk);
            build(copied, chunk.size());
        });
    };
    for (bool more = true; more;) {
        if (used == copies.size())
            copies.push_back(std::make_unique<CacheRowCopies>());
        CacheRowCopies& chunk = *copies[used];
        chunk.clear();
        // The size is tested first, so that a full chunk does not step onto a row it cannot take.
        // Once step() gives false, more ends both loops and the finished statement is not stepped
        // again.
        while (chunk.size() < kRowsPerChunk && (more = statement.step()))
            chunk.append(statement.get(), columns);
        // When the rows exactly fill the last chunk, the end shows only on the next round, with
        // nothing copied; no build is started for that empty chunk.
        if (chunk.size() == 0)
            break;
        hand(chunk, used++);
    }
    // Every building ends before the rows they read go (and before the row whose names they read).
    building.wait();
    // The limit is 8 << 20, or 8388608 bytes, summed over the chunks in order. With three chunks
    // of 3 MiB the sum goes 3, 6, 9: the first two keep their memory and the third is exchanged
    // for a fresh one. The sum does not go down again, so the chunks after it are exchanged too.
    std::size_t kept = 0;
    for (std::unique_ptr<CacheRowCopies>& chunk : copies) {
        chunk->clear();
        kept += chunk->capacityBytes();
        if (kept > keptBytes)
            chunk = std::make_unique<CacheRowCopies>();
    }
}

// The parameters are taken by value because the coroutine outlives the call expression that
// started it. The whole result is built as JSON on the worker, one object per row, and no match
// gives an empty array.
QCoro::Task<nlohmann::ordered_json> DatabaseHelper::query(QString table, QString where, QVariantList arguments,
                                                          QString orderBy) {
    const QString sql = _selectSql(table, where, orderBy);
    const std::function<nlohmann::ordered_json(sqlite3*)> work = [sql, arguments](sqlite3* handle) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        // Rows are added to the array's own vector, which spares the JSON value's type check on
        // each push_back.
        auto& list = rows.get_ref<nlohmann::ordered_json::array_t&>();
        _eachRow(handle, sql, arguments, [&list](const CacheRecordRow& row) { list.push_back(row.json()); });
        return rows;
    };
    auto run = _run<nlohmann::ordered_json>(CacheWorker::Kind::Read, work);
    nlohmann::ordered_json rows = co_await run;
    co_return rows;
}

// The table name is checked before anything is queued. As this is a coroutine, a refused name does
// not throw at the call but reaches whoever awaits the task.
QCoro::Task<qint64> DatabaseHelper::count(QString table, QString where, QVariantList arguments) {
    SqliteStatement::checkIdentifier(table);
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table + SqliteStatement::whereClause(where);
    const std::function<qint64(sqlite3*)> work = [sql, arguments](sqlite3* handle) {
        SqliteStatement statement(handle, sql);
        statement.bindAll(arguments);
        return statement.step() ? qint64(sqlite3_column_int64(statement.get(), 0)) : qint64(0);
    };
    auto run = _run<qint64>(CacheWorker::Kind::Read, work);
    const qint64 total = co_await run;
    co_return total;
}

QCoro::Task<> DatabaseHelper::batchInsert(QString table, nlohmann::ordered_json rows) {
    // Nothing to insert means no job at all, so this path neither opens the file nor waits for
    // earlier writes.
    if (rows.empty())
        co_return;
    CacheWorker* worker = _worker.get(); // outlives its queue
    // The job alone holds the rows, so that the worker frees them after its answer, not this thread.
    std::function<bool(sqlite3*)> work =
        [table, shared = std::make_shared<const nlohmann::ordered_json>(std::move(rows)), worker](sqlite3* handle) {
            CacheRowWriter(handle, worker->digests()).insertRows(table, *shared);
            return true;
        };
    // The function is moved, not copied: a copy left in this coroutine would share the rows and
    // could be the last to free them, on the caller's thread.
    auto run = _run<bool>(CacheWorker::Kind::Write, std::move(work));
    co_await run;
}

QCoro::Task<qint64> DatabaseHelper::insertOrUpdate(QString table, nlohmann::ordered_json row) {
    // The shape is tested before queueing, so a bad row costs no job and does not count as a
    // failure of the file. The caller meets the exception when it awaits the task.
    if (!row.is_object())
        throw DatabaseException(QStringLiteral("riga non valida per ") + table);
    // std::function copies what it captures when it is copied itself; through the shared pointer
    // such a copy costs a counter, not the whole row.
    auto shared = std::make_shared<const nlohmann::ordered_json>(std::move(row));
    CacheWorker* worker = _worker.get(); // outlives its queue
    const std::function<qint64(sqlite3*)> work = [table, shared, worker](sqlite3* handle) {
        return CacheRowWriter(handle, worker->digests()).insertOrUpdate(table, *shared);
    };
    auto run = _run<qint64>(CacheWorker::Kind::Write, work);
    const qint64 rowId = co_await run;
    co_return rowId;
}

// The id column becomes part of the where text, as in "EM01_ID = ?", and is therefore checked as a
// name inside the job, while the id itself is bound.
QCoro::Task<> DatabaseHelper::updateColumns(QString table, QString idColumn, qint64 id,
                                            nlohmann::ordered_json changes) {
    if (!changes.is_object())
        throw DatabaseException(QStringLiteral("modifiche non valide per ") + table);
    auto shared = std::make_shared<const nlohmann::ordered_json>(std::move(changes));
    CacheWorker* worker = _worker.get(); // outlives its queue
    const std::function<bool(sqlite3*)> work = [table, idColumn, id, shared, worker](sqlite3* handle) {
        SqliteStatement::checkIdentifier(idColumn);
        const QVariantList arguments{id};
        CacheRowWriter(handle, worker->digests())
            .updateColumns(table, idColumn + QStringLiteral(" = ?"), arguments, *shared);
        return true;
    };
    auto run = _run<bool>(CacheWorker::Kind::Write, work);
    co_await run;
}

// The underscore is there because delete is a C++ keyword. The number of deleted rows comes back
// from the worker, and 0 is an ordinary answer when nothing matches.
QCoro::Task<int> DatabaseHelper::delete_(QString table, QString where, QVariantList arguments) {
    CacheWorker* worker = _worker.get(); // outlives its queue
    const std::function<int(sqlite3*)> work = [table, where, arguments, worker](sqlite3* handle) {
        return CacheRowWriter(handle, worker->digests()).deleteRows(table, where, arguments);
    };
    auto run = _run<int>(CacheWorker::Kind::Write, work);
    const int deleted = co_await run;
    co_return deleted;
}

// An empty array is queued here, unlike in batchInsert: replacing with no rows is how the matching
// rows are cleared when the service's list has become empty.
QCoro::Task<> DatabaseHelper::replaceRows(QString table, QString where, QVariantList arguments,
                                          nlohmann::ordered_json rows) {
    CacheWorker* worker = _worker.get(); // outlives its queue
    // As batchInsert's: the worker frees the rows.
    std::function<bool(sqlite3*)> work = [table, where, arguments,
                                          shared = std::make_shared<const nlohmann::ordered_json>(std::move(rows)),
                                          worker](sqlite3* handle) {
        CacheRowWriter(handle, worker->digests()).replaceRows(table, where, arguments, *shared);
        return true;
    };
    auto run = _run<bool>(CacheWorker::Kind::Write, std::move(work));
    co_await run;
}

// Nobody awaits this job, so its failure can only become a console line. The job still keeps its
// place among the others: a read queued after this call sees the write.
void DatabaseHelper::_later(std::function<void(sqlite3*)> work, QString failureLine) {
    CacheWorker::Job job;
    job.kind = CacheWorker::Kind::Write;
    job.run = std::move(work);
    // A plain pointer is captured on purpose: a shared one inside a job could be the last owner,
    // and the worker's destructor would then run on the worker's own thread and try to join
    // itself.
    CacheWorker* worker = _worker.get(); // outlives its queue
    // This runs on the worker's thread, so the line goes through say(), which prints it on the
    // thread that made the worker. The failure's text is added straight after failureLine, which
    // has to bring its own separator.
    job.failed = [worker, failureLine](std::exception_ptr failure) {
        // A locked file is said once for its whole spell, by the worker.
        if (!DatabaseException::isBusy(failure))
            worker->say(failureLine + AppException::describe(failure));
    };
    _worker->submit(std::move(job));
}

// When there are rows, doneLine is said only after insertRows has returned, so a failed write
// gives failureLine instead. The kept column moves into the job, and the writer gets a pointer to
// it that holds for the length of the call.
void DatabaseHelper::batchInsertLater(QString table, nlohmann::ordered_json rows, QString failureLine, QString doneLine,
                                      std::optional<KeptColumn> kept) {
    if (rows.empty()) {
        // With nothing to write the work counts as done, and the line is printed at once, possibly
        // ahead of the lines of jobs still queued.
        if (!doneLine.isEmpty())
            qInfo().noquote() << doneLine;
        return;
    }
    auto shared = std::make_shared<const nlohmann::ordered_json>(std::move(rows));
    CacheWorker* worker = _worker.get(); // outlives its queue
    _later(
        [table, shared, doneLine, worker, kept = std::move(kept)](sqlite3* handle) {
            CacheRowWriter(handle, worker->digests()).insertRows(table, *shared, kept ? &*kept : nullptr);
            if (!doneLine.isEmpty())
                worker->say(doneLine);
        },
        std::move(failureLine));
}

// The answer is handed on unread, even when it is an empty list, so the parsing falls to the
// worker. Copying the QByteArray into the job shares its bytes instead of duplicating them.
void DatabaseHelper::batchInsertLater(QString table, QByteArray answer, QString failureLine, QString doneLine) {
    CacheWorker* worker = _worker.get(); // outlives its queue
    _later(
        [table, answer, doneLine, worker](sqlite3* handle) {
            CacheRowWriter(handle, worker->digests()).insertAnswer(table, answer);
            if (!doneLine.isEmpty())
                worker->say(doneLine);
        },
        std::move(failureLine));
}

// As in the awaited replaceRows, an empty array still goes to the worker, because it clears the
// rows the where text matches.
void DatabaseHelper::replaceRowsLater(QString table, QString where, QVariantList arguments, nlohmann::ordered_json rows,
                                      QString failureLine, std::optional<KeptColumn> kept) {
    auto shared = std::make_shared<const nlohmann::ordered_json>(std::move(rows));
    CacheWorker* worker = _worker.get(); // outlives its queue
    _later(
        [table, where, arguments, shared, worker, kept = std::move(kept)](sqlite3* handle) {
            CacheRowWriter(handle, worker->digests())
                .replaceRows(table, where, arguments, *shared, kept ? &*kept : nullptr);
        },
        std::move(failureLine));
}

// Passing the raw bytes instead of parsed rows lets the worker recognise an answer it has just
// written for the same where text and arguments, and skip even the parsing.
void DatabaseHelper::replaceRowsLater(QString table, QString where, QVariantList arguments, QByteArray answer,
                                      QString failureLine, std::optional<KeptColumn> kept) {
    CacheWorker* worker = _worker.get(); // outlives its queue
    _later(
        [table, where, arguments, answer, worker, kept = std::move(kept)](sqlite3* handle) {
            CacheRowWriter(handle, worker->digests())
                .replaceAnswer(table, where, arguments, answer, kept ? &*kept : nullptr);
        },
        std::move(failureLine));
}

void DatabaseHelper::updateColumnsLater(QString table, QString where, QVariantList arguments,
                                        nlohmann::ordered_json changes, QString failureLine) {
    // No caller awaits an exception here, so changes that are not an object are told on the
    // console in the same form as a failed job, and nothing is queued.
    if (!changes.is_object()) {
        qInfo().noquote() << failureLine + QStringLiteral("modifiche non valide per ") + table;
        return;
    }
    auto shared = std::make_shared<const nlohmann::ordered_json>(std::move(changes));
    CacheWorker* worker = _worker.get(); // outlives its queue
    _later(
        [table, where, arguments, shared, worker](sqlite3* handle) {
            CacheRowWriter(handle, worker->digests()).updateColumns(table, where, arguments, *shared);
        },
        std::move(failureLine));
}

// The number of deleted rows is dropped, as nobody awaits it; a caller that needs it uses delete_.
void DatabaseHelper::deleteRowsLater(QString table, QString where, QVariantList arguments, QString failureLine) {
    CacheWorker* worker = _worker.get(); // outlives its queue
    _later([table, where, arguments,
            worker](sqlite3* handle) { CacheRowWriter(handle, worker->digests()).deleteRows(table, where, arguments); },
           std::move(failureLine));
}
