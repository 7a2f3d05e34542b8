#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QApplication;

// The app as its executable runs it, in the QApplication the executable made and named: the installation
// settings, the window with the login page, the event loop and the one way out. Closing the window and SIGTERM,
// SIGINT or SIGHUP end it alike: the window is closed (which saves its geometry), the event loop ends, the window
// and its pages go, and the private temp folder (opened documents' copies, exported workbooks) is removed.
namespace AppMain {
// Waits that a test puts into the start-up to order its steps against each other; the app gives none.
struct StartUpWaits {
    // In place of the 100 ms the window waits, restored but hidden, before it shows.
    std::function<QCoro::Task<>()> beforeShow;
    // Before each of the keychain's answers is handed back.
    std::function<QCoro::Task<>()> keychainAnswer;
};

// The process's exit code.
int run(QApplication& app, StartUpWaits waits = {});
} // namespace AppMain
