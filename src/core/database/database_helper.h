#pragma once

#include "core/database/cache_events.h"
#include "core/database/cache_record_row.h"
#include "core/database/cache_row_writer.h"
#include "core/database/cache_worker.h"
#include "core/database/database_exception.h"
#include "core/utils/hand_back.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <nlohmann/json.hpp>

#include <concepts>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct sqlite3;

// A cache query's rows made into records (DatabaseHelper::records): the ones that built, in order; each that did not,
// as JSON with its failure; and the first row as JSON, for the console.
// A record that reads only some of its table's columns names them (static QStringList cacheColumns()): its cache
// reads select those, not every column, and copy no more of each row.
template <class Record>
concept NamesItsCacheColumns = requires {
    { Record::cacheColumns() } -> std::convertible_to<QStringList>;
};

template <class Record> struct CachedRecords {
    QList<Record> records;
    std::vector<std::pair<nlohmann::ordered_json, std::exception_ptr>> unbuilt;
    std::optional<nlohmann::ordered_json> first;
};

// The local cache: one SQLite file ("flottaxis_cache.db" in the app data folder) with 23 tables, schema version 5.
// A new file gets the tables; a file of an older version loses its rows and gets the tables again; a newer one is
// kept as it is; each of these is one exclusive transaction that stamps version 5.
//
// Rows are JSON objects keyed by column name, as the service sends them: integers, reals, texts and nulls come back
// with the kind they were stored with; booleans are stored as 1 and 0. Keys that are not columns of the table are
// dropped. Writes replace whole rows (columns a row does not give become NULL); a batch leaves a row that would not
// change as it is, so a read that brings the same rows again writes nothing, and the rows (or the snapshot) that this
// connection wrote last, with nothing written over them since, are not even bound (see CacheRowWriter).
//
// Every statement runs on the file's worker thread (CacheWorker), one at a time in the order the operations were
// called, so an operation sees every write called before it; the calling thread never waits on the disk. Failures
// are DatabaseException with the engine's text and code, or DatabaseException::inUse when another program holds the
// file locked (no operation waits more than CacheWorker::kBusyBoundMs for a lock). A damaged file is set aside and
// rebuilt; a disk that refuses writes is told once through events().
class DatabaseHelper {
public:
    static constexpr int schemaVersion = 6;
    static const QString fileName;

    // The file in the app data folder.
    DatabaseHelper();
    // Another file (tests, benchmarks); its folder is created when missing.
    explicit DatabaseHelper(QString filePath);

    // The process-wide helper, on the app data folder's file unless a test set another.
    static DatabaseHelper& instance();
    // Replaces the process-wide helper (not owned); nullptr goes back to the default one.
    static void setInstance(DatabaseHelper* helper);

    // The cache tables in creation order.
    static QStringList tableNames();
    static QString defaultFilePath();

    QString filePath() const { return _filePath; }
    // Where a damaged file goes (with its -wal and -shm).
    QString setAsidePath() const { return _worker->setAsidePath(); }

    // A connection on the calling thread, for looking at the file and changing it by hand (tests, benchmarks): given
    // once the file is open and every operation called before has run. One per file per thread.
    QCoro::Task<QSqlDatabase> database();

    // SELECT * with a where text of "?" placeholders bound to arguments in order; an empty where selects all.
    QCoro::Task<nlohmann::ordered_json> query(QString table, QString where = {}, QVariantList arguments = {},
                                              QString orderBy = {});
    // The same rows, each made into a record by Record::fromRow(const CacheRecordRow&) on the worker, straight from
    // the columns: no JSON between the file and the records (only the columns it names, when it names them). A row
    // that does not build (fromRow throws a std::exception) is kept aside with its failure.
    template <class Record>
    QCoro::Task<CachedRecords<Record>> records(QString table, QString where = {}, QVariantList arguments = {},
                                               QString orderBy = {});
    // SELECT COUNT(*) with the same kind of where text.
    QCoro::Task<qint64> count(QString table, QString where = {}, QVariantList arguments = {});
    // Inserts or replaces every row of the array in one transaction: all or none. Rows left without a column are
    // skipped; an empty array does not even open the database.
    QCoro::Task<> batchInsert(QString table, nlohmann::ordered_json rows);
    // Inserts or replaces one row; gives its row id. A row without any column of the table fails.
    QCoro::Task<qint64> insertOrUpdate(QString table, nlohmann::ordered_json row);
    // Sets the given columns of the row whose idColumn is the id, in one statement, so writes queued meanwhile keep
    // their other columns; columns the table lacks are left out, and an absent row stays absent.
    QCoro::Task<> updateColumns(QString table, QString idColumn, qint64 id, nlohmann::ordered_json changes);
    // Deletes the rows matching the where text; gives how many went. ("delete" is a C++ keyword.)
    QCoro::Task<int> delete_(QString table, QString where, QVariantList arguments = {});
    // Deletes the rows matching the where text and inserts the given rows in their place, in one transaction, so a
    // failed write leaves the old rows in place.
    QCoro::Task<> replaceRows(QString table, QString where, QVariantList arguments, nlohmann::ordered_json rows);

    // A column the cache keeps of its own across the service's rows (see CacheRowWriter::KeptColumn).
    using KeptColumn = CacheRowWriter::KeptColumn;

    // The write-through of a read: queued, and the caller goes on at once. A failure prints failureLine and the
    // error (the write is skipped, the read's answer stands), except a locked file's, which the worker says once for
    // the whole spell; success prints doneLine when given.
    void batchInsertLater(QString table, nlohmann::ordered_json rows, QString failureLine, QString doneLine = {},
                          std::optional<KeptColumn> kept = std::nullopt);
    // The same for a list answer as the service sent it (a JSON list of objects), read on the worker. The very bytes
    // of an answer this connection last appended, with nothing written in the table since, write nothing.
    void batchInsertLater(QString table, QByteArray answer, QString failureLine, QString doneLine = {});
    void replaceRowsLater(QString table, QString where, QVariantList arguments, nlohmann::ordered_json rows,
                          QString failureLine, std::optional<KeptColumn> kept = std::nullopt);
    // The same for a list answer as the service sent it, read on the worker; the very bytes it last wrote for the
    // same where text and arguments, with nothing written in the table since, write nothing.
    void replaceRowsLater(QString table, QString where, QVariantList arguments, QByteArray answer, QString failureLine,
                          std::optional<KeptColumn> kept = std::nullopt);
    // updateColumns and delete_ queued the same way, for the rows the where text matches.
    void updateColumnsLater(QString table, QString where, QVariantList arguments, nlohmann::ordered_json changes,
                            QString failureLine);
    void deleteRowsLater(QString table, QString where, QVariantList arguments, QString failureLine);
    // Ends once every operation called before has run.
    QCoro::Task<> settled();
    // Runs work on the worker's thread in its turn, without the connection: for what that thread must do itself
    // (memory made ready for its long writes, see HeapWarmUp).
    QCoro::Task<> onWorker(std::function<void()> work);
    // No operation queued, running or waiting for its caller to be resumed (see CacheWorker::idle).
    bool idle() const { return _worker->idle(); }
    // How long operations have waited for locks (see CacheWorker::BusyWaits).
    CacheWorker::BusyWaits busyWaits() const { return _worker->busyWaits(); }

    CacheEvents& events() { return _worker->events(); }
    // See CacheWorker::setConnectionSetup.
    void setConnectionSetup(std::function<void(sqlite3*)> setup) { _worker->setConnectionSetup(std::move(setup)); }

private:
    friend class CacheWorker;
    // The versioning of a newly opened connection, on the worker.
    static void _initDatabase(sqlite3* handle);
    static void _onCreate(sqlite3* handle, int version);
    static void _onUpgrade(sqlite3* handle, int oldVersion, int newVersion);

    // needsConnection: see CacheWorker::Job (without it, work gets no handle).
    template <class T>
    QCoro::Task<T> _run(CacheWorker::Kind kind, std::function<T(sqlite3*)> work, bool needsConnection = true);
    // SELECT * unless columns are given.
    static QString _selectSql(const QString& table, const QString& where, const QString& orderBy,
                              const QStringList& columns = {});
    // Steps the query, handing each row to take while the statement stands on it.
    static void _eachRow(sqlite3* handle, const QString& sql, const QVariantList& arguments,
                         const std::function<void(const CacheRecordRow&)>& take);
    // A read of records builds its first kRowsBuiltHere rows on the connection's thread, row by row, and copies the
    // rest in chunks of kRowsPerChunk, each built on the threads of ParallelRuns while the query steps on.
    static constexpr std::size_t kRowsBuiltHere = 512;
    static constexpr std::size_t kRowsPerChunk = 1024;
    // The building of one chunk's rows: given a row that stands on each of them in turn by at(), and their count.
    using ChunkBuild = std::function<void(CacheRecordRow& row, std::size_t rows)>;
    // Steps the query, handing each of the first firstRows rows to take while the statement stands on it, and the
    // rest to the chunks, for each of which chunkBuild(index) gives the building (called here, in order). Returns once
    // every chunk is built; the failure of the first chunk whose building threw is rethrown.
    static void _eachRowThenChunks(sqlite3* handle, const QString& sql, const QVariantList& arguments,
                                   std::size_t firstRows, const std::function<void(const CacheRecordRow&)>& take,
                                   const std::function<ChunkBuild(std::size_t chunk)>& chunkBuild);
    void _later(std::function<void(sqlite3*)> work, QString failureLine);

    QString _filePath;
    QString _connectionName;
    std::shared_ptr<CacheWorker> _worker;
};

template <class T>
QCoro::Task<T> DatabaseHelper::_run(CacheWorker::Kind kind, std::function<T(sqlite3*)> work, bool needsConnection) {
    // Written by the worker, read here once the worker's post has been delivered on this thread.
    auto outcome = std::make_shared<HandBack::Outcome<T>>();
    CacheWorker* worker = _worker.get(); // outlives its queue
    const auto finish = [outcome] { outcome->finish(); };
    CacheWorker::Job job;
    job.kind = kind;
    job.needsConnection = needsConnection;
    job.run = [outcome, work = std::move(work), worker, finish](sqlite3* handle) {
        outcome->value.emplace(work(handle));
        worker->post(finish);
    };
    job.failed = [outcome, worker, finish](std::exception_ptr failure) {
        outcome->failure = failure;
        worker->post(finish);
    };
    _worker->submit(std::move(job));
    return HandBack::result(outcome);
}

template <class Record>
QCoro::Task<CachedRecords<Record>> DatabaseHelper::records(QString table, QString where, QVariantList arguments,
                                                           QString orderBy) {
    QStringList columns;
    if constexpr (NamesItsCacheColumns<Record>)
        columns = Record::cacheColumns();
    const QString sql = _selectSql(table, where, orderBy, columns);
    const std::function<CachedRecords<Record>(sqlite3*)> work = [sql, arguments](sqlite3* handle) {
        using Unbuilt = std::vector<std::pair<nlohmann::ordered_json, std::exception_ptr>>;
        const auto build = [](const CacheRecordRow& row, QList<Record>& records, Unbuilt& unbuilt) {
            try {
                records.append(Record::fromRow(row));
            } catch (const std::exception&) {
                unbuilt.emplace_back(row.json(), std::current_exception());
            }
        };
        CachedRecords<Record> read;
        // A short read is built here, row by row. A long one's later rows are copied as they come and built on other
        // threads meanwhile: building is most of a long read's time (a board's ten thousand engagements), and
        // stepping the query is the one part that must stay on the connection's thread.
        struct Chunk {
            QList<Record> records;
            Unbuilt unbuilt;
        };
        std::deque<Chunk> chunks; // grown here only; each chunk is written by its own building
        _eachRowThenChunks(
            handle, sql, arguments, kRowsBuiltHere,
            [&read, &build](const CacheRecordRow& row) {
                if (!read.first)
                    read.first = row.json();
                build(row, read.records, read.unbuilt);
            },
            [&chunks, &build](std::size_t) -> ChunkBuild {
                Chunk& chunk = chunks.emplace_back();
                return [&chunk, &build](CacheRecordRow& row, std::size_t rows) {
                    chunk.records.reserve(qsizetype(rows));
                    for (std::size_t at = 0; at < rows; ++at) {
                        row.at(at);
                        build(row, chunk.records, chunk.unbuilt);
                    }
                };
            });
        qsizetype total = read.records.size();
        for (const Chunk& chunk : chunks)
            total += chunk.records.size();
        read.records.reserve(total);
        for (Chunk& chunk : chunks) {
            read.records.append(std::move(chunk.records));
            for (auto& failed : chunk.unbuilt)
                read.unbuilt.push_back(std::move(failed));
        }
        return read;
    };
    auto run = _run<CachedRecords<Record>>(CacheWorker::Kind::Read, work);
    CachedRecords<Record> read = co_await run;
    co_return read;
}
