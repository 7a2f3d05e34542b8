#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

class QApplication;

// The app as its executable runs it, in the QApplication the executable made and named: the installation
// settings, the window with the login page, the event loop and the one way out. Closing the window and SIGTERM,
// SIGINT or SIGHUP end it alike: the window is closed (which saves its geometry; while a write to the service runs
// the window puts the close off until it ended, see MainWindow), the event loop ends, the reads still under way are
// cancelled, the window and its pages go, the tasks are waited out, and the private temp folder (opened documents'
// copies, exported workbooks) is removed. Once the window has taken the close (or a signal came with no window) the
// process ends within WayOut::bound of the last write in flight, whatever its tasks and the cache do (ExitDeadline).
// A second signal of a kind ends it at once.
namespace AppMain {
// Waits that a test puts into the start-up to order its steps against each other; the app gives none.
struct StartUpWaits {
    // In place of the 100 ms the window waits, restored but hidden, before it shows.
    std::function<QCoro::Task<>()> beforeShow;
    // Before each of the keychain's answers is handed back.
    std::function<QCoro::Task<>()> keychainAnswer;
};

struct WayOut {
    // From the window's close, with no write to the service in flight.
    std::chrono::milliseconds bound{1500};
};

// The process's exit code.
int run(QApplication& app, StartUpWaits waits = {}, WayOut wayOut = {});
} // namespace AppMain
