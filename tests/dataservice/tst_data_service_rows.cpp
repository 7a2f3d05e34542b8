// Rows read by their id: each answer is the bytes the stored row's JSON tree dumps to (the password hashes left
// out), whatever its values hold, in order when pipelined, after the writes and schema changes made under it; and
// the targets that name no readable row are refused as before.
#include "support/http_probe.h"
#include "support/raw_client.h"
#include "support/test_data_service.h"

#include <QTest>

#include <memory>

using nlohmann::ordered_json;

namespace {

const QString kRowsApi = QStringLiteral("/api-new/v1/");

ordered_json vehicleRow(int id, const std::string& name, double position, int deleted = 0) {
    return {{"VE01_ID", id},           {"VE01_ID_CM01", 1},         {"VE01_NAME", name},
            {"VE01_PLATE", "AB123CD"}, {"VE01_ISDELETED", deleted}, {"VE01_POSITION", position}};
}

// Vehicles whose values take every shape a row writes (texts to escape, fractions near the edges of their
// notation, nulls, a row far longer than the others, a soft-deleted one) and an operator with a password.
ordered_json rowSeed() {
    return {{"VE01",
             {vehicleRow(1, "Furgone", 1.0), vehicleRow(2, "F", 2.0),
              vehicleRow(7, "Citt\u00e0 \"Nord\" \\ tab\there\nnew line \x01 \xf0\x9f\x9a\x90", 0.1),
              vehicleRow(8, "Rottamato", 3.0, 1), vehicleRow(9, std::string(5000, 'L'), 123456789012345680.0),
              vehicleRow(11, "Piccolo", 1e-7), vehicleRow(12, "Grande", 1e300), vehicleRow(13, "Meno", -0.0),
              vehicleRow(14, "Quindici", 1e15), vehicleRow(15, "Terzo", 1.0 / 3)}},
            {"EM01",
             {{{"EM01_ID", 3},
               {"EM01_ID_CM01", 1},
               {"EM01_NAME", "Anna"},
               {"EM01_MOBILE_PHONE", "3330000003"},
               {"EM01_PASSWORD", "segreto"}}}}};
}

// The row as its tree dumps it, without the password column.
QByteArray treeText(TestDataService& service, const QString& table, int id) {
    for (ordered_json row : service.rows(table))
        if (row.begin().value() == id) {
            row.erase("EM01_PASSWORD");
            return QByteArray::fromStdString(row.dump());
        }
    qFatal("no such row");
}

QByteArray request(const QByteArray& method, const QByteArray& target, const QString& key) {
    return method + " /api-new/v1/" + target + " HTTP/1.1\r\nHost: t\r\nX-Api-Key: " + key.toLatin1() + "\r\n\r\n";
}

} // namespace

class TestDataServiceRows : public QObject {
    Q_OBJECT

    // The table's rows share one service, ended with the test case.
    std::unique_ptr<TestDataService> _rows;

    TestDataService& rows() {
        if (!_rows) {
            _rows = std::make_unique<TestDataService>(rowSeed());
            // What no client sends: a fraction past the largest double, and a text that is not UTF-8.
            _rows->exec("UPDATE VE01_VEHICLES SET VE01_POSITION = 9e999 WHERE VE01_ID = 12");
            _rows->exec("UPDATE VE01_VEHICLES SET VE01_TYPE = CAST(X'41C328' AS TEXT) WHERE VE01_ID = 13");
        }
        return *_rows;
    }

private slots:
    void cleanupTestCase() { _rows.reset(); }
    void readsById_data();
    void readsById();
    void pipelinedReadsById();
    void readByIdFollowsWritesAndSchema();
};

void TestDataServiceRows::readsById_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target"); // after /api-new/v1/, as sent
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("table"); // the row answered, or none
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("errorMentions");

    const QString vehicles = QStringLiteral("VE01_VEHICLES");
    const auto row = [](const char* name, const QByteArray& method, const QByteArray& target, int status,
                        const QString& table = {}, int id = 0, const QString& errorMentions = {}) {
        QTest::newRow(name) << method << target << status << table << id << errorMentions;
    };
    row("a row", "GET", "VE01_VEHICLES/1", 200, vehicles, 1);
    row("texts to escape, UTF-8 and a fraction", "GET", "VE01_VEHICLES/7", 200, vehicles, 7);
    row("a row of five thousand bytes more", "GET", "VE01_VEHICLES/9", 200, vehicles, 9);
    row("a small fraction", "GET", "VE01_VEHICLES/11", 200, vehicles, 11);
    row("a fraction past the largest double is null", "GET", "VE01_VEHICLES/12", 200, vehicles, 12);
    row("a zero written as minus zero, a text that is not UTF-8", "GET", "VE01_VEHICLES/13", 200, vehicles, 13);
    row("a whole fraction of sixteen digits", "GET", "VE01_VEHICLES/14", 200, vehicles, 14);
    row("a fraction of seventeen digits", "GET", "VE01_VEHICLES/15", 200, vehicles, 15);
    row("a soft-deleted row is read as stored", "GET", "VE01_VEHICLES/8", 200, vehicles, 8);
    row("an operator without the password column", "GET", "EM01_EMPLOYEES/3", 200, "EM01_EMPLOYEES", 3);
    row("leading zeros", "GET", "VE01_VEHICLES/007", 200, vehicles, 7);
    row("an escaped digit", "GET", "VE01_VEHICLES/%37", 200, vehicles, 7);
    row("absent", "GET", "VE01_VEHICLES/99", 404, {}, 0, "VE01_VEHICLES 99 not found");
    row("the largest id, absent", "GET", "VE01_VEHICLES/9007199254740991", 404, {}, 0, "not found");
    row("past the largest id", "GET", "VE01_VEHICLES/9007199254740992", 400, {}, 0, "is not a record id");
    row("seventeen digits", "GET", "VE01_VEHICLES/00000000000000001", 400, {}, 0, "is not a record id");
    row("zero", "GET", "VE01_VEHICLES/0", 400, {}, 0, "is not a record id");
    row("a sign", "GET", "VE01_VEHICLES/+7", 400, {}, 0, "is not a record id");
    row("a digit of another script", "GET", "VE01_VEHICLES/%D9%A7", 400, {}, 0, "is not a record id");
    row("a view has no rows by id", "GET", "VIEW_TOTAL_COUNTS/1", 400, {}, 0, "read with a query, not by id");
    row("an unknown resource", "GET", "XX01_NOTHING/1", 404, {}, 0, "XX01_NOTHING");
    row("HEAD of a row", "HEAD", "VE01_VEHICLES/7", 200, vehicles, 7);
    row("HEAD of an operator", "HEAD", "EM01_EMPLOYEES/3", 200, "EM01_EMPLOYEES", 3);
    row("HEAD of an absent row", "HEAD", "VE01_VEHICLES/99", 404);
    row("HEAD of a view's row", "HEAD", "VIEW_TOTAL_COUNTS/1", 400);
}

void TestDataServiceRows::readsById() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QString, table);
    QFETCH(int, id);
    QFETCH(QString, errorMentions);
    TestDataService& service = rows();
    RawClient client(service.port());
    QVERIFY(client.connected());

    client.send(request(method, target, service.accessKey()));
    const auto answer = client.answer(30000, method == "HEAD");
    QVERIFY(answer);
    QCOMPARE(answer->status, status);
    QCOMPARE(answer->field("Content-Type").value_or("none"), QByteArray("application/json; charset=utf-8"));
    if (method == "HEAD") {
        // The GET's status and fields, and no body: the GET's answer follows at once.
        client.send(request("GET", target, service.accessKey()));
        const auto got = client.answer();
        QVERIFY(got);
        QCOMPARE(got->status, status);
        QCOMPARE(answer->field("Content-Length").value_or("none"), QByteArray::number(got->body.size()));
        QVERIFY(client.received().isEmpty());
        if (!table.isEmpty())
            QCOMPARE(got->body, treeText(service, table, id));
        return;
    }
    QCOMPARE(answer->field("Content-Length").value_or("none"), QByteArray::number(answer->body.size()));
    if (!table.isEmpty()) {
        QCOMPARE(answer->body, treeText(service, table, id));
        QVERIFY(!answer->body.contains("PASSWORD"));
    } else {
        const ordered_json error = ordered_json::parse(answer->body.begin(), answer->body.end());
        QCOMPARE(error["status"], status);
        const QString message = QString::fromStdString(error["error"].get<std::string>());
        QVERIFY2(message.contains(errorMentions), qPrintable(message));
    }
}

// Written in one piece, so that each answer goes out while the next requests wait in the service's buffer: rows of
// very different sizes one after the other, a miss and a HEAD among them.
void TestDataServiceRows::pipelinedReadsById() {
    TestDataService& service = rows();
    RawClient client(service.port());
    QVERIFY(client.connected());
    const QList<QPair<QByteArray, int>> asked = {{"GET", 2}, {"GET", 9}, {"HEAD", 9}, {"GET", 99}, {"GET", 2},
                                                 {"GET", 7}, {"GET", 9}, {"HEAD", 1}, {"GET", 1}};
    QByteArray requests;
    for (const auto& [method, id] : asked)
        requests += request(method, "VE01_VEHICLES/" + QByteArray::number(id), service.accessKey());
    client.send(requests);
    for (const auto& [method, id] : asked) {
        const auto answer = client.answer(30000, method == "HEAD");
        QVERIFY2(answer, qPrintable(QStringLiteral("%1 %2").arg(QString::fromLatin1(method)).arg(id)));
        QCOMPARE(answer->status, id == 99 ? 404 : 200);
        if (id == 99)
            QCOMPARE(answer->body, QByteArray(R"({"error":"VE01_VEHICLES 99 not found","status":404})"));
        else if (method == "HEAD")
            QCOMPARE(answer->field("Content-Length").value_or("none"),
                     QByteArray::number(treeText(service, QStringLiteral("VE01_VEHICLES"), id).size()));
        else
            QCOMPARE(answer->body, treeText(service, QStringLiteral("VE01_VEHICLES"), id));
    }
    QVERIFY(client.received().isEmpty());
}

// The read reuses what it made for the resource: it must show a change written since, and the columns a schema
// change added.
void TestDataServiceRows::readByIdFollowsWritesAndSchema() {
    TestDataService service({{"VE01", {vehicleRow(1, "Furgone", 1.0), vehicleRow(2, "F", 2.0)}}});
    HttpProbe http(service.baseUrl(), service.accessKey());
    const QString first = kRowsApi + "VE01_VEHICLES/1";
    QCOMPARE(http.get(first).body, treeText(service, "VE01_VEHICLES", 1));

    QCOMPARE(http.put(first, {{"VE01_NAME", "Camion"}}).status, 200);
    const auto changed = http.get(first);
    QCOMPARE(changed.json()["VE01_NAME"], "Camion");
    QCOMPARE(changed.body, treeText(service, "VE01_VEHICLES", 1));
    QCOMPARE(http.del(kRowsApi + "VE01_VEHICLES/2").status, 204);
    QCOMPARE(http.get(kRowsApi + "VE01_VEHICLES/2").status, 404);

    service.exec("ALTER TABLE VE01_VEHICLES ADD COLUMN VE01_EXTRA TEXT DEFAULT 'x'");
    const auto widened = http.get(first);
    QCOMPARE(widened.status, 200);
    QVERIFY2(widened.body.endsWith(R"(,"VE01_EXTRA":"x"})"), widened.body.constData());
    QCOMPARE(widened.body, treeText(service, "VE01_VEHICLES", 1));
    const auto listed = http.get(kRowsApi + "VE01_VEHICLES");
    QCOMPARE(listed.body, "[" + treeText(service, "VE01_VEHICLES", 1) + "]");
}

QTEST_GUILESS_MAIN(TestDataServiceRows)
#include "tst_data_service_rows.moc"
