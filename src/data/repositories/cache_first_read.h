#pragma once

#include "data/repositories/repository_helper.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <exception>

// The list read of the dashboard's and statistics' views: like RepositoryHelper::readList, but the answer is
// written through before its rows are built, so a row that cannot be built is already cached and the fallback
// answers from the cache as its columns hold it (rows can carry columns the cache drops). The flavour's write
// is the helper's: a snapshot's delete and insert are one transaction. Offline with no cached row: the empty
// list; a failure of the fallback itself reaches the caller.
class CacheFirstRead {
public:
    template <class Record>
    static QCoro::Task<QList<Record>> readList(ApiClient& api, DatabaseHelper& db, CachedRead read);

private:
    template <class Record>
    static QList<Record> _buildAll(const RepositoryHelper::Row& rows) {
        QList<Record> records;
        records.reserve(qsizetype(rows.size()));
        for (const auto& row : rows)
            records.append(RepositoryHelper::build<Record>(row));
        return records;
    }
};

template <class Record>
QCoro::Task<QList<Record>> CacheFirstRead::readList(ApiClient& api, DatabaseHelper& db, CachedRead read) {
    std::exception_ptr failure;
    try {
        const RepositoryHelper::Row rows =
            RepositoryHelper::decodeList(co_await api.get(read.endpoint, read.queryParameters));
        co_await RepositoryHelper::writeThrough(db, read, rows);
        co_return _buildAll<Record>(rows);
    } catch (...) {
        failure = std::current_exception();
    }
    const QString line = read.fallbackLine.isEmpty()
                             ? QStringLiteral("Errore API ") + read.method + QStringLiteral(", tento offline: ")
                             : read.fallbackLine;
    RepositoryHelper::print(line + AppException::describe(failure));
    const RepositoryHelper::Row cached = co_await db.query(read.table, read.where, read.arguments, read.orderBy);
    co_return _buildAll<Record>(cached);
}
