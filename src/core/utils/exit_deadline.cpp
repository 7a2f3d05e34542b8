#include "core/utils/exit_deadline.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {
std::atomic<bool> g_armed = false;
} // namespace

void ExitDeadline::arm(Watch watch) {
    if (g_armed.exchange(true))
        return;
    // Detached and never joined: it has to outlast whatever the end of main takes away, and owns all it uses.
    std::thread([watch = std::move(watch)] {
        using Steady = std::chrono::steady_clock;
        auto quietSince = Steady::now();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto now = Steady::now();
            if (watch.held && watch.held())
                quietSince = now;
            else if (now - quietSince >= watch.bound)
                break;
        }
        if (watch.lastWords)
            watch.lastWords();
        std::fflush(nullptr);
        ::_exit(watch.code);
    }).detach();
}

bool ExitDeadline::isArmed() {
    return g_armed;
}
