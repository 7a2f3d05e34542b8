// The planning board offline at 1,000 resources x 60 days x 10,000 engagements: from the page's push to the painted
// board (its vehicles or operators, the window's engagements and their links read from the cache, the cell map
// built, the grid painted), with the cache as the online board left it. The floor is a C read of the same resource,
// window and link rows from the app's cache file (the sqlite3 C API, each row into a plain struct, dates read by
// hand) and the sorted cell map built. The same push online (the stand-in service in this process) is printed
// beside it. Target: at most 1.5x the floor, and never slower than the online board.
#include "bench_common.h"
#include "board_load_data.h"
#include "board_load_floor.h"
#include "core/database/database_helper.h"
#include "core/utils/heap_warm_up.h"
#include "core/utils/local_time_zone.h"
#include "data/repositories/engagement_repository.h"
#include "offline_board_floor.h"
#include "presentation/application_theme_binder.h"
#include "presentation/pages/boards/board_fixture.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/board_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using BenchCommon::elapsedMs;
using BenchCommon::median;
using OfflineBoardFloor::floorRead;

// When the grid of the board on top ended a paint after the board last laid it out.
class BoardPaintWatch : public QObject {
public:
    explicit BoardPaintWatch(PageTestContext& t) : _t(t) {
        _clock.start();
        qApp->installEventFilter(this);
    }
    ~BoardPaintWatch() override { qApp->removeEventFilter(this); }
    qint64 now() const { return _clock.nsecsElapsed(); }
    void follow(PlanningBoardPage* board) {
        painted = laidOut = -1;
        _board = board;
        connect(board->state(), &BoardState::layoutChanged, this, [this] { laidOut = _clock.nsecsElapsed(); });
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && _board && _board->view() && watched == _board->view()->grid()->viewport())
            QMetaObject::invokeMethod(
                this, [this] { painted = _clock.nsecsElapsed(); }, Qt::QueuedConnection);
        return false;
    }
    bool done() const {
        return _board && !_board->state()->isLoading() && !_board->state()->isFetching() && laidOut >= 0 &&
               painted >= laidOut;
    }
    qint64 painted = -1;
    qint64 laidOut = -1;

private:
    PageTestContext& _t;
    QPointer<PlanningBoardPage> _board;
    QElapsedTimer _clock;
};

// Pushes a new board page alone on the stack; gives the time to its painted board, or -1.
double push(PageTestContext& t, BoardPaintWatch& watch, bool vehicle, size_t& placed) {
    QCoreApplication::sendPostedEvents();
    const qint64 start = watch.now();
    Page* page = vehicle ? PageFactory::vehicleCalendarPage(*t.context, BoardFixture::boardUser())
                         : PageFactory::employeeCalendarPage(*t.context, BoardFixture::boardUser());
    auto* board = qobject_cast<PlanningBoardPage*>(page);
    watch.follow(board);
    t.show(page);
    if (!waitUntil([&] { return watch.done(); }, 60000))
        return -1;
    placed = 0;
    for (const CellMap::Cell& cell : board->state()->engagementsByCell().cells())
        placed += size_t(cell.engagements.size());
    const double ms = (watch.painted - start) / 1e6;
    // Whatever the push left to the cache ends before the next round.
    waitUntil([&] { return t.db.idle(); }, 60000);
    return ms;
}

int run(BoardKind kind) {
    const bool vehicle = kind == BoardKind::vehicle;
    BoardFixture::World world(kind);
    PageTestContext& t = world.fixture;
    t.prefs.setInt("api_timeout_seconds", 60);
    t.window->resize(1600, 900);
    BoardLoadData::fill(t.service);
    BoardPaintWatch watch(t);
    // More rounds for a profile of the offline board, where they outweigh the setting up.
    const int offlineRounds = qEnvironmentVariableIntValue("BENCH_OFFLINE_ROUNDS");
    const int rounds = 7;
    std::vector<double> online, offline, floors;
    size_t placedOnline = 0, placedOffline = 0, placedFloor = 0;
    // The first push writes the cache as an online board does.
    if (push(t, watch, vehicle, placedOnline) < 0) {
        std::fprintf(stderr, "the online board did not load\n");
        return 1;
    }
    for (int round = 0; round < rounds; ++round) {
        const double ms = push(t, watch, vehicle, placedOnline);
        if (ms < 0)
            return 1;
        online.push_back(ms);
    }
    world.goOffline();
    const QString cacheFile = t.dir.filePath("cache/flottaxis_cache.db");
    const QDate today = BoardFixture::now().date();
    const std::optional<QDateTime> start = DayWindow::startDay(today, 0).startOfDay();
    const std::optional<QDateTime> end = DayWindow::startDay(today, 0).addDays(DayWindow::pageDays - 1).startOfDay();
    QString where;
    QVariantList arguments;
    EngagementRepository::offlineWindowQuery(1, start, end, where, arguments);
    // The console lines of the offline reads go nowhere: they are not what is measured.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    for (int round = 0; round < std::max(rounds, offlineRounds); ++round) {
        const double ms = push(t, watch, vehicle, placedOffline);
        if (ms < 0) {
            qInstallMessageHandler(previous);
            std::fprintf(stderr, "the offline board did not load\n");
            return 1;
        }
        offline.push_back(ms);
        QElapsedTimer timer;
        timer.start();
        placedFloor = floorRead(cacheFile, vehicle, where, arguments);
        floors.push_back(elapsedMs(timer));
    }
    qInstallMessageHandler(previous);
    if (placedOffline != placedFloor || placedOffline != placedOnline)
        std::fprintf(stderr, "engagements in cells: offline %zu, floor %zu, online %zu\n", placedOffline, placedFloor,
                     placedOnline);
    const double o = median(offline);
    const double f = median(floors);
    const double n = median(online);
    std::printf("  %s board offline: push to painted %.1f ms, floor (C read of the cache, cell map) %.1f ms, ratio "
                "%.2f (target <= 1.5: %s); online push %.1f ms (target: offline not slower: %s); %zu in cells\n",
                vehicle ? "vehicle " : "operator", o, f, o / f, o / f <= 1.5 ? "OK" : "OVER TARGET", n,
                o <= n ? "OK" : "OVER TARGET", placedOffline);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // As the app starts: its local-time conversions cost what they cost there.
    LocalTimeZone::loadOnce();
    HeapWarmUp::keepFreedMemory(); // as the app's start does
    QApplication app(argc, argv);
    ApplicationThemeBinder::installStyle(); // the app's own look, at the app's cost
    BenchCommon::printWarningsOnly();
    std::printf("bench_offline_board: %d resources x 60 days x %d engagements, medians of 7 pushes\n",
                BoardLoadData::kResources, BoardLoadData::kEngagements);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only != "operator" && run(BoardKind::vehicle) != 0)
        return 1;
    return only == "vehicle" ? 0 : run(BoardKind::employee);
}
