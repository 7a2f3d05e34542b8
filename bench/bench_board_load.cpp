// A planning board's full load at 1,000 resources x 60 days x 10,000 engagements (one link each, every 25th a second
// one), from the start of _loadData to the built cell map, through the real repositories and cache, over HTTP to the
// data service running as its own process (as it runs beside the app), against a floor that sends the same GETs to
// the same service with plain QNetworkAccessManager requests, reads each answer into plain structs and builds the
// sorted cell map (board_load_floor.h); and the same floor writing the rows into a SQLite file, as the app's cache
// does. Targets: the load under 200 ms and at most 3x the floor. Also the service's link read by ids at 1,000, 10,000
// and 20,000 ids, which must grow linearly.
#include "bench_common.h"
#include "board_load_floor.h"
#include "data_store.h"
#include "presentation/pages/boards/board_fixture.h"
#include "query_translator.h"

#include <QApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using BenchCommon::elapsedMs;
using BenchCommon::median;

constexpr int kResources = 1000;
constexpr int kEngagements = 10000;

void fill(TestDataService& service) {
    service.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                "INSERT INTO VE01_VEHICLES (VE01_ID, VE01_ID_CM01, VE01_NAME, VE01_ISDELETED, "
                                "VE01_ISACTIVE, VE01_POSITION, "
                                "VE01_IMG_EXT, VE01_ID_CM02) SELECT i, 1, 'Veicolo ' || i, 0, 1, i, '', 0 FROM n")
                     .arg(kResources));
    service.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 13 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                "INSERT INTO EM01_EMPLOYEES (EM01_ID, EM01_ID_CM01, EM01_NAME, EM01_SURNAME, "
                                "EM01_ISDELETED, EM01_ISACTIVE, EM01_HIDDEN, EM01_ISADMIN, EM01_POSITION, "
                                "EM01_ID_CM02, EM01_MOBILE_PHONE) SELECT i, 1, 'Nome' || i, 'Cognome', 0, 1, 0, 0, "
                                "i, 0, '333' || i FROM n")
                     .arg(kResources + 10));
    // The window starts two days before today (5 March 2025) and spans 60 days.
    service.exec(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, EN01_DATE_END, "
            "EN01_DEST_NAME, EN01_DEST_PHONE, EN01_ADDRESS, EN01_MAPS, EN01_NOTE, EN01_CREATION_DATE, "
            "EN01_CHANGE_DATE, "
            "EN01_GUID, EN01_ISDELETED, EN01_COLOR_ENG, EN01_ID_DUPLICA) "
            "SELECT i, 1, 'Intervento ' || i, strftime('%Y-%m-%dT%H:%M:%S.000', d), "
            "strftime('%Y-%m-%dT%H:%M:%S.000', d, CASE WHEN i % 10 = 0 THEN '+30 hours' ELSE '+2 hours' END), "
            "'Cliente ' || (i % 50), '02 1234567', 'Via Roma ' || i || ', Milano', 'https://maps.example.com/?q=' || "
            "i, "
            "'Portare il carrello e i documenti di trasporto', strftime('%Y-%m-%dT%H:%M:%S.000', d, '-3 days'), "
            "strftime('%Y-%m-%dT%H:%M:%S.000', d, '-1 days', '+' || (i % 1000) || ' seconds'), 'guid-' || i, 0, "
            "'&h001e88e5', 0 FROM (SELECT i, datetime('2025-03-03 06:00:00', '+' || ((i * 7919) % 60) || ' days', "
            "'+' || ((i % 48) * 15) || ' minutes') AS d FROM n)")
            .arg(1000 + kEngagements));
    for (const char* table : {"LK01", "LK02"}) {
        const QString t = QString::fromLatin1(table);
        const QString resource = t == u"LK01" ? QStringLiteral("EM01") : QStringLiteral("VE01");
        const QString name =
            t == u"LK01" ? QStringLiteral("LK01_LINKS_EN01_EM01") : QStringLiteral("LK02_LINKS_EN01_VE01");
        service.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "INSERT INTO %2 (%3_ID_CM01, %3_ID_EN01, %3_ID_%4, %3_ISDELETED) "
                                    "SELECT 1, i, %5 + (i * 7919) % %6, 0 FROM n UNION ALL "
                                    "SELECT 1, i, %5 + (i * 104729) % %6, 0 FROM n WHERE i % 25 = 0")
                         .arg(1000 + kEngagements)
                         .arg(name, t, resource)
                         .arg(t == u"LK01" ? 13 : 4)
                         .arg(kResources - 3));
    }
    service.service().store().checkpoint();
}

// The data service's executable on the store the in-process service filled, on a port of its own.
class ServiceProcess {
public:
    explicit ServiceProcess(const QString& dataDir) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        _process.setProgram(QCoreApplication::applicationDirPath() + "/../flottaxis-dataservice");
        _process.setArguments({"--listen", "127.0.0.1:" + QString::number(port), "--data", dataDir});
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
        while (_process.state() != QProcess::NotRunning && !_ready) {
            _process.waitForReadyRead(30000);
            _ready = _process.readAllStandardOutput().contains("Flottaxis data service on");
        }
    }
    ~ServiceProcess() {
        _process.terminate();
        _process.waitForFinished(30000);
    }
    bool ready() const { return _ready; }

private:
    QProcess _process;
    bool _ready = false;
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

int run(BoardKind kind) {
    const bool vehicle = kind == BoardKind::vehicle;
    BoardFixture::World world(kind);
    world.fixture.prefs.setInt("api_timeout_seconds", 60);
    fill(world.fixture.service);
    DataStore& store = world.fixture.service.service().store();
    world.fixture.service.stop();
    ServiceProcess service(world.fixture.service.dataDir());
    if (!service.ready()) {
        std::fprintf(stderr, "the data service did not start\n");
        return 1;
    }
    const InstallationSettings settings = InstallationSettings::loadFrom(
        world.fixture.service.service().installationFilePath(), [](const QString&) { return QString(); });
    InstallationSettings::setInstance(settings);

    BoardLoadFloor::Requests requests;
    requests.root = settings.dataServiceBase + "/api-new/v1";
    requests.key = settings.accessKey;
    requests.vehicle = vehicle;
    const QDate today = BoardFixture::now().date();
    requests.windowFirst = DayWindow::startDay(today, 0).toString("yyyy-MM-dd");
    requests.windowLast = DayWindow::startDay(today, 0).addDays(DayWindow::pageDays - 1).toString("yyyy-MM-dd");
    QNetworkAccessManager http;
    QTemporaryDir floorDir;
    awaitTask(world.fixture.db.query("EN01_ENGAGEMENTS")); // the app's cache file and its tables exist
    sqlite3* cache = floorCache(world.fixture.dir.filePath("cache/flottaxis_cache.db"), floorDir.filePath("floor.db"));

    world.state->initState();
    if (!world.loaded()) {
        std::fprintf(stderr, "the first load did not end\n");
        return 1;
    }
    std::vector<double> loads, floors, cachedFloors;
    size_t placed = 0, floorPlaced = 0;
    int floorRequests = 0;
    for (int round = 0; round < 11; ++round) {
        QElapsedTimer timer;
        timer.start();
        awaitTask(world.state->loadData());
        const double loadMs = elapsedMs(timer);
        placed = placedIn(world.state->engagementsByCell());

        timer.restart();
        const BoardLoadFloor::Result floor = BoardLoadFloor::load(http, requests);
        const double floorMs = elapsedMs(timer);
        floorPlaced = floor.cells.placed;
        floorRequests = floor.requests;

        timer.restart();
        BoardLoadFloor::load(http, requests, cache);
        const double cachedMs = elapsedMs(timer);
        if (round >= 2) {
            loads.push_back(loadMs);
            floors.push_back(floorMs);
            cachedFloors.push_back(cachedMs);
        }
    }
    sqlite3_close(cache);
    if (placed != floorPlaced)
        std::fprintf(stderr, "the board placed %zu engagements in cells, the floor %zu\n", placed, floorPlaced);
    const double l = median(loads);
    const double f = median(floors);
    const double c = median(cachedFloors);
    std::printf("  %s board: %zu engagements in cells, %d requests\n", vehicle ? "vehicle " : "operator", placed,
                floorRequests);
    std::printf("    load %.1f ms (target < 200: %s)\n", l, l < 200 ? "OK" : "OVER TARGET");
    std::printf("    floor %.1f ms, ratio %.2f (target <= 3: %s)\n", f, l / f, l / f <= 3 ? "OK" : "OVER TARGET");
    std::printf("    floor with the cache write %.1f ms, ratio %.2f\n", c, l / c);

    if (vehicle) {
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
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtInfoMsg && type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    std::printf("bench_board_load: %d resources x 60 days x %d engagements, medians of 9 loads\n", kResources,
                kEngagements);
    // "vehicle" or "operator" runs one board only (for profiling one of them).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only != "operator" && run(BoardKind::vehicle) != 0)
        return 1;
    return only == "vehicle" ? 0 : run(BoardKind::employee);
}
