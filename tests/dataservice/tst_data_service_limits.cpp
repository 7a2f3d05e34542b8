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

using nlohmann::ordered_json;

namespace {

ordered_json vehicleSeed(int count = 1, int nameLength = 8) {
    ordered_json rows = ordered_json::array();
    for (int id = 1; id <= count; ++id)
        rows.push_back({{"VE01_ID", id},
                        {"VE01_ID_CM01", 1},
                        {"VE01_NAME", std::string(size_t(nameLength), 'v')},
                        {"VE01_ISDELETED", 0}});
    return {{"VE01", rows}};
}

// Every row of every table, to compare the store before and after.
ordered_json dump(TestDataService& service) {
    ordered_json all = ordered_json::object();
    DataStore& store = service.service().store();
    for (const QString& name : store.resourceNames())
        if (!store.resource(name)->isView)
            all[name.toStdString()] = service.rows(name);
    return all;
}

const QByteArray kKey = "X-Api-Key: {KEY}\r\n";

QByteArray post(const QByteArray& path, const QByteArray& body, const QByteArray& extra = kKey) {
    return "POST /api-new/v1/" + path + " HTTP/1.1\r\nHost: t\r\n" + extra +
           "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray get(const QByteArray& target, const QByteArray& extra = kKey) {
    return "GET " + target + " HTTP/1.1\r\nHost: t\r\n" + extra + "\r\n";
}

// The resident memory of this process (service and clients), in bytes.
qint64 residentBytes() {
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
int closedCount(const std::vector<std::unique_ptr<RawClient>>& clients) {
    int closed = 0;
    for (const auto& client : clients)
        closed += client->closedWithin(0) ? 1 : 0;
    return closed;
}

// A vehicle's picture as the service keeps it, for the service to send.
bool putVehiclePicture(TestDataService& service, const QString& fileName, const QByteArray& bytes) {
    const QString folder = service.dataDir() + QStringLiteral("/images/vehicles");
    QFile picture(folder + u'/' + fileName);
    return QDir().mkpath(folder) && picture.open(QIODevice::WriteOnly) && picture.write(bytes) == bytes.size();
}

// The rows of a test of peers over several client addresses: a few from each, and the crowd of six hundred that
// once shut a reading client out for a minute and a half.
void peerAddressRows() {
    QTest::addColumn<int>("addresses"); // of the peers, from 127.0.0.10 on
    QTest::addColumn<int>("perAddress");
    QTest::newRow("three addresses") << 3 << 8;
    QTest::newRow("six addresses") << 6 << 8;
    QTest::newRow("600 peers over three addresses") << 3 << 200;
}

// Room for the peers' sockets and the service's ends of them in this one process: the soft limit on open files
// raised towards the hard one when it is lower (the service keeps its cap below it). False when even that is short.
bool roomForSockets(int peers) {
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
std::vector<std::unique_ptr<RawClient>> peersSending(quint16 port, int addresses, int perAddress,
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
DataService::Options patientOptions() {
    DataService::Options options;
    options.limits.stallTimeoutMs = 600000;
    options.limits.idleTimeoutMs = 600000;
    return options;
}

using Transport = RawClient::Transport;

// The rows of a limit that holds over plain HTTP and over TLS alike: over TLS the service's unsent bytes are partly
// encrypted records, and a connection starts with its handshake.
void transportRows() {
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

// The options with the tests' certificate when the row is over TLS.
DataService::Options over(bool tls, DataService::Options options = {}) {
    if (tls)
        options.tls = TestTls::serverConfiguration();
    return options;
}

Transport transportOf(bool tls) {
    return tls ? Transport::Tls : Transport::Plain;
}

bool serviceAnswers(quint16 port, Transport transport = Transport::Plain) {
    RawClient probe(port, 0, {}, transport);
    probe.send(get("/", {}));
    const auto answer = probe.answer();
    return answer && answer->status == 200;
}

} // namespace

class TestDataServiceLimits : public QObject {
    Q_OBJECT

private slots:
    void hostileRequests_data();
    void hostileRequests();
    void methodsOfEveryRoute_data();
    void methodsOfEveryRoute();
    void expectContinueAndConnectionClose();
    void idleAndSlowConnectionsAreClosed_data() { transportRows(); }
    void idleAndSlowConnectionsAreClosed();
    void connectionCapKeepsEstablishedClients_data() { transportRows(); }
    void connectionCapKeepsEstablishedClients();
    void pipelinedAnswersWaitForTheReader_data() { transportRows(); }
    void pipelinedAnswersWaitForTheReader();
    void lenientForms_data();
    void lenientForms();
    void blankLinesStartTheHeadClock();
    void oneAddressNeverTakesEveryConnection();
    void unreadAnswersStayWithinTheBudget();
    void firstAnswersStayWithinTheBudget_data();
    void firstAnswersStayWithinTheBudget();
    void heldBodiesStayWithinTheBudget_data() { transportRows(); }
    void heldBodiesStayWithinTheBudget();
    void aReaderIsAnsweredWhilePeersHoldTheBudget_data();
    void aReaderIsAnsweredWhilePeersHoldTheBudget();
    void aBurstOfPeersDelaysAReaderByATurnEach_data();
    void aBurstOfPeersDelaysAReaderByATurnEach();
    void stalledAnswersAreClosed_data();
    void stalledAnswersAreClosed();
    void aContinueStartsTheStallLimit_data() { transportRows(); }
    void aContinueStartsTheStallLimit();
    void largeUploadsAreLimited_data() { transportRows(); }
    void largeUploadsAreLimited();
    void passwordHashingLeavesTheServiceFree();
};

void TestDataServiceLimits::hostileRequests_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("closes");

    const QByteArray deep = QByteArray(70000, '[') + QByteArray(70000, ']');
    QTest::newRow("value nested 70,000 deep") << post("VE01_VEHICLES", R"({"VE01_NAME":)" + deep + "}") << 400 << false;
    QTest::newRow("huge announced body without key")
        << "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\nContent-Length: 314572800\r\n\r\n" +
               QByteArray(65536, 'x')
        << 401 << true;
    QTest::newRow("huge announced body with key") << "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\n" + kKey +
                                                         "Content-Length: 314572800\r\n\r\n" + QByteArray(65536, 'x')
                                                  << 413 << true;
    QTest::newRow("huge announced picture with key")
        << "POST /api-new/v1/IMAGES HTTP/1.1\r\nHost: t\r\n" + kKey + "Content-Length: 419430400\r\n\r\n"
        << 413 << true;
    QByteArray chunks;
    for (int i = 0; i < 5; ++i)
        chunks += "40000\r\n" + QByteArray(0x40000, 'x') + "\r\n";
    QTest::newRow("chunked body growing past the limit") << "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\n" +
                                                                kKey + "Transfer-Encoding: chunked\r\n\r\n" + chunks
                                                         << 413 << true;
    QTest::newRow("URL of 300 KB without key")
        << get("/api-new/v1/VE01_VEHICLES?VE01_NAME=" + QByteArray(300 * 1024, 'a'), {}) << 414 << true;
    QTest::newRow("header field of 100 KB")
        << get("/api-new/v1/VE01_VEHICLES", kKey + "X-Filler: " + QByteArray(100 * 1024, 'a') + "\r\n") << 431 << true;
    QByteArray fields;
    for (int i = 0; i < 100; ++i)
        fields += "X-Field-" + QByteArray::number(i) + ": 1\r\n";
    QTest::newRow("101 header fields, Content-Length last")
        << "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\n" + kKey + fields + "Content-Length: 50\r\n\r\n" +
               get("/api-new/v1/VE01_VEHICLES/1").left(50)
        << 431 << true;
    QTest::newRow("two different Content-Lengths")
        << "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\n" + kKey +
               "Content-Length: 2\r\nContent-Length: 41\r\n\r\n{}" + R"({"VE01_ID_CM01":1,"VE01_NAME":"smuggled"})"
        << 400 << true;
    QTest::newRow("Content-Length with chunked")
        << "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\n" + kKey +
               "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"
        << 400 << true;
    QTest::newRow("negative Content-Length")
        << "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\n" + kKey + "Content-Length: -1\r\n\r\n"
        << 400 << true;
    QTest::newRow("folded header line") << get("/", "X-One: a\r\n  folded\r\n") << 400 << true;
    QTest::newRow("unknown HTTP version") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505 << true;
    QTest::newRow("malformed HTTP version") << QByteArray("GET / HTTP/1.10\r\nHost: t\r\n\r\n") << 400 << true;
    QTest::newRow("no Host") << QByteArray("GET / HTTP/1.1\r\n\r\n") << 400 << true;
    QTest::newRow("two Host fields") << get("/", "Host: u\r\n") << 400 << true;
    QTest::newRow("Host with a path") << QByteArray("GET / HTTP/1.1\r\nHost: t/x\r\n\r\n") << 400 << true;
    QTest::newRow("absolute form of another scheme") << get("ftp://t/") << 400 << true;
    QTest::newRow("absolute form without a host") << get("http:///api-new/v1/VE01_VEHICLES/1") << 400 << true;
    QTest::newRow("chunk-size line of 2 KiB in one piece")
        << "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\n" + kKey + "Transfer-Encoding: chunked\r\n\r\n2;" +
               QByteArray(2048, 'e') + "\r\n{}\r\n0\r\n\r\n"
        << 400 << true;
    QTest::newRow("keyless body on a route that takes none")
        << "POST /x HTTP/1.1\r\nHost: t\r\nContent-Length: 1048576\r\n\r\n" + QByteArray(65536, 'x') << 401 << true;
    QTest::newRow("body with the key on a route that takes none")
        << "POST /images/vehicles/1.jpg HTTP/1.1\r\nHost: t\r\n" + kKey + "Content-Length: 1000\r\n\r\n" +
               QByteArray(1000, 'x')
        << 405 << true;
    QTest::newRow("body with the key for an unknown resource")
        << "POST /api-new/v1/XX01_NOTHING HTTP/1.1\r\nHost: t\r\n" + kKey + "Content-Length: 1000\r\n\r\n" +
               QByteArray(1000, 'x')
        << 404 << true;
    QTest::newRow("garbage request line") << QByteArray("\x16\x03\x01 hello\r\n\r\n") << 400 << true;
    QTest::newRow("escaped slash stays in its segment") << get("/api-new/v1/VE01_VEHICLES%2F1") << 404 << false;
    QTest::newRow("escaped climb out of the pictures")
        << get("/images/employees/..%2F..%2Finstallation.ini", {}) << 400 << false;
    QTest::newRow("number out of range") << post("VE01_VEHICLES", R"({"VE01_ID_CM01":1,"VE01_POSITION":1e400})") << 400
                                         << false;
    QTest::newRow("id 10^18 in a body") << post("VE01_VEHICLES", R"({"VE01_ID":1000000000000000000,"VE01_ID_CM01":1})")
                                        << 400 << false;
    QTest::newRow("id 2^53 in a body") << post("VE01_VEHICLES", R"({"VE01_ID":9007199254740992,"VE01_ID_CM01":1})")
                                       << 400 << false;
    QTest::newRow("id 10^18 in the path") << get("/api-new/v1/VE01_VEHICLES/1000000000000000000") << 400 << false;
    QTest::newRow("long text for an integer column")
        << post("VE01_VEHICLES", R"({"VE01_ID_CM01":")" + QByteArray(500000, 'z') + "\"}") << 400 << false;
}

void TestDataServiceLimits::hostileRequests() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(bool, closes);
    TestDataService service(vehicleSeed());
    const ordered_json before = dump(service);

    RawClient client(service.port());
    QVERIFY(client.connected());
    client.send(request.replace("{KEY}", service.accessKey().toLatin1()));
    const auto answer = client.answer();
    QVERIFY(answer);
    QCOMPARE(answer->status, status);
    const ordered_json error = ordered_json::parse(answer->body.begin(), answer->body.end());
    QVERIFY(error["error"].is_string());
    QVERIFY2(answer->body.size() < 400, answer->body.left(400).constData()); // no error text dumps what was sent
    if (closes) {
        QVERIFY(answer->has("Connection: close"));
        QVERIFY(client.closedWithin(30000));
    } else {
        client.send(get("/"));
        const auto next = client.answer(); // the connection still serves
        QVERIFY(next);
        QCOMPARE(next->status, 200);
    }
    QVERIFY(serviceAnswers(service.port()));
    QCOMPARE(dump(service), before);
}

void TestDataServiceLimits::methodsOfEveryRoute_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("allow"); // the route's Allow field, exactly
    QTest::addColumn<QByteArray>("body");  // sent with POST, PUT and DELETE
    // The status of GET, HEAD, POST, PUT and DELETE, in this order: 405 for those the route does not take.
    QTest::addColumn<QList<int>>("statuses");

    const QByteArray none = "{}";
    QTest::newRow("status") << QByteArray("/") << QByteArray("GET, HEAD") << none
                            << QList<int>{200, 200, 405, 405, 405};
    QTest::newRow("table") << QByteArray("/api-new/v1/VE01_VEHICLES") << QByteArray("GET, HEAD, POST")
                           << QByteArray(R"({"VE01_ID_CM01":1,"VE01_NAME":"Camion"})")
                           << QList<int>{200, 200, 201, 405, 405};
    QTest::newRow("table row") << QByteArray("/api-new/v1/VE01_VEHICLES/1") << QByteArray("GET, HEAD, PUT, DELETE")
                               << QByteArray(R"({"VE01_NAME":"Furgone"})") << QList<int>{200, 200, 405, 200, 204};
    QTest::newRow("view") << QByteArray("/api-new/v1/VIEW_TOTAL_COUNTS") << QByteArray("GET, HEAD") << none
                          << QList<int>{200, 200, 405, 405, 405};
    // A view has no key to read a row by: served, and refused for that.
    QTest::newRow("view row") << QByteArray("/api-new/v1/VIEW_TOTAL_COUNTS/1") << QByteArray("GET, HEAD") << none
                              << QList<int>{400, 400, 405, 405, 405};
    QTest::newRow("IMAGES") << QByteArray("/api-new/v1/IMAGES") << QByteArray("POST, DELETE")
                            << QByteArray(R"({"filePath":"/images/vehicles/9.jpg"})")
                            << QList<int>{405, 405, 400, 405, 404};
    QTest::newRow("APPVERSION") << QByteArray("/api-new/v1/APPVERSION") << QByteArray("GET, HEAD") << none
                                << QList<int>{200, 200, 405, 405, 405};
    QTest::newRow("picture") << QByteArray("/images/vehicles/1.jpg") << QByteArray("GET, HEAD") << none
                             << QList<int>{200, 200, 405, 405, 405};
    // No route at all: whatever the method the service knows, the path is what is wrong.
    QTest::newRow("unknown resource") << QByteArray("/api-new/v1/XX01_NOTHING") << QByteArray() << none
                                      << QList<int>{404, 404, 404, 404, 404};
    QTest::newRow("a record of IMAGES") << QByteArray("/api-new/v1/IMAGES/1") << QByteArray() << none
                                        << QList<int>{404, 404, 404, 404, 404};
}

// Every route answers each method the service knows as the route takes it (405 naming what it takes otherwise),
// and any other method with 501, however it is spelt: method names are case-sensitive.
void TestDataServiceLimits::methodsOfEveryRoute() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, allow);
    QFETCH(QByteArray, body);
    QFETCH(QList<int>, statuses);
    TestDataService service(vehicleSeed());
    QVERIFY(putVehiclePicture(service, QStringLiteral("1.jpg"), QByteArray(2000, 'p')));
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";

    const QByteArrayList known{"GET", "HEAD", "POST", "PUT", "DELETE"};
    QCOMPARE(statuses.size(), known.size());
    const auto takes = [&](const QByteArray& method) {
        for (const QByteArray& name : allow.split(','))
            if (name.trimmed() == method)
                return true;
        return false;
    };
    // A method's answer; when a body is sent, whether the connection was closed after it.
    const auto ask = [&](const QByteArray& method, bool withBody, bool* closed) {
        RawClient client(service.port());
        QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: t\r\n" + key;
        if (withBody)
            request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                       "\r\n\r\n" + body;
        else
            request += "\r\n";
        client.send(request);
        std::optional<RawClient::Answer> answer = client.answer(30000, method == "HEAD");
        *closed = answer && answer->has("Connection: close") && client.closedWithin(30000);
        return answer;
    };
    for (qsizetype i = 0; i < known.size(); ++i) {
        const QByteArray& method = known[i];
        const bool withBody = method == "POST" || method == "PUT" || method == "DELETE";
        bool closed = false;
        const auto answer = ask(method, withBody, &closed);
        QVERIFY2(answer, method.constData());
        QVERIFY2(answer->status == statuses[i],
                 (method + " answered " + QByteArray::number(answer->status)).constData());
        QCOMPARE(takes(method), statuses[i] != 405 && !allow.isEmpty()); // the table agrees with itself
        if (statuses[i] == 405) {
            QCOMPARE(answer->field("Allow"), std::optional<QByteArray>(allow));
            // Refused before its body is read: the connection cannot go on.
            QCOMPARE(closed, withBody);
        } else {
            QCOMPARE(answer->field("Allow"), std::nullopt);
        }
        if (method != "HEAD" && statuses[i] >= 400) {
            const ordered_json error = ordered_json::parse(answer->body.begin(), answer->body.end());
            QCOMPARE(error["status"], statuses[i]);
            QVERIFY(error["error"].is_string());
        }
    }
    for (const QByteArray method : {"BREW", "PATCH", "OPTIONS", "TRACE", "get", "Head"}) {
        const bool withBody = method == "PATCH";
        bool closed = false;
        const auto answer = ask(method, withBody, &closed);
        QVERIFY2(answer, method.constData());
        QVERIFY2(answer->status == 501, (method + " answered " + QByteArray::number(answer->status)).constData());
        const ordered_json error = ordered_json::parse(answer->body.begin(), answer->body.end());
        QCOMPARE(error["status"], 501);
        QVERIFY(error["error"].is_string());
        QCOMPARE(answer->field("Allow"), std::nullopt);
        QCOMPARE(closed, withBody);
    }
}

void TestDataServiceLimits::expectContinueAndConnectionClose() {
    TestDataService service(vehicleSeed());
    const QByteArray key = service.accessKey().toLatin1();
    RawClient client(service.port());
    QVERIFY(client.connected());
    const QByteArray body = R"({"VE01_ID_CM01":1,"VE01_NAME":"Camion"})";
    client.send("POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\nX-Api-Key: " + key +
                "\r\nExpect: 100-continue\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
    const auto interim = client.answer();
    QVERIFY(interim);
    QCOMPARE(interim->status, 100);
    client.send(body);
    const auto created = client.answer();
    QVERIFY(created);
    QCOMPARE(created->status, 201);
    QCOMPARE(service.rows("VE01_VEHICLES").size(), size_t(2));

    // Refused before the body: no 100 Continue, the answer, and the connection closed.
    RawClient refused(service.port());
    refused.send(
        "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\nContent-Length: 10\r\n\r\n");
    const auto unauthorised = refused.answer();
    QVERIFY(unauthorised);
    QCOMPARE(unauthorised->status, 401);
    QVERIFY(refused.closedWithin(30000));

    client.send("GET /api-new/v1/VE01_VEHICLES/1 HTTP/1.1\r\nHost: t\r\nX-Api-Key: " + key +
                "\r\nConnection: close\r\n\r\n");
    const auto last = client.answer();
    QVERIFY(last);
    QCOMPARE(last->status, 200);
    QVERIFY(last->has("Connection: close"));
    QVERIFY(client.closedWithin(30000));
}

void TestDataServiceLimits::idleAndSlowConnectionsAreClosed() {
    QFETCH(bool, tls);
    const Transport transport = transportOf(tls);
    DataService::Options options = over(tls);
    options.limits.idleTimeoutMs = 300;
    options.limits.headerTimeoutMs = 500;
    TestDataService service(options);

    RawClient silent(service.port(), 0, {}, transport);
    QVERIFY(silent.connected());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(silent.closedWithin(30000));
    QVERIFY(clock.elapsed() >= 250);

    // A head sent a byte at a time keeps the connection busy but not open past the head's time-out.
    RawClient slow(service.port(), 0, {}, transport);
    QVERIFY(slow.connected());
    clock.restart();
    const QByteArray head = "GET / HTTP/1.1\r\nHost: t\r\nX-Slow: " + QByteArray(100, 's');
    int sentBytes = 0;
    for (; sentBytes < head.size() && slow.isOpen(); ++sentBytes) {
        slow.send(head.mid(sentBytes, 1));
        QTest::qWait(20); // the sender's pace, well inside the idle time-out: what the test sends, not a wait
    }
    QVERIFY(slow.closedWithin(30000));
    // Closed while the head was still coming in, after the head's time-out rather than the idle one.
    QVERIFY2(sentBytes < head.size(), qPrintable(QString::number(sentBytes)));
    QVERIFY(clock.elapsed() >= 450);

    // A kept-alive connection is closed once it stays silent after its answer.
    RawClient kept(service.port(), 0, {}, transport);
    kept.send(get("/", {}));
    const auto answer = kept.answer();
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
    QVERIFY(kept.closedWithin(30000));
    QVERIFY(serviceAnswers(service.port(), transport));
}

void TestDataServiceLimits::connectionCapKeepsEstablishedClients() {
    QFETCH(bool, tls);
    const Transport transport = transportOf(tls);
    DataService::Options options = over(tls);
    options.limits.maxConnections = 4;
    TestDataService service(options, vehicleSeed());
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";

    RawClient established(service.port(), 0, {}, transport);
    established.send(get("/api-new/v1/VE01_VEHICLES/1", key));
    const auto first = established.answer();
    QVERIFY(first);
    QCOMPARE(first->status, 200);

    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < 12; ++i)
        crowd.push_back(std::make_unique<RawClient>(service.port(), 0, QHostAddress(), transport));
    QVERIFY(waitUntil([&] { return closedCount(crowd) >= 9; }, 30000));
    QVERIFY(service.service().openConnections() <= 4);

    established.send(get("/api-new/v1/VE01_VEHICLES/1", key));
    const auto again = established.answer();
    QVERIFY(again);
    QCOMPARE(again->status, 200);
}

void TestDataServiceLimits::pipelinedAnswersWaitForTheReader() {
    QFETCH(bool, tls);
    TestDataService service(over(tls), vehicleSeed(400, 1000)); // each list answer is about 440 KB
    const QByteArray request =
        get("/api-new/v1/VE01_VEHICLES", "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n");
    const int sent = 120;
    RawClient reader(service.port(), 65536, {}, transportOf(tls)); // reads no more than 64 KB ahead
    QVERIFY(reader.connected());
    reader.send(request.repeated(sent));
    // Answers waiting to be sent hold back the connection's next requests: the service says so, and from then on
    // reads nothing more of them until the client reads.
    QVERIFY(waitUntil([&] { return service.service().heldBackConnections() == 1; }, 30000));
    waitUntilSettled([&] { return service.requestCount("VE01_VEHICLES"); }, 500);
    const int handled = service.requestCount("VE01_VEHICLES");
    QVERIFY2(handled < sent / 2, qPrintable(QString::number(handled)));

    reader.setReadBuffer(0);
    for (int i = 0; i < sent; ++i) {
        const auto answer = reader.answer();
        QVERIFY2(answer, qPrintable(QString::number(i)));
        QCOMPARE(answer->status, 200);
    }
    QCOMPARE(service.requestCount("VE01_VEHICLES"), sent);
}

void TestDataServiceLimits::lenientForms_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("closes");

    QTest::newRow("HTTP/1.2 is served as 1.1")
        << QByteArray("GET /api-new/v1/VE01_VEHICLES/1 HTTP/1.2\r\nHost: t\r\n" + kKey + "\r\n") << false;
    QTest::newRow("HTTP/1.0 without Host")
        << QByteArray("GET /api-new/v1/VE01_VEHICLES/1 HTTP/1.0\r\n" + kKey + "\r\n") << true;
    QTest::newRow("absolute form") << get("http://t:8787/api-new/v1/VE01_VEHICLES/1") << false;
    QTest::newRow("absolute form, upper-case scheme, its own host")
        << get("HTTPS://[::1]:1/api-new/v1/VE01_VEHICLES/1", kKey + "Host: other\r\n").replace("Host: t\r\n", "")
        << false;
    QTest::newRow("chunk-size line with an extension, in one piece")
        << "POST /api-new/v1/VE01_VEHICLES/1 HTTP/1.1\r\nHost: t\r\n" + kKey + "Transfer-Encoding: chunked\r\n\r\n2;" +
               QByteArray(900, 'e') + "\r\n{}\r\n0\r\n\r\n"
        << false;
}

void TestDataServiceLimits::lenientForms() {
    QFETCH(QByteArray, request);
    QFETCH(bool, closes);
    TestDataService service(vehicleSeed());
    RawClient client(service.port());
    QVERIFY(client.connected());
    client.send(request.replace("{KEY}", service.accessKey().toLatin1())
                    .replace("POST /api-new/v1/VE01_VEHICLES/1", "PUT /api-new/v1/VE01_VEHICLES/1"));
    const auto answer = client.answer();
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
    QVERIFY(answer->head.startsWith("HTTP/1.1 200"));
    QCOMPARE(ordered_json::parse(answer->body.begin(), answer->body.end())["VE01_ID"], 1);
    QCOMPARE(answer->has("Connection: close"), closes);
}

void TestDataServiceLimits::blankLinesStartTheHeadClock() {
    DataService::Options options;
    options.limits.headerTimeoutMs = 1000;
    options.limits.idleTimeoutMs = 60000;
    TestDataService service(options);

    RawClient blanks(service.port());
    QVERIFY(blanks.connected());
    QElapsedTimer clock;
    clock.start();
    // Each blank line is progress to the idle clock; only the head's clock can close this connection.
    while (blanks.isOpen() && clock.elapsed() < 30000) {
        blanks.send("\r\n");
        QTest::qWait(100); // the sender's pace: what the test sends, not a wait for the service
    }
    QVERIFY(!blanks.isOpen());
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(serviceAnswers(service.port()));
}

void TestDataServiceLimits::oneAddressNeverTakesEveryConnection() {
    DataService::Options options;
    options.limits.maxConnections = 10;
    options.limits.maxConnectionsPerAddress = 3;
    TestDataService service(options, vehicleSeed());
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";

    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < 10; ++i)
        crowd.push_back(std::make_unique<RawClient>(service.port()));
    QVERIFY(waitUntil([&] { return closedCount(crowd) >= 7; }, 30000));
    QVERIFY(service.service().openConnections() <= 3);

    // Another address of this machine is still served while the first holds its whole share.
    RawClient other(service.port(), 0, QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY(other.connected());
    other.send(get("/api-new/v1/VE01_VEHICLES/1", key));
    const auto answer = other.answer();
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
}

void TestDataServiceLimits::unreadAnswersStayWithinTheBudget() {
    DataService::Options options;
    options.limits.maxBufferedBytes = 4 << 20;
    TestDataService service(options, vehicleSeed(100, 1000)); // each list answer is about 110 KB
    const QByteArray request =
        get("/api-new/v1/VE01_VEHICLES", "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n");
    const qint64 before = residentBytes();
    QVERIFY(before > 0);

    // Clients that pipeline 50 reads each and never read an answer.
    const int clients = 100;
    std::vector<std::unique_ptr<RawClient>> readers;
    for (int i = 0; i < clients; ++i) {
        readers.push_back(std::make_unique<RawClient>(service.port(), 1024));
        readers.back()->send(request.repeated(50));
    }
    // Each gets its first answer built, unless the budget was spent first: then it waits for room.
    QVERIFY(waitUntil(
        [&] { return service.requestCount("VE01_VEHICLES") >= clients || service.service().parkedConnections() > 0; },
        30000));
    waitUntilSettled([&] { return service.requestCount("VE01_VEHICLES"); }, 700);

    // Past the budget each connection holds at most the one answer it was writing.
    DataStore& store = service.service().store();
    const qint64 answer = store.listBody(*store.resource("VE01_VEHICLES"), {}).size();
    QVERIFY2(service.service().bufferedBytes() <= options.limits.maxBufferedBytes + clients * answer,
             qPrintable(QString::number(service.service().bufferedBytes())));
    const qint64 grown = residentBytes() - before;
#ifndef __SANITIZE_ADDRESS__ // its quarantine keeps every freed answer resident
    // Without the budget each connection held up to 1 MiB of answers on top of what the kernel takes: 150 MB here.
    QVERIFY2(grown < 64 << 20, qPrintable(QString::number(grown >> 20) + " MiB"));
#endif
    QVERIFY(serviceAnswers(service.port()));
}

void TestDataServiceLimits::firstAnswersStayWithinTheBudget_data() {
    QTest::addColumn<bool>("picture"); // else a list of about 1 MB
    QTest::newRow("a list each") << false;
    QTest::newRow("a picture each") << true;
}

// Peers that never read, each with reads pipelined: past the budget not even a connection's first answer is built
// until room frees, and a picture is sent from its file, never held whole. A client that reads is served once the
// others are gone.
void TestDataServiceLimits::firstAnswersStayWithinTheBudget() {
    QFETCH(bool, picture);
    DataService::Options options;
    options.limits.maxBufferedBytes = 4 << 20;
    TestDataService service(options, vehicleSeed(100, 10000));
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";
    QByteArray target = "/api-new/v1/VE01_VEHICLES";
    qint64 answer = 0; // the most one connection may hold when it is let through
    if (picture) {
        QByteArray bytes(1200 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) >> 3);
        QVERIFY(putVehiclePicture(service, QStringLiteral("5.jpg"), bytes));
        target = "/images/vehicles/5.jpg";
        answer = 256 * 1024;
    } else {
        DataStore& store = service.service().store();
        answer = store.listBody(*store.resource("VE01_VEHICLES"), {}).size();
        QVERIFY(answer > 900 * 1024);
    }
    const qint64 before = residentBytes();
    QVERIFY(before > 0);

    const int clients = 150;
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < clients; ++i) {
        crowd.push_back(std::make_unique<RawClient>(service.port(), 1024));
        crowd.back()->send(get(target, key).repeated(4));
    }
    QVERIFY(waitUntil([&] { return service.service().parkedConnections() > 0; }, 30000));
    waitUntilSettled([&] { return service.service().parkedConnections(); }, 700);
    QVERIFY2(service.service().peakBufferedBytes() <= options.limits.maxBufferedBytes + answer,
             qPrintable(QString::number(service.service().peakBufferedBytes())));
    const qint64 grown = residentBytes() - before;
#ifndef __SANITIZE_ADDRESS__ // its quarantine keeps every freed answer resident
    // Built for every connection, the first answers alone would be 150 MB and more.
    QVERIFY2(grown < 64 << 20, qPrintable(QString::number(grown >> 20) + " MiB"));
#endif
    // The budget holds the status route to no one, and a client that reads waits only for the room.
    QVERIFY(serviceAnswers(service.port()));
    const int parked = service.service().parkedConnections();
    RawClient reader(service.port());
    reader.send(get(target, key));
    QVERIFY(waitUntil([&] { return service.service().parkedConnections() > parked; }, 30000));
    crowd.clear();
    const auto served = reader.answer();
    QVERIFY(served);
    QCOMPARE(served->status, 200);
    QCOMPARE(qint64(served->body.size()), picture ? qint64(1200 * 1024) : answer);
}

void TestDataServiceLimits::heldBodiesStayWithinTheBudget() {
    QFETCH(bool, tls);
    const Transport transport = transportOf(tls);
    DataService::Options options = over(tls);
    options.limits.maxBufferedBytes = 4 << 20;
    TestDataService service(options);
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";
    const qint64 before = residentBytes();
    const QByteArray almostAll(1048575, ' '); // one byte short of the announced body: held open

    // Without the key no body is read on any route; with it, bodies beyond the budget are refused.
    std::vector<std::unique_ptr<RawClient>> keyless;
    for (int i = 0; i < 40; ++i) {
        keyless.push_back(std::make_unique<RawClient>(service.port(), 0, QHostAddress(), transport));
        keyless.back()->send("POST /x HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\nContent-Length: 1048576\r\n\r\n");
    }
    for (auto& client : keyless) {
        const auto answer = client->answer();
        QVERIFY(answer);
        QCOMPARE(answer->status, 401);
    }
    // Once the refusals are out: an answer still on its way counts against the budget for the moment it waits, and
    // would make the count of held bodies depend on the machine's speed.
    QVERIFY(waitUntil([&] { return service.service().bufferedBytes() == 0; }, 30000));
    std::vector<std::unique_ptr<RawClient>> keyed;
    for (int i = 0; i < 40; ++i) {
        keyed.push_back(std::make_unique<RawClient>(service.port(), 0, QHostAddress(), transport));
        keyed.back()->send(post("VE01_VEHICLES", "", key + "Expect: 100-continue\r\n")
                               .replace("Content-Length: 0", "Content-Length: 1048576"));
    }
    int held = 0;
    int busy = 0;
    for (auto& client : keyed) {
        const auto answer = client->answer();
        QVERIFY(answer);
        if (answer->status == 100) {
            ++held;
            client->send(almostAll);
        } else {
            QCOMPARE(answer->status, 503);
            QVERIFY(answer->has("Retry-After: 2"));
            ++busy;
        }
    }
    QCOMPARE(held, 4);
    QCOMPARE(busy, 36);
    QVERIFY(waitUntil([&] { return service.service().bufferedBytes() == 4 << 20; }, 30000));
    const qint64 grown = residentBytes() - before;
    // Without the checks every body would have been read: 80 MiB.
    QVERIFY2(grown < 32 << 20, qPrintable(QString::number(grown >> 20) + " MiB"));
    QVERIFY(serviceAnswers(service.port(), transport));
}

void TestDataServiceLimits::aReaderIsAnsweredWhilePeersHoldTheBudget_data() {
    peerAddressRows();
}

// Peers that pipeline reads of a list of about 1 MB and read nothing hold what the budget lets them: a client that
// reads (connected before them, kept alive) is answered while they still hold it and wait for more, whether their
// addresses' shares or the budget's part for all is what stops them. Once they go, nothing of theirs is counted.
void TestDataServiceLimits::aReaderIsAnsweredWhilePeersHoldTheBudget() {
    QFETCH(int, addresses);
    QFETCH(int, perAddress);
    if (!roomForSockets(addresses * perAddress))
        QSKIP("the limit on open files leaves no room for the peers' sockets in this process");
    DataService::Options options = patientOptions(); // the peers keep what they hold for as long as the test runs
    options.limits.maxBufferedBytes = 16 << 20;
    TestDataService service(options, vehicleSeed(100, 10000));
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";
    const QByteArray list = get("/api-new/v1/VE01_VEHICLES", key);
    DataStore& store = service.service().store();
    const qint64 answer = store.listBody(*store.resource("VE01_VEHICLES"), {}).size();
    QVERIFY(answer > 900 * 1024);

    RawClient reader(service.port());
    reader.send(get("/api-new/v1/VE01_VEHICLES/1", key));
    const auto first = reader.answer();
    QVERIFY(first);
    QCOMPARE(first->status, 200);

    std::vector<std::unique_ptr<RawClient>> peers =
        peersSending(service.port(), addresses, perAddress, list.repeated(8));
    // Every peer in, beside the reader.
    QVERIFY(waitUntil([&] { return service.service().openConnections() == int(peers.size()) + 1; }, 30000));
    QVERIFY(waitUntil([&] { return service.service().parkedConnections() > 0; }, 30000));
    waitUntilSettled([&] { return service.requestCount("VE01_VEHICLES"); }, 700);
    const qint64 held = service.service().bufferedBytes();
    QVERIFY2(held > options.limits.maxBufferedBytes / 2, qPrintable(QString::number(held)));

    reader.send(get("/api-new/v1/VE01_VEHICLES?VE01_ID=2", key));
    const auto small = reader.answer();
    QVERIFY(small);
    QCOMPARE(small->status, 200);
    QCOMPARE(ordered_json::parse(small->body.begin(), small->body.end()).size(), size_t(1));
    // Answered while every peer is still there, holding what it held, and some still wait for room.
    QCOMPARE(closedCount(peers), 0);
    QVERIFY(service.service().parkedConnections() > 0);
    QVERIFY(service.service().bufferedBytes() >= held - answer);
    QVERIFY2(service.service().peakBufferedBytes() <= options.limits.maxBufferedBytes + answer,
             qPrintable(QString::number(service.service().peakBufferedBytes())));

    peers.clear();
    QVERIFY(waitUntil(
        [&] {
            return service.service().openConnections() == 1 && service.service().bufferedBytes() == 0 &&
                   service.service().parkedConnections() == 0 && service.service().heldBackConnections() == 0;
        },
        30000));
    reader.send(list);
    const auto whole = reader.answer();
    QVERIFY(whole);
    QCOMPARE(whole->status, 200);
    QCOMPARE(qint64(whole->body.size()), answer);
}

void TestDataServiceLimits::aBurstOfPeersDelaysAReaderByATurnEach_data() {
    peerAddressRows();
}

// Peers whose pipelined reads of a list of about 1 MB all wait to be answered, within the budget: a client that
// reads gets its answer after one more of theirs per address at most, not after every one that is ready. One answer
// is built a pass, so that the count is the loop's, not the machine's speed.
void TestDataServiceLimits::aBurstOfPeersDelaysAReaderByATurnEach() {
    QFETCH(int, addresses);
    QFETCH(int, perAddress);
    if (!roomForSockets(addresses * perAddress))
        QSKIP("the limit on open files leaves no room for the peers' sockets in this process");
    DataService::Options options = patientOptions();
    options.limits.answerSliceMs = 0;
    TestDataService service(options, vehicleSeed(100, 10000));
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";
    RawClient reader(service.port());
    QVERIFY(reader.connected());

    const auto peers =
        peersSending(service.port(), addresses, perAddress, get("/api-new/v1/VE01_VEHICLES", key).repeated(8));
    QVERIFY(waitUntil([&] { return service.service().openConnections() == int(peers.size()) + 1; }, 30000));
    QVERIFY(waitUntil([&] { return service.service().parkedConnections() >= int(peers.size()) / 2; }, 30000));

    for (int round = 0; round < 3; ++round) {
        const int before = service.requestCount("VE01_VEHICLES");
        const int asked = service.requestCount("VIEW_TOTAL_COUNTS");
        reader.send(get("/api-new/v1/VIEW_TOTAL_COUNTS", key));
        // The peers' answers built until the reader's request is handled, seen at each pass of the loop.
        int between = -1;
        QVERIFY(waitUntil(
            [&] {
                if (service.requestCount("VIEW_TOTAL_COUNTS") == asked)
                    return false;
                between = service.requestCount("VE01_VEHICLES") - before;
                return true;
            },
            30000));
        // A turn for each address ahead of the reader's, and a pass for each round of the loop while its request
        // went out and was read (two, as a rule; a spare two for a loop woken by a timer meanwhile).
        QVERIFY2(between <= addresses + 4, qPrintable(QString::number(between)));
        const auto answer = reader.answer();
        QVERIFY(answer);
        QCOMPARE(answer->status, 200);
        QVERIFY(service.service().parkedConnections() > 0); // the burst was still there
    }
}

void TestDataServiceLimits::stalledAnswersAreClosed_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("pipelined");
    QTest::addColumn<bool>("asksToClose");  // the last request carries Connection: close
    QTest::addColumn<bool>("keepsSending"); // the client sends bytes all along, and reads none
    QTest::addColumn<bool>("tls");          // the unsent answer is mostly encrypted records
    const QByteArray list = "/api-new/v1/VE01_VEHICLES";
    const QByteArray picture = "/images/vehicles/5.jpg";
    QTest::newRow("reads nothing") << list << 8 << false << false << false;
    QTest::newRow("sends, reads nothing") << list << 8 << false << true << false;
    QTest::newRow("asked to close") << list << 1 << true << false << false;
    QTest::newRow("a picture") << picture << 1 << false << false << false;
    QTest::newRow("TLS, reads nothing") << list << 8 << false << false << true;
    QTest::newRow("TLS, sends, reads nothing") << list << 8 << false << true << true;
    QTest::newRow("TLS, asked to close") << list << 1 << true << false << true;
    QTest::newRow("TLS, a picture") << picture << 1 << false << false << true;
}

// An answer the client takes nothing of is dropped with its connection once the stall limit passes, long before
// the idle one, whatever the connection was doing; its memory is back in the budget.
void TestDataServiceLimits::stalledAnswersAreClosed() {
    QFETCH(QByteArray, target);
    QFETCH(int, pipelined);
    QFETCH(bool, asksToClose);
    QFETCH(bool, keepsSending);
    QFETCH(bool, tls);
    DataService::Options options = over(tls);
    options.limits.stallTimeoutMs = 300;
    options.limits.idleTimeoutMs = 600000;
    TestDataService service(options, vehicleSeed(100, 100000)); // a list answer of about 10 MB
    QVERIFY(putVehiclePicture(service, QStringLiteral("5.jpg"), QByteArray(10 << 20, 'p')));
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";

    RawClient client(service.port(), 1024, {}, transportOf(tls));
    QVERIFY(client.connected());
    QElapsedTimer clock;
    clock.start();
    client.send(get(target, key).repeated(pipelined - 1) +
                get(target, key + (asksToClose ? "Connection: close\r\n" : "")));
    // Held at some point: on a loaded machine the limit may have passed and the answer gone before the test looks.
    QVERIFY(waitUntil([&] { return service.service().peakBufferedBytes() > 0; }, 30000));
    // Seen from the service: the client, reading nothing, would notice the close only once it reads.
    const auto dropped = [&] { return service.service().openConnections() == 0; };
    for (int sent = 0; keepsSending && !dropped() && sent < 3000; ++sent) {
        client.send("\r\n");
        QTest::qWait(20); // the sender's pace: what the test sends, not a wait for the service
    }
    QVERIFY(waitUntil(dropped, 30000));
    QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(service.service().bufferedBytes(), 0);
    QVERIFY(client.closedWithin(30000));
    QVERIFY(serviceAnswers(service.port(), transportOf(tls)));
}

// The interim "100 Continue" is owed like an answer: the stall limit runs from it, not from the last answer the
// client took, however long the connection stayed idle since. Once closed for that, a client that announced its
// upload and waited for the go-ahead got nothing at all.
void TestDataServiceLimits::aContinueStartsTheStallLimit() {
    QFETCH(bool, tls);
    const Transport transport = transportOf(tls);
    DataService::Options options = over(tls);
    options.limits.stallTimeoutMs = 300;
    options.limits.idleTimeoutMs = 600000;
    TestDataService service(options);
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<RawClient>(service.port(), 0, QHostAddress(), transport));
        clients.back()->send(get("/", {}));
    }
    for (auto& client : clients) {
        const auto status = client->answer();
        QVERIFY(status);
        QCOMPARE(status->status, 200);
    }
    // Idle for longer than the stall limit: owing nothing, the connections are kept.
    QElapsedTimer idle;
    idle.start();
    QVERIFY(waitUntil([&] { return idle.elapsed() >= 3 * options.limits.stallTimeoutMs; }, 30000));
    QCOMPARE(service.service().openConnections(), int(clients.size()));

    const QByteArray body = R"({"VE01_ID_CM01":1,"VE01_NAME":"after a pause"})";
    const QByteArray head = post("VE01_VEHICLES", "", key + "Expect: 100-continue\r\n")
                                .replace("Content-Length: 0", "Content-Length: " + QByteArray::number(body.size()));
    // A loop whose timers are always due, as on a busy machine that comes back to it late: the service's own timers
    // run in the same pass as the reads that set them, before the interim answers can go out.
    QTimer due;
    due.start(0);
    for (auto& client : clients)
        client->send(head);
    for (auto& client : clients) {
        const auto go = client->answer();
        QVERIFY(go);
        QCOMPARE(go->status, 100);
        client->send(body);
        const auto created = client->answer();
        QVERIFY(created);
        QCOMPARE(created->status, 201);
    }
    QCOMPARE(int(service.rows(QStringLiteral("VE01_VEHICLES")).size()), int(clients.size()));
}

void TestDataServiceLimits::largeUploadsAreLimited() {
    QFETCH(bool, tls);
    const Transport transport = transportOf(tls);
    TestDataService service(over(tls));
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";
    const auto upload = [&](RawClient& client) {
        client.send("POST /api-new/v1/IMAGES HTTP/1.1\r\nHost: t\r\n" + key +
                    "Expect: 100-continue\r\nContent-Length: 2097152\r\n\r\n");
        return client.answer();
    };
    std::vector<std::unique_ptr<RawClient>> uploads;
    QList<int> statuses;
    for (int i = 0; i < 6; ++i) {
        uploads.push_back(std::make_unique<RawClient>(service.port(), 0, QHostAddress(), transport));
        const auto answer = upload(*uploads.back());
        QVERIFY(answer);
        statuses << answer->status;
        if (answer->status == 503)
            QVERIFY(answer->has("Retry-After: 2"));
    }
    QCOMPARE(statuses, (QList<int>{100, 100, 100, 100, 503, 503}));

    // An upload that ends makes room for the next.
    const QByteArray body =
        R"({"path":"/images/vehicles/","filename":"1.jpg","base64_image":")" + QByteArray(2097152 - 64, 'A');
    uploads.front()->send(body + QByteArray(2097152 - body.size() - 2, 'A') + "\"}");
    const auto stored = uploads.front()->answer();
    QVERIFY(stored);
    QCOMPARE(stored->status, 400); // read whole, and found not to be a picture
    RawClient next(service.port(), 0, {}, transport);
    const auto accepted = upload(next);
    QVERIFY(accepted);
    QCOMPARE(accepted->status, 100);
}

void TestDataServiceLimits::passwordHashingLeavesTheServiceFree() {
    DataService::Options options;
    options.passwordIterations = 300000;
    options.hashThreads = 1;
    options.hashQueueLimit = 2;
    TestDataService service(options);
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";

    std::vector<std::unique_ptr<RawClient>> writers;
    for (int i = 0; i < 4; ++i) {
        writers.push_back(std::make_unique<RawClient>(service.port()));
        QVERIFY(writers.back()->connected());
        const QByteArray body = R"({"EM01_ID_CM01":1,"EM01_MOBILE_PHONE":"33300000)" + QByteArray::number(i) +
                                R"(","EM01_PASSWORD":"c2VjcmV0"})";
        writers.back()->send(post("EM01_EMPLOYEES", body, key));
    }
    RawClient other(service.port());
    other.send(get("/api-new/v1/VE01_VEHICLES", key));
    const auto quick = other.answer();
    QVERIFY(quick);
    QCOMPARE(quick->status, 200);
    // The other client was answered while the first hash still ran.
    QVERIFY(service.rows("EM01_EMPLOYEES").empty());

    int created = 0;
    int busy = 0;
    for (auto& writer : writers) {
        const auto answer = writer->answer();
        QVERIFY(answer);
        if (answer->status == 201) {
            ++created;
            QVERIFY(!answer->body.contains("EM01_PASSWORD"));
        } else {
            QCOMPARE(answer->status, 503);
            QVERIFY(answer->has("Retry-After: 2"));
            ++busy;
        }
    }
    QCOMPARE(created, 2);
    QCOMPARE(busy, 2);
    const ordered_json rows = service.rows("EM01_EMPLOYEES");
    QCOMPARE(rows.size(), size_t(2));
    QVERIFY(QString::fromStdString(rows[0]["EM01_PASSWORD"].get<std::string>()).startsWith("pbkdf2-sha256$300000$"));
}

QTEST_GUILESS_MAIN(TestDataServiceLimits)
#include "tst_data_service_limits.moc"
