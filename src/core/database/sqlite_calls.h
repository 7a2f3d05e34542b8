#pragma once

#include "core/database/database_exception.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

// Small steps on a raw SQLite connection that the cache's worker and helper share. Failures are DatabaseException
// with the engine's text and extended code.
namespace SqliteCalls {

[[noreturn]] inline void fail(sqlite3* handle) {
    const QString text = QString::fromUtf8(sqlite3_errmsg(handle)).trimmed();
    throw DatabaseException(text.isEmpty() ? QStringLiteral("errore del database") : text,
                            sqlite3_extended_errcode(handle));
}

inline void exec(sqlite3* handle, const QString& sql) {
    const QByteArray text = sql.toUtf8();
    if (sqlite3_exec(handle, text.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(handle);
}

// A prepared statement, finalized on every way out.
class Statement {
public:
    Statement(sqlite3* handle, const QString& sql) : _handle(handle) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &_statement, nullptr) != SQLITE_OK)
            fail(handle);
    }
    ~Statement() { sqlite3_finalize(_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept : _handle(other._handle), _statement(other._statement) {
        other._statement = nullptr;
    }

    sqlite3_stmt* get() const { return _statement; }
    // True while it gives rows; a failure throws.
    bool step() {
        const int result = sqlite3_step(_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result == SQLITE_DONE)
            return false;
        fail(_handle);
    }
    void reset() {
        sqlite3_reset(_statement);
        sqlite3_clear_bindings(_statement);
    }

private:
    sqlite3* _handle;
    sqlite3_stmt* _statement = nullptr;
};

// Runs fn inside the begin statement and COMMIT; anything thrown rolls the whole of it back.
template <class Fn> void inTransaction(sqlite3* handle, const char* begin, Fn&& fn) {
    if (sqlite3_exec(handle, begin, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(handle);
    try {
        fn();
        if (sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(handle);
    } catch (...) {
        if (!sqlite3_get_autocommit(handle))
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace SqliteCalls
