#pragma once

#include "core/database/database_helper.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>

// A cache table that writes land in: named as the service's resource, keyed by one id column.
struct CacheTable {
    QString name;     // "EN01_ENGAGEMENTS"
    QString idColumn; // "EN01_ID"
};

// Keeps the cache in step with the writes the service acknowledged, so that an offline read shows the last online
// state plus our own writes, never a row we deleted or moved. Each step runs only after the service said yes; its
// own failure is printed ("Errore aggiornamento cache <table>: " and the error) and never raised, because the write
// it follows is done and must not be reported as failed. (No temporary shares a full-expression with co_await in
// these coroutines: g++ 12 can destroy such temporaries twice.)
class CacheMirror {
public:
    using Row = nlohmann::ordered_json;

    // The row as the service answered it, in place of the cached one (insert or replace, as the reads write). A row
    // without an integer id is not stored: the table would make one up.
    static QCoro::Task<> store(DatabaseHelper& db, CacheTable table, Row row);
    // Sets the changed columns of the cached row, keeping the others; nothing when the row is not cached (the next
    // read brings it whole). For writes of a few columns whose answer is not read.
    static QCoro::Task<> patch(DatabaseHelper& db, CacheTable table, qint64 id, Row changes);
    static QCoro::Task<> drop(DatabaseHelper& db, CacheTable table, qint64 id);

    // The console line of a failed cache step.
    static void failed(const QString& table, const std::exception_ptr& failure);
};
