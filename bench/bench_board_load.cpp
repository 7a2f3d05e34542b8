// A planning board's full load at 1,000 resources x 60 days x 10,000 engagements (one link each, every 25th a second
// one), from the start of _loadData to the cell map ready, through the real repositories and the in-process service,
// against a floor of the same two reads (the engagement window and the links of those engagements) run as SQL
// through the sqlite3 C API on the service's file, writing the JSON text. Targets: the load under 200 ms and within
// 4x of the floor. Also the service's link read by ids at 1,000, 10,000 and 20,000 ids, which must grow linearly.
#include "bench_common.h"
#include "data_store.h"
#include "presentation/pages/boards/board_fixture.h"
#include "query_translator.h"

#include <QApplication>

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

std::string selectOf(const ResourceInfo& resource, const QueryTranslator::Result& clauses) {
    QStringList names;
    for (const ColumnInfo& column : resource.columns)
        names << column.name;
    return ("SELECT " + names.join(", ") + " FROM " + resource.name + clauses.where + clauses.orderBy + clauses.limit)
        .toStdString();
}

// The floor of the board's two reads: the engagement window as the repository asks it, then the links of every
// engagement it answered in one query.
double floorMs(DataStore& store, sqlite3* db, const char* linkTable, const char* prefix, size_t* linkRows) {
    QElapsedTimer timer;
    timer.start();
    const ResourceInfo& engagements = *store.resource("EN01_ENGAGEMENTS");
    const QueryTranslator::Result window = QueryTranslator::translate(
        engagements, "EN01_ID_CM01=1&EN01_ISDELETED=0&EN01_DATE_INI_between=2025-03-03,2025-05-02");
    std::string body;
    QByteArray ids;
    BenchCommon::floorRead(db, selectOf(engagements, window), window.values, body, &ids);
    const ResourceInfo& links = *store.resource(QString::fromLatin1(linkTable));
    const QByteArray p(prefix);
    const QueryTranslator::Result byIds =
        QueryTranslator::translate(links, p + "_ID_CM01=1&" + p + "_ISDELETED=0&" + p + "_ID_EN01_in=" + ids);
    *linkRows = BenchCommon::floorRead(db, selectOf(links, byIds), byIds.values, body);
    return elapsedMs(timer);
}

int run(BoardKind kind) {
    const bool vehicle = kind == BoardKind::vehicle;
    BoardFixture::World world(kind);
    world.fixture.prefs.setInt("api_timeout_seconds", 60);
    fill(world.fixture.service);
    DataStore& store = world.fixture.service.service().store();
    sqlite3* db = nullptr;
    const QByteArray file = store.database().databaseName().toUtf8();
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);

    world.state->initState();
    if (!world.loaded()) {
        std::fprintf(stderr, "the first load did not end\n");
        return 1;
    }
    std::vector<double> loads;
    std::vector<double> floors;
    size_t placed = 0;
    size_t linkRows = 0;
    for (int round = 0; round < 9; ++round) {
        QElapsedTimer timer;
        timer.start();
        awaitTask(world.state->_loadData());
        const double loadMs = elapsedMs(timer);
        placed = 0;
        QSet<int> ids;
        for (const CellMap::Cell& cell : world.state->_engagementsByCell.cells())
            for (const Engagement& e : cell.engagements)
                ids.insert(e.id);
        placed = size_t(ids.size());
        const double f = floorMs(store, db, vehicle ? "LK02_LINKS_EN01_VE01" : "LK01_LINKS_EN01_EM01",
                                 vehicle ? "LK02" : "LK01", &linkRows);
        if (round >= 2) {
            loads.push_back(loadMs);
            floors.push_back(f);
        }
    }
    const double l = median(loads);
    const double f = median(floors);
    std::printf("  %s board: %zu engagements placed, %zu links; load %.1f ms (target < 200 %s), floor %.1f ms, "
                "ratio %.2f (target <= 4 %s)\n",
                vehicle ? "vehicle " : "operator", placed, linkRows, l, l < 200 ? "OK" : "OVER TARGET", f, l / f,
                l / f <= 4 ? "OK" : "OVER TARGET");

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
    sqlite3_close(db);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtInfoMsg && type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    std::printf("bench_board_load: %d resources x 60 days x %d engagements, medians of 7 loads\n", kResources,
                kEngagements);
    if (run(BoardKind::vehicle) != 0)
        return 1;
    return run(BoardKind::employee);
}
