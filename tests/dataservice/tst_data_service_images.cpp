/*
 * Uploads, reads and removes pictures over HTTP, against a service made anew for each run. One
 * test follows a picture from upload through scaling and reading to deletion. The others are
 * tables of paths and bodies to be refused, and they look beyond the status, at the files in the
 * data folder or the text of the answer, because a right status alone would not show that nothing
 * was written, removed or revealed. Uploads and removals carry the access key, while pictures are
 * read without one.
 */
#include "support/http_probe.h"
#include "support/test_data_service.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>

using nlohmann::ordered_json;

namespace {

// The format decides how the bytes are really encoded, whatever media type uploadBody() later puts
// in front of them.
QByteArray pictureBytes(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_ARGB32);
    // Fully opaque, since JPEG has no alpha channel to keep transparency in.
    image.fill(QColor(200, 30, 30, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Every field is filled in with a usable value, so a test can spoil one of them and know what
// caused the refusal. The media type is image/jpeg even for PNG bytes.
ordered_json uploadBody(const QString& path, const QString& fileName, const QByteArray& bytes) {
    return {{"path", path.toStdString()},
            {"filename", fileName.toStdString()},
            {"base64_image", ("data:image/jpeg;base64," + bytes.toBase64()).toStdString()},
            {"maxWidth", 500},
            {"forceType", "jpg"}};
}

} // namespace

class TestDataServiceImages : public QObject {
    Q_OBJECT

private slots:
    void uploadScalesStoresAndDeletes();
    void badUploadsAreRefused_data();
    void badUploadsAreRefused();
    void pictureReadsStayInTheFolders_data();
    void pictureReadsStayInTheFolders();
    void badRemovalsAreRefused_data();
    void badRemovalsAreRefused();
};

void TestDataServiceImages::uploadScalesStoresAndDeletes() {
    TestDataService service;
    HttpProbe http(service.baseUrl(), service.accessKey());
    // PNG bytes sent as image/jpeg, as the client does with any picture file.
    const auto uploaded =
        http.post("/api-new/v1/IMAGES", uploadBody("/images/employees/", "7.jpg", pictureBytes(800, 400, "PNG")));
    QCOMPARE(uploaded.status, 201);

    HttpProbe anonymous(service.baseUrl()); // pictures need no key
    // The query plays no part in finding the file: the picture was uploaded as plain 7.jpg.
    const auto picture = anonymous.get("/images/employees/7.jpg?v=1717000000000");
    QCOMPARE(picture.status, 200);
    // PNG went in and JPEG comes out, as forceType asked.
    QCOMPARE(picture.contentType, QByteArray("image/jpeg"));
    QImage stored;
    QVERIFY(stored.loadFromData(picture.body, "JPEG"));
    // The width of 800 is cut to the maxWidth of 500, a factor of 0.625, and the height follows:
    // 400 * 0.625 = 250.
    QCOMPARE(stored.size(), QSize(500, 250));

    // The folder is given without its closing slash here and with one above; both forms are
    // accepted.
    const auto small =
        http.post("/api-new/v1/IMAGES", uploadBody("/images/vehicles", "3.jpg", pictureBytes(120, 80, "JPEG")));
    QCOMPARE(small.status, 201);
    QImage kept;
    QVERIFY(kept.loadFromData(anonymous.get("/images/vehicles/3.jpg").body));
    QCOMPARE(kept.size(), QSize(120, 80)); // never scaled up

    // A removal names the picture in one field, by the path it is served under, where an upload
    // splits folder and file name.
    const QByteArray removal = R"({"filePath":"/images/employees/7.jpg"})";
    QCOMPARE(http.del("/api-new/v1/IMAGES", removal).status, 204);
    QCOMPARE(anonymous.get("/images/employees/7.jpg").status, 404);
    // A second removal finds no file and says so with 404, instead of repeating the 204.
    QCOMPARE(http.del("/api-new/v1/IMAGES", removal).status, 404);
}

// The picture is a real one, so in the path and name rows nothing but the path or name can be the
// reason for the 400.
void TestDataServiceImages::badUploadsAreRefused_data() {
    QTest::addColumn<QByteArray>("body");
    const QByteArray png = pictureBytes(10, 10, "PNG");
    const auto body = [&](const QString& path, const QString& name) {
        return QByteArray::fromStdString(uploadBody(path, name, png).dump());
    };
    // Resolved, this folder is the data folder itself, which is why the test also looks for 7.jpg
    // there.
    QTest::newRow("folder outside") << body("/images/../", "7.jpg");
    QTest::newRow("unknown folder") << body("/images/secrets/", "7.jpg");
    QTest::newRow("not under images") << body("/etc/", "7.jpg");
    // From images/employees this name leads to images/7.jpg, another place the test looks at.
    QTest::newRow("name climbs up") << body("/images/employees/", "../7.jpg");
    QTest::newRow("name with a folder") << body("/images/employees/", "7.jpg/../../x");
    QTest::newRow("name not digits") << body("/images/employees/", "abc.jpg");
    QTest::newRow("name without extension") << body("/images/employees/", "7.");
    QTest::newRow("long extension") << body("/images/employees/", "7.jpegxxx");
    QTest::newRow("hidden file") << body("/images/employees/", ".jpg");
    // The @ sign is outside the Base64 alphabet, so decoding fails. The "not a picture" row
    // decodes well and fails one step later, when the bytes are read as an image.
    ordered_json notBase64 = uploadBody("/images/employees/", "7.jpg", png);
    notBase64["base64_image"] = "data:image/jpeg;base64,@@@";
    QTest::newRow("not Base64") << QByteArray::fromStdString(notBase64.dump());
    QTest::newRow("not a picture") << QByteArray::fromStdString(
        uploadBody("/images/employees/", "7.jpg", QByteArray("just some text")).dump());
    ordered_json badWidth = uploadBody("/images/employees/", "7.jpg", png);
    // The right number as a JSON string: the type counts, and no conversion is tried.
    badWidth["maxWidth"] = "500";
    QTest::newRow("maxWidth as text") << QByteArray::fromStdString(badWidth.dump());
    ordered_json noName = uploadBody("/images/employees/", "7.jpg", png);
    noName.erase("filename");
    QTest::newRow("no filename") << QByteArray::fromStdString(noName.dump());
    QTest::newRow("a list") << QByteArray("[]");
    QTest::newRow("malformed") << QByteArray("{\"path\":");
}

void TestDataServiceImages::badUploadsAreRefused() {
    QFETCH(QByteArray, body);
    TestDataService service;
    HttpProbe http(service.baseUrl(), service.accessKey());
    // The body goes out as raw bytes, since the malformed row is no JSON value that post() could
    // take.
    const auto result = http.send("POST", "/api-new/v1/IMAGES", body);
    QCOMPARE(result.status, 400);
    QVERIFY(result.json()["error"].is_string());
    QVERIFY(!QFile::exists(service.dataDir() + "/images/employees/7.jpg"));
    QVERIFY(!QFile::exists(service.dataDir() + "/7.jpg"));
    QVERIFY(!QFile::exists(service.dataDir() + "/images/7.jpg"));
}

// A path that cannot name a picture gets 400. A well-formed one without a file behind it gets 404,
// as in the last row.
void TestDataServiceImages::pictureReadsStayInTheFolders_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("unknown folder") << "/images/secrets/1.jpg" << 400;
    QTest::newRow("name not digits") << "/images/employees/abc.jpg" << 400;
    QTest::newRow("no extension") << "/images/employees/1" << 400;
    QTest::newRow("two extensions") << "/images/employees/1.jpg.bak" << 400;
    // Decoded, %2F is a slash, so the name would become ../../installation.ini, which leads from
    // images/employees to the data folder.
    QTest::newRow("encoded climb") << "/images/employees/..%2F..%2Finstallation.ini" << 400;
    QTest::newRow("encoded climb to the store") << "/images/employees/%2E%2E%2Fflottaxis_service.db" << 400;
    QTest::newRow("deeper path") << "/images/employees/1.jpg/extra" << 400;
    QTest::newRow("folder only") << "/images/employees" << 400;
    QTest::newRow("absent picture") << "/images/vehicles/1.jpg" << 404;
}

void TestDataServiceImages::pictureReadsStayInTheFolders() {
    QFETCH(QString, path);
    QFETCH(int, status);
    TestDataService service;
    HttpProbe http(service.baseUrl());
    const auto result = http.get(path);
    QCOMPARE(result.status, status);
    QVERIFY(!result.body.contains("access_key"));
    // An SQLite database file begins with the text "SQLite format 3", so an answer holding the
    // store would be noticed here.
    QVERIFY(!result.body.contains("SQLite"));
}

// Folder and name come in one text here, so the climbing parts can stand in the middle of the
// path, behind an allowed beginning.
void TestDataServiceImages::badRemovalsAreRefused_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("climb to the settings")
        << QByteArray(R"({"filePath":"/images/employees/../../installation.ini"})") << 400;
    QTest::newRow("outside images") << QByteArray(R"({"filePath":"/etc/passwd"})") << 400;
    QTest::newRow("the store") << QByteArray(R"({"filePath":"/images/../flottaxis_service.db"})") << 400;
    QTest::newRow("unknown folder") << QByteArray(R"({"filePath":"/images/other/1.jpg"})") << 400;
    QTest::newRow("not a text") << QByteArray(R"({"filePath":7})") << 400;
    QTest::newRow("no filePath") << QByteArray(R"({"path":"/images/employees/1.jpg"})") << 400;
    QTest::newRow("absent picture") << QByteArray(R"({"filePath":"/images/vehicles/1.jpg"})") << 404;
}

void TestDataServiceImages::badRemovalsAreRefused() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    TestDataService service;
    HttpProbe http(service.baseUrl(), service.accessKey());
    QCOMPARE(http.del("/api-new/v1/IMAGES", body).status, status);
    // Some rows point at these two files, so both must still exist whatever the status was.
    QVERIFY(QFile::exists(service.service().installationFilePath()));
    QVERIFY(QFile::exists(service.dataDir() + "/flottaxis_service.db"));
}

QTEST_GUILESS_MAIN(TestDataServiceImages)
#include "tst_data_service_images.moc"
