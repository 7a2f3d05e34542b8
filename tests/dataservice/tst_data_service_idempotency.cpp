/*
 * Posts the same create repeatedly under one Idempotency-Key and checks that a repeat adds nothing
 * to the store. Each test builds an Installation, whose temporary folder outlives the service
 * running over it, and sends its requests through the network manager held there. Results are read
 * from two sides: the HTTP answer, and the rows or the picture file left behind. Expiry is tested
 * without waiting, by ageing the kept keys with direct SQL.
 */
#include "data_service.h"
#include "data_store.h"
#include "kept_answers.h"
#include "support/http_probe.h"
#include "support/temp_store.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTest>

#include <memory>

using nlohmann::ordered_json;

namespace {

// The colour is the only thing that varies, so red and blue give two different bodies for the same
// path and filename. The test needs such a pair for its case of one key with another body.
QByteArray pictureUpload(const QColor& color) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const ordered_json body = {{"path", "/images/vehicles/"},
                               {"filename", "7.jpg"},
                               {"base64_image", ("data:image/png;base64," + png.toBase64()).toStdString()},
                               {"maxWidth", 500},
                               {"forceType", "jpg"}};
    return QByteArray::fromStdString(body.dump());
}

// A service over a folder that outlives it, so that a test can start a new one over the same store.
class Installation {
public:
    Installation() { start(); }
    // The old service is destroyed before the new one is built. Without the reset, the assignment
    // in start() would construct the new service first, and for a moment two would share the
    // folder.
    void restart() {
        _service.reset();
        start();
    }
    DataService& service() { return *_service; }
    QString filePath(const QString& name) const { return _dir.filePath(name); }
    size_t rowCount(const QString& table) { return _service->store().rows(table).size(); }

    // One POST with the given Idempotency-Key fields (none: no field).
    HttpProbe::Result post(const QString& resource, const QByteArray& body, const QByteArray& key) {
        // The address is asked of the service for each post, because a restart may have moved it
        // to another port.
        QNetworkRequest request(QUrl(_service->baseUrl() + "/api-new/v1/" + resource));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=UTF-8"));
        request.setRawHeader("X-Api-Key", _service->accessKey().toLatin1());
        // A null key sends no field, while QByteArray("") is empty but not null and sends the
        // field with an empty value. Testing isEmpty() here would merge two cases that must be
        // answered differently.
        if (!key.isNull())
            request.setRawHeader("Idempotency-Key", key);
        return HttpProbe::wait(_manager.post(request, body));
    }

private:
    void start() {
        DataService::Options options;
        options.dataDir = _dir.path();
        options.port = 0;
        // A low count keeps the employee row, whose password is hashed, quick to create.
        options.passwordIterations = 1000;
        _service = std::make_unique<DataService>(options);
        _service->start();
    }

    // Declared before the service, so destroyed after it: the folder is still there while the
    // service shuts down.
    TempStore _dir;
    std::unique_ptr<DataService> _service;
    QNetworkAccessManager _manager;
};

} // namespace

// Qt Test runs each _data() function first and then its test once per row, so every row starts
// with its own Installation and an empty store.
class TestDataServiceIdempotency : public QObject {
    Q_OBJECT

private slots:
    void repeatedCreateMakesOneRow_data();
    void repeatedCreateMakesOneRow();
    void keysAreCheckedAndExpire_data();
    void keysAreCheckedAndExpire();
};

void TestDataServiceIdempotency::repeatedCreateMakesOneRow_data() {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("otherBody");

    QTest::newRow("CM01_COMPANY") << "CM01_COMPANY" << QByteArray(R"({"CM01_ALIAS":"a"})")
                                  << QByteArray(R"({"CM01_ALIAS":"b"})");
    for (const char* table :
         {"CM02_CALENDARS", "CM03_HOLIDAYS", "CM04_ENGAGEMENT_TYPES", "CM05_DOCUMENTS", "EM02_DOCUMENTS",
          "VE01_VEHICLES", "VE02_DOCUMENTS", "EN01_ENGAGEMENTS", "EN02_DOCUMENTS", "LK01_LINKS_EN01_EM01",
          "LK02_LINKS_EN01_VE01", "LK03_LINKS_EM01_CM02", "LK04_LINKS_VE01_CM02"}) {
        // A table's columns carry its first four characters: CM02_CALENDARS gives CM02_ID_CM01.
        // The two bodies then differ in that one value, 1 against 2.
        const QByteArray company = QByteArray(table).left(4) + "_ID_CM01";
        QTest::newRow(table) << QString(table) << "{\"" + company + "\":1}"
                             << "{\"" + company + "\":2}";
    }
    // Its password is hashed off the serving thread before the row is written.
    QTest::newRow("EM01_EMPLOYEES, with a password")
        << "EM01_EMPLOYEES" << QByteArray(R"({"EM01_ID_CM01":1,"EM01_MOBILE_PHONE":"3331","EM01_PASSWORD":"c2Vj"})")
        << QByteArray(R"({"EM01_ID_CM01":1,"EM01_MOBILE_PHONE":"3332","EM01_PASSWORD":"c2Vj"})");
    QTest::newRow("IMAGES") << "IMAGES" << pictureUpload(Qt::red) << pictureUpload(Qt::blue);
}

// The key save-1 goes through a first post, a repeat, a restart, a changed body and a changed
// resource. Each step relies on what the first post left in the store, so their order matters.
void TestDataServiceIdempotency::repeatedCreateMakesOneRow() {
    QFETCH(QString, resource);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, otherBody);
    const bool images = resource == "IMAGES";
    Installation installation;
    const QString picture = installation.filePath("images/vehicles/7.jpg");
    // A picture upload makes no row: a repeat shows itself by not storing the picture again.
    const auto made = [&]() -> size_t {
        return images ? size_t(QFile::exists(picture)) : installation.rowCount(resource);
    };

    const HttpProbe::Result first = installation.post(resource, body, "save-1");
    QCOMPARE(first.status, 201);
    QCOMPARE(made(), size_t(1));
    // With the file gone, a repeat that stored the picture again would bring it back, and made()
    // would give 1 where 0 is expected from here on.
    if (images)
        QVERIFY(QFile::remove(picture));
    const HttpProbe::Result again = installation.post(resource, body, "save-1");
    QCOMPARE(again.status, 201);
    QCOMPARE(again.body, first.body);
    QCOMPARE(made(), size_t(images ? 0 : 1));

    // Kept in the store: a new service over the same folder still knows the key.
    installation.restart();
    const HttpProbe::Result afterRestart = installation.post(resource, body, "save-1");
    QCOMPARE(afterRestart.status, 201);
    QCOMPARE(afterRestart.body, first.body);
    QCOMPARE(made(), size_t(images ? 0 : 1));

    // The same key with another body or on another resource is a client's mistake, never a new row.
    const HttpProbe::Result otherBodyAnswer = installation.post(resource, otherBody, "save-1");
    QCOMPARE(otherBodyAnswer.status, 422);
    QVERIFY2(otherBodyAnswer.body.contains("Idempotency-Key"), otherBodyAnswer.body.constData());
    // The second resource must differ from the one under test, so the CM03_HOLIDAYS row uses
    // CM02_CALENDARS instead.
    const QString elsewhere = resource == "CM03_HOLIDAYS" ? "CM02_CALENDARS" : "CM03_HOLIDAYS";
    QCOMPARE(installation.post(elsewhere, "{\"" + elsewhere.left(4).toLatin1() + "_ID_CM01\":1}", "save-1").status,
             422);
    QCOMPARE(made(), size_t(images ? 0 : 1));
    QCOMPARE(installation.rowCount(elsewhere), size_t(0));

    // A new key is a new create.
    QCOMPARE(installation.post(resource, body, "save-2").status, 201);
    // For a picture made() only tells whether one file exists, so it can never reach 2.
    if (!images)
        QCOMPARE(made(), size_t(2));
}

void TestDataServiceIdempotency::keysAreCheckedAndExpire_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("status");
    // 2 when nothing links the posts, 1 when the key is accepted and the second post is a repeat,
    // 0 when the key is refused.
    QTest::addColumn<int>("rowsAfterTwo"); // rows made by two posts with that key

    QTest::newRow("no key: as before") << QByteArray() << 201 << 2;
    QTest::newRow("UUID") << QByteArray("8e03978e-40d5-43e8-bc93-6894a57f9324") << 201 << 1;
    // The raw string keeps the backslashes, so the field holds a quoted text with an escaped quote
    // and an escaped backslash. In the "bad escape" row a backslash stands before the letter n,
    // which is refused.
    QTest::newRow("quoted, with escapes") << QByteArray(R"("a \"b\" \\c")") << 201 << 1;
    // This row and the next are the two sides of the length limit: 255 characters pass, 256 do
    // not.
    QTest::newRow("255 characters") << QByteArray(255, 'k') << 201 << 1;
    QTest::newRow("256 characters") << QByteArray(256, 'k') << 400 << 0;
    QTest::newRow("empty") << QByteArray("") << 400 << 0;
    QTest::newRow("empty quoted") << QByteArray(R"("")") << 400 << 0;
    QTest::newRow("not ASCII") << QByteArray("cl\xc3\xa9") << 400 << 0;
    QTest::newRow("two values joined") << QByteArray("a, b") << 400 << 0;
    QTest::newRow("bad escape") << QByteArray(R"("a\n")") << 400 << 0;
}

void TestDataServiceIdempotency::keysAreCheckedAndExpire() {
    QFETCH(QByteArray, key);
    QFETCH(int, status);
    QFETCH(int, rowsAfterTwo);
    Installation installation;
    const QByteArray body = R"({"CM03_ID_CM01":1,"CM03_NAME":"Patrono"})";
    const HttpProbe::Result first = installation.post("CM03_HOLIDAYS", body, key);
    QCOMPARE(first.status, status);
    QCOMPARE(installation.post("CM03_HOLIDAYS", body, key).status, status);
    QCOMPARE(installation.rowCount("CM03_HOLIDAYS"), size_t(rowsAfterTwo));
    // Only a key that was accepted and kept can expire, so the rows without a key or with a
    // refused one end here.
    if (status != 201 || rowsAfterTwo != 1)
        return;
    // Past its lifetime a key is forgotten, and the same request makes a row again.
    installation.service().store().exec(QStringLiteral("UPDATE service_idempotency_keys SET created_ms = %1")
                                            .arg(QDateTime::currentMSecsSinceEpoch() - KeptAnswers::keyLifetimeMs - 1));
    QCOMPARE(installation.post("CM03_HOLIDAYS", body, key).status, 201);
    QCOMPARE(installation.rowCount("CM03_HOLIDAYS"), size_t(2));
    // The service's own table is no resource.
    QCOMPARE(installation.post("service_idempotency_keys", "{}", {}).status, 404);
}

QTEST_GUILESS_MAIN(TestDataServiceIdempotency)
#include "tst_data_service_idempotency.moc"
