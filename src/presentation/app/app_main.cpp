#include "presentation/app/app_main.h"

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "core/services/image_cache_service.h"
#include "core/services/installation_settings.h"
#include "core/services/preferences_store.h"
#include "core/utils/clock.h"
#include "core/utils/exit_deadline.h"
#include "core/utils/heap_warm_up.h"
#include "core/utils/owner_only_files.h"
#include "core/utils/task_registry.h"
#include "core/utils/termination_signals.h"
#include "presentation/app/after_login_warm_up.h"
#include "presentation/app/app_context.h"
#include "presentation/app/keychain_credential_store.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/url_opener.h"
#include "presentation/app/window_persistence.h"
#include "presentation/application_theme_binder.h"
#include "presentation/main_window.h"
#include "presentation/pages/boards/planning_board_page.h"
#include "presentation/pages/shell/menu_model.h"
#include "presentation/utils/private_temp_folder.h"
#include "presentation/widgets/controls/accessible_control.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QEvent>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Where the way out stands. It is bounded from the moment it is decided (the window took its close, or a signal came
// while there was no window), before anything that follows can hold the thread up: what hears the event loop's end
// (the cache finishes its queue there) may already have been connected. The connections of the way out have it as
// their context, so that none outlives the run.
struct Quitting : QObject {
    explicit Quitting(std::chrono::milliseconds bound) : bound(bound) {}
    const std::chrono::milliseconds bound;
    bool loopEnded = false;
    void decided() const;
};

// Everything the running app is made of, kept for the process's life.
struct Root {
    explicit Root(Quitting& quitting) : quitting(quitting) {}
    Quitting& quitting;
    // The start-up itself, which the way out waits for before it takes the window away.
    TaskRegistry startUp;
    UrlOpener urlOpener;
    KeychainCredentialStore credentials;
    std::unique_ptr<ThemeProvider> themeProvider;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<ApplicationThemeBinder> themeBinder;
};

// What the login page does not need waits until it has painted: the keychain (the automatic login's read loads its
// backend) and the window icon (a decode of the large PNG). While the window is still hidden (its restore waits before
// showing it) the event loop idles, so the keychain goes at once: the automatic login's answer, and with it the form,
// is then ready when the window shows. With FLOTTAXIS_EXIT_AFTER_FIRST_PAINT set (the start-up benchmark) the first
// paint prints "painted" and ends the app once the window's restore has settled.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* page, KeychainCredentialStore& credentials)
        : QObject(qApp), _page(page), _credentials(credentials),
          _exit(qEnvironmentVariableIsSet("FLOTTAXIS_EXIT_AFTER_FIRST_PAINT")) {
        qApp->installEventFilter(this);
        // At the first turn of the event loop, after the start-up's steps.
        QTimer::singleShot(0, this, [this] {
            if (_page && !_page->window()->isVisible())
                _releaseKeychain();
        });
        // A window that is never shown (or a page that goes first) must not keep the keychain waiting.
        if (!_exit)
            QTimer::singleShot(backstopMs, this, [this] { _finish(); });
    }

    static constexpr int backstopMs = 2000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Paints while the window is hidden are drawings off screen (a grab), not the window's.
        if (event->type() == QEvent::Paint && watched->isWidgetType() && _page && _page->window()->isVisible() &&
            (watched == _page || _page->isAncestorOf(static_cast<QWidget*>(watched)))) {
            qApp->removeEventFilter(this);
            // After this paint has been delivered.
            QTimer::singleShot(0, this, [this] { _finish(); });
        }
        return false;
    }

private:
    void _finish() {
        if (_done)
            return;
        _done = true;
        qApp->removeEventFilter(this);
        if (_exit) {
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            _exitOnceSettled();
            return;
        }
        _releaseKeychain();
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icon/icon.png")));
    }

    // The window's restore chain ends first (its last waits follow the showing), so nothing is left suspended.
    void _exitOnceSettled(int triesLeft = 300) {
        if (WindowPersistence::isShown() || triesLeft == 0) {
            QCoreApplication::exit(0);
            return;
        }
        QTimer::singleShot(10, this, [this, triesLeft] { _exitOnceSettled(triesLeft - 1); });
    }

    void _releaseKeychain() {
        if (_released)
            return;
        _released = true;
        _credentials.release();
    }

    QPointer<QWidget> _page;
    KeychainCredentialStore& _credentials;
    bool _exit;
    bool _done = false;
    bool _released = false;
};

// The start-up steps, each finished before the next: the window's title, size and restore (which then shows the
// window by itself), the date-formatting data, then the root with the login page.
QCoro::Task<> startUp(Root& root) {
    root.themeProvider = std::make_unique<ThemeProvider>();
    ThemeProvider::setInstance(root.themeProvider.get());
    AppContext::Services services;
    services.database = &DatabaseHelper::instance();
    services.connectivity = &ConnectivityService::instance();
    services.theme = root.themeProvider.get();
    services.preferences = &PreferencesStore::instance();
    services.clock = &Clock::instance();
    services.urlOpener = &root.urlOpener;
    services.credentials = &root.credentials;
    services.imageCache = &ImageCacheService::instance();
    services.installation = InstallationSettings::instance();
    root.context = std::make_unique<AppContext>(std::move(services));
    // Every frame after login carries the top menu bar and the navigation drawer.
    MenuModel::installMenus();
    // Before the first widget: assistive technology is told what the app's own controls are.
    Accessibility::install();
    root.window = std::make_unique<MainWindow>(*root.context);
    // The window took its close: the way out is decided, and bounded from here on.
    QObject::connect(root.window.get(), &MainWindow::closed, &root.quitting,
                     [&quitting = root.quitting] { quitting.decided(); });
    // Queued, once the close has gone through: windows of their own (a file dialog) go too, and nested event loops end.
    QObject::connect(
        root.window.get(), &MainWindow::closed, &root.quitting,
        [&quitting = root.quitting] {
            if (quitting.loopEnded)
                return;
            QApplication::closeAllWindows();
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
    // Once a user is in, the memory of the first long load is made ready meanwhile; unless the user's first page is
    // a board, whose own load is that first one.
    QObject::connect(&root.window->navigator(), &Navigator::routeChanged, root.window.get(),
                     [context = root.context.get(), window = root.window.get(), warmed = false]() mutable {
                         if (warmed || !context->employee())
                             return;
                         warmed = true;
                         if (qobject_cast<PlanningBoardPage*>(window->navigator().currentPage()))
                             return;
                         context->tasks().start(AfterLoginWarmUp::run(context->database()));
                     });
    // The widget keeps these too, or it would size itself from its contents when shown.
    root.window->setMinimumSize(WindowPersistence::minimumSize);
    root.window->resize(WindowPersistence::initialSize);
    root.window->winId(); // the native window that the persistence works on

    auto init = WindowPersistence::init(root.window->windowHandle());
    co_await init;

    // Qt carries every locale's date formats; the app speaks en_US, the pages format with it_IT. Clock times
    // follow the system's 12- or 24-hour setting, which QLocale::system() keeps whatever the default is.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // After the window, so that the theme cross-fade grabs the old look before the palette changes.
    root.themeBinder = std::make_unique<ApplicationThemeBinder>(*root.themeProvider);
    Page* login = PageFactory::loginPage(*root.context);
    new AfterFirstPaint(login, root.credentials);
    root.window->navigator().replaceAll(login);
}

// The bound of the way out once decided: the watch's own thread ends the process once no write has been in flight
// for that long, and leaves the private temp folder behind no more than an ordinary end would.
void armExitDeadline(std::chrono::milliseconds bound) {
    ExitDeadline::Watch watch;
    watch.bound = bound;
    watch.held = [] { return ApiClient::writesInFlight() > 0; };
    const std::string folder = PrivateTempFolder::existingPath().toStdString();
    const long long ms = bound.count();
    watch.lastWords = [folder, ms] {
        std::fprintf(stderr, "Chiusura forzata: le attività in corso non sono terminate entro %lld ms.\n", ms);
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    };
    ExitDeadline::arm(std::move(watch));
}

void Quitting::decided() const {
    armExitDeadline(bound);
}

} // namespace

int AppMain::run(QApplication& app, StartUpWaits waits, WayOut wayOut) {
    Quitting quitting(wayOut.bound);
    // Whatever else ends the loop is bounded too.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &quitting, [&quitting] {
        quitting.loopEnded = true;
        quitting.decided();
    });
    // First, so that a signal from here on takes the way out below instead of ending the process where it stands.
    TerminationSignals termination;
    Root* running = nullptr;
    QObject::connect(&termination, &TerminationSignals::received, &quitting, [&running, &quitting] {
        // Once the loop has ended, the bound ends it; another exit would only cut short the waits that follow.
        if (quitting.loopEnded)
            return;
        // As the window manager's close would: the window saves its geometry, and puts the close off while a write
        // runs.
        MainWindow* window = running ? running->window.get() : nullptr;
        if (window) {
            window->close();
            return;
        }
        quitting.decided();
        QCoreApplication::exit(0);
    });

    try {
        InstallationSettings::setInstance(InstallationSettings::load());
    } catch (const InstallationSettings::Error& error) {
        std::fprintf(stderr, "Flottaxis: %s\n", error.what());
        QMessageBox::critical(nullptr, "Flottaxis", QString::fromUtf8(error.what()));
        return 2;
    }

    OwnerOnlyFiles::mendAppFolders();
    HeapWarmUp::keepFreedMemory();
    WindowPersistence::setShowWait(std::move(waits.beforeShow));
    Root root(quitting);
    running = &root;
    root.credentials.setAnswerWait(std::move(waits.keychainAnswer));
    root.credentials.hold();
    root.startUp.start(startUp(root));
    const int code = app.exec();
    root.startUp.waitForAll();
    root.themeBinder.reset();
    root.window.reset();
    // The pages' reads are cut short and their writes waited out, while the cache and the services still exist.
    if (root.context)
        root.context->endTasks();
    PrivateTempFolder::remove();
    return code;
}
