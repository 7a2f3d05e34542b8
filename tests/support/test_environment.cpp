// Linked into every test program: what the tests depend on is set before main, so that a program passes run alone
// as under ctest. Dates and times are checked in Rome's zone (summer time included), texts in a UTF-8 locale; the
// platform is offscreen unless the caller chose one (the window-frame test starts its windows on a real display).
#include <cstdlib>
#include <ctime>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("TZ", "Europe/Rome", 1);
        tzset();
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
} const testEnvironment;
} // namespace
