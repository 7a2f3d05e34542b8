// A conflict check against a company with 500 engagements in the proposed span and 50 asked resources (25 operators,
// 25 vehicles, all busy), through the stand-in service over HTTP, against the same GETs issued back to back over a
// plain QNetworkAccessManager with the bodies read but not parsed. Target: the check within 1.5x of the raw requests.
#include "bench_common.h"
#include "core/utils/local_time_zone.h"
#include "data/repositories/conflict_repository.h"
#include "support/await_task.h"
#include "support/repository_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

using BenchCommon::elapsedMs;
using BenchCommon::median;

// Every asked resource is busy only while there are at least as many engagements as operators and
// as vehicles, since the links deal resources out by remainder. With 500 and 25 each resource gets
// 20 engagements.
constexpr int engagements = 500;
constexpr int operators = 25;
constexpr int vehicles = 25;

// Builds one table per key, tied together by ids: link row i points to engagement i and to one
// resource, whose id main() later asks about. Company 1 and the zero deleted flags are the values
// the requests in main() are made with.
Json seed() {
    Json en = Json::array();
    Json lk01 = Json::array();
    Json lk02 = Json::array();
    const QDateTime first(QDate(2024, 5, 10), QTime(6, 0));
    for (int i = 1; i <= engagements; ++i) {
        // The starts repeat every 60 hours, so all rows stay inside the span main() asks for. Row
        // 60 starts first, on 10 May at 06:00; row 59 starts last, on 12 May at 17:00, and ends at
        // 20:00, before the span closes at midnight.
        const QDateTime start = first.addSecs(qint64(i % 60) * 3600);
        en.push_back({{"EN01_ID", i},
                      {"EN01_ID_CM01", 1},
                      {"EN01_TITLE", "Intervento " + std::to_string(i)},
                      {"EN01_DATE_INI", start.toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString()},
                      {"EN01_DATE_END", start.addSecs(3 * 3600).toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString()},
                      {"EN01_DEST_NAME", "Cliente " + std::to_string(i % 50)},
                      {"EN01_ADDRESS", "Via Roma " + std::to_string(i) + ", Milano"},
                      {"EN01_NOTE", "Portare il carrello e i documenti di trasporto"},
                      {"EN01_ISDELETED", 0},
                      {"EN01_COLOR_ENG", "&h001e88e5"},
                      {"EN01_ID_DUPLICA", 0}});
        // The remainder gives ids 100 to 124: engagement 25 goes to operator 100, engagement 26 to
        // operator 101.
        lk01.push_back({{"LK01_ID", i},
                        {"LK01_ID_CM01", 1},
                        {"LK01_ID_EN01", i},
                        {"LK01_ID_EM01", 100 + i % operators},
                        {"LK01_ISDELETED", 0}});
        lk02.push_back({{"LK02_ID", i},
                        {"LK02_ID_CM01", 1},
                        {"LK02_ID_EN01", i},
                        {"LK02_ID_VE01", 200 + i % vehicles},
                        {"LK02_ISDELETED", 0}});
    }
    Json em = Json::array();
    for (int i = 0; i < operators; ++i)
        em.push_back({{"EM01_ID", 100 + i}, {"EM01_ID_CM01", 1}, {"EM01_NAME", "Operatore"}, {"EM01_ISDELETED", 0}});
    Json ve = Json::array();
    for (int i = 0; i < vehicles; ++i)
        ve.push_back({{"VE01_ID", 200 + i}, {"VE01_ID_CM01", 1}, {"VE01_NAME", "Mezzo"}, {"VE01_ISDELETED", 0}});
    return {{"EN01", en}, {"LK01", lk01}, {"LK02", lk02}, {"EM01", em}, {"VE01", ve}};
}

// Consecutive ids as one comma-separated value for an "_in" filter: joined(100, 3) gives
// "100,101,102".
QString joined(int from, int count) {
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QString::number(from + i);
    return ids.join(',');
}

// The same GETs back to back over a plain QNetworkAccessManager, with the client's headers and nothing read from
// the bodies.
qsizetype rawRequests(QNetworkAccessManager& http, const QStringList& endpoints) {
    // Each request is sent only after the previous one has finished, so the sum of all the round
    // trips is timed. The return value is the total size of the bodies.
    const InstallationSettings& settings = InstallationSettings::instance();
    qsizetype bytes = 0;
    for (const QString& endpoint : endpoints) {
        QNetworkRequest request(QUrl(settings.dataServiceBase + "/api-new/v1/" + endpoint, QUrl::TolerantMode));
        request.setRawHeader("Content-Type", "application/json; charset=UTF-8");
        request.setRawHeader("X-Api-Key", settings.accessKey.toUtf8());
        QNetworkReply* reply = http.get(request);
        // A reply that is already finished will not emit finished again, so entering the loop then
        // would wait forever.
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        bytes += reply->readAll().size();
        // Deletion is deferred to a later run of an event loop, such as the one that waits for the
        // next reply.
        reply->deleteLater();
    }
    return bytes;
}

} // namespace

int main(int argc, char* argv[]) {
    // As the app starts: its local-time conversions cost what they cost there.
    LocalTimeZone::loadOnce();
    QCoreApplication app(argc, argv);
    RepositoryFixture world(seed());
    world.prefs.setInt("api_timeout_seconds", 30);
    ConflictRepository conflicts(world.api);
    QNetworkAccessManager http;

    const QDateTime start(QDate(2024, 5, 10), QTime(0, 0));
    const QDateTime end(QDate(2024, 5, 13), QTime(0, 0));
    // These ids must match the ones seed() links, 100 to 124 here and 200 to 224 for the vehicles,
    // or the busy counts tested at the end fall short.
    QList<int> askedOperators;
    for (int i = 0; i < operators; ++i)
        askedOperators << 100 + i;
    QList<int> askedVehicles;
    for (int i = 0; i < vehicles; ++i)
        askedVehicles << 200 + i;

    // The requests the check sends for this span.
    QStringList endpoints = ConflictRepository::candidateEndpoints(1, start, end);
    // All seeded engagements overlap the span, so the link requests have to name all 500 ids. If
    // the seed's dates or the span change, this list must follow.
    const QString clashing = joined(1, engagements);
    endpoints << "LK01_LINKS_EN01_EM01?LK01_ID_EN01_in=" + clashing + "&LK01_ISDELETED=0&limit=9999"
              << "LK02_LINKS_EN01_VE01?LK02_ID_EN01_in=" + clashing + "&LK02_ISDELETED=0&limit=9999"
              << "EM01_EMPLOYEES?EM01_ID_in=" + joined(100, operators) + "&limit=9999"
              << "VE01_VEHICLES?VE01_ID_in=" + joined(200, vehicles) + "&limit=9999";

    const int rounds = 15;
    std::vector<double> checkMs;
    std::vector<double> rawMs;
    int busyOperators = 0;
    int busyVehicles = 0;
    qsizetype bytes = 0;
    // Two extra rounds warm things up, which leaves 15 timings and a true middle one for the
    // median. Both sides run in every round, so a slow spell of the machine tends to touch both.
    for (int round = 0; round < rounds + 2; ++round) {
        world.service.faults().resetCounts();
        QElapsedTimer timer;
        timer.start();
        const ConflictCheckResult result = awaitTask(
            conflicts.checkResourceConflicts(1, std::nullopt, start, end, askedOperators, askedVehicles), 60000);
        const double check = elapsedMs(timer);
        // Read before the raw GETs go out, so that the figure covers the check's own requests
        // alone.
        const int sent = world.service.requestCount();
        busyOperators = int(result.conflictingEmployees().size());
        busyVehicles = int(result.conflictingVehicles().size());

        timer.restart();
        bytes = rawRequests(http, endpoints);
        const double raw = elapsedMs(timer);
        // The ratio means something only if both sides send the same number of requests. A check
        // that starts to send more or fewer ends the run here, until the endpoint list above is
        // brought into line.
        if (sent != endpoints.size()) {
            std::fprintf(stderr, "the check sent %d requests, expected %lld\n", sent, (long long)endpoints.size());
            return 1;
        }
        if (round >= 2) { // warm-up rounds are not counted
            checkMs.push_back(check);
            rawMs.push_back(raw);
        }
    }
    // The counts are those of the last round. A check that missed some of the 50 busy resources
    // would have done less work than the timing claims, so no figures are printed for it.
    if (busyOperators != operators || busyVehicles != vehicles) {
        std::fprintf(stderr, "unexpected result: %d operators, %d vehicles\n", busyOperators, busyVehicles);
        return 1;
    }
    const double check = median(checkMs);
    const double raw = median(rawMs);
    std::printf("conflict check, %d engagements in the span, %d resources, %lld requests (%lld kB of answers)\n",
                engagements, operators + vehicles, (long long)endpoints.size(), (long long)(bytes / 1000));
    std::printf("  check:        %8.2f ms (median of %d)\n", check, rounds);
    std::printf("  raw QNetworkAccessManager GETs: %8.2f ms (median of %d)\n", raw, rounds);
    // The target is only printed: a ratio above it still ends with exit status 0, unlike the
    // mismatches above, which return 1.
    std::printf("  ratio:        %8.2fx (target <= 1.5x)\n", check / raw);
    return 0;
}
