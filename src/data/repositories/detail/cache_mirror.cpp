#include "data/repositories/detail/cache_mirror.h"

#include "core/api/app_exception.h"
#include "core/database/database_exception.h"
#include "data/repositories/detail/repository_helper.h"

QString CacheMirror::failureLine(const QString& table) {
    return QStringLiteral("Errore aggiornamento cache ") + table + QStringLiteral(": ");
}

void CacheMirror::failed(const QString& table, const std::exception_ptr& failure) {
    // A locked file is said once for its whole spell, by the cache's worker.
    if (!DatabaseException::isBusy(failure))
        RepositoryHelper::print(failureLine(table) + AppException::describe(failure));
}

void CacheMirror::store(DatabaseHelper& db, CacheTable table, Row row, std::optional<DatabaseHelper::KeptColumn> kept) {
    const std::string idKey = table.idColumn.toStdString();
    if (!row.is_object() || !row.contains(idKey) || !row[idKey].is_number_integer()) {
        RepositoryHelper::print(failureLine(table.name) + QStringLiteral("risposta senza ") + table.idColumn);
        return;
    }
    Row rows = Row::array();
    rows.push_back(std::move(row));
    db.batchInsertLater(table.name, std::move(rows), failureLine(table.name), QString(), std::move(kept));
}

void CacheMirror::patch(DatabaseHelper& db, CacheTable table, qint64 id, Row changes) {
    // One statement on the cache's worker: a read, an edit here and a whole-row write would let writes queued in
    // between be overwritten by the older row.
    const QString where = table.idColumn + QStringLiteral(" = ?");
    const QVariantList arguments{id};
    db.updateColumnsLater(table.name, where, arguments, std::move(changes), failureLine(table.name));
}

void CacheMirror::drop(DatabaseHelper& db, CacheTable table, qint64 id) {
    const QString where = table.idColumn + QStringLiteral(" = ?");
    const QVariantList arguments{id};
    db.deleteRowsLater(table.name, where, arguments, failureLine(table.name));
}
