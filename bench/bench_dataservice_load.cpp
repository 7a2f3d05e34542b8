// The data service executable under load: GET by id throughput over 1, 8 and 64 kept-alive connections, and the
// service's resident memory while one connection pipelines 1,000 list reads and reads the answers slowly.
// Usage: bench_dataservice_load [service executable ...] (default: the build's flottaxis-dataservice); give the
// executable of an older build too to compare before and after.
#include "bench_common.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

using nlohmann::ordered_json;

namespace {

// Also the range of ids that throughput() cycles through, so its requests stay on seeded rows.
constexpr int kVehicles = 1000;
constexpr int kEngagements = 400; // one list answer: about 200 KB
// At about 200 KB each, the answers come to about 200 MB, which is what would pile up if they were
// all held for the slow reader.
constexpr int kPipelined = 1000;

// Counts complete answers in what a connection received (Content-Length framed), dropping them.
int takeAnswers(QByteArray& in, int* statusSeen = nullptr) {
    // An incomplete answer at the end stays in the buffer for the next call, so callers append to
    // the same buffer and call again.
    int count = 0;
    for (;;) {
        const qsizetype end = in.indexOf("\r\n\r\n");
        if (end < 0)
            return count;
        // The field must lie before the blank line, or a later answer's length could be taken for
        // this one's. Without the field the body counts as empty. 16 is the length of the searched
        // text.
        const qsizetype at = in.indexOf("Content-Length: ");
        const qint64 length = at >= 0 && at < end ? in.mid(at + 16, in.indexOf('\r', at) - at - 16).toLongLong() : 0;
        // With the blank line at 100 and a body of 50 bytes, the answer is complete at 100 + 4 +
        // 50 = 154 bytes.
        if (in.size() < end + 4 + length)
            return count;
        if (statusSeen)
            *statusSeen = in.mid(9, 3).toInt();
        in.remove(0, end + 4 + length);
        ++count;
    }
}

// Runs the event loop for ms (QTest::qWait sleeps between its rounds, which would cap the request rate).
void spin(int ms) {
    // The socket handlers run inside this loop on the calling thread, so the counters they change
    // need no locks.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Reads the kernel's figure in kB. A failed read gives 0, which cannot raise a peak taken with
// qMax.
qint64 rssKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// One running service with its own data directory, port and key. The directory is declared before
// the process, so it is destroyed after it and the files outlive the service using them.
struct Service {
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
    QByteArray key;

    bool start(const QString& program) {
        ordered_json vehicles = ordered_json::array();
        for (int id = 1; id <= kVehicles; ++id)
            vehicles.push_back({{"VE01_ID", id},
                                {"VE01_ID_CM01", 1},
                                {"VE01_NAME", "Furgone " + std::to_string(id)},
                                {"VE01_PLATE", "AB" + std::to_string(100 + id % 900) + "CD"},
                                {"VE01_ISDELETED", 0}});
        ordered_json engagements = ordered_json::array();
        for (int id = 1; id <= kEngagements; ++id)
            engagements.push_back(BenchCommon::engagementRow(id, 1));
        QFile seed(dir.filePath("seed.json"));
        if (!seed.open(QIODevice::WriteOnly))
            return false;
        seed.write(QByteArray::fromStdString(ordered_json{{"VE01", vehicles}, {"EN01", engagements}}.dump()));
        // Closing writes out what is still buffered, so the service finds the whole seed.
        seed.close();
        {
            // Listening on port 0 lets the system choose a free port. The block ends the probe,
            // and so releases the port, before the service is told to listen there.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        // Error output is merged in so that a failed start can print what the service said.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--data", dir.filePath("data"),
                                "--seed", seed.fileName()});
        QByteArray output;
        // The text is collected across reads because the ready line may arrive in pieces. The wait
        // also ends when the process exits, so the state is tested once more afterwards.
        if (!process.waitForStarted() ||
            !QTest::qWaitFor(
                [&] {
                    output += process.readAll();
                    return output.contains("Flottaxis data service on") || process.state() == QProcess::NotRunning;
                },
                20000) ||
            process.state() != QProcess::Running) {
            std::fprintf(stderr, "%s did not start: %s\n", qPrintable(program), output.constData());
            return false;
        }
        // The directory was new, so this file exists because the service wrote it; it is read
        // after the ready line for that reason.
        key = QSettings(dir.filePath("data/installation.ini"), QSettings::IniFormat)
                  .value("access_key")
                  .toString()
                  .toLatin1();
        return true;
    }
    ~Service() {
        // Asks for an orderly end first and kills after 10 s.
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
    }
};

// Requests per second of GET by id, each connection sending its next request when the last is answered.
double throughput(const Service& service, int connections, int ms) {
    struct Client {
        QTcpSocket socket;
        QByteArray in;
        int next = 1;
    };
    // Held by pointer because the handlers keep each client's address, which must survive the
    // vector's growth.
    std::vector<std::unique_ptr<Client>> clients;
    int answered = 0;
    bool running = true;
    const auto send = [&](Client& client) {
        client.socket.write("GET /api-new/v1/VE01_VEHICLES/" + QByteArray::number(client.next) +
                            " HTTP/1.1\r\nHost: bench\r\nX-Api-Key: " + service.key + "\r\n\r\n");
        // Steps through the ids and wraps: 999 gives 1000, 1000 gives 1.
        client.next = client.next % kVehicles + 1;
    };
    for (int i = 0; i < connections; ++i) {
        auto client = std::make_unique<Client>();
        // Spreads the starting ids: connection 0 begins at 1, connection 1 at 38, connection 63 at
        // 332.
        client->next = 1 + (i * 37) % kVehicles;
        client->socket.connectToHost(QHostAddress::LocalHost, service.port);
        Client* raw = client.get();
        // A connection has one request outstanding, so a completed answer releases exactly one new
        // request. A read that completes none sends nothing.
        QObject::connect(&raw->socket, &QTcpSocket::readyRead, [&, raw] {
            raw->in += raw->socket.readAll();
            const int done = takeAnswers(raw->in);
            answered += done;
            if (done > 0 && running)
                send(*raw);
        });
        QObject::connect(&raw->socket, &QTcpSocket::connected, [&, raw] { send(*raw); });
        clients.push_back(std::move(client));
    }
    spin(200); // connected and warmed up
    const int warm = answered;
    QElapsedTimer timer;
    timer.start();
    spin(ms);
    // Divides by the time that really passed, since the loop may end later than asked; 20,000
    // answers in 2,000 ms make 10,000 a second.
    const double rate = (answered - warm) * 1000.0 / double(timer.elapsed());
    // Stops new requests, then gives those under way time to finish, so the next measurement does
    // not start amid them.
    running = false;
    spin(100);
    return rate;
}

// Peak resident memory of the service while one connection's 1,000 pipelined list reads are read slowly.
void pipelinedMemory(Service& service, qint64* idleKb, qint64* peakKb, double* seconds) {
    // If the connection fails, both memory figures hold the idle value and the seconds stay as the
    // caller set them.
    const qint64 pid = service.process.processId();
    *idleKb = rssKb(pid);
    *peakKb = *idleKb;
    QTcpSocket socket;
    // Without this limit Qt would take in the answers as fast as they came. With it the unread
    // bytes stay in the kernel, and TCP's flow control makes the service wait.
    socket.setReadBufferSize(256 * 1024);
    socket.connectToHost(QHostAddress::LocalHost, service.port);
    if (!socket.waitForConnected(5000))
        return;
    const QByteArray request = "GET /api-new/v1/EN01_ENGAGEMENTS?EN01_ID_CM01=1&order_by=EN01_ID%20ASC HTTP/1.1\r\n"
                               "Host: bench\r\nX-Api-Key: " +
                               service.key + "\r\n\r\n";
    socket.write(request.repeated(kPipelined));
    QByteArray in;
    int answered = 0;
    QElapsedTimer timer;
    timer.start();
    // The slow reader: at most 256 KB every 5 ms (about 50 MB/s).
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        in += socket.read(256 * 1024);
        answered += takeAnswers(in);
        *peakKb = qMax(*peakKb, rssKb(pid));
    });
    reader.start(5);
    QEventLoop loop;
    // Connected second to the same timer, so it runs after the read above and sees the new count.
    // A lost connection also ends the loop, which would otherwise never finish.
    QObject::connect(&reader, &QTimer::timeout, &loop, [&] {
        if (answered >= kPipelined || socket.state() != QAbstractSocket::ConnectedState)
            loop.quit();
    });
    loop.exec();
    *seconds = timer.elapsed() / 1000.0;
    if (answered < kPipelined)
        std::fprintf(stderr, "only %d of %d answers came\n", answered, kPipelined);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList programs = app.arguments().mid(1);
    if (programs.isEmpty())
        programs << QDir(QCoreApplication::applicationDirPath()).filePath("../flottaxis-dataservice");
    for (const QString& program : programs) {
        // A new service for each program, stopped at the end of the pass, so two builds are not
        // running side by side.
        Service service;
        if (!service.start(program))
            return 1;
        std::printf("%s\n", qPrintable(program));
        for (int connections : {1, 8, 64})
            std::printf("  GET by id, %2d connection(s): %8.0f requests/s\n", connections,
                        throughput(service, connections, 2000));
        qint64 idle = 0;
        qint64 peak = 0;
        double seconds = 0;
        // Runs after the throughput rounds, so the figure before includes whatever memory those
        // left in use.
        pipelinedMemory(service, &idle, &peak, &seconds);
        std::printf("  %d pipelined list reads (%d rows each) read slowly: RSS %lld MB before, peak %lld MB "
                    "(%.1f s)\n",
                    kPipelined, kEngagements, idle / 1024, peak / 1024, seconds);
        std::fflush(stdout);
    }
    return 0;
}
