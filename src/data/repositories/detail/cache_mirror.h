#pragma once

#include "core/database/database_helper.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>

// A cache table that writes land in: named as the service's resource, keyed by one id column.
struct CacheTable {
    QString name;     // "EN01_ENGAGEMENTS"
    QString idColumn; // "EN01_ID"
};

// Keeps the cache in step with the writes the service acknowledged, so that an offline read shows the last online
// state plus our own writes, never a row we deleted or moved. Each step is called only after the service said yes
// and is queued on the cache's worker: the write it follows does not wait for the cache (a locked or slow file
// never holds it), and any cache read called after it sees it. Its own failure is printed ("Errore aggiornamento
// cache <table>: " and the error; a locked file is said once by the worker) and never raised, because the write it
// follows is done and must not be reported as failed.
class CacheMirror {
public:
    using Row = nlohmann::ordered_json;

    // The row as the service answered it, in place of the cached one (insert or replace, as the reads write), the
    // kept column carried over when given. A row without an integer id is not stored: the table would make one up.
    static void store(DatabaseHelper& db, CacheTable table, Row row,
                      std::optional<DatabaseHelper::KeptColumn> kept = std::nullopt);
    // Sets the changed columns of the cached row, keeping the others; nothing when the row is not cached (the next
    // read brings it whole). For writes of a few columns whose answer is not read.
    static void patch(DatabaseHelper& db, CacheTable table, qint64 id, Row changes);
    static void drop(DatabaseHelper& db, CacheTable table, qint64 id);

    // The console line of a failed cache step, and its prefix.
    static void failed(const QString& table, const std::exception_ptr& failure);
    static QString failureLine(const QString& table);
};
