/*
 * Puts a cache file into the bad states a user's file can be in and tells the caller why when that
 * fails. A state takes up to three steps: real tables through a DatabaseHelper, limits on the
 * cache's own connection, then the bytes of the file or a lock held by a child process. The order
 * matters, since the later steps could keep the tables from being made. SqliteLocker runs that
 * child and gives up the lock when it is destroyed.
 */
#include "support/cache_conditions.h"

#include "core/database/database_helper.h"
#include "support/await_task.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

SqliteLocker::SqliteLocker(const QString& mode, const QString& filePath) {
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    _process.setProcessChannelMode(QProcess::MergedChannels);
    _process.start(QStringLiteral(FLOTTAXIS_SQLITE_LOCKER), {mode, filePath});
    if (!_process.waitForStarted(30000)) {
        _said = "the locker did not start: " + _process.errorString().toUtf8();
        return;
    }
    const QDeadlineTimer deadline(30000);
    // Waits for the first whole line, the child's end or 30 seconds. Text that does not start with
    // HELD, such as a FAILED line, leaves the lock counted as not held and stays in _said for the
    // caller's message.
    while (!_said.contains('\n') && _process.state() == QProcess::Running && !deadline.hasExpired()) {
        _process.waitForReadyRead(100);
        _said += _process.readAll();
    }
    _held = _said.startsWith("HELD");
}

SqliteLocker::~SqliteLocker() {
    if (_process.state() == QProcess::NotRunning)
        return;
    // The locker takes the end of its input as the sign to end its transaction and exit; kill() is
    // for one that has not done so in 30 seconds.
    _process.closeWriteChannel();
    if (!_process.waitForFinished(30000)) {
        _process.kill();
        _process.waitForFinished(30000);
    }
}

namespace CacheConditions {

QList<std::pair<const char*, Kind>> all() {
    return {{"locked by another program (its writes)", Kind::lockedWrites},
            {"locked by another program (the whole file)", Kind::lockedWhole},
            {"a busy writer in another program", Kind::busyWriter},
            {"full disk", Kind::full},
            {"read-only file", Kind::readOnly},
            {"garbage file", Kind::garbage},
            {"zero-byte file", Kind::zeroBytes}};
}

QString nameOf(Kind kind) {
    switch (kind) {
    case Kind::lockedWrites:
        return QStringLiteral("lockedWrites");
    case Kind::lockedWhole:
        return QStringLiteral("lockedWhole");
    case Kind::busyWriter:
        return QStringLiteral("busyWriter");
    case Kind::full:
        return QStringLiteral("full");
    case Kind::readOnly:
        return QStringLiteral("readOnly");
    case Kind::garbage:
        return QStringLiteral("garbage");
    case Kind::zeroBytes:
        return QStringLiteral("zeroBytes");
    }
    return {};
}

Kind named(const QString& name) {
    // Looks through all(), so a new kind has to be added there and in nameOf(), or its name comes
    // back as lockedWrites.
    for (const auto& [label, kind] : all())
        if (nameOf(kind) == name)
            return kind;
    return Kind::lockedWrites;
}

std::function<void(sqlite3*)> connectionSetup(Kind kind) {
    // Both limits belong to a connection and are not stored in the file, so they must be set on
    // the cache's own one.
    if (kind == Kind::full)
        return [](sqlite3* handle) { sqlite3_exec(handle, "PRAGMA max_page_count = 4", nullptr, nullptr, nullptr); };
    if (kind == Kind::readOnly)
        return [](sqlite3* handle) { sqlite3_exec(handle, "PRAGMA query_only = 1", nullptr, nullptr, nullptr); };
    return {};
}

// A full disk goes without tables: SQLite does not let the page cap fall below the file's present
// size, so tables made first would lift it. Read-only needs them, because its connection cannot
// create any later.
bool needsTables(Kind kind) {
    return kind == Kind::lockedWrites || kind == Kind::busyWriter || kind == Kind::readOnly;
}

namespace {

bool writeFile(const QString& filePath, const QByteArray& bytes, QString& failure) {
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        failure = QStringLiteral("cannot write ") + filePath + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

// The file's bytes and the other program, once the tables are there where the state needs them.
bool makeFileState(Kind kind, const QString& filePath, std::unique_ptr<SqliteLocker>& locker, QString& failure) {
    QString mode;
    switch (kind) {
    case Kind::garbage:
        // 22 characters repeated 300 times make 6600 bytes, without the header that a SQLite file
        // begins with.
        return writeFile(filePath, QByteArray("not a database at all ").repeated(300), failure);
    case Kind::zeroBytes:
        return writeFile(filePath, QByteArray(), failure);
    case Kind::lockedWrites:
        mode = QStringLiteral("exclusive");
        break;
    case Kind::lockedWhole:
        mode = QStringLiteral("whole");
        break;
    case Kind::busyWriter:
        mode = QStringLiteral("writer");
        break;
    case Kind::full:
    case Kind::readOnly:
        return true;
    }
    locker = std::make_unique<SqliteLocker>(mode, filePath);
    if (!locker->held()) {
        failure = QStringLiteral("the locker holds nothing: ") + QString::fromUtf8(locker->said());
        return false;
    }
    return true;
}

bool makeTables(DatabaseHelper& db, QString& failure) {
    try {
        // awaitTask() also throws when the tables take longer than its 20 seconds, so a timeout
        // ends up in failure just like a database error.
        awaitTask(db.settled());
        return true;
    } catch (const std::exception& error) {
        failure = QStringLiteral("the tables were not made: ") + QString::fromUtf8(error.what());
        return false;
    }
}

} // namespace

bool make(Kind kind, DatabaseHelper& db, std::unique_ptr<SqliteLocker>& locker, QString& failure) {
    if (needsTables(kind) && !makeTables(db, failure))
        return false;
    // Comes after the tables, which could not be made under query_only; an empty function means
    // that the kind sets no limits.
    if (const auto setup = connectionSetup(kind))
        db.setConnectionSetup(setup);
    return makeFileState(kind, db.filePath(), locker, failure);
}

bool makeForAnother(Kind kind, const QString& filePath, std::unique_ptr<SqliteLocker>& locker, QString& failure) {
    if (needsTables(kind)) {
        // The helper's connection closes with it, before the other process opens the file.
        DatabaseHelper db(filePath);
        if (!makeTables(db, failure))
            return false;
    }
    return makeFileState(kind, filePath, locker, failure);
}

} // namespace CacheConditions
