#pragma once

#include "core/database/cache_digests.h"
#include "core/database/cache_events.h"

#include <QSocketNotifier>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

// The one connection to a cache file, on a thread of its own: jobs run one at a time in the order they were queued,
// so a read queued after a write sees it, and the thread that queues never waits on the disk.
//
// A job that fails because the file is damaged (not a database, corrupt) sets the file aside as "<file>.bad" with
// its -wal and -shm (an older .bad goes), starts a new file and runs once more. A write that fails because the disk
// refuses (full, read-only, failing) or because the file was damaged sends CacheEvents::offlineUnavailable once.
//
// No job waits long for a lock that another connection holds (another program, a writer in the middle of its
// write): past kBusyBoundMs it fails with DatabaseException::inUse, and from then on, while the lock stays, the
// jobs that need it fail at once instead of each waiting its own bound (a busy spell: a queue of write-throughs
// costs one bound, not one each). They are still tried, so the first one that finds the lock gone ends the spell.
// A spell is said once on the console.
class CacheWorker {
public:
    enum class Kind { Read, Write };
    // The longest one job waits for a lock.
    static constexpr int kBusyBoundMs = 100;
    // What jobs have waited for locks so far, counted as the waits asked of the clock.
    struct BusyWaits {
        int longestJobMs = 0; // the most that one job waited
        qint64 totalMs = 0;   // every job's waits together
        int busyJobs = 0;     // jobs that failed because the file was locked
        int spells = 0;       // busy spells begun
    };
    struct Job {
        Kind kind = Kind::Read;
        std::function<void(sqlite3*)> run; // may throw; rolls back what it began
        bool needsConnection = true;
        std::function<void(std::exception_ptr)> failed;
    };

    // The worker of that file, shared by every helper on it (one connection per file per process).
    static std::shared_ptr<CacheWorker> forFile(const QString& filePath);

    explicit CacheWorker(QString filePath);
    // Runs what is queued, then stops.
    ~CacheWorker();
    CacheWorker(const CacheWorker&) = delete;
    CacheWorker& operator=(const CacheWorker&) = delete;

    void submit(Job job);
    // Blocks until every job queued so far has run. Only for the application's end, whose write-throughs would
    // otherwise be cut off with the process: from then on no job waits for a lock at all (one that finds the file
    // locked is skipped), so the end waits for no other program, however many jobs are queued.
    void drain();
    // Nothing queued, running or waiting to be handed back: what a test waits for before it takes the cache away
    // from coroutines that still await it.
    bool idle();
    // Run on the connection each time it opens, after the cache's own settings (tests: a size cap, no writes, the
    // functions their triggers call). Takes effect from the next job on.
    void setConnectionSetup(std::function<void(sqlite3*)> setup);

    BusyWaits busyWaits() const;

    CacheEvents& events() { return _events; }
    // Runs fn on the thread that made the worker, from its event loop: how jobs hand back results, console lines and
    // notices. The hand-over is a locked queue and an eventfd, nothing shared behind it.
    void post(std::function<void()> fn);
    // A console line from a job, printed on the thread that made the worker, among that thread's own lines.
    void say(const QString& line);
    QString filePath() const { return _filePath; }
    QString setAsidePath() const { return _filePath + QStringLiteral(".bad"); }
    // What the connection last wrote (worker thread only, from a job).
    CacheDigests& digests() { return _digests; }

private:
    void _loop();
    void _runOne(Job& job);
    sqlite3* _connection();
    void _close();
    void _setAside(const QString& reason);
    void _mendModes() const;
    void _notifyUnavailable();
    void _deliver();
    // SQLite's busy handler: whether to try the lock again after a short wait.
    static int _onBusy(void* worker, int attempts);
    bool _waitForLock();
    // The spell after a job's end: begun by a job that found the file locked, ended by one that got through.
    void _afterJob(Kind kind, bool foundLocked);

    const QString _filePath;
    CacheEvents _events;

    std::mutex _mutex;
    std::condition_variable _queued;
    std::deque<Job> _queue;
    bool _stopping = false;
    bool _busy = false;
    std::atomic<bool> _ending{false};
    std::condition_variable _idle;

    std::mutex _outboxMutex;
    std::deque<std::function<void()>> _outbox;
    int _wakeFd = -1;
    std::unique_ptr<QSocketNotifier> _wake;

    // Worker thread only.
    sqlite3* _handle = nullptr;
    std::function<void(sqlite3*)> _setup;
    bool _notified = false;
    CacheDigests _digests;
    // The locks a busy spell stands for: none, the write lock (reads still pass, as in WAL mode), or the whole file.
    enum class Spell { none, writes, everything };
    Spell _spell = Spell::none;
    Kind _runningKind = Kind::Read;
    int _waitedMs = 0; // by the running job

    mutable std::mutex _waitsMutex;
    BusyWaits _waits;

    std::thread _thread; // last: it starts once everything above exists
};
