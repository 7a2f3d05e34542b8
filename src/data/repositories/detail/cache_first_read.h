#pragma once

#include "core/utils/task_group.h"
#include "data/repositories/detail/repository_helper.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <exception>

// The list read of the dashboard's and statistics' views: like RepositoryHelper::readList, but the answer is
// written through even when its rows cannot be built, so the fallback answers from the cache as its columns hold it
// (rows can carry columns the cache drops). The flavour's write is the helper's: queued, a snapshot's delete and
// insert in one transaction. Offline with no cached row: the empty
// list; a failure of the fallback itself reaches the caller. An answer that reaches the read's limit is written
// through and then fails, as in the helper's readList. (Like the helper's coroutines, no temporary shares a
// full-expression with co_await: g++ 12 can destroy such temporaries twice.)
class CacheFirstRead {
public:
    template <class Record>
    static QCoro::Task<QList<Record>> readList(ApiClient& api, DatabaseHelper& db, CachedRead read);

private:
    // The answer, written through even when a record fails to build; every failure raised.
    template <class Record>
    static QCoro::Task<QList<Record>> _answered(ApiClient& api, DatabaseHelper& db, CachedRead read);
    template <class Record> static QList<Record> _buildAll(const RepositoryHelper::Row& rows) {
        QList<Record> records;
        records.reserve(qsizetype(rows.size()));
        for (const auto& row : rows)
            records.append(RepositoryHelper::build<Record>(row));
        return records;
    }
};

template <class Record>
QCoro::Task<QList<Record>> CacheFirstRead::readList(ApiClient& api, DatabaseHelper& db, CachedRead read) {
    auto online = settle(_answered<Record>(api, db, read));
    Settled<QList<Record>> answered = co_await online;
    if (answered.ok())
        co_return std::move(*answered.value);
    const std::exception_ptr failure = answered.failure;
    RepositoryHelper::rethrowIfCut(failure);
    const QString line = read.fallbackLine.isEmpty()
                             ? QStringLiteral("Errore API ") + read.method + QStringLiteral(", tento offline: ")
                             : read.fallbackLine;
    RepositoryHelper::print(line + AppException::describe(failure));
    auto query = db.query(read.table, read.where, read.arguments, read.orderBy);
    const RepositoryHelper::Row cached = co_await query;
    co_return _buildAll<Record>(cached);
}

template <class Record>
QCoro::Task<QList<Record>> CacheFirstRead::_answered(ApiClient& api, DatabaseHelper& db, CachedRead read) {
    auto request = api.get(read.endpoint, read.queryParameters);
    const QString body = co_await request;
    RepositoryHelper::Row rows = RepositoryHelper::decodeList(body);
    const qsizetype received = qsizetype(rows.size());
    std::exception_ptr buildFailure;
    QList<Record> records;
    try {
        records = _buildAll<Record>(rows);
    } catch (...) {
        buildFailure = std::current_exception();
    }
    // Queued before the fallback's query, so that query reads these rows.
    RepositoryHelper::writeThrough(db, read, std::move(rows));
    if (buildFailure)
        std::rethrow_exception(buildFailure);
    RepositoryHelper::checkLimit(read.method, received, read.limit);
    co_return records;
}
