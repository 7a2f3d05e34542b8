#pragma once

#include "data_store.h"
#include "support/raw_client.h"
#include "support/test_data_service.h"
#include "support/test_tls.h"
#include "support/wait_until.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>
#include <sys/resource.h>

// The service's limits as their tests meet them: raw requests and peers, the process's resident memory, the rows
// of a limit that holds over plain HTTP and over TLS.
namespace ServiceLimitsWorld {
using nlohmann::ordered_json;

inline ordered_json vehiclesSeed(int count = 1, int nameLength = 8) {
    ordered_json rows = ordered_json::array();
    for (int id = 1; id <= count; ++id)
        rows.push_back({{"VE01_ID", id},
                        {"VE01_ID_CM01", 1},
                        {"VE01_NAME", std::string(size_t(nameLength), 'v')},
                        {"VE01_ISDELETED", 0}});
    return {{"VE01", rows}};
}

// Every row of every table, to compare the store before and after.
inline ordered_json dump(TestDataService& service) {
    ordered_json all = ordered_json::object();
    DataStore& store = service.service().store();
    for (const QString& name : store.resourceNames())
        if (!store.resource(name)->isView)
            all[name.toStdString()] = service.rows(name);
    return all;
}

inline const QByteArray kKey = "X-Api-Key: {KEY}\r\n";

inline QByteArray post(const QByteArray& path, const QByteArray& body, const QByteArray& extra = kKey) {
    return "POST /api-new/v1/" + path + " HTTP/1.1\r\nHost: t\r\n" + extra +
           "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

inline QByteArray get(const QByteArray& target, const QByteArray& extra = kKey) {
    return "GET " + target + " HTTP/1.1\r\nHost: t\r\n" + extra + "\r\n";
}

// The resident memory of this process (service and clients), in bytes.
inline qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Runs the event loop until the condition has not changed for settleMs (or 20 s pass): for a service that stops
// reading, a stop can only be seen as nothing more happening.
template <class Value> void waitUntilSettled(Value value, int settleMs) {
    auto last = value();
    QElapsedTimer unchanged;
    unchanged.start();
    waitUntil(
        [&] {
            const auto now = value();
            if (now != last) {
                last = now;
                unchanged.restart();
            }
            return unchanged.elapsed() >= settleMs;
        },
        20000);
}

// How many of the clients the service has closed by now.
inline int closedCount(const std::vector<std::unique_ptr<RawClient>>& clients) {
    int closed = 0;
    for (const auto& client : clients)
        closed += client->closedWithin(0) ? 1 : 0;
    return closed;
}

// A vehicle's picture as the service keeps it, for the service to send.
inline bool putVehiclePicture(TestDataService& service, const QString& fileName, const QByteArray& bytes) {
    const QString folder = service.dataDir() + QStringLiteral("/images/vehicles");
    QFile picture(folder + u'/' + fileName);
    return QDir().mkpath(folder) && picture.open(QIODevice::WriteOnly) && picture.write(bytes) == bytes.size();
}

// The rows of a test of peers over several client addresses: a few from each, and the crowd of six hundred that
// once shut a reading client out for a minute and a half.
inline void peerAddressRows() {
    QTest::addColumn<int>("addresses"); // of the peers, from 127.0.0.10 on
    QTest::addColumn<int>("perAddress");
    QTest::newRow("three addresses") << 3 << 8;
    QTest::newRow("six addresses") << 6 << 8;
    QTest::newRow("600 peers over three addresses") << 3 << 200;
}

// Room for the peers' sockets and the service's ends of them in this one process: the soft limit on open files
// raised towards the hard one when it is lower (the service keeps its cap below it). False when even that is short.
inline bool roomForSockets(int peers) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    const rlim_t wanted = rlim_t(2 * peers + 256);
    if (limit.rlim_cur >= wanted)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        return false;
    limit.rlim_cur = wanted;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Peers from 127.0.0.10 on, perAddress from each address, that send the requests and read next to nothing.
inline std::vector<std::unique_ptr<RawClient>> peersSending(quint16 port, int addresses, int perAddress,
                                                            const QByteArray& requests) {
    std::vector<std::unique_ptr<RawClient>> peers;
    for (int a = 0; a < addresses; ++a) {
        const QHostAddress from(QStringLiteral("127.0.0.%1").arg(10 + a));
        for (int i = 0; i < perAddress; ++i) {
            peers.push_back(std::make_unique<RawClient>(port, 1024, from));
            peers.back()->send(requests);
        }
    }
    return peers;
}

// Options under which the service closes no connection for as long as a test runs.
inline DataService::Options patientOptions() {
    DataService::Options options;
    options.limits.stallTimeoutMs = 600000;
    options.limits.idleTimeoutMs = 600000;
    return options;
}

using Transport = RawClient::Transport;

// The rows of a limit that holds over plain HTTP and over TLS alike: over TLS the service's unsent bytes are partly
// encrypted records, and a connection starts with its handshake.
inline void transportRows() {
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

// The options with the tests' certificate when the row is over TLS.
inline DataService::Options over(bool tls, DataService::Options options = {}) {
    if (tls)
        options.tls = TestTls::serverConfiguration();
    return options;
}

inline Transport transportOf(bool tls) {
    return tls ? Transport::Tls : Transport::Plain;
}

inline bool serviceAnswers(quint16 port, Transport transport = Transport::Plain) {
    RawClient probe(port, 0, {}, transport);
    probe.send(get("/", {}));
    const auto answer = probe.answer();
    return answer && answer->status == 200;
}

} // namespace ServiceLimitsWorld
