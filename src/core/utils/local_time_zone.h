#pragma once

// The process's local time, as the C library converts it.
namespace LocalTimeZone {
// With no TZ in the environment, glibc checks /etc/localtime with a stat call at every local-time conversion, which a
// board's thousands of dates pay for many times over. Naming that same file in TZ (":/etc/localtime") keeps the zone
// the system's own and lets the library load it once. A TZ the user set is left as it is. Call it first in main,
// before any thread starts: it writes the environment. A zone changed while the app runs is taken at its next start.
void loadOnce();
} // namespace LocalTimeZone
