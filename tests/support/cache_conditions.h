#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class DatabaseHelper;
struct sqlite3;

// Another program on a SQLite file (tests/sqlite_locker): "exclusive" holds BEGIN EXCLUSIVE on the file as it is
// (in WAL mode its writers wait, its readers pass), "whole" makes the file a rollback-journal one first and holds
// BEGIN EXCLUSIVE (nobody reads either), "writer" writes in transactions of 150 ms a few milliseconds apart. The
// lock goes with the locker.
class SqliteLocker {
public:
    SqliteLocker(const QString& mode, const QString& filePath);
    ~SqliteLocker();
    SqliteLocker(const SqliteLocker&) = delete;
    SqliteLocker& operator=(const SqliteLocker&) = delete;

    // The lock is held; else what the locker said.
    bool held() const { return _held; }
    QByteArray said() const { return _said; }

private:
    QProcess _process;
    bool _held = false;
    QByteArray _said;
};

// The states a user's cache file can be in, each made for real: another program holding it locked (its writes, or
// the whole file), a busy writer in another program, a full disk, a file that may not be written, a file that is no
// database, a file of zero bytes.
namespace CacheConditions {

enum class Kind { lockedWrites, lockedWhole, busyWriter, full, readOnly, garbage, zeroBytes };

// Every kind with its name, for the rows of a table.
QList<std::pair<const char*, Kind>> all();
// The kind named so (a child process's argument); lockedWrites when none is.
Kind named(const QString& name);
QString nameOf(Kind kind);

// What the cache's own connection is given for the kind (see DatabaseHelper::setConnectionSetup): a page cap that
// not even the tables fit (full), no writes (read-only; a file's mode does not stop the root the tests may run
// as); nothing for the others.
std::function<void(sqlite3*)> connectionSetup(Kind kind);
// The tables are made before the state (the file must be a cache of ours first).
bool needsTables(Kind kind);

// Makes the state on the file, before the cache it belongs to opens it. db is a helper on the file: it makes the
// tables first where the state needs them, and takes the connection setup. The locker, when the state has one,
// is kept in locker. False (and why in failure) when the state could not be made.
bool make(Kind kind, DatabaseHelper& db, std::unique_ptr<SqliteLocker>& locker, QString& failure);
// The same for a file that another process's cache will open: the tables (through a helper of this process that
// is gone again before this returns), the file's bytes and the locker; the connection setup is the child's.
bool makeForAnother(Kind kind, const QString& filePath, std::unique_ptr<SqliteLocker>& locker, QString& failure);

} // namespace CacheConditions
