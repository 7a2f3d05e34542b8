#pragma once

class QApplication;

// The app as its executable runs it, in the QApplication the executable made and named: the installation
// settings, the window with the login page, the event loop and the one way out. Closing the window and SIGTERM,
// SIGINT or SIGHUP end it alike: the window is closed (which saves its geometry), the event loop ends, the window
// and its pages go, and the private temp folder (opened documents' copies, exported workbooks) is removed.
namespace AppMain {
// The process's exit code.
int run(QApplication& app);
} // namespace AppMain
