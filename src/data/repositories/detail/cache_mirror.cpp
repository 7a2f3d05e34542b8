#include "data/repositories/detail/cache_mirror.h"

#include "core/api/app_exception.h"
#include "core/utils/task_group.h"
#include "data/repositories/detail/repository_helper.h"

namespace {

// Waits for the cache step; its failure is printed, never raised.
template <class T> QCoro::Task<> reported(QCoro::Task<T> step, QString table) {
    auto settled = settle(std::move(step));
    const Settled<T> outcome = co_await settled;
    if (!outcome.ok())
        CacheMirror::failed(table, outcome.failure);
}

} // namespace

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
    auto write = reported(db.insertOrUpdate(table.name, row), table.name);
    co_await write;
}

QCoro::Task<> CacheMirror::patch(DatabaseHelper& db, CacheTable table, qint64 id, Row changes) {
    // One statement on the cache's worker: a read, an edit here and a whole-row write would let writes queued in
    // between be overwritten by the older row.
    auto write = reported(db.updateColumns(table.name, table.idColumn, id, std::move(changes)), table.name);
    co_await write;
}

QCoro::Task<> CacheMirror::drop(DatabaseHelper& db, CacheTable table, qint64 id) {
    const QString where = table.idColumn + QStringLiteral(" = ?");
    const QVariantList arguments{id};
    auto removal = reported(db.delete_(table.name, where, arguments), table.name);
    co_await removal;
}
