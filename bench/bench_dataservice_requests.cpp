// The data service's executable against the C floor server (floor_server.c: the sqlite3 C API and plain sockets,
// on a copy of the same store, answering the same requests with the same bytes, status line and header fields
// included; they are compared first). Requests per second at concurrency 1 and 8 (kept-alive connections on
// 127.0.0.1, one blocking client thread each, sending its next request when the answer is in), with the CPU time
// each server spent per answer: GET of one vehicle by id (five runs of each server, alternating which goes first),
// GET of the 1,000 vehicles and POST of one link (durable on both sides). Then the CPU time each server spends on the
// board's engagement answer (10,000 rows, about 5.7 MB), read from /proc over repeated GETs. Bounded: 3,000 requests
// or 5 s per run.
#include "bench_common.h"
#include "bench_processes.h"
#include "board_load_data.h"
#include "support/test_data_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using BenchProcesses::PlainClient;
using BenchProcesses::Process;

constexpr int kMaxRequests = 3000;
constexpr int kMaxMs = 5000;

// One run: requests per second with `connections` clients, each request made by make(n), and the CPU time the server
// spent per answer (all its threads, user and system, read from /proc); bad counts answers not 2xx.
struct Run {
    double rate = 0;
    double cpuMs = 0;
    int answered = 0;
};
Run run(const Process& server, int connections, const std::function<QByteArray(int)>& make, int* bad) {
    std::atomic<int> next{0};
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    const double cpuBefore = server.cpuMs();
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c)
        threads.emplace_back([&] {
            PlainClient client(server.port());
            for (;;) {
                const int n = next++;
                if (n >= kMaxRequests || timer.elapsed() >= kMaxMs)
                    return;
                const int status = client.exchange(make(n));
                if (status < 200 || status > 299)
                    ++failed;
                if (status == 0)
                    return;
                ++answered;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    *bad += failed;
    return {answered / (timer.nsecsElapsed() / 1e9), server.cpuMs() - cpuBefore, answered};
}

// The CPU time a server spends per answer over `count` GETs of the target on one connection, and the wall time.
struct Cost {
    double cpuMs = 0, wallMs = 0;
};
Cost cost(const Process& server, const QByteArray& request, int count) {
    PlainClient client(server.port());
    const double before = server.cpuMs();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        client.exchange(request);
    return {(server.cpuMs() - before) / count, BenchCommon::elapsedMs(timer) / count};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    nlohmann::ordered_json vehicles = nlohmann::ordered_json::array();
    for (int i = 1; i <= 1000; ++i)
        vehicles.push_back({{"VE01_ID", i},
                            {"VE01_ID_CM01", 1},
                            {"VE01_NAME", "Furgone " + std::to_string(i)},
                            {"VE01_PLATE", "AB" + std::to_string(100 + i) + "CD"},
                            {"VE01_ISDELETED", 0},
                            {"VE01_ISACTIVE", 1},
                            {"VE01_POSITION", double(i)}});
    TestDataService seeded({{"VE01", vehicles}});
    BoardLoadData::fillEngagements(seeded); // the board's engagements, for the answer of 5.7 MB
    seeded.service().store().checkpoint();
    const QByteArray key = seeded.accessKey().toUtf8();
    const QString dataDir = seeded.dataDir();
    seeded.stop();

    QTemporaryDir floorDir;
    const auto floor = BenchProcesses::startFloor(dataDir + "/flottaxis_service.db", floorDir.filePath("floor.db"),
                                                  QString::fromUtf8(key));
    const auto service = BenchProcesses::startService(dataDir);
    if (!floor->ready() || !service->ready())
        return 1;

    const auto byId = [key](int n) {
        return BenchProcesses::getRequest("/api-new/v1/VE01_VEHICLES/" + QByteArray::number(1 + n % 1000), key);
    };
    const auto list = [key](int) {
        return BenchProcesses::getRequest("/api-new/v1/VE01_VEHICLES?VE01_ID_CM01=1&VE01_ISDELETED=0", key);
    };
    const auto post = [key](int n) {
        const QByteArray body = "{\"LK02_ID_CM01\":1,\"LK02_ID_EN01\":" + QByteArray::number(n) +
                                ",\"LK02_ID_VE01\":" + QByteArray::number(1 + n % 1000) + "}";
        return "POST /api-new/v1/LK02_LINKS_EN01_VE01 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Api-Key: " + key +
               "\r\nContent-Type: application/json; charset=UTF-8\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    struct Case {
        const char* name;
        std::function<QByteArray(int)> make;
        bool sameBytes; // a create's answer carries its own dates and GUID
        double target;  // the least share of the floor's rate we aim at
        int pairs;      // runs of each server, alternating which goes first; the figures are their medians
    };
    const std::vector<Case> cases = {{"GET one vehicle by id", byId, true, 0.8, 5},
                                     {"GET 1,000 vehicles", list, true, 0.5, 1},
                                     {"POST one link (durable)", post, false, 0.5, 1}};
    std::printf("bench_dataservice_requests: the service's executable against the C floor server on a copy of its "
                "store; requests/s, at most %d requests or %d ms per run, the median of the runs where there are "
                "several (figures as measured: other builds may load the machine)\n",
                kMaxRequests, kMaxMs);
    for (const Case& c : cases) {
        if (c.sameBytes) {
            // The whole answers, status line and header fields included.
            QByteArray mine, theirs;
            PlainClient a(service->port()), b(floor->port());
            const int status = a.exchange(c.make(7), nullptr, &mine);
            if (status != 200 || b.exchange(c.make(7), nullptr, &theirs) != 200 || mine != theirs) {
                std::fprintf(stderr, "%s: the answers differ (status %d, %lld and %lld bytes)\n", c.name, status,
                             static_cast<long long>(mine.size()), static_cast<long long>(theirs.size()));
                return 1;
            }
        }
        for (int connections : {1, 8}) {
            int bad = 0;
            std::vector<double> serviceRates, floorRates, ratios;
            double serviceCpu = 0, floorCpu = 0;
            int serviceAnswers = 0, floorAnswers = 0;
            for (int pair = 0; pair < c.pairs; ++pair) {
                Run f, m;
                if (pair % 2 == 0) {
                    f = run(*floor, connections, c.make, &bad);
                    m = run(*service, connections, c.make, &bad);
                } else {
                    m = run(*service, connections, c.make, &bad);
                    f = run(*floor, connections, c.make, &bad);
                }
                serviceRates.push_back(m.rate);
                floorRates.push_back(f.rate);
                ratios.push_back(m.rate / f.rate);
                serviceCpu += m.cpuMs;
                floorCpu += f.cpuMs;
                serviceAnswers += m.answered;
                floorAnswers += f.answered;
            }
            if (bad)
                std::fprintf(stderr, "%s: %d answers were not 2xx\n", c.name, bad);
            const double ratio = BenchCommon::median(ratios);
            std::printf("  %-24s concurrency %d: %7.0f/s  floor %7.0f/s  ratio %.2f  (target >= %.2f%s); server CPU "
                        "per answer %.1f us, floor %.1f us\n",
                        c.name, connections, BenchCommon::median(serviceRates), BenchCommon::median(floorRates), ratio,
                        c.target, ratio >= c.target ? "" : ", missed", 1000 * serviceCpu / qMax(1, serviceAnswers),
                        1000 * floorCpu / qMax(1, floorAnswers));
        }
    }

    // The engagement answer: the same bytes first, then five pairs of eight GETs each, alternating the servers.
    const QByteArray engagements = BenchProcesses::getRequest(BoardLoadData::engagementTarget(), key);
    QByteArray mine, theirs;
    {
        PlainClient a(service->port()), b(floor->port());
        if (a.exchange(engagements, &mine) != 200 || b.exchange(engagements, &theirs) != 200 || mine != theirs) {
            std::fprintf(stderr, "the engagement answers differ (%lld and %lld bytes)\n",
                         static_cast<long long>(mine.size()), static_cast<long long>(theirs.size()));
            return 1;
        }
    }
    std::vector<double> serviceCpu, floorCpu, serviceWall, floorWall;
    for (int pair = 0; pair < 5; ++pair) {
        const Cost s = cost(*service, engagements, 8);
        const Cost f = cost(*floor, engagements, 8);
        serviceCpu.push_back(s.cpuMs);
        floorCpu.push_back(f.cpuMs);
        serviceWall.push_back(s.wallMs);
        floorWall.push_back(f.wallMs);
    }
    const double sc = BenchCommon::median(serviceCpu), fc = BenchCommon::median(floorCpu);
    std::printf("  engagement answer (%d rows, %.1f MB): service CPU %.1f ms, floor server CPU %.1f ms, ratio %.2f "
                "(target <= 1.5: %s); wall %.1f ms vs %.1f ms\n",
                BoardLoadData::kEngagements, mine.size() / 1e6, sc, fc, sc / fc, sc / fc <= 1.5 ? "OK" : "OVER TARGET",
                BenchCommon::median(serviceWall), BenchCommon::median(floorWall));
    return 0;
}
