#pragma once

#include "core/api/api_client.h"
#include "core/api/app_exception.h"
#include "core/api/general_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/answer_row.h"
#include "core/utils/background_work.h"
#include "core/utils/json_text.h"
#include "core/utils/parallel_runs.h"
#include "core/utils/task_group.h"
#include "data/repositories/detail/cache_mirror.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <concepts>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

// A record made straight from a cache row's columns (and so read offline without a JSON tree).
template <class Record>
concept ReadsCacheRows = requires(const CacheRecordRow& row) {
    { Record::fromRow(row) } -> std::same_as<Record>;
};

// A record made straight from an object of the service's list answer, read in place (so with no JSON tree either).
template <class Record>
concept ReadsAnswerRows = requires(const AnswerRow& row) {
    { Record::fromRow(row) } -> std::same_as<Record>;
};

// How a cached read keeps what the service answered.
enum class CacheFlavour {
    Append,    // insert or replace every received row; rows the service dropped stay
    Snapshot,  // replace the rows of one parent (snapshotColumn = snapshotValue) by the received ones
    SingleRow, // insert or replace the one received row
};

// One cached read, as a repository describes it. Only method, endpoint, flavour, table and the fallback's filter are
// usually needed; the fields under "departures" serve the few reads that differ from the common pattern.
struct CachedRead {
    QString method;   // the operation's name in the console line ("getVehiclesByCompany")
    QString endpoint; // resource with its query written in, e.g. "VE01_VEHICLES?VE01_ID_CM01=4&VE01_ISDELETED=0"
    std::optional<ApiClient::QueryParameters> queryParameters; // replaces the endpoint's query when given

    CacheFlavour flavour = CacheFlavour::Append;
    QString table; // the cache table
    QString snapshotColumn;
    QVariant snapshotValue;

    // The offline fallback: the request's filters over the cache table ("VE01_ID_CM01 = ? AND VE01_ISDELETED = 0",
    // company id first), and the request's order when it had one ("VE01_POSITION ASC"). No limit is applied.
    QString where;
    QVariantList arguments;
    QString orderBy;

    // Departures.
    QString fallbackLine;                // console prefix; empty: "Errore API <method>, tento offline: "
    bool reraiseWhenEmpty = false;       // list reads: no cached row raises the request's error (readOne always does)
    bool onlyWhenRefusedOffline = false; // fall back only when the error prints "Offline Mode" or "SocketException"
    QString writeFailureLine; // the console prefix of a failed write-through; empty: "Errore caching <method>: "
    bool dropUnbuildableRows = false; // cached rows whose record cannot be built are left out
    // The answer is written through even when its rows cannot be built, so the fallback answers from the cache as
    // its columns hold them (the dashboard's and statistics' views carry columns the cache drops).
    bool writeUnbuildableAnswer = false;
    QString localQueryFailureLine; // non-empty: a failing cache query (not a locked one) is printed, gives no rows
    // The "limit" the endpoint asks for, when it asks one: an answer of that many rows may have been cut, so the
    // read writes the rows through and then fails (printed and raised, never answered from the cache as if short).
    qsizetype limit = 0;
};

// The read and write pattern of every repository.
//
// A cached read GETs the endpoint, decodes the body (a list for readList, one object for readOne), builds the records,
// queues the rows' write-through as the flavour says and gives the records. Any failure on the way (the offline
// refusal, a time-out, a refused status, a body or record that does not decode) prints the console line and answers
// from the cache table with the read's where, arguments and order; a cancelled read (ReadCancelled) is no failure of
// the service and fails unchanged, before any of that. A failed write-through is only printed: the service's answer
// stands, and a cache that cannot be written never hides it behind older rows. Offline, a list read
// gives the empty list when no row matches; readOne (and a list read with reraiseWhenEmpty) raises the request's error
// unchanged; a failing cache query fails the read with its own error.
//
// Records are any type with a static fromJson(const nlohmann::ordered_json&), or nlohmann::ordered_json itself for
// the plain rows. The ApiClient is used only before the first wait; the DatabaseHelper must outlive the read.
// (No temporary shares a full-expression with co_await in these coroutines: g++ 12 can destroy such temporaries
// twice. Keep it so when changing them.)
class RepositoryHelper {
public:
    using Row = nlohmann::ordered_json;

    // The read of a company's rows of a table (column prefix "CM02"): its rows in the given order, limit of them at
    // most (a limit the answer is not checked against), appended to the cache.
    static CachedRead companyRead(QString method, QString table, QString prefix, int companyId, QString orderBy,
                                  int limit);
    // The read of a company's live rows (column prefix "LK01") whose column ("LK01_ID_EM01") holds value, appended to
    // the cache; with a limit, the endpoint asks for that many rows at most.
    static CachedRead companyLiveRead(QString method, QString table, const QString& prefix, int companyId,
                                      const QString& column, int value, std::optional<qsizetype> limit);
    // The read whose answer replaces a company's cached rows (companyColumn = companyId), falling back to them; the
    // caller writes the endpoint and the order.
    static CachedRead companySnapshot(QString method, QString table, QString companyColumn, int companyId);
    template <class Record>
    static QCoro::Task<QList<Record>> readList(ApiClient& api, DatabaseHelper& db, CachedRead read);
    // The reads all at once (the parts of a read by ids), their lists joined in the reads' order; the first failure
    // is raised once all have ended.
    template <class Record>
    static QCoro::Task<QList<Record>> readJoined(ApiClient& api, DatabaseHelper& db, std::vector<CachedRead> reads);
    template <class Record> static QCoro::Task<Record> readOne(ApiClient& api, DatabaseHelper& db, CachedRead read);

    // Uncached reads: every error, the offline refusal included, fails the read unchanged.
    template <class Record>
    static QCoro::Task<QList<Record>> getList(ApiClient& api, QString endpoint,
                                              std::optional<ApiClient::QueryParameters> queryParameters = {});
    template <class Record>
    static QCoro::Task<Record> getOne(ApiClient& api, QString endpoint,
                                      std::optional<ApiClient::QueryParameters> queryParameters = {});

    // Writes are online only. create posts to the resource, update puts to resource/id; both give the record built
    // from the answered row. body is the record's toJson (nulls are dropped on sending). These leave the cache alone:
    // they serve the tables that have none.
    template <class Record>
    static QCoro::Task<Record> create(ApiClient& api, QString resource, Row body, CreateKeys keys = CreateKeys());
    template <class Record> static QCoro::Task<Record> update(ApiClient& api, QString resource, qint64 id, Row body);
    static QCoro::Task<> remove(ApiClient& api, QString resource, qint64 id);
    // The same for a cached table (the resource is the table's name): once the service has acknowledged the write,
    // the answered row is stored in the cache, or the deleted one leaves it (see CacheMirror).
    template <class Record>
    static QCoro::Task<Record> create(ApiClient& api, DatabaseHelper& db, CacheTable table, Row body,
                                      CreateKeys keys = CreateKeys());
    template <class Record>
    static QCoro::Task<Record> update(ApiClient& api, DatabaseHelper& db, CacheTable table, qint64 id, Row body);
    static QCoro::Task<> remove(ApiClient& api, DatabaseHelper& db, CacheTable table, qint64 id);

    // Building blocks for reads that need their own steps.
    static Row decodeList(const QString& body); // throws GeneralException unless the body is a JSON list
    static Row decodeRow(const QString& body);  // throws GeneralException unless the body is a JSON object
    // The same for the UTF-8 bytes of ApiClient::getBytes.
    static Row decodeList(const QByteArray& body);
    // The answer of a list read decoded and its size checked against the row limit (checkLimit, under method), or
    // the failure of the read or of either step; never throws.
    static Settled<Row> decodedList(const Settled<QByteArray>& answered, const QString& method);
    // What decodedList gives and the records that build makes of its rows, both off the UI thread (BackgroundWork):
    // a long answer's tree is milliseconds in which the UI thread would hold back the load's other answers and the
    // requests that wait for them. The rows come back only when keepRows (else they are freed there too); a build
    // that throws fails the task. build takes a row (Row&, which it may change).
    template <class Record> struct DecodedRecords {
        std::exception_ptr failure; // of the read or of decodedList
        Row rows;
        QList<Record> records;
    };
    template <class Record, class Build>
    static QCoro::Task<DecodedRecords<Record>> decodedRecords(Settled<QByteArray> answered, QString method, Build build,
                                                              bool keepRows) {
        const std::function<DecodedRecords<Record>()> work = [answered = std::move(answered), method, build, keepRows] {
            return _decodedTree<Record>(answered, method, build, keepRows);
        };
        return BackgroundWork::run<DecodedRecords<Record>>(work);
    }
    // The same, for a record that reads an answer's objects in place: the records made straight from the answer's
    // bytes, and the general way (the tree, then fromJson) only where that read gives up, so that the failure is the
    // one the general way says.
    template <class Record>
    static QCoro::Task<DecodedRecords<Record>> decodedRecordsInPlace(Settled<QByteArray> answered, QString method) {
        const std::function<DecodedRecords<Record>()> work = [answered = std::move(answered), method] {
            std::optional<QList<Record>> records;
            if (answered.ok())
                records = recordsInPlace<Record>(*answered.value);
            if (!records)
                return _decodedTree<Record>(answered, method, &Record::fromJson, false);
            DecodedRecords<Record> decoded;
            try {
                checkLimit(method, records->size());
                decoded.records = std::move(*records);
            } catch (...) {
                decoded.failure = std::current_exception();
            }
            return decoded;
        };
        return BackgroundWork::run<DecodedRecords<Record>>(work);
    }
    static Row decodeRow(const QByteArray& body);
    // The flavour's write, queued on the cache's worker: the read gives its records without waiting for it, and a
    // later cache read sees it. A failed write keeps the old rows (a snapshot's delete and insert are one
    // transaction) and prints writeFailureLine, or "Errore caching <method>: ", and the error.
    static void writeThrough(DatabaseHelper& db, const CachedRead& read, Row rows);
    // The same from the answer's bytes, read on the cache's worker; for the flavours that append.
    static void writeThrough(DatabaseHelper& db, const CachedRead& read, QByteArray answer);
    static void print(const QString& line);
    // The offline fallback of a read by id that did its own steps: prints "Errore API <method>, tento offline: "
    // and the error, then gives the cached row whose idColumn is the id; no such row (or a cancelled read) raises
    // the failure unchanged.
    static QCoro::Task<Row> cachedRowById(DatabaseHelper& db, QString method, QString table, QString idColumn, int id,
                                          std::exception_ptr failure);

    // The row limit of the reads that ask the service for everything that matches: kRowLimit unless set otherwise
    // (tests set a small one, to reach it with a few rows).
    static constexpr qsizetype kRowLimit = 9999;
    static qsizetype rowLimit();
    // The failure of a read whose answer reached the limit it asked for: the rows past it were left out, so the
    // answer may be short. Raised by checkLimit; a read with an offline fallback passes it on (rethrowIfCut)
    // instead of answering from the cache, which is no more complete.
    class LimitReached : public GeneralException {
    public:
        using GeneralException::GeneralException;
    };
    // Prints "Errore API <method>: " and the failure and raises LimitReached when rows reaches limit (a limit of 0 or
    // less: no limit asked); the message is "<method>: la risposta ha raggiunto il limite di <limit> righe e potrebbe
    // essere incompleta".
    static void checkLimit(const QString& method, qsizetype rows, qsizetype limit = rowLimit());
    // Rethrows the failure when it is LimitReached; anything else (or none) returns.
    static void rethrowIfCut(const std::exception_ptr& failure);
    // Rethrows the failure when no offline fallback may answer it (no console line, no cache query): a read its
    // owner cancelled (ReadCancelled), whose answer nobody waits for; and a refused secure connection
    // (UntrustedServiceException), which the user must see rather than the cache's rows. Every offline fallback
    // starts with it.
    static void rethrowWithoutFallback(const std::exception_ptr& failure);
    // Ids per request of a read by ids: far from the row limits even with several rows each, and a short request
    // line.
    static constexpr qsizetype kIdsPerRequest = 500;
    static qsizetype idsPerRequest(); // kIdsPerRequest unless set otherwise
    // Replaces both limits (0 or less: the default); for tests, whose reads then reach them with a few rows.
    static void setReadLimits(qsizetype rows, qsizetype idsPerRequest);
    // The ids without repeats, in their first order, cut into requests of kIdsPerRequest.
    static QList<QList<int>> idChunks(const QList<int>& ids);
    // "3,5,8": the ids as a request's `_in` value.
    static QString idList(const QList<int>& ids);
    // "?,?,?": one placeholder a value, for a cache read's IN (...).
    static QString placeholders(qsizetype count);

    // The records of a list's rows, in their order. A row that does not build is left out (dropUnbuildable) or
    // fails the whole (the first such row's failure). A long list is built in runs at once.
    template <class Record> static QList<Record> buildAll(const Row& rows, bool dropUnbuildable = false);
    // The records of a list answer read in place, in runs at once when it is long: what decodeList and buildAll make
    // of it, without the JSON tree. None when the answer is not a plain list of flat objects (see AnswerRows) or a
    // row does not build: the general way then reads it again and fails as it fails.
    template <class Record> static std::optional<QList<Record>> recordsInPlace(const QByteArray& body);
    // Rows per run of buildAll's.
    static constexpr std::size_t kRowsPerRun = 1000;

    template <class Record> static Record build(const Row& row) {
        if constexpr (std::is_same_v<Record, Row>)
            return row;
        else
            return Record::fromJson(row);
    }

private:
    // The online halves of readList and readOne: the answer, written through; every failure raised.
    template <class Record>
    static QCoro::Task<QList<Record>> _answeredList(ApiClient& api, DatabaseHelper& db, CachedRead read);
    template <class Record>
    static QCoro::Task<Record> _answeredOne(ApiClient& api, DatabaseHelper& db, CachedRead read);
    // The record a write answered, its row queued for the cache.
    template <class Record>
    static QCoro::Task<Record> _mirrored(DatabaseHelper& db, CacheTable table, QCoro::Task<QString> write);
    static bool _fallsBack(const CachedRead& read, const std::exception_ptr& failure);
    static QCoro::Task<Row> _cachedRows(DatabaseHelper& db, const CachedRead& read, std::exception_ptr failure);
    // The same rows made into records straight from their columns.
    template <class Record>
    static QCoro::Task<CachedRecords<Record>> _cachedRecords(DatabaseHelper& db, CachedRead read,
                                                             std::exception_ptr failure);
    static void _printFallback(const CachedRead& read, const std::exception_ptr& failure);
    // decodedRecords' work, on the thread that runs it.
    template <class Record, class Build>
    static DecodedRecords<Record> _decodedTree(const Settled<QByteArray>& answered, const QString& method, Build build,
                                               bool keepRows) {
        DecodedRecords<Record> decoded;
        Settled<Row> rows = decodedList(answered, method);
        if (!rows.ok()) {
            decoded.failure = rows.failure;
            return decoded;
        }
        decoded.records.reserve(qsizetype(rows.value->size()));
        for (Row& row : *rows.value)
            decoded.records.append(build(row));
        if (keepRows)
            decoded.rows = std::move(*rows.value);
        return decoded;
    }
};

template <class Record>
QCoro::Task<CachedRecords<Record>> RepositoryHelper::_cachedRecords(DatabaseHelper& db, CachedRead read,
                                                                    std::exception_ptr failure) {
    _printFallback(read, failure);
    auto query = settle(db.records<Record>(read.table, read.where, read.arguments, read.orderBy));
    Settled<CachedRecords<Record>> queried = co_await query;
    if (queried.ok())
        co_return std::move(*queried.value);
    if (read.localQueryFailureLine.isEmpty() || DatabaseException::isBusy(queried.failure))
        std::rethrow_exception(queried.failure);
    print(read.localQueryFailureLine + AppException::describe(queried.failure));
    co_return CachedRecords<Record>{};
}

template <class Record> QList<Record> RepositoryHelper::buildAll(const Row& rows, bool dropUnbuildable) {
    const std::size_t count = rows.size();
    const int runs = ParallelRuns::runsFor(count, kRowsPerRun);
    std::vector<QList<Record>> parts(static_cast<std::size_t>(runs));
    ParallelRuns::run(runs, [&](int i) {
        const auto [begin, end] = ParallelRuns::range(count, runs, i);
        QList<Record>& part = parts[std::size_t(i)];
        part.reserve(qsizetype(end - begin));
        for (std::size_t at = begin; at < end; ++at) {
            if (!dropUnbuildable) {
                part.append(build<Record>(rows[at]));
                continue;
            }
            try {
                part.append(build<Record>(rows[at]));
            } catch (const std::exception&) {
            }
        }
    });
    if (runs == 1)
        return std::move(parts.front());
    QList<Record> records;
    records.reserve(qsizetype(count));
    for (QList<Record>& part : parts)
        records.append(std::move(part));
    return records;
}

template <class Record> std::optional<QList<Record>> RepositoryHelper::recordsInPlace(const QByteArray& body) {
    const std::string_view bytes(body.constData(), std::size_t(body.size()));
    std::vector<std::string_view> runs = JsonText::listRuns(bytes);
    const bool whole = runs.empty();
    if (whole)
        runs.push_back(bytes);
    std::vector<QList<Record>> parts(runs.size());
    std::vector<char> read(runs.size(), 0);
    ParallelRuns::run(int(runs.size()), [&](int i) {
        QList<Record>& part = parts[std::size_t(i)];
        const std::string_view run = runs[std::size_t(i)];
        // Room for every object at once (a brace in a text only adds a little): growing the list as it fills moves
        // the records made so far, again and again.
        part.reserve(qsizetype(AnswerRows::openingBraces(run)));
        bool built = true;
        const auto take = [&part, &built](const AnswerRow& row) {
            if (!built)
                return;
            try {
                part.append(Record::fromRow(row));
            } catch (const std::exception&) {
                built = false;
            }
        };
        const bool plain = whole ? AnswerRows::read(run, take) : AnswerRows::readItems(run, take);
        read[std::size_t(i)] = plain && built;
    });
    if (std::find(read.begin(), read.end(), 0) != read.end())
        return std::nullopt;
    if (parts.size() == 1)
        return std::move(parts.front());
    QList<Record> records;
    qsizetype total = 0;
    for (const QList<Record>& part : parts)
        total += part.size();
    records.reserve(total);
    for (QList<Record>& part : parts)
        records.append(std::move(part));
    return records;
}

template <class Record>
QCoro::Task<QList<Record>> RepositoryHelper::readList(ApiClient& api, DatabaseHelper& db, CachedRead read) {
    auto online = settle(_answeredList<Record>(api, db, read));
    Settled<QList<Record>> answered = co_await online;
    if (answered.ok())
        co_return std::move(*answered.value);
    const std::exception_ptr failure = answered.failure;
    rethrowIfCut(failure);
    if (!_fallsBack(read, failure))
        std::rethrow_exception(failure);
    if constexpr (ReadsCacheRows<Record>) {
        auto cached = _cachedRecords<Record>(db, read, failure);
        CachedRecords<Record> built = co_await cached;
        if (built.records.isEmpty() && built.unbuilt.empty() && read.reraiseWhenEmpty)
            std::rethrow_exception(failure);
        // As buildAll: the first row that does not build fails the whole, unless such rows are left out.
        if (!built.unbuilt.empty() && !read.dropUnbuildableRows)
            std::rethrow_exception(built.unbuilt.front().second);
        co_return std::move(built.records);
    } else {
        auto cached = _cachedRows(db, read, failure);
        const Row rows = co_await cached;
        if (rows.empty() && read.reraiseWhenEmpty)
            std::rethrow_exception(failure);
        co_return buildAll<Record>(rows, read.dropUnbuildableRows);
    }
}

template <class Record>
QCoro::Task<QList<Record>> RepositoryHelper::readJoined(ApiClient& api, DatabaseHelper& db,
                                                        std::vector<CachedRead> reads) {
    std::vector<QCoro::Task<QList<Record>>> started;
    started.reserve(reads.size());
    for (CachedRead& read : reads)
        started.push_back(readList<Record>(api, db, std::move(read)));
    auto all = awaitAll(std::move(started));
    const std::vector<QList<Record>> parts = co_await all;
    QList<Record> joined;
    for (const QList<Record>& part : parts)
        joined.append(part);
    co_return joined;
}

template <class Record>
QCoro::Task<QList<Record>> RepositoryHelper::_answeredList(ApiClient& api, DatabaseHelper& db, CachedRead read) {
    auto request = api.getBytes(read.endpoint, read.queryParameters);
    const QByteArray body = co_await request;
    if constexpr (ReadsAnswerRows<Record>) {
        if (read.flavour != CacheFlavour::Snapshot) {
            std::optional<QList<Record>> records = recordsInPlace<Record>(body);
            if (records) {
                if (records->isEmpty())
                    writeThrough(db, read, Row::array());
                else
                    writeThrough(db, read, body);
                checkLimit(read.method, records->size(), read.limit);
                co_return std::move(*records);
            }
        }
    }
    Row rows = decodeList(body);
    const qsizetype received = qsizetype(rows.size());
    std::exception_ptr buildFailure;
    QList<Record> records;
    try {
        records = buildAll<Record>(rows, false);
    } catch (...) {
        buildFailure = std::current_exception();
    }
    if (buildFailure && !read.writeUnbuildableAnswer)
        std::rethrow_exception(buildFailure);
    // Queued before the fallback's query, so that query reads these rows.
    writeThrough(db, read, std::move(rows));
    if (buildFailure)
        std::rethrow_exception(buildFailure);
    checkLimit(read.method, received, read.limit);
    co_return records;
}

template <class Record>
QCoro::Task<Record> RepositoryHelper::readOne(ApiClient& api, DatabaseHelper& db, CachedRead read) {
    auto online = settle(_answeredOne<Record>(api, db, read));
    Settled<Record> answered = co_await online;
    if (answered.ok())
        co_return std::move(*answered.value);
    const std::exception_ptr failure = answered.failure;
    if (!_fallsBack(read, failure))
        std::rethrow_exception(failure);
    auto cached = _cachedRows(db, read, failure);
    const Row rows = co_await cached;
    QList<Record> records = buildAll<Record>(rows, read.dropUnbuildableRows);
    if (records.isEmpty())
        std::rethrow_exception(failure);
    co_return records.takeFirst();
}

template <class Record>
QCoro::Task<Record> RepositoryHelper::_answeredOne(ApiClient& api, DatabaseHelper& db, CachedRead read) {
    auto request = api.getBytes(read.endpoint, read.queryParameters);
    const QByteArray body = co_await request;
    const Row row = decodeRow(body);
    Record record = build<Record>(row);
    Row rows = Row::array({row});
    writeThrough(db, read, std::move(rows));
    co_return record;
}

template <class Record>
QCoro::Task<QList<Record>> RepositoryHelper::getList(ApiClient& api, QString endpoint,
                                                     std::optional<ApiClient::QueryParameters> queryParameters) {
    auto request = api.getBytes(endpoint, queryParameters);
    const QByteArray body = co_await request;
    const Row rows = decodeList(body);
    co_return buildAll<Record>(rows, false);
}

template <class Record>
QCoro::Task<Record> RepositoryHelper::getOne(ApiClient& api, QString endpoint,
                                             std::optional<ApiClient::QueryParameters> queryParameters) {
    auto request = api.getBytes(endpoint, queryParameters);
    const QByteArray answer = co_await request;
    co_return build<Record>(decodeRow(answer));
}

template <class Record>
QCoro::Task<Record> RepositoryHelper::create(ApiClient& api, QString resource, Row body, CreateKeys keys) {
    auto request = api.post(resource, body, keys);
    const QString answer = co_await request;
    co_return build<Record>(decodeRow(answer));
}

template <class Record>
QCoro::Task<Record> RepositoryHelper::update(ApiClient& api, QString resource, qint64 id, Row body) {
    const QString endpoint = resource + QLatin1Char('/') + QString::number(id);
    auto request = api.put(endpoint, body);
    const QString answer = co_await request;
    co_return build<Record>(decodeRow(answer));
}

template <class Record>
QCoro::Task<Record> RepositoryHelper::create(ApiClient& api, DatabaseHelper& db, CacheTable table, Row body,
                                             CreateKeys keys) {
    auto request = api.post(table.name, body, keys);
    auto written = _mirrored<Record>(db, table, std::move(request));
    Record record = co_await written;
    co_return record;
}

template <class Record>
QCoro::Task<Record> RepositoryHelper::update(ApiClient& api, DatabaseHelper& db, CacheTable table, qint64 id,
                                             Row body) {
    const QString endpoint = table.name + QLatin1Char('/') + QString::number(id);
    auto request = api.put(endpoint, body);
    auto written = _mirrored<Record>(db, table, std::move(request));
    Record record = co_await written;
    co_return record;
}

template <class Record>
QCoro::Task<Record> RepositoryHelper::_mirrored(DatabaseHelper& db, CacheTable table, QCoro::Task<QString> write) {
    const QString answer = co_await write;
    const Row row = decodeRow(answer);
    Record record = build<Record>(row);
    CacheMirror::store(db, table, row);
    co_return record;
}
