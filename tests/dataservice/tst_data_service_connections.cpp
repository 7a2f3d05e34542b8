#include "data_store.h"
#include "support/raw_client.h"
#include "support/service_limits_world.h"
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
using namespace ServiceLimitsWorld;

// How long and how many connections the service keeps: idle, slow and stalled ones closed, a cap per address.
class TestDataServiceConnections : public QObject {
    Q_OBJECT
private slots:
    void idleAndSlowConnectionsAreClosed_data() { transportRows(); }
    void idleAndSlowConnectionsAreClosed();
    void connectionCapKeepsEstablishedClients_data() { transportRows(); }
    void connectionCapKeepsEstablishedClients();
    void pipelinedAnswersWaitForTheReader_data() { transportRows(); }
    void pipelinedAnswersWaitForTheReader();
    void oneAddressNeverTakesEveryConnection();
    void stalledAnswersAreClosed_data();
    void stalledAnswersAreClosed();
    void aContinueStartsTheStallLimit_data() { transportRows(); }
    void aContinueStartsTheStallLimit();
};

void TestDataServiceConnections::idleAndSlowConnectionsAreClosed() {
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

void TestDataServiceConnections::connectionCapKeepsEstablishedClients() {
    QFETCH(bool, tls);
    const Transport transport = transportOf(tls);
    DataService::Options options = over(tls);
    options.limits.maxConnections = 4;
    TestDataService service(options, vehiclesSeed());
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

void TestDataServiceConnections::pipelinedAnswersWaitForTheReader() {
    QFETCH(bool, tls);
    TestDataService service(over(tls), vehiclesSeed(400, 1000)); // each list answer is about 440 KB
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

void TestDataServiceConnections::oneAddressNeverTakesEveryConnection() {
    DataService::Options options;
    options.limits.maxConnections = 10;
    options.limits.maxConnectionsPerAddress = 3;
    TestDataService service(options, vehiclesSeed());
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

void TestDataServiceConnections::stalledAnswersAreClosed_data() {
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
void TestDataServiceConnections::stalledAnswersAreClosed() {
    QFETCH(QByteArray, target);
    QFETCH(int, pipelined);
    QFETCH(bool, asksToClose);
    QFETCH(bool, keepsSending);
    QFETCH(bool, tls);
    DataService::Options options = over(tls);
    options.limits.stallTimeoutMs = 300;
    options.limits.idleTimeoutMs = 600000;
    TestDataService service(options, vehiclesSeed(100, 100000)); // a list answer of about 10 MB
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
void TestDataServiceConnections::aContinueStartsTheStallLimit() {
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

QTEST_GUILESS_MAIN(TestDataServiceConnections)
#include "tst_data_service_connections.moc"
