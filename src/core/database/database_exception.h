#pragma once

#include "core/api/app_exception.h"

#include <exception>

struct sqlite3;

// A failure of the local cache database, with the engine's own text and, when the engine gave one, its result code
// (SQLite's extended code; 0 when the failure is ours).
class DatabaseException : public AppException {
public:
    explicit DatabaseException(QString message, int code = 0) : AppException(std::move(message)), _code(code) {}
    // The failure the engine's last call on the connection reported.
    static DatabaseException ofLastCall(sqlite3* handle);
    // What a step that found the file locked gives its caller, in the app's words: the engine's "database is locked"
    // says nothing to the user.
    static DatabaseException inUse(int code);
    QString toString() const override { return QStringLiteral("DatabaseException: ") + message(); }

    int code() const { return _code; }
    // The file is not a database or is corrupt: nothing in it can be trusted, so it is set aside.
    bool damaged() const;
    // The disk refuses: full, read-only, failing, or the file cannot be opened. The file itself may be sound.
    bool unavailable() const;
    // Another connection holds a lock the step needed (another program, a writer in the middle of its write).
    bool busy() const;
    // The failure is a DatabaseException that is busy().
    static bool isBusy(const std::exception_ptr& failure);

private:
    int _code;
};
