// Every page's load over a cache that another program holds locked (its writes, as a writer in WAL mode holds them,
// or the whole file), against the same load over a sound cache: the page shows the service's rows in its usual
// time, at most a second more. Each round is a fresh world (the service, the cache file, the other program); what is
// timed is from the page's showing to the end of its load.
#include "bench_common.h"

#include "core/database/database_helper.h"
#include "presentation/app/page.h"
#include "support/cache_conditions.h"
#include "support/page_loads.h"
#include "support/page_test_context.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kRounds = 5;
constexpr double kAllowedMs = 1000;

// One load of the page over the cache in the state (none: a sound cache); its time, or a negative one when the page
// did not show the service's rows.
double timedLoad(const PageLoads::PageCase& page, std::optional<CacheConditions::Kind> state) {
    PageTestContext t(PageLoads::seed());
    PageLoads::logIn(t, PageLoads::administrator());
    std::unique_ptr<SqliteLocker> locker;
    if (state) {
        QString failure;
        if (!CacheConditions::make(*state, t.db, locker, failure)) {
            std::fprintf(stderr, "%s\n", qPrintable(failure));
            return -1;
        }
    }
    QElapsedTimer timer;
    timer.start();
    Page* shown = PageLoads::showAndLoad(t, page);
    const double ms = BenchCommon::elapsedMs(timer);
    return page.shown(shown) == page.expected ? ms : -1;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const std::vector<std::pair<const char*, std::optional<CacheConditions::Kind>>> states = {
        {"sound", std::nullopt},
        {"locked writes", CacheConditions::Kind::lockedWrites},
        {"locked file", CacheConditions::Kind::lockedWhole}};
    bool passed = true;
    std::printf("%-20s %12s %14s %14s\n", "page (median ms)", "sound", "locked writes", "locked file");
    for (const PageLoads::PageCase& page : PageLoads::all()) {
        std::vector<double> medians;
        for (const auto& [name, state] : states) {
            std::vector<double> times;
            for (int round = 0; round < kRounds; ++round) {
                const double ms = timedLoad(page, state);
                if (ms < 0) {
                    std::printf("%s over a %s cache did not show the service's rows\n", page.name, name);
                    passed = false;
                }
                times.push_back(ms);
            }
            medians.push_back(BenchCommon::median(times));
        }
        std::printf("%-20s %12.1f %14.1f %14.1f\n", page.name, medians[0], medians[1], medians[2]);
        for (std::size_t i = 1; i < medians.size(); ++i)
            if (medians[i] > medians[0] + kAllowedMs)
                passed = false;
    }
    std::printf("%s: over a locked cache every page loads within its usual time plus %.0f ms\n",
                passed ? "PASS" : "FAIL", kAllowedMs);
    return passed ? 0 : 1;
}
