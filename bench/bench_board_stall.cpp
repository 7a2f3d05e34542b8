// A planning board opened as the app opens it (the page pushed, its load over HTTP to the data service running as its
// own process, the cache written, the grid painted), at 100, 1,000 and 3,000 vehicles with ten engagements each over
// the 60 days (one link each, every 25th a second one). Measured while it opens:
// - the longest the GUI thread is away from its event loop: the largest gap between the turns of a 1 ms timer, from
//   the push to the painted board. Targets: 50 ms at 1,000 vehicles, 100 ms at 3,000.
// - the time from the push to the first painted board with its cards, against the floor of the same load: the C floor
//   server on a copy of the same store, read by plain requests into structs and the cell map built
//   (board_load_floor.h). Target: at most 2x the floor at 100 and 300 vehicles, where the board's fixed cost shows.
// - the process's resident memory with the board open (target 150 MB at 1,000), and before the first board.
#include "bench_common.h"
#include "bench_processes.h"
#include "board_load_floor.h"
#include "core/utils/local_time_zone.h"
#include "presentation/app/page_factory.h"
#include "presentation/application_theme_binder.h"
#include "presentation/pages/boards/board_fixture.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/board_view.h"
#include "presentation/pages/boards/planning_board_page.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

using BenchCommon::elapsedMs;
using BenchCommon::median;

void fill(TestDataService& service, int vehicles) {
    const int engagements = vehicles * 10;
    service.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                "INSERT INTO VE01_VEHICLES (VE01_ID, VE01_ID_CM01, VE01_NAME, VE01_ISDELETED, "
                                "VE01_ISACTIVE, VE01_POSITION, VE01_IMG_EXT, VE01_ID_CM02) "
                                "SELECT i, 1, 'Veicolo ' || i, 0, 1, i, '', 0 FROM n")
                     .arg(vehicles + 3));
    // The window starts two days before today (5 March 2025) and spans 60 days.
    service.exec(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, EN01_DATE_END, "
            "EN01_DEST_NAME, EN01_DEST_PHONE, EN01_ADDRESS, EN01_MAPS, EN01_NOTE, EN01_CREATION_DATE, "
            "EN01_CHANGE_DATE, EN01_GUID, EN01_ISDELETED, EN01_COLOR_ENG, EN01_ID_DUPLICA) "
            "SELECT i, 1, 'Intervento ' || i, strftime('%Y-%m-%dT%H:%M:%S.000', d), "
            "strftime('%Y-%m-%dT%H:%M:%S.000', d, CASE WHEN i % 10 = 0 THEN '+30 hours' ELSE '+2 hours' END), "
            "'Cliente ' || (i % 50), '02 1234567', 'Via Roma ' || i || ', Milano', "
            "'https://maps.example.com/?q=' || i, 'Portare il carrello e i documenti di trasporto', "
            "strftime('%Y-%m-%dT%H:%M:%S.000', d, '-3 days'), strftime('%Y-%m-%dT%H:%M:%S.000', d, '-1 days'), "
            "'guid-' || i, 0, '&h001e88e5', 0 FROM (SELECT i, datetime('2025-03-03 06:00:00', '+' || "
            "((i * 7919) % 60) || ' days', '+' || ((i % 48) * 15) || ' minutes') AS d FROM n)")
            .arg(1000 + engagements));
    service.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                "INSERT INTO LK02_LINKS_EN01_VE01 (LK02_ID_CM01, LK02_ID_EN01, LK02_ID_VE01, "
                                "LK02_ISDELETED) SELECT 1, i, 4 + (i * 7919) % %2, 0 FROM n UNION ALL "
                                "SELECT 1, i, 4 + (i * 104729) % %2, 0 FROM n WHERE i % 25 = 0")
                     .arg(1000 + engagements)
                     .arg(vehicles));
    service.service().store().checkpoint();
}

// The largest time between two turns of the event loop while it runs: a 1 ms timer's largest gap.
class GapMeter {
public:
    GapMeter() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const double now = elapsedMs(_clock);
            _largest = std::max(_largest, now - _last);
            _last = now;
        });
    }
    void start() {
        _largest = 0;
        _clock.start();
        _last = 0;
        _timer.start();
    }
    double stop() {
        _timer.stop();
        return std::max(_largest, elapsedMs(_clock) - _last);
    }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    double _last = 0;
    double _largest = 0;
};

// Paints of a widget, counted.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

struct Opened {
    double stallMs = 0;
    double drawnMs = 0;
    bool ok = false;
};

// Pushes the board and waits for its first paint with the cards in; the page stays open until the next one.
Opened open(PageTestContext& t, GapMeter& meter) {
    Employee user;
    user.id = 7;
    user.companyId = 1;
    Opened opened;
    QElapsedTimer timer;
    meter.start();
    timer.start();
    Page* page = PageFactory::vehicleCalendarPage(*t.context, user);
    auto* board = qobject_cast<PlanningBoardPage*>(page);
    PaintCounter counter;
    board->view()->grid()->viewport()->installEventFilter(&counter);
    t.show(page);
    int paintsAtLoad = -1;
    opened.ok = waitUntil([&] {
        if (paintsAtLoad < 0 && !board->state()->isLoading() && !board->state()->isFetching())
            paintsAtLoad = counter.paints;
        return paintsAtLoad >= 0 && counter.paints > paintsAtLoad;
    });
    opened.drawnMs = elapsedMs(timer);
    opened.stallMs = meter.stop();
    board->view()->grid()->viewport()->removeEventFilter(&counter);
    return opened;
}

struct Figures {
    double stallMs = 0;
    double worstStallMs = 0;
    double drawnMs = 0;
    double floorMs = 0;
    double residentMb = 0;
    double baseMb = 0;
};

Figures run(int vehicles) {
    BoardFixture::World world(BoardKind::vehicle, BoardFixture::Json::object());
    PageTestContext& t = world.fixture;
    t.prefs.setInt("api_timeout_seconds", 60);
    t.service.exec("INSERT INTO CM01_COMPANY (CM01_ID, CM01_COMPANY_NAME, CM01_ISDELETED) VALUES (1, 'Trasporti', 0), "
                   "(2, 'Vuota', 0)");
    fill(t.service, vehicles);
    t.service.stop();
    QTemporaryDir floorDir;
    const QString storeCopy = floorDir.filePath("floor_server.db");
    QFile::copy(t.service.dataDir() + "/flottaxis_service.db", storeCopy); // before the service opens the store
    const auto service = BenchProcesses::startService(t.service.dataDir());
    Figures figures;
    const InstallationSettings settings = InstallationSettings::loadFrom(t.service.service().installationFilePath(),
                                                                         [](const QString&) { return QString(); });
    const auto floorServer = BenchProcesses::startFloor(storeCopy, storeCopy, settings.accessKey);
    if (!service->ready() || !floorServer->ready()) {
        std::fprintf(stderr, "the data service or the floor server did not start\n");
        return figures;
    }
    t.changeInstallation([&](InstallationSettings& installation) {
        installation.dataServiceBase = "http://127.0.0.1:" + QString::number(service->port());
        installation.accessKey = settings.accessKey;
    });

    BoardLoadFloor::Requests requests;
    requests.root = "http://127.0.0.1:" + QString::number(floorServer->port()) + "/api-new/v1";
    requests.key = settings.accessKey;
    const QDate first = DayWindow::startDay(BoardFixture::now().date(), 0);
    requests.windowFirst = first.toString("yyyy-MM-dd");
    requests.windowLast = first.addDays(DayWindow::pageDays - 1).toString("yyyy-MM-dd");
    QNetworkAccessManager http;

    GapMeter meter;
    figures.baseMb = residentMb();
    std::vector<double> stalls, drawn, floors;
    for (int round = 0; round < 7; ++round) {
        const Opened opened = open(t, meter);
        if (!opened.ok) {
            std::fprintf(stderr, "the board did not load\n");
            return figures;
        }
        if (round == 0) {
            // Once the cache has written the load through and let its rows go.
            waitUntil([&t] { return t.db.idle(); });
            figures.residentMb = residentMb();
        }
        if (round >= 2) {
            stalls.push_back(opened.stallMs);
            drawn.push_back(opened.drawnMs);
            QElapsedTimer timer;
            timer.start();
            BoardLoadFloor::load(http, requests);
            floors.push_back(elapsedMs(timer));
            figures.worstStallMs = std::max(figures.worstStallMs, opened.stallMs);
        }
    }
    figures.stallMs = median(stalls);
    figures.drawnMs = median(drawn);
    figures.floorMs = median(floors);
    return figures;
}

} // namespace

int main(int argc, char* argv[]) {
    // As the app starts: its local-time conversions cost what they cost there.
    LocalTimeZone::loadOnce();
    QApplication app(argc, argv);
    ApplicationThemeBinder::installStyle(); // the app's own look, at the app's cost
    BenchCommon::printWarningsOnly();
    std::printf("bench_board_stall: the vehicle board pushed and painted, 10 engagements per vehicle, medians of 5\n");
    const QList<int> sizes =
        argc > 1 ? QList<int>{QString::fromLocal8Bit(argv[1]).toInt()} : QList<int>{100, 300, 1000, 3000};
    for (int vehicles : sizes) {
        const Figures f = run(vehicles);
        const double target = vehicles >= 3000 ? 100 : 50;
        std::printf("  %d vehicles: longest GUI-thread stall %.1f ms (worst %.1f), target %.0f ms, ratio %.2f%s\n",
                    vehicles, f.stallMs, f.worstStallMs, target, f.stallMs / target,
                    f.stallMs <= target ? "" : "  ** over target **");
        const bool small = vehicles <= 300;
        std::printf("    push to painted board %.1f ms, floor %.1f ms, ratio %.2f%s\n", f.drawnMs, f.floorMs,
                    f.drawnMs / f.floorMs,
                    !small                       ? ""
                    : f.drawnMs <= 2 * f.floorMs ? " (target <= 2: OK)"
                                                 : " (target <= 2: OVER TARGET)");
        // The sizes run one after the other in one process: run one size alone for its own figure.
        // The target is the 1,000 vehicles' board; the others show how memory grows with the board.
        if (vehicles == 1000)
            std::printf("    resident memory with the board open %.0f MB (%.0f MB before it), target 150 MB%s\n",
                        f.residentMb, f.baseMb, f.residentMb <= 150 ? "" : "  ** over target **");
        else
            std::printf("    resident memory with the board open %.0f MB (%.0f MB before it)\n", f.residentMb,
                        f.baseMb);
    }
    return 0;
}
