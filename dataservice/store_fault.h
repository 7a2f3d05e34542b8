#pragma once

#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <stdexcept>

// A failure of the store itself (SQL that cannot be prepared or run, a transaction that cannot commit), never a
// client's mistake: those are ServiceErrors.
class StoreFault : public std::runtime_error {
public:
    StoreFault(const QString& what, const QSqlError& error)
        : std::runtime_error(QStringLiteral("%1: %2").arg(what, error.text()).toStdString()) {}
};

inline void prepareOrThrow(QSqlQuery& query, const QString& sql) {
    if (!query.prepare(sql))
        throw StoreFault(QStringLiteral("Cannot prepare %1").arg(sql), query.lastError());
}

inline void execOrThrow(QSqlQuery& query) {
    if (!query.exec())
        throw StoreFault(QStringLiteral("Cannot run %1").arg(query.lastQuery()), query.lastError());
}

inline void execOrThrow(QSqlQuery& query, const QString& sql) {
    if (!query.exec(sql))
        throw StoreFault(QStringLiteral("Cannot run %1").arg(sql), query.lastError());
}
