#include "presentation/app/after_login_warm_up.h"

#include "core/database/database_helper.h"
#include "core/utils/background_work.h"
#include "core/utils/hand_back.h"
#include "core/utils/heap_warm_up.h"
#include "core/utils/parallel_runs.h"

#include <QCoro/QCoroTimer>

#include <atomic>
#include <chrono>
#include <memory>

namespace AfterLoginWarmUp {

namespace {

constexpr std::size_t kMegabyte = std::size_t(1) << 20;
// The UI thread: the answer's bytes, the ids read from it, the cell map.
constexpr std::size_t kUiThread = 12 * kMegabyte;
// The cache's worker: the answer's rows written to the file.
constexpr std::size_t kCacheWorker = 8 * kMegabyte;
// Each of the background threads: an answer's records, which of them takes which answer being unknown.
constexpr std::size_t kBackgroundThread = 6 * kMegabyte;
// The decoding's runs share the records between them.
constexpr std::size_t kAllRuns = 9 * kMegabyte;

QCoro::Task<> backgroundThreads() {
    auto outcome = std::make_shared<HandBack::Outcome<bool>>();
    auto first = std::make_shared<std::atomic_flag>();
    BackgroundWork::onEachThread(
        [first] {
            HeapWarmUp::touchOnThisThread(kBackgroundThread);
            // One of them also sets the decoding's runs going, and waits for them.
            if (!first->test_and_set())
                ParallelRuns::onEachThread(
                    [](int runs) { HeapWarmUp::touchOnThisThread(kAllRuns / std::size_t(runs)); });
        },
        [outcome] {
            outcome->value = true;
            outcome->finish();
        });
    auto ended = HandBack::result(outcome);
    co_await ended;
}

} // namespace

QCoro::Task<> run(DatabaseHelper& cache) {
    auto worker = cache.onWorker([] { HeapWarmUp::touchOnThisThread(kCacheWorker); });
    auto background = backgroundThreads();
    HeapWarmUp::Touched uiThread(kUiThread);
    while (uiThread.touchNext(kMegabyte)) {
        auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await turn;
    }
    co_await background;
    try {
        co_await worker;
    } catch (const std::exception&) {
        // A cache that does not open has no writes to make ready for.
    }
}

} // namespace AfterLoginWarmUp
