/*
 * Writes requests byte by byte over raw connections, which allows forms that an ordinary HTTP
 * library would not send. Each answer is checked for its status and mostly for what becomes of the
 * connection, which must close when a request's body is left unread. The request tables are built
 * before any service exists, so they hold the placeholder {KEY}, and the test puts the real access
 * key in before sending. The later tests set short timeouts, a small hashing queue or many open
 * uploads to reach the limits on time and capacity.
 */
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

// What the service refuses of a request, and what it lets through: hostile heads, methods, forms, large uploads.
class TestDataServiceLimits : public QObject {
    Q_OBJECT
private slots:
    void hostileRequests_data();
    void hostileRequests();
    void methodsOfEveryRoute_data();
    void methodsOfEveryRoute();
    void expectContinueAndConnectionClose();
    void lenientForms_data();
    void lenientForms();
    void blankLinesStartTheHeadClock();
    // The rows come from a shared helper; the test reads their bool column "tls", so the same
    // steps run on each transport.
    void largeUploadsAreLimited_data() { transportRows(); }
    void largeUploadsAreLimited();
    void passwordHashingLeavesTheServiceFree();
};

void TestDataServiceLimits::hostileRequests_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    // True where the head is refused or the body is not read to its end. The bytes that follow
    // could then be taken for a new request, so the connection cannot be used again.
    QTest::addColumn<bool>("closes");

    // As many closing brackets as opening ones, so the JSON is well formed and only its depth is
    // out of the ordinary.
    const QByteArray deep = QByteArray(70000, '[') + QByteArray(70000, ']');
    QTest::newRow("value nested 70,000 deep") << post("VE01_VEHICLES", R"({"VE01_NAME":)" + deep + "}") << 400 << false;
    // 314572800 bytes (300 MiB) are announced but only 64 KiB sent, so the answer has to come from
    // the head alone. Without a key it is 401: the key is checked before the size.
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
    // Each chunk is 0x40000 = 262144 bytes, and five make 1.25 MiB. A chunked body announces no
    // total, so the limit can only be found by counting as the chunks arrive. The closing chunk is
    // never sent.
    QByteArray chunks;
    for (int i = 0; i < 5; ++i)
        chunks += "40000\r\n" + QByteArray(0x40000, 'x') + "\r\n";
    QTest::newRow("chunked body growing past the limit") << "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\n" +
                                                                kKey + "Transfer-Encoding: chunked\r\n\r\n" + chunks
                                                         << 413 << true;
    // There is no key here and still the answer is 414, not 401: the length of the request line is
    // judged first.
    QTest::newRow("URL of 300 KB without key")
        << get("/api-new/v1/VE01_VEHICLES?VE01_NAME=" + QByteArray(300 * 1024, 'a'), {}) << 414 << true;
    QTest::newRow("header field of 100 KB")
        << get("/api-new/v1/VE01_VEHICLES", kKey + "X-Filler: " + QByteArray(100 * 1024, 'a') + "\r\n") << 431 << true;
    QByteArray fields;
    for (int i = 0; i < 100; ++i)
        fields += "X-Field-" + QByteArray::number(i) + ": 1\r\n";
    // The body is the beginning of a GET request. If the last field were dropped instead of the
    // request being refused, those bytes would be read as a second request.
    QTest::newRow("101 header fields, Content-Length last")
        << "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\n" + kKey + fields + "Content-Length: 50\r\n\r\n" +
               get("/api-new/v1/VE01_VEHICLES/1").left(50)
        << 431 << true;
    // A length of 2 ends the body after {}, while 41 runs on into the object behind it. The two
    // readings disagree on where the next request starts, so the whole request is refused.
    QTest::newRow("two different Content-Lengths")
        << "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\n" + kKey +
               "Content-Length: 2\r\nContent-Length: 41\r\n\r\n{}" + R"({"VE01_ID_CM01":1,"VE01_NAME":"smuggled"})"
        << 400 << true;
    // The chunked body is exactly 5 bytes long, so both fields point to the same end. Having both
    // is refused even when they agree.
    QTest::newRow("Content-Length with chunked")
        << "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\n" + kKey +
               "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"
        << 400 << true;
    QTest::newRow("negative Content-Length")
        << "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\n" + kKey + "Content-Length: -1\r\n\r\n"
        << 400 << true;
    QTest::newRow("folded header line") << get("/", "X-One: a\r\n  folded\r\n") << 400 << true;
    // A well-formed version with an unsupported major number gets 505. The next row gets 400,
    // because an HTTP version has a single digit on each side of the dot.
    QTest::newRow("unknown HTTP version") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505 << true;
    QTest::newRow("malformed HTTP version") << QByteArray("GET / HTTP/1.10\r\nHost: t\r\n\r\n") << 400 << true;
    QTest::newRow("no Host") << QByteArray("GET / HTTP/1.1\r\n\r\n") << 400 << true;
    // get() already writes a Host field, so this one is the second.
    QTest::newRow("two Host fields") << get("/", "Host: u\r\n") << 400 << true;
    QTest::newRow("Host with a path") << QByteArray("GET / HTTP/1.1\r\nHost: t/x\r\n\r\n") << 400 << true;
    QTest::newRow("absolute form of another scheme") << get("ftp://t/") << 400 << true;
    QTest::newRow("absolute form without a host") << get("http:///api-new/v1/VE01_VEHICLES/1") << 400 << true;
    // The chunk itself is fine, two bytes of {}; only the extension makes its size line too long.
    // lenientForms_data() has the same request with a 900-character extension, which is accepted.
    QTest::newRow("chunk-size line of 2 KiB in one piece")
        << "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\n" + kKey + "Transfer-Encoding: chunked\r\n\r\n2;" +
               QByteArray(2048, 'e') + "\r\n{}\r\n0\r\n\r\n"
        << 400 << true;
    // The path leads nowhere, but without a key the answer is 401 and tells nothing about routes.
    QTest::newRow("keyless body on a route that takes none")
        << "POST /x HTTP/1.1\r\nHost: t\r\nContent-Length: 1048576\r\n\r\n" + QByteArray(65536, 'x') << 401 << true;
    // With the key the route decides: 405 here, where the path is known, and 404 in the next row,
    // where it is not. Neither body is read, so both connections close.
    QTest::newRow("body with the key on a route that takes none")
        << "POST /images/vehicles/1.jpg HTTP/1.1\r\nHost: t\r\n" + kKey + "Content-Length: 1000\r\n\r\n" +
               QByteArray(1000, 'x')
        << 405 << true;
    QTest::newRow("body with the key for an unknown resource")
        << "POST /api-new/v1/XX01_NOTHING HTTP/1.1\r\nHost: t\r\n" + kKey + "Content-Length: 1000\r\n\r\n" +
               QByteArray(1000, 'x')
        << 404 << true;
    QTest::newRow("garbage request line") << QByteArray("\x16\x03\x01 hello\r\n\r\n") << 400 << true;
    // The path is split before it is decoded. The resource is therefore named VE01_VEHICLES/1,
    // which does not exist, and this is not a read of row 1.
    QTest::newRow("escaped slash stays in its segment") << get("/api-new/v1/VE01_VEHICLES%2F1") << 404 << false;
    QTest::newRow("escaped climb out of the pictures")
        << get("/images/employees/..%2F..%2Finstallation.ini", {}) << 400 << false;
    // A double ends near 1.8e308, so this number has no finite value.
    QTest::newRow("number out of range") << post("VE01_VEHICLES", R"({"VE01_ID_CM01":1,"VE01_POSITION":1e400})") << 400
                                         << false;
    QTest::newRow("id 10^18 in a body") << post("VE01_VEHICLES", R"({"VE01_ID":1000000000000000000,"VE01_ID_CM01":1})")
                                        << 400 << false;
    // 2^53 is one more than 2^53 - 1, the last integer a double can tell apart from all its
    // neighbours. An id from here on could be confused with another one.
    QTest::newRow("id 2^53 in a body") << post("VE01_VEHICLES", R"({"VE01_ID":9007199254740992,"VE01_ID_CM01":1})")
                                       << 400 << false;
    QTest::newRow("id 10^18 in the path") << get("/api-new/v1/VE01_VEHICLES/1000000000000000000") << 400 << false;
    // Besides the status, this row puts the test's 400-byte limit on error answers to use: quoting
    // the value back would break it.
    QTest::newRow("long text for an integer column")
        << post("VE01_VEHICLES", R"({"VE01_ID_CM01":")" + QByteArray(500000, 'z') + "\"}") << 400 << false;
}

// Sends one request, checks its refusal, then checks that the service still answers and that its
// data is what it was before.
void TestDataServiceLimits::hostileRequests() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(bool, closes);
    TestDataService service(vehiclesSeed());
    const ordered_json before = dump(service);

    RawClient client(service.port());
    QVERIFY(client.connected());
    // replace() works on the fetched request itself; a row without the placeholder is sent
    // unchanged.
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
        // A second request on the same connection also shows that the refused one was read to its
        // end: leftover bytes would come before this request and spoil it.
        client.send(get("/"));
        const auto next = client.answer(); // the connection still serves
        QVERIFY(next);
        QCOMPARE(next->status, 200);
    }
    QVERIFY(serviceAnswers(service.port()));
    QCOMPARE(dump(service), before);
}

// The methods of a row are tried in order on one service, so an earlier method can change what a
// later one finds.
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
    // PUT must come before DELETE, because both work on row 1: the change needs the row to exist,
    // and the deletion takes it away.
    QTest::newRow("table row") << QByteArray("/api-new/v1/VE01_VEHICLES/1") << QByteArray("GET, HEAD, PUT, DELETE")
                               << QByteArray(R"({"VE01_NAME":"Furgone"})") << QList<int>{200, 200, 405, 200, 204};
    QTest::newRow("view") << QByteArray("/api-new/v1/VIEW_TOTAL_COUNTS") << QByteArray("GET, HEAD") << none
                          << QList<int>{200, 200, 405, 405, 405};
    // A view has no key to read a row by: served, and refused for that.
    QTest::newRow("view row") << QByteArray("/api-new/v1/VIEW_TOTAL_COUNTS/1") << QByteArray("GET, HEAD") << none
                              << QList<int>{400, 400, 405, 405, 405};
    // POST and DELETE send the same body. It lacks the fields of an upload, so POST gives 400, and
    // it names a picture that is not there, so DELETE gives 404. Neither is 405, which shows that
    // both methods are taken.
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
    TestDataService service(vehiclesSeed());
    // The picture row needs this file for its 200. The bytes are no real image, as a read serves
    // the file without decoding it.
    QVERIFY(putVehiclePicture(service, QStringLiteral("1.jpg"), QByteArray(2000, 'p')));
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";

    // The order is that of the statuses column, since both lists are walked with one index.
    const QByteArrayList known{"GET", "HEAD", "POST", "PUT", "DELETE"};
    QCOMPARE(statuses.size(), known.size());
    // "GET, HEAD" is split at the comma and trimmed. An empty Allow gives one empty piece, which
    // equals no method.
    const auto takes = [&](const QByteArray& method) {
        for (const QByteArray& name : allow.split(','))
            if (name.trimmed() == method)
                return true;
        return false;
    };
    // A method's answer; when a body is sent, whether the connection was closed after it.
    const auto ask = [&](const QByteArray& method, bool withBody, bool* closed) {
        // Every request has a connection of its own, because a refusal with an unread body closes
        // it and would cut off the methods after it.
        RawClient client(service.port());
        QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: t\r\n" + key;
        if (withBody)
            request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                       "\r\n\r\n" + body;
        else
            request += "\r\n";
        client.send(request);
        // The answer to HEAD has the header fields but no body, so the client has to be told not
        // to wait for one.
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
        // The second condition is for paths without a route: their 404 is not 405 either, yet no
        // method is taken there.
        QCOMPARE(takes(method), statuses[i] != 405 && !allow.isEmpty()); // the table agrees with itself
        if (statuses[i] == 405) {
            QCOMPARE(answer->field("Allow"), std::optional<QByteArray>(allow));
            // Refused before its body is read: the connection cannot go on.
            QCOMPARE(closed, withBody);
        } else {
            QCOMPARE(answer->field("Allow"), std::nullopt);
        }
        // An error answer to HEAD has no body that could be parsed.
        if (method != "HEAD" && statuses[i] >= 400) {
            const ordered_json error = ordered_json::parse(answer->body.begin(), answer->body.end());
            QCOMPARE(error["status"], statuses[i]);
            QVERIFY(error["error"].is_string());
        }
    }
    for (const QByteArray method : {"BREW", "PATCH", "OPTIONS", "TRACE", "get", "Head"}) {
        // PATCH alone is sent with a body, so the loop sees both outcomes: the connection closes
        // after PATCH and stays open after the others.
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

// Goes through three cases: a body held back until the service asks for it, a refusal in place of
// that request, and a connection ended at the client's wish.
void TestDataServiceLimits::expectContinueAndConnectionClose() {
    TestDataService service(vehiclesSeed());
    const QByteArray key = service.accessKey().toLatin1();
    RawClient client(service.port());
    QVERIFY(client.connected());
    const QByteArray body = R"({"VE01_ID_CM01":1,"VE01_NAME":"Camion"})";
    // Only the head is sent. The body follows after the 100, so a service that waited silently for
    // it would leave the test without an answer.
    client.send("POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\nX-Api-Key: " + key +
                "\r\nExpect: 100-continue\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
    const auto interim = client.answer();
    QVERIFY(interim);
    QCOMPARE(interim->status, 100);
    client.send(body);
    const auto created = client.answer();
    QVERIFY(created);
    QCOMPARE(created->status, 201);
    // The seeded vehicle and the new one.
    QCOMPARE(service.rows("VE01_VEHICLES").size(), size_t(2));

    // Refused before the body: no 100 Continue, the answer, and the connection closed.
    RawClient refused(service.port());
    refused.send(
        "POST /api-new/v1/VE01_VEHICLES HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\nContent-Length: 10\r\n\r\n");
    // The first answer read is already the final 401; a 100 Continue sent before it would have
    // turned up here instead.
    const auto unauthorised = refused.answer();
    QVERIFY(unauthorised);
    QCOMPARE(unauthorised->status, 401);
    QVERIFY(refused.closedWithin(30000));

    // Back on the first connection, which stayed open after the create and now closes because the
    // request asks for it.
    client.send("GET /api-new/v1/VE01_VEHICLES/1 HTTP/1.1\r\nHost: t\r\nX-Api-Key: " + key +
                "\r\nConnection: close\r\n\r\n");
    const auto last = client.answer();
    QVERIFY(last);
    QCOMPARE(last->status, 200);
    QVERIFY(last->has("Connection: close"));
    QVERIFY(client.closedWithin(30000));
}

// Unusual requests that HTTP allows. Each must be served like a plain one, in contrast to the
// similar rows in hostileRequests_data().
void TestDataServiceLimits::lenientForms_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("closes");

    QTest::newRow("HTTP/1.2 is served as 1.1")
        << QByteArray("GET /api-new/v1/VE01_VEHICLES/1 HTTP/1.2\r\nHost: t\r\n" + kKey + "\r\n") << false;
    // HTTP/1.0 does not require Host, and its connections close after the answer unless the client
    // asks otherwise.
    QTest::newRow("HTTP/1.0 without Host")
        << QByteArray("GET /api-new/v1/VE01_VEHICLES/1 HTTP/1.0\r\n" + kKey + "\r\n") << true;
    QTest::newRow("absolute form") << get("http://t:8787/api-new/v1/VE01_VEHICLES/1") << false;
    // The usual Host field is taken out so that the request has just one, and that one disagrees
    // with the host in the target. The request is served all the same, with the scheme in upper
    // case.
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
    TestDataService service(vehiclesSeed());
    RawClient client(service.port());
    QVERIFY(client.connected());
    // The chunked row is written as a POST, which a single row does not take, and becomes a PUT
    // here. The other rows do not contain that text and stay as they are.
    client.send(request.replace("{KEY}", service.accessKey().toLatin1())
                    .replace("POST /api-new/v1/VE01_VEHICLES/1", "PUT /api-new/v1/VE01_VEHICLES/1"));
    const auto answer = client.answer();
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
    // The answer names HTTP/1.1 whichever version the request used, 1.0 and 1.2 included.
    QVERIFY(answer->head.startsWith("HTTP/1.1 200"));
    QCOMPARE(ordered_json::parse(answer->body.begin(), answer->body.end())["VE01_ID"], 1);
    QCOMPARE(answer->has("Connection: close"), closes);
}

void TestDataServiceLimits::blankLinesStartTheHeadClock() {
    DataService::Options options;
    // The head may take 1 second while the connection may idle for 60, and the loop below gives up
    // after 30. A close within the loop can therefore not come from the idle limit.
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
    // At least 900 ms rather than 1000, because the clocks of the test and of the service do not
    // start at the same moment. A connection closed at the first blank line would fail here.
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(serviceAnswers(service.port()));
}

void TestDataServiceLimits::largeUploadsAreLimited() {
    QFETCH(bool, tls);
    const Transport transport = transportOf(tls);
    TestDataService service(over(tls));
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";
    // Announces 2 MiB and stops before the body. An answer of 100 leaves the upload open and
    // holding its place until the body arrives or the connection ends.
    const auto upload = [&](RawClient& client) {
        client.send("POST /api-new/v1/IMAGES HTTP/1.1\r\nHost: t\r\n" + key +
                    "Expect: 100-continue\r\nContent-Length: 2097152\r\n\r\n");
        return client.answer();
    };
    // The clients are kept alive here, since destroying one would end its connection and with it
    // the upload being counted.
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
    // Four uploads may be open at once. The fifth and sixth are turned away at the head, with a
    // hint when to try again.
    QCOMPARE(statuses, (QList<int>{100, 100, 100, 100, 503, 503}));

    // An upload that ends makes room for the next.
    const QByteArray body =
        R"({"path":"/images/vehicles/","filename":"1.jpg","base64_image":")" + QByteArray(2097152 - 64, 'A');
    uploads.front()->send(body + QByteArray(2097152 - body.size() - 2, 'A') + "\"}");
    const auto stored = uploads.front()->answer();
    QVERIFY(stored);
    QCOMPARE(stored->status, 400); // read whole, and found not to be a picture
    // This would be a fifth open upload if the finished one still held its place, and it would get
    // 503 like those above.
    RawClient next(service.port(), 0, {}, transport);
    const auto accepted = upload(next);
    QVERIFY(accepted);
    QCOMPARE(accepted->status, 100);
}

void TestDataServiceLimits::passwordHashingLeavesTheServiceFree() {
    DataService::Options options;
    // Enough iterations to make each hash slow, so that the other client's request falls within
    // the first one.
    options.passwordIterations = 300000;
    options.hashThreads = 1;
    options.hashQueueLimit = 2;
    TestDataService service(options);
    const QByteArray key = "X-Api-Key: " + service.accessKey().toLatin1() + "\r\n";

    // Every writer needs its own open connection, as its answer comes only after its password is
    // hashed. The phone numbers run from 333000000 to 333000003, so no two posts are alike.
    std::vector<std::unique_ptr<RawClient>> writers;
    for (int i = 0; i < 4; ++i) {
        writers.push_back(std::make_unique<RawClient>(service.port()));
        QVERIFY(writers.back()->connected());
        const QByteArray body = R"({"EM01_ID_CM01":1,"EM01_MOBILE_PHONE":"33300000)" + QByteArray::number(i) +
                                R"(","EM01_PASSWORD":"c2VjcmV0"})";
        writers.back()->send(post("EM01_EMPLOYEES", body, key));
    }
    // Sent after all four writers: if hashing held up the serving thread, this simple read would
    // have to wait for it.
    RawClient other(service.port());
    other.send(get("/api-new/v1/VE01_VEHICLES", key));
    const auto quick = other.answer();
    QVERIFY(quick);
    QCOMPARE(quick->status, 200);
    // The other client was answered while the first hash still ran.
    QVERIFY(service.rows("EM01_EMPLOYEES").empty());

    // Which writers are accepted is left open, as their requests may be read in any order; only
    // the totals are fixed.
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
    // Four posts meet a limit of 2. Two are taken, counting the one being hashed, and the other
    // two are told to come back.
    QCOMPARE(created, 2);
    QCOMPARE(busy, 2);
    const ordered_json rows = service.rows("EM01_EMPLOYEES");
    QCOMPARE(rows.size(), size_t(2));
    // The stored value names its method and its iteration count, the 300000 set in the options
    // above, in place of the password that was sent.
    QVERIFY(QString::fromStdString(rows[0]["EM01_PASSWORD"].get<std::string>()).startsWith("pbkdf2-sha256$300000$"));
}

QTEST_GUILESS_MAIN(TestDataServiceLimits)
#include "tst_data_service_limits.moc"
