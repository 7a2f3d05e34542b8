#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

// CPU work cut into runs that go at once: the first on the calling thread, the others on the threads of a pool kept
// for it, and the call returns when all have ended. For the decoding of long answers, whose runs each write only
// their own part of the caller's data; nothing here touches Qt objects of a thread. The pool's threads stay, and with
// them what they keep per thread (the date cache of the record reader).
namespace ParallelRuns {

// How many runs `count` items make at `perRun` items each at the least: one below 2 * perRun, then as many as the
// machine has cores, eight at the most.
int runsFor(std::size_t count, std::size_t perRun);

// Calls work(i) for every i in [0, runs). The failure of the lowest-numbered run that failed is rethrown once all
// have ended, so the caller sees what running them one after the other would have raised first. Called from one
// of the pool's own threads, the runs go one after the other on it.
void run(int runs, const std::function<void(int)>& work);

// Calls work(runs) on each thread that a run of the most runs this machine makes goes on (the calling thread among
// them), all at once, and returns when all have ended.
void onEachThread(const std::function<void(int runs)>& work);

// Pieces of work handed to the pool's threads one at a time, as the caller makes them, while it goes on with its own;
// wait() returns when all have ended. Each piece writes only its own part of the caller's data. Started from one of
// the pool's own threads, a piece runs there and then.
class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    // Waits for the pieces still running (their failures then go unseen).
    ~Stream();
    void start(std::function<void()> work);
    // Once every piece has ended: the failure of the first started that failed is rethrown.
    void wait();

private:
    struct State;
    std::shared_ptr<State> _state;
};

// The range [begin, end) of run `index` of `runs` over `count` items.
inline std::pair<std::size_t, std::size_t> range(std::size_t count, int runs, int index) {
    const std::size_t each = count / std::size_t(runs);
    const std::size_t extra = count % std::size_t(runs);
    const std::size_t i = std::size_t(index);
    const std::size_t begin = i * each + std::min(i, extra);
    return {begin, begin + each + (i < extra ? 1 : 0)};
}

} // namespace ParallelRuns
