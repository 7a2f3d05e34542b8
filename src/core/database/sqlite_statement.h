#pragma once

#include "core/database/database_exception.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <sqlite3.h>

// A prepared statement on a raw SQLite connection, finalized on every way out. Failures are DatabaseException with
// the engine's text and extended code.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* handle, const QString& sql) : _handle(handle) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &_statement, nullptr) != SQLITE_OK)
            throw DatabaseException::ofLastCall(handle);
    }
    ~SqliteStatement() { sqlite3_finalize(_statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept : _handle(other._handle), _statement(other._statement) {
        other._statement = nullptr;
    }

    // Runs sql that gives no rows (pragmas, schema changes) without keeping a statement.
    static void exec(sqlite3* handle, const QString& sql) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_exec(handle, text.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DatabaseException::ofLastCall(handle);
    }

    // Table and column names end up in SQL text, so only plain identifiers pass.
    static void checkIdentifier(const QString& name);
    // " WHERE " and the text, or nothing for an empty one.
    static QString whereClause(const QString& where);

    sqlite3_stmt* get() const { return _statement; }
    // Binds a value as the Qt driver stored it: null, 1/0 for a boolean, integers (an unsigned past the signed range
    // as a real), reals, and anything else as its text.
    void bind(int position, const QVariant& value);
    // The arguments in order, the first to the parameter at first.
    void bindAll(const QVariantList& arguments, int first = 1);
    // True while it gives rows; a failure throws.
    bool step() {
        const int result = sqlite3_step(_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result == SQLITE_DONE)
            return false;
        throw DatabaseException::ofLastCall(_handle);
    }
    void reset() {
        sqlite3_reset(_statement);
        sqlite3_clear_bindings(_statement);
    }

private:
    sqlite3* _handle;
    sqlite3_stmt* _statement = nullptr;
};
