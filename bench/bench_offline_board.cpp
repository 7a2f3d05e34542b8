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
#include "core/utils/local_time_zone.h"
#include "data/repositories/engagement_repository.h"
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

// Each row of a statement handed to a sink of the floor's (board_load_floor.h), column by column.
template <class Sink>
void stepInto(sqlite3* db, const std::string& sql, const std::vector<qint64>& integers,
              const std::vector<std::string>& texts, Sink& sink) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db));
        return;
    }
    int at = 1;
    for (qint64 value : integers)
        sqlite3_bind_int64(statement, at++, value);
    for (const std::string& value : texts)
        sqlite3_bind_text(statement, at++, value.c_str(), int(value.size()), SQLITE_STATIC);
    const int columns = sqlite3_column_count(statement);
    std::vector<std::string> keys;
    for (int i = 0; i < columns; ++i)
        keys.emplace_back(sqlite3_column_name(statement, i));
    std::string text;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        sink.begin();
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                sink.integer(keys[size_t(i)], sqlite3_column_int64(statement, i));
                break;
            case SQLITE_FLOAT:
                sink.real(keys[size_t(i)], sqlite3_column_double(statement, i));
                break;
            default:
                text.assign(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                            size_t(sqlite3_column_bytes(statement, i)));
                sink.text(keys[size_t(i)], text);
            }
        }
        sink.end();
    }
    sqlite3_finalize(statement);
}

// The floor: the resources, the window's engagements and the links of those engagements from the cache file.
// It keeps its connection from round to round with the page cache the app's cache keeps, as the app does.
sqlite3* floorConnection(const QString& path) {
    static QHash<QString, sqlite3*> connections;
    sqlite3*& db = connections[path];
    if (!db) {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    }
    return db;
}

size_t floorRead(const QString& path, bool vehicle, const QString& where, const QVariantList& arguments) {
    sqlite3* db = floorConnection(path);
    BoardLoadFloor::Result result;
    BoardLoadFloor::Instants instants;
    const std::string r = vehicle ? "VE01" : "EM01";
    BoardLoadFloor::ResourceSink resources{result.resources, r + "_ID", r + "_NAME", r + "_ISACTIVE"};
    stepInto(db,
             "SELECT * FROM " + std::string(vehicle ? "VE01_VEHICLES" : "EM01_EMPLOYEES") + " WHERE " + r +
                 "_ID_CM01 = ? AND " + r + "_ISDELETED = 0 ORDER BY " + r + "_POSITION ASC",
             {1}, {}, resources);
    std::vector<qint64> integers;
    std::vector<std::string> texts;
    for (const QVariant& argument : arguments) {
        if (argument.typeId() == QMetaType::Int || argument.typeId() == QMetaType::LongLong)
            integers.push_back(argument.toLongLong());
        else
            texts.push_back(argument.toString().toStdString());
    }
    BoardLoadFloor::EngagementSink engagements{result.engagements, instants};
    stepInto(db, "SELECT * FROM EN01_ENGAGEMENTS WHERE " + where.toStdString() + " ORDER BY EN01_DATE_INI ASC",
             integers, texts, engagements);
    std::string ids;
    for (const BoardLoadFloor::Engagement& engagement : result.engagements)
        ids += (ids.empty() ? "" : ",") + std::to_string(engagement.id);
    const std::string p = vehicle ? "LK02" : "LK01";
    BoardLoadFloor::LinkSink links{result.links, p + "_ID_EN01", p + (vehicle ? "_ID_VE01" : "_ID_EM01")};
    stepInto(db,
             "SELECT * FROM " + std::string(vehicle ? "LK02_LINKS_EN01_VE01" : "LK01_LINKS_EN01_EM01") + " WHERE " + p +
                 "_ID_CM01 = ? AND " + p + "_ISDELETED = 0 AND " + p + "_ID_EN01 IN (" + ids + ")",
             {1}, {}, links);
    result.cells = BoardLoadFloor::cellsOf(result.engagements, result.links);
    return result.cells.placed;
}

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
