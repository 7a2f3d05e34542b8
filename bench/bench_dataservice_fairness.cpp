// The data service's executable while 600 peers over three addresses (127.0.0.10, .11 and .12) each pipeline 8
// reads of a list of about 1.3 MB and read nothing: how long a client that reads (kept alive, connected before them)
// waits for a small list, the service's peak resident memory against its memory budget, and its resident memory
// once the peers have closed against before they came.
// Targets: the small list within 1 s; the peak at most the budget over the start; after, at most 10 % over the start.
#include "bench_common.h"
#include "bench_processes.h"
#include "http_limits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using nlohmann::ordered_json;

namespace {

using BenchProcesses::PlainClient;
using BenchProcesses::Process;

constexpr int kPeers = 600;
constexpr int kAddresses = 3; // 127.0.0.10 on
constexpr int kPipelined = 8;
constexpr int kVehicles = 20;      // the small list
constexpr int kEngagements = 2300; // the list of about 1.3 MB

qint64 statusKb(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

qint64 residentKb(qint64 pid) {
    return statusKb(pid, "VmRSS:");
}

// The resident memory once it has moved by less than 1 MB for a second (or limitMs passed); peakKb follows it.
qint64 settledKb(qint64 pid, int limitMs, qint64* peakKb) {
    QElapsedTimer total;
    total.start();
    QElapsedTimer still;
    still.start();
    qint64 steady = residentKb(pid);
    for (;;) {
        QThread::msleep(20);
        const qint64 now = residentKb(pid);
        if (peakKb)
            *peakKb = qMax(*peakKb, now);
        if (qAbs(now - steady) > 1024) {
            steady = now;
            still.restart();
        }
        if (still.elapsed() >= 1000 || total.elapsed() >= limitMs)
            return now;
    }
}

// Non-blocking connections from the peers' addresses, each with its reads sent once it is connected.
std::vector<int> openPeers(quint16 port, const QByteArray& requests) {
    std::vector<int> peers;
    std::vector<pollfd> connecting;
    for (int i = 0; i < kPeers; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 10 + i % kAddresses);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
            std::fprintf(stderr, "peer %d cannot connect: %s\n", i, std::strerror(errno));
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        peers.push_back(fd);
        connecting.push_back({fd, POLLOUT, 0});
    }
    QElapsedTimer clock;
    clock.start();
    while (!connecting.empty() && clock.elapsed() < 30000) {
        if (::poll(connecting.data(), nfds_t(connecting.size()), 100) <= 0)
            continue;
        for (size_t i = 0; i < connecting.size();) {
            if (!connecting[i].revents) {
                ++i;
                continue;
            }
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(connecting[i].fd, SOL_SOCKET, SO_ERROR, &error, &size);
            if (error == 0 && ::send(connecting[i].fd, requests.constData(), size_t(requests.size()), MSG_NOSIGNAL) !=
                                  ssize_t(requests.size()))
                error = errno;
            if (error)
                std::fprintf(stderr, "a peer failed: %s\n", std::strerror(error));
            connecting[i] = connecting.back();
            connecting.pop_back();
        }
    }
    if (!connecting.empty())
        std::fprintf(stderr, "%zu peers did not connect\n", connecting.size());
    return peers;
}

// What the service has sent the peers and they have not read: their sockets' unread bytes, together.
qint64 unreadBytes(const std::vector<int>& peers) {
    qint64 total = 0;
    for (const int fd : peers) {
        int waiting = 0;
        if (::ioctl(fd, FIONREAD, &waiting) == 0)
            total += waiting;
    }
    return total;
}

bool writeSeed(const QString& path) {
    ordered_json vehicles = ordered_json::array();
    for (int id = 1; id <= kVehicles; ++id)
        vehicles.push_back({{"VE01_ID", id},
                            {"VE01_ID_CM01", 1},
                            {"VE01_NAME", "Furgone " + std::to_string(id)},
                            {"VE01_PLATE", "AB" + std::to_string(100 + id) + "CD"},
                            {"VE01_ISDELETED", 0}});
    ordered_json engagements = ordered_json::array();
    for (int id = 1; id <= kEngagements; ++id)
        engagements.push_back(BenchCommon::engagementRow(id, 1));
    QFile seed(path);
    return seed.open(QIODevice::WriteOnly) &&
           seed.write(QByteArray::fromStdString(ordered_json{{"VE01", vehicles}, {"EN01", engagements}}.dump())) > 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!writeSeed(dir.filePath("seed.json")))
        return 1;
    Process service(QCoreApplication::applicationDirPath() + "/../flottaxis-dataservice",
                    {"--listen", "127.0.0.1:" + QString::number(BenchProcesses::freePort()), "--data",
                     dir.filePath("data"), "--seed", dir.filePath("seed.json")},
                    "Flottaxis data service on");
    if (!service.ready())
        return 1;
    const qint64 pid = service.pid();
    const QByteArray key = QSettings(dir.filePath("data/installation.ini"), QSettings::IniFormat)
                               .value("access_key")
                               .toString()
                               .toLatin1();
    const QByteArray small = BenchProcesses::getRequest("/api-new/v1/VE01_VEHICLES", key);
    const QByteArray large = BenchProcesses::getRequest("/api-new/v1/EN01_ENGAGEMENTS", key);

    // The reader, kept alive from before the peers come; its first reads fill the service's page cache as use would.
    PlainClient reader(service.port());
    QByteArray body;
    if (reader.exchange(small, &body) != 200 || reader.exchange(large, &body) != 200 || reader.exchange(small) != 200) {
        std::fprintf(stderr, "the service did not answer the reader\n");
        return 1;
    }
    const qint64 listBytes = body.size();
    const qint64 startKb = settledKb(pid, 5000, nullptr);

    // The reader asks for the small list every 50 ms from just before the peers come until they have been held a
    // second past the settling of the service's memory; all of it within the stall limit, so the peers keep what
    // they hold.
    std::vector<double> waits;
    std::atomic<bool> reading{true};
    std::atomic<bool> failed{false};
    std::thread readerThread([&] {
        while (reading) {
            QElapsedTimer wait;
            wait.start();
            if (reader.exchange(small) != 200) {
                failed = true;
                return;
            }
            waits.push_back(BenchCommon::elapsedMs(wait));
            QThread::msleep(50);
        }
    });
    QElapsedTimer held;
    held.start();
    std::vector<int> peers = openPeers(service.port(), large.repeated(kPipelined));
    qint64 peakKb = startKb;
    const qint64 heldKb = settledKb(pid, 5000, &peakKb);
    QThread::msleep(1000);
    const qint64 unread = unreadBytes(peers);
    reading = false;
    readerThread.join();
    const double heldSeconds = held.elapsed() / 1000.0;
    if (failed || waits.empty()) {
        std::fprintf(stderr, "the reader's small list failed\n");
        return 1;
    }
    peakKb = qMax(peakKb, residentKb(pid));
    peakKb = qMax(peakKb, statusKb(pid, "VmHWM:"));

    for (const int fd : peers)
        ::close(fd);
    const qint64 afterKb = settledKb(pid, 10000, nullptr);

    const double longest = *std::max_element(waits.begin(), waits.end());
    const qint64 budgetKb = HttpLimits().maxBufferedBytes / 1024;
    const double grownPercent = 100.0 * double(afterKb - startKb) / double(startKb);
    std::printf("Data service with %zu peers over %d addresses, each %d pipelined reads of a %.2f MB list, read by "
                "none\n",
                peers.size(), kAddresses, kPipelined, double(listBytes) / 1e6);
    std::printf("  a reading client's small list (%d vehicles), asked %zu times while the peers came and held their "
                "answers (%.1f s): median %.1f ms, longest %.1f ms, target 1000 ms: %s\n",
                kVehicles, waits.size(), heldSeconds, BenchCommon::median(waits), longest,
                longest < 1000 ? "OK" : "OVER TARGET");
    std::printf("  the peers hold %.1f MB of answers unread in their sockets\n", double(unread) / 1e6);
    std::printf("  resident memory: %lld MB before, %lld MB while held, peak %lld MB (%lld MB over the start; budget "
                "%lld MB): %s\n",
                startKb / 1024, heldKb / 1024, peakKb / 1024, (peakKb - startKb) / 1024, budgetKb / 1024,
                peakKb - startKb <= budgetKb ? "OK" : "OVER TARGET");
    std::printf("  after the peers closed: %lld MB (%+.1f %% of before), target at most 10 %% over before: %s\n",
                afterKb / 1024, grownPercent, grownPercent <= 10 ? "OK" : "OVER TARGET");
    if (heldSeconds * 1000 >= HttpLimits().stallTimeoutMs)
        std::printf("  (the reads went on past the stall limit: peers may have been closed before the end)\n");
    std::fflush(stdout);
    return 0;
}
