#include "data/repositories/detail/cache_mirror.h"

#include "core/api/app_exception.h"
#include "data/repositories/detail/repository_helper.h"

void CacheMirror::failed(const QString& table, const std::exception_ptr& failure) {
    RepositoryHelper::print(QStringLiteral("Errore aggiornamento cache ") + table + QStringLiteral(": ") +
                            AppException::describe(failure));
}

QCoro::Task<> CacheMirror::store(DatabaseHelper& db, CacheTable table, Row row) {
    const std::string idKey = table.idColumn.toStdString();
    if (!row.is_object() || !row.contains(idKey) || !row[idKey].is_number_integer()) {
        RepositoryHelper::print(QStringLiteral("Errore aggiornamento cache ") + table.name +
                                QStringLiteral(": risposta senza ") + table.idColumn);
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto write = db.insertOrUpdate(table.name, row);
        co_await write;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        failed(table.name, failure);
}

QCoro::Task<> CacheMirror::patch(DatabaseHelper& db, CacheTable table, qint64 id, Row changes) {
    std::exception_ptr failure;
    try {
        // One statement on the cache's worker: a read, an edit here and a whole-row write would let writes queued
        // in between be overwritten by the older row.
        auto write = db.updateColumns(table.name, table.idColumn, id, std::move(changes));
        co_await write;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        failed(table.name, failure);
}

QCoro::Task<> CacheMirror::drop(DatabaseHelper& db, CacheTable table, qint64 id) {
    std::exception_ptr failure;
    try {
        const QString where = table.idColumn + QStringLiteral(" = ?");
        const QVariantList arguments{id};
        auto removal = db.delete_(table.name, where, arguments);
        co_await removal;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        failed(table.name, failure);
}
