// The real app's resident memory with the vehicle board of 1,000 vehicles open (target 150 MB), and at the login
// page before it. The app runs as a process of its own (this program started again with a flag of its own), its own
// start-up, against the data service's executable on the board load's rows (1,000 vehicles and operators, 60 days,
// 10,000 engagements), both processes apart from this one so that neither's memory is counted. In the child a user
// logs in on the login page, opens the vehicle board from the menu, and once the board has painted after its load and
// its trailing work (the cache write) has ended, the child reads its own memory and ends as its window is closed.
// Besides the figure, what it is made of: mapped files against anonymous memory, the heap the allocator holds against
// what is in use, and the resident size once the allocator gave back what it holds free. Run as
// `xvfb-run -s "-screen 0 1920x1080x24" bench_app_memory xcb` it measures on an X server, as a desktop runs the app;
// with BENCH_MAPS set it lists the resident memory by mapping, to see what grew.
#include "app_login_seed.h"
#include "bench_processes.h"
#include "board_load_data.h"
#include "core/utils/clock.h"
#include "core/utils/local_time_zone.h"
#include "data/repositories/employee_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/app_main.h"
#include "presentation/app/navigator.h"
#include "presentation/app/window_persistence.h"
#include "presentation/main_window.h"
#include "presentation/pages/boards/board_fixture.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/planning_board_page.h"
#include "presentation/pages/login/accent_button.h"
#include "presentation/pages/login/login_page.h"
#include "presentation/pages/shell/group_menu_popup.h"
#include "presentation/pages/shell/hover_toolbar_button.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "support/app_child.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

const char kChildFlag[] = "--run-the-app-and-open-the-vehicle-board";

// A field of /proc/self/status or /proc/self/smaps_rollup, in MB.
double procMb(const char* file, const QByteArray& field) {
    QFile status(QString::fromLatin1(file));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// One line the parent reads back: the resident size, its peak, and what they are made of.
void printMemory(const char* where) {
    const struct mallinfo2 heap = mallinfo2();
    std::printf("MEMORY %s rss %.1f hwm %.1f anon %.1f file %.1f heap %.1f inuse %.1f free %.1f mmapped %.1f\n", where,
                procMb("/proc/self/status", "VmRSS"), procMb("/proc/self/status", "VmHWM"),
                procMb("/proc/self/smaps_rollup", "Anonymous"),
                procMb("/proc/self/status", "RssFile") + procMb("/proc/self/status", "RssShmem"),
                double(heap.arena + heap.hblkhd) / 1048576.0, double(heap.uordblks + heap.hblkhd) / 1048576.0,
                double(heap.fordblks) / 1048576.0, double(heap.hblkhd) / 1048576.0);
    std::fflush(stdout);
}

// With BENCH_MAPS set: the resident memory by what is mapped (a file, the heap, anonymous memory), largest first.
void printMaps() {
    if (!qEnvironmentVariableIsSet("BENCH_MAPS"))
        return;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    QHash<QByteArray, double> byName;
    QByteArray name;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && words[0].contains('-') && !line.endsWith(':'))
            name = words.size() >= 6 ? words[5] : QByteArray("[anonymous]");
        else if (line.startsWith("Rss:"))
            byName[name] += words.value(1).toDouble() / 1024.0;
    }
    QList<std::pair<double, QByteArray>> sorted;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    for (qsizetype i = 0; i < qMin<qsizetype>(sorted.size(), 15); ++i)
        std::printf("MAP %6.1f MB %s\n", sorted[i].first, sorted[i].second.constData());
}

// The user's steps, each taken once what it needs shows; polled, since each waits on what the app shows.
class User : public QObject {
public:
    User() {
        _poll.setInterval(20);
        connect(&_poll, &QTimer::timeout, this, [this] { _step(); });
        _poll.start();
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && _grid && watched == _grid->viewport())
            _gridPainted = true;
        else if (event->type() == QEvent::Paint && _window && watched->isWidgetType() &&
                 _window->isAncestorOf(static_cast<QWidget*>(watched)))
            _windowPainted = true;
        return false;
    }

private:
    enum class Stage { window, loginShown, loggedIn, boardOpening, boardSettling, done };

    void _step() {
        switch (_stage) {
        case Stage::window:
            if (!WindowPersistence::isShown())
                return;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* main = qobject_cast<MainWindow*>(widget))
                    _window = main;
            if (!_window || !_login() || _login()->isAutoLogin())
                return;
            // A desktop's window, as the board is used.
            _window->resize(1600, 900);
            _windowPainted = false;
            _stage = Stage::loginShown;
            return;
        case Stage::loginShown: {
            if (!_windowPainted)
                return;
            printMemory("login");
            AppLoginSeed::logIn(*_login());
            _stage = Stage::loggedIn;
            return;
        }
        case Stage::loggedIn: {
            Page* page = _window->navigator().currentPage();
            TopMenuBar* bar = page && !_login() ? page->findChild<TopMenuBar*>() : nullptr;
            if (!bar || !bar->isVisible() || bar->isNavigating())
                return;
            // The wide bar: the board is in the "Calendari" group, or a button of its own in the quick layout.
            if (HoverToolbarButton* own = bar->button("Cal. Veicoli")) {
                QTest::mouseClick(own, Qt::LeftButton);
            } else if (HoverToolbarButton* group = bar->button("Calendari")) {
                QTest::mouseClick(group, Qt::LeftButton);
                GroupMenuPopup* popup = bar->openPopup();
                QAbstractButton* item = popup ? popup->item("Calendario Veicoli") : nullptr;
                if (!item) {
                    _fail("the menu has no \"Calendario Veicoli\"");
                    return;
                }
                QTest::mouseClick(item, Qt::LeftButton);
            } else {
                _fail("the menu has no calendars");
                return;
            }
            _stage = Stage::boardOpening;
            return;
        }
        case Stage::boardOpening: {
            auto* board = qobject_cast<PlanningBoardPage*>(_window->navigator().currentPage());
            if (!board)
                return;
            if (!_grid) {
                _grid = board->findChild<BoardGrid*>();
                _gridPainted = false;
                connect(board->state(), &BoardState::layoutChanged, this, [this] { _gridPainted = false; });
            }
            // A paint of the grid after the load's last layout.
            if (!_grid || board->state()->isLoading() || board->state()->isFetching() || !_gridPainted)
                return;
            _stage = Stage::boardSettling;
            _settle();
            return;
        }
        case Stage::boardSettling:
        case Stage::done:
            return;
        }
    }

    // The load's trailing work (the cache write, what is freed off the UI thread) ends, and it stays so for 2 s.
    void _settle() {
        if (!_quiet()) {
            QTimer::singleShot(50, this, [this] { _settle(); });
            return;
        }
        QTimer::singleShot(2000, this, [this] {
            if (!_quiet()) {
                _settle();
                return;
            }
            _stage = Stage::done;
            _poll.stop();
            // What the board holds, so that the figure is known to be of the whole load.
            size_t placed = 0;
            if (auto* board = qobject_cast<PlanningBoardPage*>(_window->navigator().currentPage()))
                for (const CellMap::Cell& cell : board->state()->engagementsByCell().cells())
                    placed += size_t(cell.engagements.size());
            std::printf("BOARD vehicles %d placed %zu\n", _vehicles(), placed);
            printMemory("board");
            printMaps();
            malloc_trim(0);
            printMemory("trimmed");
            _window->close();
        });
    }

    bool _quiet() const { return _window->context().tasks().running() == 0 && _window->context().database().idle(); }

    int _vehicles() const {
        auto* board = qobject_cast<PlanningBoardPage*>(_window->navigator().currentPage());
        return board ? int(board->state()->vehicles().size()) : 0;
    }

    LoginPage* _login() const { return _window ? _window->findChild<LoginPage*>() : nullptr; }

    void _fail(const char* why) {
        std::printf("FAILED %s\n", why);
        std::fflush(stdout);
        _poll.stop();
        _stage = Stage::done;
        _window->close();
    }

    QTimer _poll;
    Stage _stage = Stage::window;
    QPointer<MainWindow> _window;
    QPointer<BoardGrid> _grid;
    bool _windowPainted = false;
    bool _gridPainted = false;
};

// The child: the app as its executable starts it, on the day the rows were laid out around.
int runTheApp(int argc, char* argv[]) {
    LocalTimeZone::loadOnce();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Flottaxis");
    QApplication::setOrganizationName("Flottaxis");
    Clock::setInstance(std::make_shared<FixedClock>(BoardFixture::now()));
    User user;
    return AppMain::run(app);
}

// The child's figure at a point: resident, peak and the rest, by name.
struct Figures {
    double rss = -1, hwm = -1, anon = -1, file = -1, heap = -1, inuse = -1, held = -1, mmapped = -1;
};

Figures figuresAt(const QByteArray& output, const QByteArray& where) {
    Figures f;
    const QByteArray marker = "MEMORY " + where + ' ';
    const qsizetype at = output.indexOf(marker);
    if (at < 0)
        return f;
    const QList<QByteArray> words =
        output.mid(at + marker.size(), output.indexOf('\n', at) - at - marker.size()).split(' ');
    for (qsizetype i = 0; i + 1 < words.size(); i += 2) {
        const double value = words[i + 1].toDouble();
        const QByteArray& name = words[i];
        (name == "rss"     ? f.rss
         : name == "hwm"   ? f.hwm
         : name == "anon"  ? f.anon
         : name == "file"  ? f.file
         : name == "heap"  ? f.heap
         : name == "inuse" ? f.inuse
         : name == "free"  ? f.held
                           : f.mmapped) = value;
    }
    return f;
}

int run(const QString& platform) {
    TestDataService seeded;
    // The password is scrambled with the installation's key.
    seeded.installSettings();
    seeded.service().seed(AppLoginSeed::rows());
    BoardLoadData::fill(seeded);
    // The board shows the active ones (one of the seed's is not).
    int active = 0;
    for (const auto& row : seeded.rows("VE01_VEHICLES"))
        active += row.value("VE01_ISACTIVE", 0) == 1 && row.value("VE01_ISDELETED", 0) == 0;
    seeded.stop();
    const auto service = BenchProcesses::startService(seeded.dataDir());
    if (!service->ready())
        return 1;
    // The service's executable wrote its address into the installation file at its start.
    const InstallationSettings settings = InstallationSettings::loadFrom(seeded.service().installationFilePath(),
                                                                         [](const QString&) { return QString(); });

    TempStore home;
    QProcessEnvironment environment;
    if (!AppChild::environment(home, settings.dataServiceBase, settings.accessKey, seeded.scramblerKey(), environment))
        return 1;
    environment.insert("TZ", "Europe/Rome");
    environment.insert("LC_ALL", "C.UTF-8");
    if (!platform.isEmpty())
        environment.insert("QT_QPA_PLATFORM", platform);
    QProcess app;
    if (!AppChild::start(app, environment, {kChildFlag})) {
        std::fprintf(stderr, "the app did not start\n");
        return 1;
    }
    // Until it has ended (the start-up, the login, the board's load and the way out take seconds, not minutes).
    QByteArray output;
    app.waitForFinished(600000);
    output += app.readAllStandardOutput();
    const QByteArray errors = app.readAllStandardError();
    const Figures login = figuresAt(output, "login");
    const Figures board = figuresAt(output, "board");
    const Figures trimmed = figuresAt(output, "trimmed");
    if (board.rss < 0 || app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0) {
        std::fprintf(stderr, "the app did not measure the board (exit %d)\n%s%s\n", app.exitCode(), output.constData(),
                     errors.constData());
        return 1;
    }
    const qsizetype shown = output.indexOf("BOARD vehicles ");
    const QList<QByteArray> held = output.mid(shown, output.indexOf('\n', shown) - shown).split(' ');
    const int vehicles = held.value(2).toInt();
    const int placed = held.value(4).toInt();
    if (vehicles != active) {
        std::fprintf(stderr, "the board holds %d vehicles, not the %d active ones\n", vehicles, active);
        return 1;
    }
    std::printf("  at the login page: resident %.0f MB (peak %.0f MB)\n", login.rss, login.hwm);
    std::printf("  real app, vehicle board of %d vehicles open (%d engagements in cells): resident %.0f MB (peak %.0f "
                "MB), target 150 MB: %s\n",
                vehicles, placed, board.rss, board.hwm, board.rss <= 150 ? "OK" : "OVER TARGET");
    std::printf("    made of: mapped files %.0f MB, anonymous %.0f MB; the allocator's heap %.0f MB (%.0f in use, %.0f "
                "held free, %.0f in mapped blocks); at the login page %.0f MB of heap in use\n",
                board.file, board.anon, board.heap, board.inuse, board.held, board.mmapped, login.inuse);
    std::printf("    once the allocator gave back what it held free: resident %.0f MB\n", trimmed.rss);
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("MAP "))
            std::printf("      %s\n", line.mid(4).constData());
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return runTheApp(argc, argv);
    QCoreApplication app(argc, argv);
    std::printf("bench_app_memory: the app's own process (%s), %d vehicles x 60 days x %d engagements\n",
                argc > 1 ? argv[1] : "offscreen", BoardLoadData::kResources, BoardLoadData::kEngagements);
    // A platform named on the command line in place of offscreen: "xcb" under an X server (xvfb-run) as a desktop has.
    return run(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
}
