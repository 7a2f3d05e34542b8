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

// The service's memory budget: unread answers and held bodies stay within it, and a reader is answered meanwhile.
class TestDataServiceBudget : public QObject {
    Q_OBJECT
private slots:
    void unreadAnswersStayWithinTheBudget();
    void firstAnswersStayWithinTheBudget_data();
    void firstAnswersStayWithinTheBudget();
    void heldBodiesStayWithinTheBudget_data() { transportRows(); }
    void heldBodiesStayWithinTheBudget();
    void aReaderIsAnsweredWhilePeersHoldTheBudget_data();
    void aReaderIsAnsweredWhilePeersHoldTheBudget();
    void aBurstOfPeersDelaysAReaderByATurnEach_data();
    void aBurstOfPeersDelaysAReaderByATurnEach();
};

void TestDataServiceBudget::unreadAnswersStayWithinTheBudget() {
    DataService::Options options;
    options.limits.maxBufferedBytes = 4 << 20;
    TestDataService service(options, vehiclesSeed(100, 1000)); // each list answer is about 110 KB
    const QByteArray request =
        get("/api-new/v1/VE01_VEHICLES", "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n");
    [[maybe_unused]] const qint64 before = residentBytes();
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
#ifndef __SANITIZE_ADDRESS__ // its quarantine keeps every freed answer resident
    const qint64 grown = residentBytes() - before;
    // Without the budget each connection held up to 1 MiB of answers on top of what the kernel takes: 150 MB here.
    QVERIFY2(grown < 64 << 20, qPrintable(QString::number(grown >> 20) + " MiB"));
#endif
    QVERIFY(serviceAnswers(service.port()));
}

void TestDataServiceBudget::firstAnswersStayWithinTheBudget_data() {
    QTest::addColumn<bool>("picture"); // else a list of about 1 MB
    QTest::newRow("a list each") << false;
    QTest::newRow("a picture each") << true;
}

// Peers that never read, each with reads pipelined: past the budget not even a connection's first answer is built
// until room frees, and a picture is sent from its file, never held whole. A client that reads is served once the
// others are gone.
void TestDataServiceBudget::firstAnswersStayWithinTheBudget() {
    QFETCH(bool, picture);
    DataService::Options options;
    options.limits.maxBufferedBytes = 4 << 20;
    TestDataService service(options, vehiclesSeed(100, 10000));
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
    [[maybe_unused]] const qint64 before = residentBytes();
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
#ifndef __SANITIZE_ADDRESS__ // its quarantine keeps every freed answer resident
    const qint64 grown = residentBytes() - before;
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

void TestDataServiceBudget::heldBodiesStayWithinTheBudget() {
    QFETCH(bool, tls);
    const Transport transport = transportOf(tls);
    DataService::Options options = over(tls);
    options.limits.maxBufferedBytes = 4 << 20;
    TestDataService service(options);
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";
    [[maybe_unused]] const qint64 before = residentBytes();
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
#ifndef __SANITIZE_ADDRESS__ // its quarantine keeps every freed body and refusal resident
    const qint64 grown = residentBytes() - before;
    // Without the checks every body would have been read: 80 MiB.
    QVERIFY2(grown < 32 << 20, qPrintable(QString::number(grown >> 20) + " MiB"));
#endif
    QVERIFY(serviceAnswers(service.port(), transport));
}

void TestDataServiceBudget::aReaderIsAnsweredWhilePeersHoldTheBudget_data() {
    peerAddressRows();
}

// Peers that pipeline reads of a list of about 1 MB and read nothing hold what the budget lets them: a client that
// reads (connected before them, kept alive) is answered while they still hold it and wait for more, whether their
// addresses' shares or the budget's part for all is what stops them. Once they go, nothing of theirs is counted.
void TestDataServiceBudget::aReaderIsAnsweredWhilePeersHoldTheBudget() {
    QFETCH(int, addresses);
    QFETCH(int, perAddress);
    if (!roomForSockets(addresses * perAddress))
        QSKIP("the limit on open files leaves no room for the peers' sockets in this process");
    DataService::Options options = patientOptions(); // the peers keep what they hold for as long as the test runs
    options.limits.maxBufferedBytes = 16 << 20;
    TestDataService service(options, vehiclesSeed(100, 10000));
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
    // A quiet spell alone is no sign that the peers are done on a starved machine (a sanitized build among others):
    // they are given the time to fill what the budget lets them first.
    waitUntil([&] { return service.service().bufferedBytes() > options.limits.maxBufferedBytes / 2; }, 60000);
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

void TestDataServiceBudget::aBurstOfPeersDelaysAReaderByATurnEach_data() {
    peerAddressRows();
}

// Peers whose pipelined reads of a list of about 1 MB all wait to be answered, within the budget: a client that
// reads gets its answer after one more of theirs per address at most, not after every one that is ready. One answer
// is built a pass, so that the count is the loop's, not the machine's speed.
void TestDataServiceBudget::aBurstOfPeersDelaysAReaderByATurnEach() {
    QFETCH(int, addresses);
    QFETCH(int, perAddress);
    if (!roomForSockets(addresses * perAddress))
        QSKIP("the limit on open files leaves no room for the peers' sockets in this process");
    DataService::Options options = patientOptions();
    options.limits.answerSliceMs = 0;
    TestDataService service(options, vehiclesSeed(100, 10000));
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

QTEST_GUILESS_MAIN(TestDataServiceBudget)
#include "tst_data_service_budget.moc"
