// The app's side of TLS: an https:// data service and image store are used with the certificates that the
// process's default TLS configuration trusts (the system's, and here the tests' authority), and one it cannot verify
// is refused with nothing sent, in the app's words, without going offline and without an answer from the cache.
#include "core/api/api_client.h"
#include "core/services/image_cache_service.h"
#include "data/repositories/company_repository.h"
#include "http_answer.h"
#include "http_request.h"
#include "http_responder.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/failure_of.h"
#include "support/jpeg_data_url.h"
#include "support/local_http_server.h"
#include "support/raw_http_server.h"
#include "support/repository_fixture.h"
#include "support/test_tls.h"

#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <optional>

using Json = nlohmann::ordered_json;

namespace {

const Json kTlsWorld = {{"CM01", Json::array({{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Alfa"}, {"CM01_ISDELETED", 0}}})},
                        {"VE01", Json::array({{{"VE01_ID", 1},
                                               {"VE01_ID_CM01", 1},
                                               {"VE01_NAME", "Furgone"},
                                               {"VE01_ISDELETED", 0},
                                               {"VE01_POSITION", 1.0}}})}};

Json vehiclePicture() {
    return {{"path", "/images/vehicles/"}, {"filename", "1.jpg"}, {"base64_image", jpegDataUrl(Qt::blue)}};
}

// A server that speaks plain HTTP where the app was told of https://: it answers whatever comes in clear, keeps the
// connection open and keeps every byte it got.
class PlainPeer : public QTcpServer {
public:
    PlainPeer() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    received += socket->readAll();
                    socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
                });
            }
        });
    }
    QByteArray received;
};

} // namespace

class TestApiClientTls : public QObject {
    Q_OBJECT
private slots:
    void readsWritesAndPicturesOverTls();
    void refusedConnections_data();
    void refusedConnections();
    void noRedirectLeadsToPlainHttp();
};

void TestApiClientTls::readsWritesAndPicturesOverTls() {
    const TestTls::TrustedAuthority trusted;
    RepositoryFixture world(TestDataService::tlsOptions(), kTlsWorld);
    QVERIFY(InstallationSettings::instance().dataServiceBase.startsWith("https://127.0.0.1:"));

    QVERIFY(awaitTask(world.api.get("VE01_VEHICLES/1")).contains("Furgone"));
    Json vehicle = {{"VE01_ID_CM01", 1}, {"VE01_NAME", "Gru"}};
    const Json created = Json::parse(awaitTask(world.api.post("VE01_VEHICLES", vehicle)).toStdString());
    QVERIFY(created["VE01_ID"].get<int>() > 1);
    QCOMPARE(world.service.rows("VE01_VEHICLES").size(), size_t(2));
    QCOMPARE(awaitTask(CompanyRepository(world.api, world.db).getCompanyById(1)).companyName,
             std::optional<QString>("Alfa"));

    // The picture goes up to the service and comes back from its image store, both over https.
    Json picture = vehiclePicture();
    awaitTask(world.api.postImage(picture));
    const QString url = ApiClient::getImageUrl("vehicles/1", QString("jpg"));
    QVERIFY(url.startsWith("https://127.0.0.1:"));
    ImageCacheService pictures(world.dir.filePath("pictures"));
    const std::optional<QString> kept = awaitTask(pictures.cacheImage(url, "vehicle_1.jpg"));
    QVERIFY(kept.has_value());
    QVERIFY(!QImage(*kept).isNull());
}

void TestApiClientTls::refusedConnections_data() {
    QTest::addColumn<QString>("certificate"); // the service's (TestTls); empty: a peer that speaks plain HTTP
    QTest::addColumn<bool>("trusted");        // the tests' authority is trusted
    QTest::addColumn<QString>("message");     // {HOST} standing for 127.0.0.1 and the service's port

    const QString refused = "Il certificato del servizio dati su {HOST} non è valido o non è riconosciuto (%1): "
                            "connessione rifiutata.";
    const QString unknownIssuer = "emesso da un'autorità non riconosciuta da questo computer";
    QTest::newRow("self-signed") << "self-signed" << true << refused.arg(unknownIssuer);
    QTest::newRow("issuer not trusted here") << "service" << false << refused.arg(unknownIssuer);
    QTest::newRow("another host's name") << "other-name" << true << refused.arg("intestato a un altro nome");
    QTest::newRow("expired") << "expired" << true << refused.arg("scaduto");
    QTest::newRow("not valid yet") << "not-yet-valid" << true << refused.arg("non ancora valido");
    QTest::newRow("no TLS at an https:// base")
        << "" << true
        << "Impossibile stabilire una connessione sicura con il servizio dati su {HOST}: connessione rifiutata.";
}

// Every kind of request fails with the refusal before anything reaches the service: not its key, not a body. The
// app stays online and no read is answered from the cache, which holds the company.
void TestApiClientTls::refusedConnections() {
    QFETCH(QString, certificate);
    QFETCH(bool, trusted);
    QFETCH(QString, message);
    std::optional<TestTls::TrustedAuthority> trust;
    if (trusted)
        trust.emplace();
    RepositoryFixture world(
        certificate.isEmpty() ? TestDataService::quickOptions() : TestDataService::tlsOptions(certificate), kTlsWorld);
    PlainPeer plainPeer;
    const quint16 port = certificate.isEmpty() ? plainPeer.serverPort() : world.service.port();
    const QString host = QStringLiteral("127.0.0.1:%1").arg(port);
    InstallationSettings settings = InstallationSettings::instance();
    settings.dataServiceBase = settings.imageStoreBase = "https://" + host;
    InstallationSettings::setInstance(settings);
    awaitTask(world.db.batchInsert("CM01_COMPANY", world.service.rows("CM01_COMPANY")));
    const QString expected = "Exception: " + QString(message).replace("{HOST}", host);

    ConsoleCapture console;
    QCOMPARE(failureOf(world.api.get("VE01_VEHICLES/1")), expected);
    Json vehicle = {{"VE01_ID_CM01", 1}, {"VE01_NAME", "Gru"}};
    QCOMPARE(failureOf(world.api.post("VE01_VEHICLES", vehicle, CreateKeys())), expected);
    Json change = {{"VE01_NAME", "Autogru"}};
    QCOMPARE(failureOf(world.api.put("VE01_VEHICLES/1", change)), expected);
    QCOMPARE(failureOf(world.api.delete_("VE01_VEHICLES/1")), expected);
    Json picture = vehiclePicture();
    QCOMPARE(failureOf(world.api.postImage(picture)), expected);
    QCOMPARE(failureOf(CompanyRepository(world.api, world.db).getCompanyById(1)), expected);

    QCOMPARE(world.service.requestCount(), 0);
    // What reached the plain peer is a TLS hello (a handshake record) each time, never a request in clear.
    QVERIFY(!plainPeer.received.contains(world.service.accessKey().toLatin1()));
    QVERIFY(!plainPeer.received.contains("HTTP/"));
    QVERIFY(certificate.isEmpty() == plainPeer.received.startsWith('\x16'));
    QVERIFY(!world.connectivity.service().isOffline());
    QVERIFY(console.startingWith("Errore API getCompanyById, tento offline").isEmpty());
    // Whoever runs the service reads Qt's own words for what was wrong.
    QCOMPARE(console.startingWith("Connessione sicura rifiutata da https://" + host + ": ").size(), 6);

    // The image store refuses it alike: no picture is kept, and the console says why.
    ImageCacheService pictures(world.dir.filePath("pictures"));
    const QString url = ApiClient::getImageUrl("vehicles/1", QString("jpg"));
    QVERIFY(!awaitTask(pictures.cacheImage(url, "vehicle_1.jpg")).has_value());
    const QString imageMessage = QString(message)
                                     .replace("{HOST}", host)
                                     .replace("del servizio dati", "dell'archivio delle immagini")
                                     .replace("con il servizio dati", "con l'archivio delle immagini");
    const QStringList said =
        console.startingWith("Errore durante il caching dell'immagine: Exception: " + imageMessage + " (");
    QVERIFY2(said.size() == 1, qPrintable(console.lines().join('\n')));
    QVERIFY(!QFile::exists(world.dir.filePath("pictures/vehicle_1.jpg")));
}

// An https:// service that sends its client to a plain http:// address is not followed there: nothing of a request,
// its key included, goes out in clear.
void TestApiClientTls::noRedirectLeadsToPlainHttp() {
    const TestTls::TrustedAuthority trusted;
    RepositoryFixture world(TestDataService::tlsOptions(), kTlsWorld);
    RawHttpServer plain;
    LocalHttpServer redirecting([&plain](HttpRequest&& request, const HttpResponder& responder) {
        HttpAnswer answer;
        answer.status = 301;
        answer.headers.append({"Location", plain.baseUrl().toUtf8() + request.target});
        responder.write(answer);
    });
    const quint16 port = redirecting.listen(QHostAddress::LocalHost, 0, TestTls::serverConfiguration());
    QVERIFY(port != 0);
    InstallationSettings settings = InstallationSettings::instance();
    settings.dataServiceBase = QStringLiteral("https://127.0.0.1:%1").arg(port);
    InstallationSettings::setInstance(settings);

    QCOMPARE(failureOf(world.api.get("VE01_VEHICLES/1")),
             QStringLiteral("Exception: Errore nel caricare i dati da VE01_VEHICLES/1: 301"));
    Json vehicle = {{"VE01_ID_CM01", 1}, {"VE01_NAME", "Gru"}};
    QVERIFY(!failureOf(world.api.post("VE01_VEHICLES", vehicle, CreateKeys())).isEmpty());
    QVERIFY(plain.requests().isEmpty());
}

QTEST_GUILESS_MAIN(TestApiClientTls)
#include "tst_api_client_tls.moc"
