// The planning boards' speed in the real app: the app as its executable starts it (this program started again as a
// child with a flag of its own), against the data service's executable on the board load's rows (1,000 vehicles and
// operators, 60 days, 10,000 engagements; and a second store of 100 x 1,000). In the child a user logs in on the
// login page and clicks the menu's entries as a user clicks them (the top menu's buttons and its groups' pop-up
// entries); the child times, on a monotonic clock of its own, from the click to the end of the first paint of the
// board's grid that shows the cards once the load has ended (a paint of the grid's viewport that began after the
// board last laid it out, taken when that paint and its flush have returned to the event loop). Measured:
// - the vehicle and the operator board: the first open after the login, each in a session of its own, into an empty
//   cache (a new installation) and again in the same home, on the cache that session left; then, in one more session,
//   the later opens (from "Dati Azienda" back to the board), 5 each, and the operator board's first open of that
//   session, after the vehicle board;
// - the same at 100 resources;
// - the boards offline: once online opens filled the cache, the service's process is stopped, the app finds it gone
//   on its next request and turns offline as it does, then each board is opened from the menu 5 times;
// - leaving for Settings: the click on "Impostazioni" to the Settings page's first paint, from the dashboard, from the
//   1,000-vehicle board and from "Dati Azienda";
// - the app's CPU per 1,000-resource board open: the child's process CPU time from the click to the painted board and
//   until its cache is idle.
// The floors are measured here, in the parent, each right after the app's measure it pairs with, while the child waits
// idle: the C floor server (floor_server.c) on a copy of the same store read by the board's GETs into plain structs and
// the cell map (board_load_floor.h), and that client's CPU; the C read of the child's cache file (a copy taken once
// it went offline) for the offline board; the click from "Dati Azienda" for leaving. Targets: the 1,000-resource
// boards under 100 ms, first open included; at 100 resources at most 1.5x the floor; offline at most 1.5x its floor
// and not slower than online; leaving the board at most 10 ms over leaving the light page; CPU at most 2x the floor
// client's. Run as `xvfb-run -a -s "-screen 0 1920x1080x24" bench_app_boards xcb` it measures on an X server under a
// window manager (openbox, when installed), as a desktop runs the app; with no argument the app runs offscreen.
#include "app_login_seed.h"
#include "bench_common.h"
#include "bench_processes.h"
#include "board_load_data.h"
#include "board_load_floor.h"
#include "core/services/connectivity_service.h"
#include "core/utils/clock.h"
#include "core/utils/local_time_zone.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/engagement_repository.h"
#include "offline_board_floor.h"
#include "presentation/app/app_context.h"
#include "presentation/app/app_main.h"
#include "presentation/app/navigator.h"
#include "presentation/app/window_persistence.h"
#include "presentation/main_window.h"
#include "presentation/pages/boards/board_fixture.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/board_view.h"
#include "presentation/pages/boards/planning_board_page.h"
#include "presentation/pages/login/accent_button.h"
#include "presentation/pages/login/login_page.h"
#include "presentation/pages/settings/settings_page.h"
#include "presentation/pages/shell/group_menu_popup.h"
#include "presentation/pages/shell/hover_toolbar_button.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "support/app_child.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

using BenchCommon::median;

const char kChildFlag[] = "--run-the-app-and-open-its-boards";
constexpr int kRounds = 5;

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// ---- The child: the app, and a user who clicks its menu ----

// The child's script, from its arguments: the boards in the order they are first opened ("vehicle", "operator"),
// whether each is opened again (rounds), then leaving for Settings (leave), then the boards offline (offline).
struct Script {
    QStringList boards;
    bool rounds = false, leave = false, offline = false;
};

// The user's steps, one after the other; each is polled until it says it is done, so that every wait is on what the
// app shows, from the app's own event loop. A measure's clock stops in the app's event handling, not at a poll.
class User : public QObject {
public:
    explicit User(Script script) : _script(std::move(script)) {
        _clock.start();
        _poll.setInterval(20);
        connect(&_poll, &QTimer::timeout, this, [this] { _next(); });
        _poll.start();
        qApp->installEventFilter(this);
        _plan();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        if (_popup && watched == _popup.data())
            QMetaObject::invokeMethod(
                this, [this] { _popupShown = true; }, Qt::QueuedConnection);
        // Each measure's callbacks carry its number: a paint queued for an earlier one stops no clock.
        const int measure = _measure;
        if (_watchBoard && _board && _board->view() && watched == _board->view()->grid()->viewport() && _doneAt < 0) {
            const qint64 began = now();
            if (_firstPaintAt < 0)
                _firstPaintAt = began;
            // Once this paint and its flush have returned to the event loop.
            QMetaObject::invokeMethod(
                this,
                [this, began, measure] {
                    if (measure == _measure && _watchBoard && _doneAt < 0 && _board && _boardShowsCards() &&
                        _laidOut >= 0 && _laidOut <= began) {
                        _doneAt = now();
                        _paintedCpu = processCpuMs();
                    }
                },
                Qt::QueuedConnection);
        } else if (_watchSettings && _doneAt < 0 && watched->isWidgetType()) {
            for (QObject* o = watched; o; o = o->parent())
                if (qobject_cast<SettingsPage*>(o)) {
                    _watchSettings = false;
                    QMetaObject::invokeMethod(
                        this,
                        [this, measure] {
                            if (measure == _measure && _doneAt < 0)
                                _doneAt = now();
                        },
                        Qt::QueuedConnection);
                    break;
                }
        }
        return false;
    }

private:
    using Step = std::function<bool()>;

    qint64 now() const { return _clock.nsecsElapsed(); }

    void _next() {
        while (!_steps.empty()) {
            if (!_steps.front()())
                return;
            _steps.pop_front();
        }
    }
    void _then(Step step) { _steps.push_back(std::move(step)); }

    void _plan() {
        _then([this] { return _loginShown(); });
        _then([this] { return _logIn(); });
        _then([this] { return _menuReady() && _quiet(); });
        for (const QString& kind : _script.boards) {
            _openBoard(kind, "first");
            _askParent("FLOOR " + kind);
            if (_script.rounds)
                for (int round = 0; round < kRounds; ++round) {
                    _visit("Dati Azienda");
                    _openBoard(kind, "again");
                    _askParent("FLOOR " + kind);
                }
        }
        if (_script.leave)
            for (int round = 0; round < kRounds; ++round) {
                _visit("Dashboard");
                _leave("dashboard");
                _visit("Dati Azienda");
                _openBoard("vehicle", "settle");
                _leave("board");
                _visit("Dati Azienda");
                _leave("light");
            }
        if (_script.offline) {
            _visit("Dati Azienda");
            // The service's process goes; the app finds it gone on a request and turns offline as it does then.
            _askParent("STOP");
            _then([this] { return _click("Dashboard"); });
            _then([this] { return _menuReady() && _quiet(); });
            _then([this] { return _click("Dati Azienda"); });
            _then([this] {
                if (ConnectivityService::instance().isOffline())
                    return true;
                if (now() - _clickedAt > 20'000'000'000LL)
                    _fail("the app did not turn offline without its service");
                return false;
            });
            _then([this] { return _menuReady() && _quiet(); });
            for (const QString& kind : _script.boards)
                for (int round = 0; round < kRounds; ++round) {
                    _visit("Dati Azienda");
                    _openBoard(kind, "offline");
                    _askParent("OFFLOOR " + kind);
                }
        }
        _then([this] {
            std::printf("END\n");
            std::fflush(stdout);
            _poll.stop();
            _window->close();
            return true;
        });
    }

    bool _loginShown() {
        if (!WindowPersistence::isShown())
            return false;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<MainWindow*>(widget))
                _window = main;
        if (!_window || !_login() || _login()->isAutoLogin() || !_login()->isVisible())
            return false;
        // A desktop's window, as the boards are used.
        _window->resize(1600, 900);
        connect(&_window->navigator(), &Navigator::routeChanged, this, [this] { _follow(); });
        return true;
    }

    bool _logIn() {
        AppLoginSeed::logIn(*_login());
        return true;
    }

    TopMenuBar* _bar() const {
        Page* page = _window->navigator().currentPage();
        return page && !_login() ? page->findChild<TopMenuBar*>() : nullptr;
    }
    bool _menuReady() const {
        TopMenuBar* bar = _bar();
        return bar && bar->isVisible() && !bar->isNavigating();
    }
    bool _quiet() const { return _window->context().tasks().running() == 0 && _window->context().database().idle(); }

    // The click that starts a measure's clock, pressed at one step and released at the next, as a user holds a button
    // down for a moment: the clock starts at the release, which makes the click. The press and the pressed look it
    // paints are over by then, as they are for a user before letting go.
    bool _timedClick(QWidget* target) {
        QTest::mousePress(target, Qt::LeftButton);
        _pressed = target;
        return false;
    }
    bool _release() {
        QWidget* target = _pressed;
        _pressed = nullptr;
        if (!target)
            return false;
        _clickedAt = now();
        _clickedCpu = processCpuMs();
        QTest::mouseRelease(target, Qt::LeftButton);
        return true;
    }

    // Clicks the menu's entry: its own button on the bar, or the entry of the group pop-up that holds it. False while
    // the menu is not ready, and while the pop-up it opened is not yet on screen; the clock starts on the click that
    // chooses the entry.
    bool _click(const QString& label) {
        if (_pressed)
            return _release();
        if (!_menuReady())
            return false;
        TopMenuBar* bar = _bar();
        const QStringList aliases = label == "Calendario Veicoli"     ? QStringList{label, "Cal. Veicoli"}
                                    : label == "Calendario Operatori" ? QStringList{label, "Cal. Operatori"}
                                                                      : QStringList{label};
        for (const QString& name : aliases)
            if (HoverToolbarButton* own = bar->button(name))
                return _timedClick(own);
        // A group's entry: one click opens the group's pop-up, and its entry is clicked once the pop-up has been
        // painted and flushed, as a user sees it before choosing.
        if (_popup) {
            if (!_popupShown)
                return false;
            GroupMenuPopup* popup = _popup;
            _popup = nullptr;
            for (const QString& name : aliases)
                if (QAbstractButton* item = popup->item(name))
                    return _timedClick(item);
            popup->close();
        }
        for (const char* groupLabel : {"Calendari", "Anagrafiche", "Altro"}) {
            HoverToolbarButton* group = bar->button(QString::fromLatin1(groupLabel));
            if (!group)
                continue;
            QTest::mouseClick(group, Qt::LeftButton);
            GroupMenuPopup* popup = bar->openPopup();
            for (const QString& name : aliases)
                if (popup && popup->item(name)) {
                    _popup = popup;
                    _popupShown = false;
                    return false;
                }
            if (popup)
                popup->close();
        }
        _fail(qPrintable("the menu has no \"" + label + "\""));
        return false;
    }

    // To a page and until it is quiet.
    void _visit(const QString& label) {
        _then([this, label] { return _click(label); });
        _then([this] { return _menuReady() && _quiet(); });
    }

    // The board followed from the moment its route is on the stack, before its first load can lay it out.
    void _follow() {
        auto* board = qobject_cast<PlanningBoardPage*>(_window->navigator().currentPage());
        if (!_watchBoard || !board || board == _board)
            return;
        _board = board;
        _laidOut = _firstPaintAt = -1;
        _routedAt = now();
        connect(board->state(), &BoardState::layoutChanged, this, [this] { _laidOut = now(); });
    }
    bool _boardShowsCards() const {
        const BoardState* state = _board->state();
        return !state->isLoading() && !state->isFetching() && !state->engagementsByCell().cells().empty();
    }

    // Opens the board from the menu and prints the time to its painted cards and the CPU until the cache is idle.
    void _openBoard(const QString& kind, const char* what) {
        const QString label = kind == "vehicle" ? "Calendario Veicoli" : "Calendario Operatori";
        _then([this, label] {
            _board = nullptr;
            _doneAt = -1;
            _watchBoard = true;
            ++_measure;
            return _click(label);
        });
        _then([this] {
            if (!_board)
                _follow();
            if (_doneAt < 0) {
                if (now() - _clickedAt > 60'000'000'000LL)
                    _fail("the board was not painted");
                return false;
            }
            _watchBoard = false;
            return true;
        });
        _then([this, kind, what] {
            if (!_window->context().database().idle())
                return false;
            const double cpu = processCpuMs() - _clickedCpu;
            size_t placed = 0;
            for (const CellMap::Cell& cell : _board->state()->engagementsByCell().cells())
                placed += size_t(cell.engagements.size());
            // After the figures, where the time went, from the click: the board's route on the stack, the grid's first
            // paint, the grid's last layout; and the CPU until the painted board, the rest being the cache's.
            const auto at = [this](qint64 t) { return t < 0 ? -1.0 : (t - _clickedAt) / 1e6; };
            std::printf(
                "BOARD %s %s %.3f cpu %.3f placed %zu resources %d route %.1f paint %.1f laid %.1f cpu-painted %.1f\n",
                qPrintable(kind), what, (_doneAt - _clickedAt) / 1e6, cpu, placed,
                int(kind == "vehicle" ? _board->state()->vehicles().size() : _board->state()->employees().size()),
                at(_routedAt), at(_firstPaintAt), at(_laidOut), _paintedCpu - _clickedCpu);
            std::fflush(stdout);
            return true;
        });
        _then([this] { return _menuReady() && _quiet(); });
    }

    // From the page on screen to Settings, and back to a quiet page.
    void _leave(const char* from) {
        _then([this] {
            _doneAt = -1;
            _watchSettings = true;
            ++_measure;
            return _click("Impostazioni");
        });
        _then([this, from] {
            if (_doneAt < 0)
                return false;
            std::printf("LEAVE %s %.3f\n", from, (_doneAt - _clickedAt) / 1e6);
            std::fflush(stdout);
            return true;
        });
        _then([this] { return _menuReady() && _quiet(); });
    }

    // Tells the parent and waits, idle, for its answer: the parent measures its floor or stops the service meanwhile.
    void _askParent(const QString& request) {
        _then([request] {
            std::printf("ASK %s\n", qPrintable(request));
            std::fflush(stdout);
            char line[64];
            if (!std::fgets(line, sizeof line, stdin))
                return true;
            return true;
        });
    }

    LoginPage* _login() const { return _window ? _window->findChild<LoginPage*>() : nullptr; }

    void _fail(const char* why) {
        std::printf("FAILED %s\n", why);
        std::fflush(stdout);
        _poll.stop();
        _steps.clear();
        if (_window)
            _window->close();
    }

    Script _script;
    QElapsedTimer _clock;
    QTimer _poll;
    std::deque<Step> _steps;
    QPointer<MainWindow> _window;
    QPointer<PlanningBoardPage> _board;
    QPointer<GroupMenuPopup> _popup; // opened, its entry not yet clicked
    bool _popupShown = false;
    bool _watchBoard = false, _watchSettings = false;
    int _measure = 0;
    qint64 _laidOut = -1, _doneAt = -1, _clickedAt = -1;
    qint64 _routedAt = -1, _firstPaintAt = -1;
    QPointer<QWidget> _pressed; // the entry pressed, released at the next step
    double _clickedCpu = 0, _paintedCpu = 0;
};

// The child: the app as its executable starts it, on the day the rows were laid out around.
int runTheApp(int argc, char* argv[]) {
    Script script;
    for (int i = 2; i < argc; ++i) {
        const QByteArray word(argv[i]);
        if (word == "rounds")
            script.rounds = true;
        else if (word == "leave")
            script.leave = true;
        else if (word == "offline")
            script.offline = true;
        else
            script.boards << QString::fromLatin1(word);
    }
    LocalTimeZone::loadOnce();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Flottaxis");
    QApplication::setOrganizationName("Flottaxis");
    Clock::setInstance(std::make_shared<FixedClock>(BoardFixture::now()));
    User user(script);
    return AppMain::run(app);
}

// ---- The parent: the stores, the service, the floors ----

// A series of timings: its median and its spread.
struct Series {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    bool empty() const { return values.empty(); }
    double med() const { return values.empty() ? -1 : median(values); }
    double low() const { return values.empty() ? -1 : *std::min_element(values.begin(), values.end()); }
    double high() const { return values.empty() ? -1 : *std::max_element(values.begin(), values.end()); }
};

// What a child and the floors paired with it gave, by name ("vehicle first", "operator offline", "leave board", ...).
struct Figures {
    QMap<QString, Series> wall, cpu, floor, floorCpu;
    QMap<QString, size_t> placed, floorPlaced;
};

// A store of the board load's rows, its service's executable and the floor server on a copy of it.
class Store {
public:
    Store(int resources, int engagements) : _resources(resources) {
        _seeded.installSettings();
        _seeded.service().seed(AppLoginSeed::rows());
        BoardLoadData::fill(_seeded, resources, engagements);
        _seeded.stop();
        _copy = _floorDir.filePath("floor_server.db");
        QFile::copy(_seeded.dataDir() + "/flottaxis_service.db", _copy); // before the service opens the store
        _service = BenchProcesses::startService(_seeded.dataDir());
        // The service's executable wrote its address into the installation file at its start.
        _settings = InstallationSettings::loadFrom(_seeded.service().installationFilePath(),
                                                   [](const QString&) { return QString(); });
        _floor = BenchProcesses::startFloor(_copy, _copy, _settings.accessKey);
    }
    bool ready() const { return _service && _service->ready() && _floor && _floor->ready(); }
    int resources() const { return _resources; }

    void stopService() { _service.reset(); }

    // A child on this store: the app in the home (a new one, or the one a former session left), running the script;
    // its lines handled as they come. Its first board open is named "<kind> <firstAs>".
    bool runChild(const QString& platform, const TempStore& home, const QStringList& script, const QString& firstAs,
                  Figures& figures) {
        QProcessEnvironment environment;
        if (!AppChild::environment(home, _settings.dataServiceBase, _settings.accessKey, _seeded.scramblerKey(),
                                   environment))
            return false;
        environment.insert("TZ", "Europe/Rome");
        environment.insert("LC_ALL", "C.UTF-8");
        if (!platform.isEmpty())
            environment.insert("QT_QPA_PLATFORM", platform);
        QProcess app;
        if (!AppChild::start(app, environment, QStringList{kChildFlag} + script)) {
            std::fprintf(stderr, "the app did not start\n");
            return false;
        }
        bool ended = false, first = true;
        QByteArray errors;
        QElapsedTimer since;
        since.start();
        while (!ended && since.elapsed() < 600'000) {
            if (!app.canReadLine()) {
                if (app.state() != QProcess::Running)
                    break;
                app.waitForReadyRead(1000);
                // The app's console lines: only the last ones are kept, for a failure's report.
                errors = (errors + app.readAllStandardError()).right(8000);
                continue;
            }
            const QByteArray line = app.readLine().trimmed();
            // BENCH_APP_LINES shows what the app reported: each round's figures and the steps of each open.
            if (qEnvironmentVariableIsSet("BENCH_APP_LINES"))
                std::fprintf(stderr, "app: %s\n", line.constData());
            const QList<QByteArray> w = line.split(' ');
            if (line.startsWith("BOARD ")) {
                const QString name =
                    QString::fromLatin1(w.value(1)) + ' ' + (first ? firstAs : QString::fromLatin1(w.value(2)));
                first = false;
                figures.wall[name].add(w.value(3).toDouble());
                figures.cpu[name].add(w.value(5).toDouble());
                figures.placed[name] = w.value(7).toULongLong();
            } else if (line.startsWith("LEAVE ")) {
                figures.wall["leave " + QString::fromLatin1(w.value(1))].add(w.value(2).toDouble());
            } else if (line.startsWith("ASK ")) {
                _answer(w.value(1), QString::fromLatin1(w.value(2)), home, figures);
                app.write("go\n");
                app.waitForBytesWritten(10000);
            } else if (line.startsWith("FAILED")) {
                std::fprintf(stderr, "the app: %s\n", line.constData());
            } else if (line == "END") {
                ended = true;
            }
        }
        app.closeWriteChannel();
        if (!app.waitForFinished(60000)) {
            app.kill();
            app.waitForFinished();
        }
        if (!ended) {
            std::fprintf(stderr, "the app did not end its script (exit %d)\n%s\n", app.exitCode(),
                         (errors + app.readAllStandardError()).right(4000).constData());
            return false;
        }
        return true;
    }

private:
    void _answer(const QByteArray& what, const QString& kind, const TempStore& home, Figures& figures) {
        if (what == "STOP") {
            stopService();
            _offlineCache.clear();
        } else if (what == "FLOOR") {
            BoardLoadFloor::Requests requests;
            requests.root = "http://127.0.0.1:" + QString::number(_floor->port()) + "/api-new/v1";
            requests.key = _settings.accessKey;
            requests.vehicle = kind == "vehicle";
            const QDate today = BoardFixture::now().date();
            requests.windowFirst = DayWindow::startDay(today, 0).toString("yyyy-MM-dd");
            requests.windowLast = DayWindow::startDay(today, 0).addDays(DayWindow::pageDays - 1).toString("yyyy-MM-dd");
            QElapsedTimer timer;
            timer.start();
            const double cpu = processCpuMs();
            const BoardLoadFloor::Result floor = BoardLoadFloor::load(_http, requests);
            figures.floor[kind].add(BenchCommon::elapsedMs(timer));
            figures.floorCpu[kind].add(processCpuMs() - cpu);
            figures.floorPlaced[kind] = floor.cells.placed;
        } else if (what == "OFFLOOR") {
            if (_offlineCache.isEmpty())
                _offlineCache = _copyCache(home);
            const QDate today = BoardFixture::now().date();
            const std::optional<QDateTime> start = DayWindow::startDay(today, 0).startOfDay();
            const std::optional<QDateTime> end =
                DayWindow::startDay(today, 0).addDays(DayWindow::pageDays - 1).startOfDay();
            QString where;
            QVariantList arguments;
            EngagementRepository::offlineWindowQuery(1, start, end, where, arguments);
            QElapsedTimer timer;
            timer.start();
            const size_t placed = OfflineBoardFloor::floorRead(_offlineCache, kind == "vehicle", where, arguments);
            figures.floor[kind + " offline"].add(BenchCommon::elapsedMs(timer));
            figures.floorPlaced[kind + " offline"] = placed;
        }
    }

    // A copy of the child's cache file as it stands while the child waits (its write-ahead log folded in), read by
    // the floor as the app reads its own.
    QString _copyCache(const TempStore& home) {
        QDirIterator files(home.path(), {"flottaxis_cache.db"}, QDir::Files, QDirIterator::Subdirectories);
        if (!files.hasNext()) {
            std::fprintf(stderr, "the app's cache file is not there\n");
            return {};
        }
        const QString source = files.next();
        const QString copy = _floorDir.filePath(QString("cache_%1.db").arg(++_cacheCopies));
        for (const char* suffix : {"", "-wal"})
            QFile::copy(source + suffix, copy + suffix);
        sqlite3* db = nullptr;
        sqlite3_open(copy.toUtf8().constData(), &db);
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_close(db);
        return copy;
    }

    int _resources;
    TestDataService _seeded;
    QTemporaryDir _floorDir;
    QString _copy, _offlineCache;
    int _cacheCopies = 0;
    std::unique_ptr<BenchProcesses::Process> _service, _floor;
    InstallationSettings _settings;
    QNetworkAccessManager _http;
};

const char* verdict(bool ok) {
    return ok ? "OK" : "OVER TARGET";
}

QString spread(const Series& s) {
    return s.values.size() == 1 ? QStringLiteral("one open") : QString::asprintf("spread %.1f-%.1f", s.low(), s.high());
}

// The board rows of a store: its first opens and its later ones against the floor.
void printBoards(const Figures& f, int resources) {
    const bool full = resources == BoardLoadData::kResources;
    for (const QString& kind : {QStringLiteral("vehicle"), QStringLiteral("operator")}) {
        const Series& floor = f.floor[kind];
        const double fl = floor.med();
        std::printf("  %s board, %d resources (floor: C floor server, plain client, cell map %.1f ms, %s; %zu "
                    "in cells, the app %zu)\n",
                    qPrintable(kind), resources, fl, qPrintable(spread(floor)), f.floorPlaced.value(kind),
                    f.placed.value(kind + " again", f.placed.value(kind + " first")));
        const auto row = [&](const QString& name, const char* what) {
            if (!f.wall.contains(name))
                return;
            const Series& s = f.wall[name];
            const double v = s.med();
            if (full)
                std::printf("    %-44s %7.1f ms (%s), ratio %.2f to the floor (target < 100 ms: %s)\n", what, v,
                            qPrintable(spread(s)), v / fl, verdict(v < 100));
            else
                std::printf("    %-44s %7.1f ms (%s), ratio %.2f to the floor (target <= 1.5: %s)\n", what, v,
                            qPrintable(spread(s)), v / fl, verdict(v / fl <= 1.5));
        };
        row(kind + " empty", "first open after the login, empty cache");
        row(kind + " former", "first open after the login, a former cache");
        row(kind + " first", "first open of the session, after the other board");
        row(kind + " again", "later opens (median of 5), click to painted");
    }
}

// The sessions on a store: each board's first open after the login into an empty cache (a new installation) and,
// in the same home, after the login on the cache that session left; then the later opens, and what more is asked.
bool runStore(const QString& platform, int resources, int engagements, const QStringList& more, Figures& f) {
    Store store(resources, engagements);
    if (!store.ready())
        return false;
    TempStore vehicleHome, operatorHome;
    // The last session opens the vehicle board first, then the operator board (its first open of the session, after
    // the other board), and may stop the service.
    return store.runChild(platform, vehicleHome, {"vehicle"}, "empty", f) &&
           store.runChild(platform, operatorHome, {"operator"}, "empty", f) &&
           store.runChild(platform, operatorHome, {"operator"}, "former", f) &&
           store.runChild(platform, vehicleHome, QStringList{"vehicle", "operator", "rounds"} + more, "former", f);
}

int run(const QString& platform) {
    Figures full, small;
    if (!runStore(platform, BoardLoadData::kResources, BoardLoadData::kEngagements, {"leave", "offline"}, full) ||
        !runStore(platform, BoardLoadData::kResources / 10, BoardLoadData::kEngagements / 10, {}, small))
        return 1;

    printBoards(full, BoardLoadData::kResources);
    printBoards(small, BoardLoadData::kResources / 10);

    std::printf("  offline boards at %d resources (floor: C read of the app's cache file, cell map)\n",
                BoardLoadData::kResources);
    for (const QString& kind : {QStringLiteral("vehicle"), QStringLiteral("operator")}) {
        const Series& off = full.wall[kind + " offline"];
        const Series& floor = full.floor[kind + " offline"];
        const double o = off.med(), fl = floor.med(), online = full.wall[kind + " again"].med();
        std::printf("    %-8s click to painted %.1f ms (%s), floor %.1f ms (%s), ratio %.2f (target <= "
                    "1.5: %s); online %.1f ms (target: offline not slower: %s); %zu in cells, the floor %zu\n",
                    qPrintable(kind), o, qPrintable(spread(off)), fl, qPrintable(spread(floor)), o / fl,
                    verdict(o / fl <= 1.5), online, verdict(o <= online), full.placed.value(kind + " offline"),
                    full.floorPlaced.value(kind + " offline"));
    }

    const Series& light = full.wall["leave light"];
    std::printf("  leaving for Settings, click to the Settings page's first paint (floor: from \"Dati Azienda\" %.1f "
                "ms, %s)\n",
                light.med(), qPrintable(spread(light)));
    for (const auto& [name, what] : {std::pair{"leave dashboard", "from the dashboard"},
                                     std::pair{"leave board", "from the 1,000-vehicle board"}}) {
        const Series& s = full.wall[name];
        const double over = s.med() - light.med();
        std::printf("    %-30s %6.1f ms (%s), %+.1f ms over the light page (target <= +10: %s)\n", what, s.med(),
                    qPrintable(spread(s)), over, verdict(over <= 10));
    }

    std::printf("  CPU per %d-resource board open (the app's process, click to painted and its cache idle; the "
                "floor client's process)\n",
                BoardLoadData::kResources);
    for (const QString& kind : {QStringLiteral("vehicle"), QStringLiteral("operator")}) {
        const double a = full.cpu[kind + " again"].med(), fc = full.floorCpu[kind].med();
        std::printf("    %-8s app %.1f ms (%s), floor client %.1f ms, ratio %.2f (target <= 2: %s); the "
                    "first open after the login %.1f ms (empty cache), %.1f ms (a former cache)\n",
                    qPrintable(kind), a, qPrintable(spread(full.cpu[kind + " again"])), fc, a / fc,
                    verdict(a / fc <= 2), full.cpu[kind + " empty"].med(), full.cpu[kind + " former"].med());
    }
    return 0;
}

// A window manager on the X server, when one is installed and the app runs there, as on a desktop.
std::unique_ptr<QProcess> startWindowManager(const QString& platform, QTemporaryDir& dir) {
    if (platform != "xcb" || QStandardPaths::findExecutable("openbox").isEmpty())
        return nullptr;
    auto wm = std::make_unique<QProcess>();
    const QString ready = dir.filePath("wm-ready");
    wm->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm->start("openbox", {"--sm-disable", "--startup", "touch " + ready});
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(ready) && waited.elapsed() < 30000 && wm->state() != QProcess::NotRunning)
        wm->waitForFinished(50);
    if (!QFile::exists(ready)) {
        std::fprintf(stderr, "openbox did not start\n");
        return nullptr;
    }
    return wm;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return runTheApp(argc, argv);
    LocalTimeZone::loadOnce();
    QCoreApplication app(argc, argv);
    BenchCommon::printWarningsOnly();
    const QString platform = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::printf("bench_app_boards: the app's own process (%s), %d resources x 60 days x %d engagements and %d x %d, "
                "medians of %d\n",
                argc > 1 ? argv[1] : "offscreen", BoardLoadData::kResources, BoardLoadData::kEngagements,
                BoardLoadData::kResources / 10, BoardLoadData::kEngagements / 10, kRounds);
    QTemporaryDir wmDir;
    std::unique_ptr<QProcess> wm = startWindowManager(platform, wmDir);
    const int status = run(platform);
    if (wm) {
        wm->terminate();
        wm->waitForFinished(10000);
    }
    return status;
}
