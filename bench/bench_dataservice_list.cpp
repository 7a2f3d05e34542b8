// The board's engagement read (one company, a date window, ordered by start) through the data service over HTTP,
// with 10,000 and 100,000 rows in the table, against a floor that runs the same SQL through the sqlite3 C API on
// one kept connection and writes the JSON text directly. Both bodies must be byte-identical.
// Target: the service within 2x of the floor.
#include "bench_common.h"
#include "data_store.h"
#include "query_translator.h"
#include "support/http_probe.h"
#include "support/test_data_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using BenchCommon::elapsedMs;
using BenchCommon::median;

// Rows of company 1 spread evenly over `days` days from 1 January 2025 (every seventh in the blank date form), and
// a tenth as many of company 2 on the same days.
QString fillSql(int rows, int days) {
    // Row i starts on day (i * 7919) % days: with 66 days, row 1 gets offset 65 and row 2 offset
    // 64, so id order is not date order and the sort has work to do. The quarter hours add at most
    // 47 * 15 = 705 minutes to 06:00, so a start is at latest 17:45 and its end, two hours later,
    // falls on the same day.
    return QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
               "INSERT INTO EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, EN01_DATE_END, "
               "EN01_DEST_NAME, EN01_DEST_PHONE, EN01_ADDRESS, EN01_MAPS, EN01_NOTE, EN01_CREATION_DATE, "
               "EN01_CHANGE_DATE, EN01_GUID, EN01_ISDELETED, EN01_COLOR_ENG, EN01_ID_DUPLICA) "
               "SELECT i, 1 + (i % 11 = 0), 'Intervento ' || i, "
               "CASE WHEN i % 7 = 0 THEN strftime('%Y-%m-%d %H:%M:%S', d) ELSE strftime('%Y-%m-%dT%H:%M:%S.000', d) "
               "END, strftime('%Y-%m-%dT%H:%M:%S.000', d, '+2 hours'), 'Cliente ' || (i % 50), '02 1234567', "
               "'Via Roma ' || i || ', Milano', 'https://maps.example.com/?q=' || i, "
               "'Portare il carrello e i documenti di trasporto', '2024-12-01T08:00:00.000', "
               "'2024-12-01T08:00:00.000', 'guid-' || i, i % 97 = 0, '&h001e88e5', 0 "
               "FROM (SELECT i, datetime('2025-01-01 06:00:00', '+' || ((i * 7919) % %2) || ' days', "
               "'+' || ((i % 48) * 15) || ' minutes') AS d FROM n)")
        .arg(rows)
        .arg(days);
}

// A date range with its label for the printout. The labels count both end days: 1 January to 1
// March 2025 is 31 + 28 + 1 = 60.
struct Window {
    const char* name;
    QString from;
    QString to;
};

// Fills a fresh service with the rows, then times both windows on it. Returns 1 if the file cannot
// be opened or the answers differ; a missed target is printed but still returns 0.
int run(int rows, int days) {
    TestDataService service;
    service.exec(fillSql(rows, days));
    service.service().store().checkpoint();
    DataStore& store = service.service().store();
    const ResourceInfo& engagements = *store.resource("EN01_ENGAGEMENTS");
    // The floor gets its own read-only connection to the file the service is using, opened once so
    // that no round pays for opening it.
    sqlite3* db = nullptr;
    const QByteArray file = store.database().databaseName().toUtf8();
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", file.constData());
        return 1;
    }
    HttpProbe http(service.baseUrl(), service.accessKey());
    const std::vector<Window> windows = {{"60 days", "2025-01-01", "2025-03-01"},
                                         {"6 days", "2025-01-10", "2025-01-15"}};
    for (const Window& window : windows) {
        // The same query string goes to the service and, translated, to the floor, so both select
        // the same rows in the same order.
        const QByteArray query = "EN01_ID_CM01=1&EN01_ISDELETED=0&EN01_DATE_INI_between=" + window.from.toUtf8() + ',' +
                                 window.to.toUtf8() + "&order_by=EN01_DATE_INI%20ASC";
        const QueryTranslator::Result clauses = QueryTranslator::translate(engagements, query);
        // The columns are named one by one in the order of the resource's description: the two
        // JSON texts are compared byte for byte, so field order matters.
        QStringList names;
        for (const ColumnInfo& column : engagements.columns)
            names << column.name;
        const std::string sql =
            ("SELECT " + names.join(", ") + " FROM EN01_ENGAGEMENTS" + clauses.where + clauses.orderBy).toStdString();
        std::vector<double> viaService;
        std::vector<double> floor;
        size_t bytes = 0;
        // Service and floor take turns within a round, so a slow spell of the machine tends to
        // touch both. Rounds 0 to 2 are checked but not timed into the medians, which leaves 10.
        for (int round = 0; round < 13; ++round) {
            QElapsedTimer timer;
            timer.start();
            const auto result = http.get("/api-new/v1/EN01_ENGAGEMENTS?" + QString::fromUtf8(query));
            const double serviceMs = elapsedMs(timer);
            timer.restart();
            // Declared after the restart and empty each round, so growing the text counts as the
            // floor's time.
            std::string text;
            BenchCommon::floorRead(db, sql, clauses.values, text);
            const double floorMs = elapsedMs(timer);
            // Checked after both times are taken, so the comparison costs neither side. A ratio
            // between different answers would mean nothing, hence the stop.
            if (result.status != 200 || result.body != QByteArray::fromStdString(text)) {
                std::fprintf(stderr, "the bodies differ (status %d, %lld against %zu bytes)\n", result.status,
                             qlonglong(result.body.size()), text.size());
                return 1;
            }
            bytes = text.size();
            if (round >= 3) { // three warm-up rounds
                viaService.push_back(serviceMs);
                floor.push_back(floorMs);
            }
        }
        const double s = median(viaService);
        const double f = median(floor);
        // A service median of 6 ms over a floor of 3 ms gives 2.0, which still passes.
        std::printf("  %6d rows in the table, %-7s window: %7zu bytes  service %7.2f ms  floor %7.2f ms  ratio %.2f "
                    "%s\n",
                    rows, window.name, bytes, s, f, s / f, s / f <= 2.0 ? "OK" : "OVER TARGET");
    }
    sqlite3_close(db);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    std::printf("bench_dataservice_list: the board's read, service (HTTP GET) against the sqlite3 C floor, medians "
                "of 10 rounds (target ratio <= 2.0)\n");
    // 10,000 rows over 66 days and 100,000 over 660 are both about 152 a day, so the windows
    // return about as many rows while the table grows tenfold.
    if (run(10000, 66) != 0)
        return 1;
    return run(100000, 660);
}
