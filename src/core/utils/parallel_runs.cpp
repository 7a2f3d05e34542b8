#include "core/utils/parallel_runs.h"

#include <QThreadPool>

#include <condition_variable>
#include <exception>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace ParallelRuns {

namespace {

constexpr std::size_t kMostRuns = 8;
thread_local bool tInPool = false;

// Threads that never expire: what they keep per thread lasts from one long answer to the next.
class KeptPool : public QThreadPool {
public:
    KeptPool() {
        setMaxThreadCount(int(kMostRuns) - 1);
        setExpiryTimeout(-1);
    }
};

QThreadPool& pool() {
    static KeptPool threads;
    return threads;
}

} // namespace

int runsFor(std::size_t count, std::size_t perRun) {
    const std::size_t cores = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostRuns);
    if (perRun == 0 || count < 2 * perRun)
        return 1;
    return int(std::min(cores, count / perRun));
}

void run(int runs, const std::function<void(int)>& work) {
    if (runs <= 0)
        return;
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(runs));
    const auto one = [&work, &failures](int i) {
        try {
            work(i);
        } catch (...) {
            failures[std::size_t(i)] = std::current_exception();
        }
    };
    if (runs == 1 || tInPool) {
        for (int i = 0; i < runs; ++i)
            one(i);
    } else {
        std::latch done(runs - 1);
        for (int i = 1; i < runs; ++i)
            pool().start([&one, &done, i] {
                tInPool = true;
                one(i);
                done.count_down();
            });
        one(0);
        done.wait();
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

void onEachThread(const std::function<void(int runs)>& work) {
    // From one of the pool's own threads the runs would go one after the other, and the first would wait for ever.
    if (tInPool) {
        work(1);
        return;
    }
    const int runs = runsFor(kMostRuns * 2, 1);
    // Each run waits for the others to begin, so that no thread of the pool takes two.
    std::latch begun(runs);
    run(runs, [&](int) {
        begun.arrive_and_wait();
        work(runs);
    });
}

struct Stream::State {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    std::vector<std::exception_ptr> failures; // by the order of start

    // Until every piece has ended; the lock is held on return.
    std::unique_lock<std::mutex> allEnded() {
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return running == 0; });
        return lock;
    }
};

Stream::~Stream() {
    if (_state)
        _state->allEnded();
}

void Stream::start(std::function<void()> work) {
    if (!_state)
        _state = std::make_shared<State>();
    std::size_t index = 0;
    {
        const std::lock_guard lock(_state->mutex);
        index = _state->failures.size();
        _state->failures.emplace_back();
        ++_state->running;
    }
    const auto one = [state = _state, index, work = std::move(work)] {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(state->mutex);
        state->failures[index] = failure;
        if (--state->running == 0)
            state->ended.notify_all();
    };
    if (tInPool) {
        one();
        return;
    }
    pool().start([one] {
        tInPool = true;
        one();
    });
}

void Stream::wait() {
    if (!_state)
        return;
    const std::unique_lock lock = _state->allEnded();
    for (const std::exception_ptr& failure : _state->failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace ParallelRuns
