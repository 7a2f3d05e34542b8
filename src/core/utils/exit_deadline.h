#pragma once

#include <chrono>
#include <functional>

// The bound of the app's way out, kept by a thread of its own so that it holds whatever the event loop, the tasks or
// the cache are doing. Once armed, it ends the process with the code as soon as `bound` has passed with nothing
// holding it (held(): a write to the service in flight, which ends by its answer or its time-out), after
// lastWords.
//
// The process's image goes at once (_exit): nothing is destroyed, so no task can resume on freed services, and the
// owner's wait for its tasks (TaskRegistry::waitForAll) keeps having no deadline of its own. Normally the way out
// ends well before the bound and the process exits the ordinary way meanwhile; the watch is never disarmed, as the
// end of main (destructors, the application object) is part of the way out too.
//
// held and lastWords run on the watch's thread: they must touch only what is safe from there (atomics, plain file
// calls), as the rest of the process may be half torn down.
namespace ExitDeadline {
struct Watch {
    std::chrono::milliseconds bound{1500};
    std::function<bool()> held;
    std::function<void()> lastWords;
    int code = 0;
};

// Arms the watch once per process; a later call does nothing.
void arm(Watch watch);
bool isArmed();
} // namespace ExitDeadline
