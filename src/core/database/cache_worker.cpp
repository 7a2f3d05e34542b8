#include "core/database/cache_worker.h"

#include "core/database/database_helper.h"
#include "core/database/sqlite_statement.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

const char* const suffixes[] = {"", "-wal", "-shm"};

// A lock is looked at again this often while a job waits for it.
constexpr int kBusySliceMs = 10;

// Takes group and other access away and leaves the owner's as it is: a read-only cache stays read-only.
void ownerOnly(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return;
    const mode_t mode = info.st_mode & 07777;
    if (mode & 077)
        ::chmod(name.constData(), mode & ~mode_t(077));
}

} // namespace

std::shared_ptr<CacheWorker> CacheWorker::forFile(const QString& filePath) {
    static std::mutex mutex;
    static QHash<QString, std::weak_ptr<CacheWorker>> workers;
    const std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<CacheWorker> worker = workers.value(filePath).lock();
    if (!worker) {
        worker = std::make_shared<CacheWorker>(filePath);
        workers.insert(filePath, worker);
    }
    return worker;
}

CacheWorker::CacheWorker(QString filePath)
    : _filePath(std::move(filePath)), _wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      _wake(std::make_unique<QSocketNotifier>(_wakeFd, QSocketNotifier::Read)), _thread([this] { _loop(); }) {
    QObject::connect(_wake.get(), &QSocketNotifier::activated, &_events, [this] { _deliver(); });
    if (QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &_events, [this] { drain(); });
}

void CacheWorker::drain() {
    _ending = true;
    std::unique_lock<std::mutex> lock(_mutex);
    _idle.wait(lock, [this] { return _queue.empty() && !_busy; });
}

bool CacheWorker::idle() {
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        if (!_queue.empty() || _busy)
            return false;
    }
    const std::lock_guard<std::mutex> lock(_outboxMutex);
    return _outbox.empty();
}

CacheWorker::~CacheWorker() {
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _queued.notify_one();
    _thread.join();
    // What the jobs handed back and nobody took goes unread.
    _wake.reset();
    ::close(_wakeFd);
}

void CacheWorker::post(std::function<void()> fn) {
    {
        const std::lock_guard<std::mutex> lock(_outboxMutex);
        _outbox.push_back(std::move(fn));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(_wakeFd, &one, sizeof one);
}

void CacheWorker::_deliver() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t taken = ::read(_wakeFd, &count, sizeof count);
    std::deque<std::function<void()>> ready;
    {
        const std::lock_guard<std::mutex> lock(_outboxMutex);
        ready.swap(_outbox);
    }
    for (auto& fn : ready)
        fn();
}

void CacheWorker::submit(Job job) {
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _queue.push_back(std::move(job));
    }
    _queued.notify_one();
}

void CacheWorker::setConnectionSetup(std::function<void(sqlite3*)> setup) {
    Job job;
    job.run = [this, setup](sqlite3*) {
        _setup = setup;
        _close();
    };
    job.failed = [](std::exception_ptr) {};
    // Runs without opening: the next job opens with the setup.
    job.needsConnection = false;
    submit(std::move(job));
}

void CacheWorker::_loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _queued.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_queue.empty())
                break;
            job = std::move(_queue.front());
            _queue.pop_front();
            _busy = true;
        }
        _runOne(job);
        job = Job();
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _busy = false;
        }
        _idle.notify_all();
    }
    _close();
}

void CacheWorker::_runOne(Job& job) {
    std::exception_ptr failure;
    QString reason;
    bool refused = false;
    bool locked = false;
    bool opening = false;
    int code = 0;
    _runningKind = job.kind;
    _waitedMs = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            opening = job.needsConnection;
            sqlite3* handle = job.needsConnection ? _connection() : nullptr;
            opening = false;
            job.run(handle);
            if (job.needsConnection)
                _afterJob(job.kind, false);
            return;
        } catch (const DatabaseException& error) {
            failure = std::current_exception();
            reason = error.toString();
            refused = error.unavailable() || error.damaged();
            locked = error.busy();
            code = error.code();
            if (attempt == 0 && error.damaged()) {
                _setAside(reason);
                continue;
            }
        } catch (...) {
            failure = std::current_exception();
            refused = false;
            locked = false;
        }
        break;
    }
    // A file that cannot even be opened for its lock lets nothing pass, whatever the job.
    if (job.needsConnection)
        _afterJob(locked && opening ? Kind::Read : job.kind, locked);
    if (locked)
        failure = std::make_exception_ptr(DatabaseException::inUse(code));
    if (refused && job.kind == Kind::Write)
        _notifyUnavailable();
    job.failed(failure);
}

int CacheWorker::_onBusy(void* worker, int) {
    return static_cast<CacheWorker*>(worker)->_waitForLock() ? 1 : 0;
}

bool CacheWorker::_waitForLock() {
    const bool spellHolds = _spell == Spell::everything || (_spell == Spell::writes && _runningKind == Kind::Write);
    if (spellHolds || _ending || _waitedMs >= kBusyBoundMs)
        return false;
    const int slice = std::min(kBusySliceMs, kBusyBoundMs - _waitedMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    _waitedMs += slice;
    return true;
}

void CacheWorker::_afterJob(Kind kind, bool foundLocked) {
    {
        const std::lock_guard<std::mutex> lock(_waitsMutex);
        _waits.longestJobMs = std::max(_waits.longestJobMs, _waitedMs);
        _waits.totalMs += _waitedMs;
        if (foundLocked)
            ++_waits.busyJobs;
        if (foundLocked && _spell == Spell::none)
            ++_waits.spells;
    }
    if (foundLocked) {
        if (_spell == Spell::none)
            say(QStringLiteral("Cache locale bloccata da un altro programma: la salto finché non si libera."));
        // A read that found the file locked: nothing passes. A write: reads may still pass, as in WAL mode.
        if (kind == Kind::Read || _spell == Spell::none)
            _spell = kind == Kind::Read ? Spell::everything : Spell::writes;
        return;
    }
    if (kind == Kind::Write)
        _spell = Spell::none;
    else if (_spell == Spell::everything)
        _spell = Spell::writes;
}

CacheWorker::BusyWaits CacheWorker::busyWaits() const {
    const std::lock_guard<std::mutex> lock(_waitsMutex);
    return _waits;
}

sqlite3* CacheWorker::_connection() {
    if (_handle)
        return _handle;
    const QString folder = QFileInfo(_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        throw DatabaseException(QStringLiteral("impossibile creare la cartella ") + folder, SQLITE_CANTOPEN);
    // The cache holds phone numbers, addresses and a password hash: the owner's alone, from its first byte on.
    ownerOnly(folder);
    const QByteArray name = QFile::encodeName(_filePath);
    const int created = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (created >= 0)
        ::close(created);
    _mendModes();

    sqlite3* handle = nullptr;
    // No mutex on the connection: only this worker's thread ever calls it, and a board's read makes tens of thousands
    // of column calls that would each lock one.
    const int opened = sqlite3_open_v2(name.constData(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        const QString text = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("out of memory");
        const int code = handle ? sqlite3_extended_errcode(handle) : opened;
        sqlite3_close(handle);
        throw DatabaseException(text, code);
    }
    sqlite3_extended_result_codes(handle, 1);
    // Waits for another connection's lock only briefly (see kBusyBoundMs), so no step holds the queue behind it.
    sqlite3_busy_handler(handle, &CacheWorker::_onBusy, this);
    try {
        // A cache can be rebuilt from the service: cheap commits matter more than surviving a power cut. A read-only
        // file keeps its journal mode; its writes fail on their own.
        if (sqlite3_exec(handle, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const DatabaseException error(QString::fromUtf8(sqlite3_errmsg(handle)), sqlite3_extended_errcode(handle));
            if (error.damaged())
                throw error;
        }
        SqliteStatement::exec(handle, QStringLiteral("PRAGMA synchronous = NORMAL"));
        // A board's window with its links is some 10 MB of pages; SQLite's default 2 MB would read it anew each time.
        SqliteStatement::exec(handle, QStringLiteral("PRAGMA cache_size = -16384"));
        if (_setup)
            _setup(handle);
        DatabaseHelper::_initDatabase(handle);
    } catch (...) {
        sqlite3_close(handle);
        throw;
    }
    _handle = handle;
    _mendModes(); // the -wal and -shm exist from the first read on
    return _handle;
}

void CacheWorker::_close() {
    if (_handle)
        sqlite3_close(_handle);
    _handle = nullptr;
    _digests.dropAll();
}

void CacheWorker::_mendModes() const {
    for (const char* suffix : suffixes)
        ownerOnly(_filePath + QLatin1String(suffix));
}

void CacheWorker::_setAside(const QString& reason) {
    _close();
    const QString aside = setAsidePath();
    // One damaged copy is kept, the latest, for a look; never a pile of them.
    for (const char* suffix : suffixes)
        QFile::remove(aside + QLatin1String(suffix));
    bool moved = true;
    for (const char* suffix : suffixes) {
        const QString from = _filePath + QLatin1String(suffix);
        if (QFileInfo::exists(from) && !QFile::rename(from, aside + QLatin1String(suffix)))
            moved = false;
    }
    say(QStringLiteral("Cache locale danneggiata (") + reason + QStringLiteral("): ") +
        (moved ? QStringLiteral("spostata in ") + aside + QStringLiteral(", ne creo una nuova.")
               : QStringLiteral("impossibile spostarla in ") + aside + QLatin1Char('.')));
}

void CacheWorker::say(const QString& line) {
    post([line] { qInfo().noquote() << line; });
}

void CacheWorker::_notifyUnavailable() {
    if (_notified)
        return;
    _notified = true;
    const QString text = QStringLiteral("Impossibile salvare i dati sul disco: la modalità offline non è disponibile.");
    CacheEvents* events = &_events;
    post([events, text] { emit events->offlineUnavailable(text); });
}
