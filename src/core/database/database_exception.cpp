/*
 * Builds the cache's database exceptions and sorts their SQLite codes into the kinds CacheWorker
 * acts on: a damaged file, a refusing disk, a held lock. The tests compare the low byte alone, so
 * an extended code counts as its primary one.
 */
#include "core/database/database_exception.h"

#include <sqlite3.h>

// SQLite keeps the text and code of the latest call only, so this has to come before anything else
// is called on the handle.
DatabaseException DatabaseException::ofLastCall(sqlite3* handle) {
    const QString text = QString::fromUtf8(sqlite3_errmsg(handle)).trimmed();
    return DatabaseException(text.isEmpty() ? QStringLiteral("errore del database") : text,
                             sqlite3_extended_errcode(handle));
}

DatabaseException DatabaseException::inUse(int code) {
    return DatabaseException(
        QStringLiteral("L'archivio locale è in uso da un altro programma: riprova tra qualche istante."), code);
}

bool DatabaseException::damaged() const {
    const int primary = _code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool DatabaseException::unavailable() const {
    // SQLITE_IOERR_READ is 266, and 266 & 0xff gives 10, SQLITE_IOERR.
    const int primary = _code & 0xff;
    return primary == SQLITE_FULL || primary == SQLITE_READONLY || primary == SQLITE_IOERR ||
           primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
}

bool DatabaseException::busy() const {
    const int primary = _code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool DatabaseException::isBusy(const std::exception_ptr& failure) {
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseException& error) {
        return error.busy();
    } catch (...) {
        return false;
    }
}
