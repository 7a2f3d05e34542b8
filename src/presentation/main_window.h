#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

class AppContext;
class ClosingNote;
class Navigator;
class Notices;
class QStackedWidget;
class QTimer;
class RouteObserver;

// The application's one window: the Navigator's stack of pages, the notices floating over it and the route
// observer. Made over the AppContext (which then reaches these parts); the first page is pushed by the caller:
//
//     MainWindow window(context);
//     window.navigator().replaceAll(PageFactory::loginPage(context));
//
// A change of theme cross-fades the old look into the new one over 200 ms (off while animations are off).
//
// Escape (when no field takes it), Alt+Left and the mouse's back button are the user's back: the Navigator pops the
// page on top (Navigator::back). On the first page, or under a modal dialog, they do nothing. Alt+Left and the back
// button are taken before any widget of the window sees them, whatever has the focus.
//
// No combo box, slider or spin box turns its value by the wheel, focused or not: the wheel scrolls what holds it, and
// Shift+wheel moves along the other axis (WheelRouter, installed for the window's life).
//
// A close (the window manager's, Alt+F4, close()) while a write to the service is under way is put off, not lost:
// the window stays, a ClosingNote over it says that it is saving, and it closes by itself once no write has been in
// flight for closeOutcomeMilliseconds(), long enough to read how the writes ended (the note says it; the page's own
// notice shows too). Each write ends by its answer or by the API time-out it runs under. Further closes meanwhile
// keep waiting. closed() follows every close that went through.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& context, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppContext& context() const { return _context; }
    Navigator& navigator() const { return *_navigator; }
    Notices& notices() const { return *_notices; }
    RouteObserver& routeObserver() const { return *_routeObserver; }
    QStackedWidget* pageStack() const { return _pages; }

    // Starts the task on the context's tasks of the window that the widget (a dialog, a sheet) belongs to, so that it
    // ends before the services go; outside any window it runs on its own.
    static void startTask(QWidget* inside, QCoro::Task<> task);

    // The cross-fade's length; 0 turns it off.
    static void setThemeFadeMilliseconds(int ms);
    static int themeFadeMilliseconds();

    // How long a put-off close waits with no write in flight before the window goes; 1500 ms unless set.
    static void setCloseOutcomeMilliseconds(int ms);
    static int closeOutcomeMilliseconds();
    // Whether a close is waiting for writes to end.
    bool isClosePutOff() const { return !_closingNote.isNull(); }

signals:
    // The window took a close: it is going.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void _fadeTheme();
    void _putOffClose();
    void _watchWrites();

    AppContext& _context;
    QWidget* _central;
    QStackedWidget* _pages;
    RouteObserver* _routeObserver;
    Navigator* _navigator;
    Notices* _notices;
    // A put-off close: the note, the look at the writes, how long none has been in flight, and the unconfirmed
    // writes when it began.
    QPointer<ClosingNote> _closingNote;
    QTimer* _writesWatch = nullptr;
    QElapsedTimer _quiet;
    int _unconfirmedBefore = 0;
    bool _closeAllowed = false;
};
