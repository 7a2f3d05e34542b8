// Pictures from an https:// image store: shown when its certificate is trusted; a placeholder, and a console line
// in the app's words, when it is not.
#include "presentation/widgets/controls/network_image_loader.h"
#include "support/console_capture.h"
#include "support/test_data_service.h"
#include "support/test_pictures.h"
#include "support/test_tls.h"

#include <QTest>

#include <optional>

// Qt Test pairs pictures() with pictures_data() by name and runs it once for each row, with init()
// before each one.
class TestNetworkImageOverTls : public QObject {
    Q_OBJECT
private slots:
    // The loader is a process-wide singleton, so without this a row would begin with the picture
    // states left by the row before it.
    void init() { NetworkImageLoader::instance().clear(); }
    void pictures_data();
    void pictures();
};

// The first column picks the certificate the service presents; the second is the wording expected
// inside the console line.
void TestNetworkImageOverTls::pictures_data() {
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("reason"); // empty: the picture is shown
    QTest::newRow("trusted") << "service"
                             << "";
    QTest::newRow("self-signed") << "self-signed"
                                 << "emesso da un'autorità non riconosciuta da questo computer";
    QTest::newRow("another host's name") << "other-name"
                                         << "intestato a un altro nome";
}

void TestNetworkImageOverTls::pictures() {
    QFETCH(QString, certificate);
    QFETCH(QString, reason);
    // Declared before the service and held to the end of the test, so it outlives both the service
    // and the download.
    const TestTls::TrustedAuthority trusted;
    TestDataService service(TestDataService::tlsOptions(certificate));
    TestPictures::put(service, "vehicles", 1, Qt::darkGreen, "V");
    const QString url = service.baseUrl() + "/images/vehicles/1.jpg";
    QVERIFY(url.startsWith("https://"));

    ConsoleCapture console;
    // True means that the load has ended, not that it worked: the rows with a refused certificate
    // must pass here too and are told apart by the state below. The capture already exists by now,
    // so a line written during the load is caught.
    QVERIFY(TestPictures::waitForPicture(url, 30000));
    NetworkImageLoader& loader = NetworkImageLoader::instance();
    if (reason.isEmpty()) {
        QCOMPARE(loader.state(url), NetworkImageLoader::State::Loaded);
        QCOMPARE(loader.image(url).size(), QSize(120, 120));
        return;
    }
    QCOMPARE(loader.state(url), NetworkImageLoader::State::Failed);
    QVERIFY(loader.image(url).isNull());
    // %1 becomes the port and %2 the reason. The text stops at an opening bracket, so whatever
    // detail follows it is left unchecked, while exactly one line must begin this way.
    const QString said =
        QStringLiteral("Il certificato dell'archivio delle immagini su 127.0.0.1:%1 non è valido o non "
                       "è riconosciuto (%2): connessione rifiutata. (")
            .arg(service.port())
            .arg(reason);
    QVERIFY2(console.startingWith(said).size() == 1, qPrintable(console.lines().join('\n')));
}

QTEST_MAIN(TestNetworkImageOverTls)
#include "tst_network_image_over_tls.moc"
