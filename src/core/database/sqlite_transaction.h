#pragma once

#include "core/database/database_exception.h"

#include <sqlite3.h>

// Runs fn on a raw SQLite connection inside the begin statement and COMMIT; anything thrown rolls the whole of it
// back.
template <class Fn> void inTransaction(sqlite3* handle, const char* begin, Fn&& fn) {
    if (sqlite3_exec(handle, begin, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseException::ofLastCall(handle);
    try {
        fn();
        if (sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DatabaseException::ofLastCall(handle);
    } catch (...) {
        if (!sqlite3_get_autocommit(handle))
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}
