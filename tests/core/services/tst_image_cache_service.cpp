/*
 * Checks a cache that downloads a picture by URL and keeps it under a given name in a documents
 * folder. Before each test a temporary folder, preferences and a local service are built and a
 * small JPEG is posted, so that a download has something to fetch. Failures come back as an empty
 * optional, so the tests also look at the files on disk and at the console, where some failures
 * print a line and others must stay silent.
 */
#include "core/api/api_client.h"
#include "core/services/image_cache_service.h"
#include "core/services/preferences_store.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/fake_connectivity_monitor.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using Json = nlohmann::ordered_json;

// The logo comes from the image store of the stand-in service, uploaded there first.
class TestImageCacheService : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cachesOnceAndFindsIt();
    void missingPictureLeavesNoFile();
    void nameMustStayInTheFolder_data();
    void nameMustStayInTheFolder();
    void offlineStillTriesAndOnlyPrints();

private:
    std::unique_ptr<TempStore> _dir;
    std::unique_ptr<PreferencesStore> _prefs;
    std::unique_ptr<TestDataService> _service;
    std::unique_ptr<ImageCacheService> _cache;
    QByteArray _jpeg;
};

void TestImageCacheService::init() {
    _dir = std::make_unique<TempStore>();
    _prefs = std::make_unique<PreferencesStore>(_dir->filePath("prefs.json"));
    // The instance is a plain pointer into _prefs, so cleanup has to clear it before _prefs is
    // destroyed.
    PreferencesStore::setInstance(_prefs.get());
    _service = std::make_unique<TestDataService>();
    _service->installSettings();
    QDir().mkpath(_dir->filePath("Documents"));
    _cache = std::make_unique<ImageCacheService>(_dir->filePath("Documents"));

    // The size of 8 by 8 is what the caching test looks for after the round trip.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QBuffer buffer(&_jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    // Lives only until init returns; it covers the upload, and a test that needs another state
    // sets its own.
    FakeConnectivity online;
    ApiClient api;
    // Path and filename together give /images/companies/4.jpg, the address the tests download. The
    // maximum width of 500 is far above 8, so the picture keeps its size.
    Json upload = {{"path", "/images/companies/"},
                   {"filename", "4.jpg"},
                   {"base64_image", "data:image/jpeg;base64," + _jpeg.toBase64().toStdString()},
                   {"maxWidth", 500},
                   {"forceType", "jpg"}};
    awaitTask(api.postImage(upload));
}

void TestImageCacheService::cleanup() {
    // Taken down in the reverse order of init, the temporary folder last because the others work
    // inside it or were built from its paths.
    _cache.reset();
    _service.reset();
    PreferencesStore::setInstance(nullptr);
    _prefs.reset();
    _dir.reset();
}

void TestImageCacheService::cachesOnceAndFindsIt() {
    // Asking for a picture that was not cached yet gives an empty result.
    QVERIFY(!awaitTask(_cache->getCachedImage("company_4_logo.jpg")).has_value());
    const QString url = InstallationSettings::instance().imageStoreBase + "/images/companies/4.jpg";
    const auto written = awaitTask(_cache->cacheImage(url, "company_4_logo.jpg"));
    QVERIFY(written.has_value());
    QCOMPARE(*written, _dir->filePath("Documents/company_4_logo.jpg"));
    QFile file(*written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QImage::fromData(file.readAll()).size() == QSize(8, 8));
    QCOMPARE(awaitTask(_cache->getCachedImage("company_4_logo.jpg")), written);

    // The picture is the owner's only; the documents folder is the user's and keeps its mode.
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // No bit for group or others may be left.
    QCOMPARE(QFile::permissions(*written) & others, QFile::Permissions());
    // Qt's permission digits are hexadecimal for owner, user, group and other, so 0x7755 is
    // rwxr-xr-x. The folder gets this mode so that the last check can tell whether caching changed
    // it.
    QVERIFY(QFile::setPermissions(_dir->filePath("Documents"), QFile::Permissions(0x7755)));
    // One an older version left readable by all is mended when it is asked for, and when it is written again.
    QVERIFY(QFile::setPermissions(*written, QFile::Permissions(0x6644)));
    QCOMPARE(awaitTask(_cache->getCachedImage("company_4_logo.jpg")), written);
    QCOMPARE(QFile::permissions(*written) & others, QFile::Permissions());
    // Opened up again, because the lookup above has already tightened the file; this time the
    // rewrite has to do it.
    QVERIFY(QFile::setPermissions(*written, QFile::Permissions(0x6644)));
    QCOMPARE(awaitTask(_cache->cacheImage(url, "company_4_logo.jpg")), written);
    QCOMPARE(QFile::permissions(*written) & others, QFile::Permissions());
    QCOMPARE(QFile::permissions(_dir->filePath("Documents")) & others,
             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

// Number 99 was not uploaded. A missing picture is an ordinary case: no result, no empty file left
// behind and, unlike a broken connection, nothing printed.
void TestImageCacheService::missingPictureLeavesNoFile() {
    ConsoleCapture console;
    const QString url = InstallationSettings::instance().imageStoreBase + "/images/companies/99.jpg";
    QVERIFY(!awaitTask(_cache->cacheImage(url, "company_99_logo.jpg")).has_value());
    QVERIFY(!QFile::exists(_dir->filePath("Documents/company_99_logo.jpg")));
    QVERIFY(console.lines().isEmpty());
}

void TestImageCacheService::nameMustStayInTheFolder_data() {
    QTest::addColumn<QString>("fileName");
    QTest::newRow("parent") << "../company_4_logo.jpg";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("subfolder") << "sub/company_4_logo.jpg";
    QTest::newRow("absolute") << "/tmp/company_4_logo.jpg";
    // On Unix a backslash is an ordinary character in a file name, but such a name must be refused
    // as well.
    QTest::newRow("backslash") << "..\\company_4_logo.jpg";
    QTest::newRow("empty") << "";
}

void TestImageCacheService::nameMustStayInTheFolder() {
    QFETCH(QString, fileName);
    ConsoleCapture console;
    // The URL is a valid one, so the refusal can only be due to the name.
    const QString url = InstallationSettings::instance().imageStoreBase + "/images/companies/4.jpg";
    QVERIFY(!awaitTask(_cache->cacheImage(url, fileName)).has_value());
    // This is where "../company_4_logo.jpg" would land: one level above Documents.
    QVERIFY(!QFile::exists(_dir->filePath("company_4_logo.jpg")));
    QCOMPARE(console.startingWith("Errore durante il caching dell'immagine: Exception: Nome di file non valido").size(),
             1);
    // Lookup must refuse the same names as writing does, with its own message.
    QVERIFY(!awaitTask(_cache->getCachedImage(fileName)).has_value());
    QCOMPARE(console.startingWith("Errore nel recupero dell'immagine dalla cache: ").size(), 1);
}

void TestImageCacheService::offlineStillTriesAndOnlyPrints() {
    // Reporting no connection must not stop the download: the service is still running, so the
    // picture arrives.
    FakeConnectivity offline(QList<FakeConnectivityMonitor::Kind>{FakeConnectivityMonitor::Kind::None});
    const QString url = InstallationSettings::instance().imageStoreBase + "/images/companies/4.jpg";
    QVERIFY(awaitTask(_cache->cacheImage(url, "company_4_logo.jpg")).has_value());

    // From here on the connection itself fails. Another file name is used so that the picture
    // cached above cannot answer for it.
    _service->stop();
    ConsoleCapture console;
    QVERIFY(!awaitTask(_cache->cacheImage(url, "company_5_logo.jpg")).has_value());
    QCOMPARE(console.startingWith("Errore durante il caching dell'immagine: SocketException: ").size(), 1);
}

QTEST_GUILESS_MAIN(TestImageCacheService)
#include "tst_image_cache_service.moc"
