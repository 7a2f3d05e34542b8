// A planning board's full load at 1,000 resources x 60 days x 10,000 engagements (one link each, every 25th a second
// one), from the start of _loadData to the painted board (a paint of the grid ended after the load laid it out),
// through the real repositories and cache, over HTTP to the data service running as its own process (as it runs
// beside the app). The floor is not ours: the C floor server (floor_server.c, the sqlite3 C API and plain sockets)
// on a copy of the same store, whose answers are checked to be the service's very bytes, read by the same GETs over
// plain QNetworkAccessManager requests, each answer parsed by a SAX reader straight into plain structs and the sorted
// cell map built (board_load_floor.h); and the same floor writing the rows into a SQLite file, as the app's cache
// does. Timed: the reloads of an open board, and the board's first open (a new board on the page's world, its load
// from the start to the painted board) with the cache file as a former session left it and its digests cold, as
// after a login; the very first load of the process, into an empty cache, is printed too. The app's CPU time per
// load (every thread of the process, until the cache has written what the load brought) against the floor
// client's. Targets: at 1,000 resources the load under 100 ms on a quiet machine, first open included, and the
// CPU at most 2x the floor client's; at 100 resources at most 1.5x the floor. Also the service's link read by ids at
// 1,000, 10,000 and 20,000 ids, which must grow linearly.
#include "bench_common.h"
#include "bench_processes.h"
#include "board_load_data.h"
#include "board_load_floor.h"
#include "core/utils/heap_warm_up.h"
#include "core/utils/local_time_zone.h"
#include "data_store.h"
#include "presentation/application_theme_binder.h"
#include "presentation/pages/boards/board_fixture.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/board_view.h"
#include "query_translator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using BenchCommon::elapsedMs;
using BenchCommon::median;

using BoardLoadData::kEngagements;
using BoardLoadData::kResources;

// The CPU time of every thread of this process, in milliseconds.
double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A commit of another connection on the cache file: the cache's digests of what it wrote no longer stand, as in a
// new session on the file an earlier one left.
void commitFromAnotherConnection(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS bench_other_connection (x INTEGER); "
                 "INSERT INTO bench_other_connection VALUES (1)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// When the board's grid ended a paint and when the state last laid it out, on one clock.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* viewport, BoardState* state) {
        _clock.start();
        viewport->installEventFilter(this);
        connect(state, &BoardState::layoutChanged, this, [this] { laidOut = _clock.nsecsElapsed(); });
    }
    qint64 now() const { return _clock.nsecsElapsed(); }
    bool eventFilter(QObject*, QEvent* event) override {
        // Queued: it runs once the paint (and the flush it is part of) has returned to the event loop.
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(
                this, [this] { painted = _clock.nsecsElapsed(); }, Qt::QueuedConnection);
        return false;
    }
    qint64 painted = -1;
    qint64 laidOut = -1;

private:
    QElapsedTimer _clock;
};

// The floor's cache: a file with the app's cache tables.
sqlite3* floorCache(const QString& appCache, const QString& path) {
    sqlite3* source = nullptr;
    sqlite3* db = nullptr;
    sqlite3_open_v2(appCache.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(path.toUtf8().constData(), &db);
    // As the app's cache is kept.
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(source, "SELECT sql FROM sqlite_master WHERE type = 'table' AND sql IS NOT NULL", -1, &tables,
                       nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW)
        sqlite3_exec(db, reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)), nullptr, nullptr, nullptr);
    sqlite3_finalize(tables);
    sqlite3_close(source);
    return db;
}

size_t placedIn(const CellMap& map) {
    size_t placed = 0;
    for (const CellMap::Cell& cell : map.cells())
        placed += size_t(cell.engagements.size());
    return placed;
}

struct Timed {
    double wallMs = -1;
    double cpuMs = -1;
};

// Waits for the board's load that began at start to be painted, then for the cache to have written what it brought.
bool painted(const PaintWatch& watch, qint64 start, const BoardState& state) {
    const auto done = [&] {
        return !state.isFetching() && !state.isLoading() && watch.laidOut >= start && watch.painted >= watch.laidOut;
    };
    while (!done() && watch.now() - start < 60'000'000'000LL)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

bool cacheIdle(DatabaseHelper& db) {
    QElapsedTimer waited;
    waited.start();
    while (!db.idle() && waited.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return db.idle();
}

int run(BoardKind kind, int resourceCount, int engagementCount) {
    const bool vehicle = kind == BoardKind::vehicle;
    const bool full = resourceCount == kResources;
    BoardFixture::World world(kind);
    world.fixture.prefs.setInt("api_timeout_seconds", 60);
    BoardLoadData::fill(world.fixture.service, resourceCount, engagementCount);
    DataStore& store = world.fixture.service.service().store();
    world.fixture.service.stop();
    const QString dataDir = world.fixture.service.dataDir();
    QTemporaryDir floorDir;
    const QString storeCopy = floorDir.filePath("floor_server.db");
    QFile::copy(dataDir + "/flottaxis_service.db", storeCopy); // before the service opens the store
    const auto service = BenchProcesses::startService(dataDir);
    // The service's executable wrote its address into the installation file at its start.
    const InstallationSettings settings = InstallationSettings::loadFrom(
        world.fixture.service.service().installationFilePath(), [](const QString&) { return QString(); });
    InstallationSettings::setInstance(settings);
    const auto floorServer = BenchProcesses::startFloor(storeCopy, storeCopy, settings.accessKey);
    if (!service->ready() || !floorServer->ready())
        return 1;

    BoardLoadFloor::Requests requests;
    requests.root = "http://127.0.0.1:" + QString::number(floorServer->port()) + "/api-new/v1";
    requests.key = settings.accessKey;
    requests.vehicle = vehicle;
    const QDate today = BoardFixture::now().date();
    requests.windowFirst = DayWindow::startDay(today, 0).toString("yyyy-MM-dd");
    requests.windowLast = DayWindow::startDay(today, 0).addDays(DayWindow::pageDays - 1).toString("yyyy-MM-dd");
    QNetworkAccessManager http;
    QTemporaryDir cacheDir;
    awaitTask(world.fixture.db.query("EN01_ENGAGEMENTS")); // the app's cache file and its tables exist
    const QString appCache = world.fixture.dir.filePath("cache/flottaxis_cache.db");
    sqlite3* cache = floorCache(appCache, cacheDir.filePath("floor.db"));

    // The floor server answers every request of the load with the service's very bytes.
    {
        BoardLoadFloor::Requests ours = requests;
        ours.root = settings.dataServiceBase + "/api-new/v1";
        const BoardLoadFloor::Result floor = BoardLoadFloor::load(http, requests);
        const QStringList endpoints = requests.first() + requests.links(floor.engagements);
        const std::vector<QByteArray> theirs = BoardLoadFloor::getAll(http, requests, endpoints);
        const std::vector<QByteArray> mine = BoardLoadFloor::getAll(http, ours, endpoints);
        for (qsizetype i = 0; i < endpoints.size(); ++i)
            if (mine[size_t(i)] != theirs[size_t(i)] || mine[size_t(i)].isEmpty()) {
                std::fprintf(stderr, "the floor server's answer differs: %s\n", qPrintable(endpoints[i].left(80)));
                if (qEnvironmentVariableIsSet("BENCH_KEEP_ANSWERS")) {
                    QFile mineFile(QDir::temp().filePath("bench_service_answer.json"));
                    QFile theirsFile(QDir::temp().filePath("bench_floor_answer.json"));
                    if (mineFile.open(QIODevice::WriteOnly) && theirsFile.open(QIODevice::WriteOnly)) {
                        mineFile.write(mine[size_t(i)]);
                        theirsFile.write(theirs[size_t(i)]);
                    }
                }
                return 1;
            }
    }

    // BENCH_APP_ON_FLOOR points the app at the floor server, which tells the client's share from the service's.
    if (qEnvironmentVariableIsSet("BENCH_APP_ON_FLOOR")) {
        InstallationSettings onFloor = settings;
        onFloor.dataServiceBase = "http://127.0.0.1:" + QString::number(floorServer->port());
        InstallationSettings::setInstance(onFloor);
    }
    DatabaseHelper& db = world.fixture.db;
    // A board's first open: a new state and its body, as the page makes them, from the start of the state to the
    // painted board.
    const auto firstOpen = [&]() -> Timed {
        auto state = std::make_unique<BoardState>(kind, *world.fixture.context, world.user);
        Timed timed;
        {
            BoardView view(state.get());
            view.resize(1600, 900);
            view.show();
            PaintWatch watch(view.grid()->viewport(), state.get());
            const double cpu = processCpuMs();
            const qint64 start = watch.now();
            state->initState();
            if (!painted(watch, start, *state))
                return timed;
            timed.wallMs = (watch.painted - start) / 1e6;
            if (cacheIdle(db))
                timed.cpuMs = processCpuMs() - cpu;
        }
        state.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return timed;
    };
    // The process's first load, into the empty cache.
    const Timed veryFirst = firstOpen();
    if (veryFirst.wallMs < 0) {
        std::fprintf(stderr, "the first load did not end\n");
        return 1;
    }
    std::vector<double> opens, openCpus;
    for (int round = 0; round < 5; ++round) {
        commitFromAnotherConnection(appCache);
        const Timed open = firstOpen();
        if (open.wallMs < 0) {
            std::fprintf(stderr, "a first open did not end\n");
            return 1;
        }
        opens.push_back(open.wallMs);
        openCpus.push_back(open.cpuMs);
    }

    // The board's body as the page shows it, painted offscreen in a window of a desktop's size.
    BoardView view(world.state.get());
    view.resize(1600, 900);
    view.show();
    PaintWatch watch(view.grid()->viewport(), world.state.get());
    world.state->initState();
    if (!world.loaded()) {
        std::fprintf(stderr, "the board's load did not end\n");
        return 1;
    }
    std::vector<double> loads, floors, cachedFloors, loadCpus, floorCpus;
    size_t placed = 0, floorPlaced = 0;
    int floorRequests = 0;
    // BENCH_BOARD_ROUNDS runs more reloads, for a profile of them.
    const int rounds = std::max(11, qEnvironmentVariableIntValue("BENCH_BOARD_ROUNDS"));
    for (int round = 0; round < rounds; ++round) {
        const qint64 start = watch.now();
        const double cpu = processCpuMs();
        awaitTask(world.state->loadData());
        // The clock stops when a paint has ended after the load's last layout of the grid.
        if (!painted(watch, start, *world.state)) {
            std::fprintf(stderr, "the board was not painted after its load\n");
            return 1;
        }
        const double loadMs = (watch.painted - start) / 1e6;
        cacheIdle(db);
        const double loadCpu = processCpuMs() - cpu;
        placed = placedIn(world.state->engagementsByCell());

        QElapsedTimer timer;
        timer.start();
        const double floorCpu = processCpuMs();
        const BoardLoadFloor::Result floor = BoardLoadFloor::load(http, requests);
        const double floorMs = elapsedMs(timer);
        const double floorCpuMs = processCpuMs() - floorCpu;
        floorPlaced = floor.cells.placed;
        floorRequests = floor.requests;

        timer.restart();
        BoardLoadFloor::load(http, requests, cache);
        const double cachedMs = elapsedMs(timer);
        if (round >= 2) {
            loads.push_back(loadMs);
            floors.push_back(floorMs);
            cachedFloors.push_back(cachedMs);
            loadCpus.push_back(loadCpu);
            floorCpus.push_back(floorCpuMs);
        }
    }
    sqlite3_close(cache);
    if (placed != floorPlaced)
        std::fprintf(stderr, "the board placed %zu engagements in cells, the floor %zu\n", placed, floorPlaced);
    const double l = median(loads);
    const double f = median(floors);
    const double c = median(cachedFloors);
    const double o = median(opens);
    std::printf("  %s board, %d resources: %zu engagements in cells, %d requests\n", vehicle ? "vehicle " : "operator",
                resourceCount, placed, floorRequests);
    std::printf("    floor (C floor server, plain client, cell map) %.1f ms; with the cache write %.1f ms\n", f, c);
    if (full) {
        std::printf("    reload to the painted board %.1f ms (target < 100 on a quiet machine: %s), ratio %.2f to the "
                    "floor\n",
                    l, l < 100 ? "OK" : "OVER TARGET", l / f);
        std::printf("    first open after login (cold digests) %.1f ms (target < 100: %s), ratio %.2f to the floor, "
                    "%.2f to the floor with the cache write\n",
                    o, o < 100 ? "OK" : "OVER TARGET", o / f, o / c);
    } else {
        std::printf("    reload to the painted board %.1f ms, ratio %.2f (target <= 1.5: %s)\n", l, l / f,
                    l / f <= 1.5 ? "OK" : "OVER TARGET");
        std::printf("    first open after login (cold digests) %.1f ms, ratio %.2f (target <= 1.5: %s)\n", o, o / f,
                    o / f <= 1.5 ? "OK" : "OVER TARGET");
    }
    std::printf("    the process's first load, into an empty cache, %.1f ms\n", veryFirst.wallMs);
    const double lc = median(loadCpus);
    const double fc = median(floorCpus);
    std::printf("    app CPU per load %.1f ms (first open %.1f ms), floor client %.1f ms, ratio %.2f (target <= 2: "
                "%s)\n",
                lc, median(openCpus), fc, lc / fc, lc / fc <= 2 ? "OK" : "OVER TARGET");

    if (vehicle && full) {
        // The service's own link read by ids (no HTTP: a request line of 20,000 ids is past its limit).
        const ResourceInfo& links = *store.resource("LK02_LINKS_EN01_VE01");
        std::printf("  link read by ids in the service:");
        for (int count : {1000, 10000, 20000}) {
            QByteArray ids;
            for (int i = 0; i < count; ++i)
                ids += (ids.isEmpty() ? "" : ",") + QByteArray::number(1001 + i);
            std::vector<double> times;
            for (int round = 0; round < 7; ++round) {
                QElapsedTimer timer;
                timer.start();
                const std::string body = store.list(links, "LK02_ID_CM01=1&LK02_ISDELETED=0&LK02_ID_EN01_in=" + ids);
                times.push_back(elapsedMs(timer));
            }
            std::printf("  %d ids %.1f ms", count, median(times));
        }
        std::printf("\n");
    }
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
    std::printf("bench_board_load: %d resources x 60 days x %d engagements and %d x %d, medians of 9 reloads and 5 "
                "first opens\n",
                kResources, kEngagements, kResources / 10, kEngagements / 10);
    // "vehicle" or "operator" runs one board only (for profiling one of them); "small" the 100-resource boards only.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool small = only == "small";
    for (BoardKind kind : {BoardKind::vehicle, BoardKind::employee}) {
        if ((only == "vehicle" && kind != BoardKind::vehicle) || (only == "operator" && kind != BoardKind::employee))
            continue;
        if (!small && run(kind, kResources, kEngagements) != 0)
            return 1;
        if ((small || only.isEmpty()) && run(kind, kResources / 10, kEngagements / 10) != 0)
            return 1;
    }
    return 0;
}
