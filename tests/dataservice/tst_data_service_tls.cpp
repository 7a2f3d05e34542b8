// The service over TLS: what a connection that never finishes its handshake may hold, and what the service writes
// for its clients. The limits that hold over both transports are rows of tst_data_service_limits, _connections and
// _budget.
#include "support/raw_client.h"
#include "support/test_data_service.h"
#include "support/test_tls.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

using Transport = RawClient::Transport;

const QByteArray kStatus = "GET / HTTP/1.1\r\nHost: t\r\n\r\n";

// Options under which only the handshake's limit can close a connection while a test runs.
DataService::Options patientTls(int handshakeTimeoutMs) {
    DataService::Options options = TestDataService::tlsOptions();
    options.limits.handshakeTimeoutMs = handshakeTimeoutMs;
    options.limits.idleTimeoutMs = 600000;
    options.limits.headerTimeoutMs = 600000;
    options.limits.stallTimeoutMs = 600000;
    return options;
}

bool answersOverTls(quint16 port) {
    RawClient probe(port, 0, {}, Transport::Tls);
    probe.send(kStatus);
    const auto answer = probe.answer();
    return answer && answer->status == 200;
}

} // namespace

class TestDataServiceTls : public QObject {
    Q_OBJECT

private slots:
    void unfinishedHandshakesAreClosed_data();
    void unfinishedHandshakesAreClosed();
    void handshakesCountAgainstTheAddressCap();
    void aGracefulStopWaitsForNoHandshake();
    void clientsAreToldTheHttpsBase();
};

void TestDataServiceTls::unfinishedHandshakesAreClosed_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("timed"); // closed by the handshake's limit; else at once, as no handshake at all
    QTest::newRow("nothing sent") << QByteArray() << true;
    // The first bytes of a ClientHello record, the rest never coming.
    QTest::newRow("part of a hello") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) << true;
    QTest::newRow("a plain request") << kStatus << false;
}

// A connection that opens and never completes its handshake is closed once the handshake's limit passes, long before
// the idle one; a plain request is no handshake and gets no plain answer.
void TestDataServiceTls::unfinishedHandshakesAreClosed() {
    QFETCH(QByteArray, sent);
    QFETCH(bool, timed);
    TestDataService service(patientTls(300));

    RawClient client(service.port());
    QVERIFY(client.connected());
    QElapsedTimer clock;
    clock.start();
    client.send(sent);
    QVERIFY(client.closedWithin(30000));
    if (timed)
        QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(!client.received().contains("HTTP/"), client.received().constData());
    QVERIFY(waitUntil([&] { return service.service().openConnections() == 0; }, 30000));
    QVERIFY(answersOverTls(service.port()));
}

// Connections in their handshake are the address's connections: past its cap a new one is closed at once, and the
// address is served again once they are gone.
void TestDataServiceTls::handshakesCountAgainstTheAddressCap() {
    DataService::Options options = patientTls(600000);
    options.limits.maxConnectionsPerAddress = 3;
    TestDataService service(options);

    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(std::make_unique<RawClient>(service.port()));
        QVERIFY(silent.back()->connected());
    }
    QVERIFY(waitUntil([&] { return service.service().openConnections() == 3; }, 30000));
    RawClient refused(service.port(), 0, {}, Transport::Tls);
    QVERIFY(refused.closedWithin(30000));
    QVERIFY(!refused.connected(0));
    QCOMPARE(service.service().openConnections(), 3);

    silent.pop_back();
    QVERIFY(waitUntil([&] { return service.service().openConnections() == 2; }, 30000));
    QVERIFY(answersOverTls(service.port()));
}

void TestDataServiceTls::aGracefulStopWaitsForNoHandshake() {
    TestDataService service(patientTls(600000));
    RawClient silent(service.port());
    QVERIFY(silent.connected());
    QVERIFY(waitUntil([&] { return service.service().openConnections() == 1; }, 30000));
    QSignalSpy stopped(&service.service(), &DataService::stopped);
    service.service().stopGracefully(600000);
    QVERIFY(stopped.wait(30000));
    QVERIFY(silent.closedWithin(30000));
}

// The installation file names https:// in both bases, and its address is the one the service answers on.
void TestDataServiceTls::clientsAreToldTheHttpsBase() {
    TestDataService service(TestDataService::tlsOptions());
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(service.port());
    QCOMPARE(service.baseUrl(), base);
    const InstallationSettings settings = service.installationSettings();
    QCOMPARE(settings.dataServiceBase, base);
    QCOMPARE(settings.imageStoreBase, base);
    QVERIFY(answersOverTls(service.port()));
}

QTEST_GUILESS_MAIN(TestDataServiceTls)
#include "tst_data_service_tls.moc"
