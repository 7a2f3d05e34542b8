#include "core/utils/background_work.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <latch>

#include <sys/resource.h>

namespace BackgroundWork {

namespace {

// Threads that never expire, so that one long answer after another reuses them.
class KeptThreads : public QThreadPool {
public:
    explicit KeptThreads(int count) {
        setMaxThreadCount(count);
        setExpiryTimeout(-1);
    }
};

// A few of them: the answers of one page's reads arrive together, and a short one (a board's links) must not wait
// behind the decoding of a long one (its engagements) that it does not depend on.
QThreadPool& thread() {
    static KeptThreads kept(std::clamp(QThread::idealThreadCount(), 2, 4));
    return kept;
}

// Apart from the work's threads, so that a release never delays the decoding of the next answer. Its thread runs at
// the lowest priority: woken by the UI thread's hand-over, it would otherwise often take the UI thread's own core
// and keep it from the paint for the milliseconds the frees take.
class LowPriorityThread : public KeptThreads {
public:
    // The first task on the thread lowers its own niceness (on Linux, PRIO_PROCESS 0 is the calling thread).
    LowPriorityThread() : KeptThreads(1) {
        start([] { setpriority(PRIO_PROCESS, 0, 19); });
    }
};

QThreadPool& releaseThread() {
    static LowPriorityThread kept;
    return kept;
}

// Where a finish is delivered: an object of the calling thread's that is never deleted, so that a finish posted as
// the process ends still has a receiver.
QObject* receiverOfThisThread() {
    thread_local QObject* receiver = new QObject;
    return receiver;
}

} // namespace

void submit(std::function<void()> work, std::function<void()> finish) {
    QObject* receiver = receiverOfThisThread();
    thread().start([work = std::move(work), finish = std::move(finish), receiver] {
        work();
        QMetaObject::invokeMethod(receiver, finish, Qt::QueuedConnection);
    });
}

int threadCount() {
    return thread().maxThreadCount();
}

void onEachThread(std::function<void()> work, std::function<void()> finish) {
    const int count = threadCount();
    struct Shared {
        explicit Shared(int count) : begun(count), left(count) {}
        std::latch begun;
        std::atomic<int> left;
    };
    auto shared = std::make_shared<Shared>(count);
    QObject* receiver = receiverOfThisThread();
    for (int i = 0; i < count; ++i)
        thread().start([shared, work, finish, receiver] {
            shared->begun.arrive_and_wait();
            try {
                work();
            } catch (...) {
                // What work had to do is done as far as it went; the finish still comes.
            }
            if (shared->left.fetch_sub(1) == 1)
                QMetaObject::invokeMethod(receiver, finish, Qt::QueuedConnection);
        });
}

void releaseLater(std::function<void()> holder) {
    releaseThread().start(std::move(holder));
}

} // namespace BackgroundWork
