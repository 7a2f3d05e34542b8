/*
 * Checks how the connectivity service combines two inputs, the monitor's list of network kinds and
 * a logical flag, into one offline state and one signal. A test builds a FakeConnectivity with a
 * starting report, changes one of the inputs, then looks at isOffline(), which changes at once,
 * and at offlineStream, which arrives later through the event loop. Because of that delay,
 * processEvents() runs before a spy is attached when setup events must not be counted, and again
 * before the count is read.
 */
#include "support/console_capture.h"
#include "support/fake_connectivity_monitor.h"

#include <QSignalSpy>
#include <QTest>

using Kind = FakeConnectivityMonitor::Kind;

class TestConnectivityService : public QObject {
    Q_OBJECT
private slots:
    void reportDecidesPhysicalState_data();
    void reportDecidesPhysicalState();
    void unansweredMonitorStaysOnline();
    void logicalFlagEmitsOnceAndLater();
    void resetWhilePhysicallyOfflineStaysOffline();
    void sameOutcomePrintsButDoesNotEmit();
    void lateListenerSeesOnlyLaterEvents();
};

// One wifi, ethernet or mobile entry makes the device online. Vpn, bluetooth, other and none do
// not count as a connection on their own, and an empty list means offline.
void TestConnectivityService::reportDecidesPhysicalState_data() {
    QTest::addColumn<QList<Kind>>("kinds");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("line");
    QTest::newRow("wifi") << QList<Kind>{Kind::Wifi} << false << "Connectivity results: [wifi]";
    QTest::newRow("ethernet") << QList<Kind>{Kind::Ethernet} << false << "Connectivity results: [ethernet]";
    QTest::newRow("mobile") << QList<Kind>{Kind::Mobile} << false << "Connectivity results: [mobile]";
    QTest::newRow("wifi and vpn") << QList<Kind>{Kind::Wifi, Kind::Vpn} << false << "Connectivity results: [wifi, vpn]";
    QTest::newRow("vpn only") << QList<Kind>{Kind::Vpn} << true << "Connectivity results: [vpn]";
    QTest::newRow("bluetooth only") << QList<Kind>{Kind::Bluetooth} << true << "Connectivity results: [bluetooth]";
    QTest::newRow("other") << QList<Kind>{Kind::Other} << true << "Connectivity results: [other]";
    QTest::newRow("none") << QList<Kind>{Kind::None} << true << "Connectivity results: [none]";
    QTest::newRow("empty") << QList<Kind>{} << true << "Connectivity results: []";
}

void TestConnectivityService::reportDecidesPhysicalState() {
    QFETCH(QList<Kind>, kinds);
    QFETCH(bool, offline);
    QFETCH(QString, line);
    // Start from the opposite state, so every row is a change that must be announced.
    FakeConnectivity connectivity(offline ? QList<Kind>{Kind::Wifi} : QList<Kind>{Kind::None});
    QCOMPARE(connectivity.service().isOffline(), !offline);
    // Whatever the starting report queued is delivered here, before the spy exists, so the count
    // below belongs to the new report alone.
    QCoreApplication::processEvents();
    QSignalSpy spy(&connectivity.service(), &ConnectivityService::offlineStream);
    ConsoleCapture console;
    connectivity.monitor().report(kinds);
    QCOMPARE(console.lines(), QStringList{line});
    QCOMPARE(connectivity.service().isOffline(), offline);
    QCOMPARE(spy.count(), 0); // delivered from the event loop, not inside the report
    // wait() returns as soon as the signal arrives; the 30 seconds are just an upper bound for a
    // slow machine.
    QVERIFY(spy.wait(30000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), offline);
}

void TestConnectivityService::unansweredMonitorStaysOnline() {
    // With nullopt the monitor has not reported yet. That differs from an empty list, which counts
    // as offline.
    FakeConnectivity connectivity(std::nullopt);
    QVERIFY(!connectivity.service().isOffline());
    QSignalSpy spy(&connectivity.service(), &ConnectivityService::offlineStream);
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);
}

void TestConnectivityService::logicalFlagEmitsOnceAndLater() {
    FakeConnectivity connectivity;
    ConnectivityService& service = connectivity.service();
    QSignalSpy spy(&service, &ConnectivityService::offlineStream);
    ConsoleCapture console;
    service.setLogicalOffline(true);
    // Setting the flag to the value it already has prints nothing and queues nothing, hence one
    // line and one signal for two calls.
    service.setLogicalOffline(true);
    QVERIFY(service.isOffline());
    QCOMPARE(console.count("Setting logical offline to true"), 1);
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);

    service.resetLogicalOffline();
    QCOMPARE(console.count("Setting logical offline to false"), 1);
    QVERIFY(!service.isOffline());
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
}

void TestConnectivityService::resetWhilePhysicallyOfflineStaysOffline() {
    // Both inputs say offline here. Clearing the flag removes one of them, and the physical state
    // still keeps the service offline.
    FakeConnectivity connectivity(QList<Kind>{Kind::None});
    ConnectivityService& service = connectivity.service();
    service.setLogicalOffline(true);
    QCoreApplication::processEvents();
    QSignalSpy spy(&service, &ConnectivityService::offlineStream);
    service.resetLogicalOffline();
    QVERIFY(service.isOffline());
    QCoreApplication::processEvents();
    // A change of the flag emits even when the combined state stays the same, so listeners must
    // accept the same value twice in a row.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);

    // The network coming back while the logical flag is on also repeats "offline".
    service.setLogicalOffline(true);
    QCoreApplication::processEvents();
    // The spy still holds the signals from the reset and from setting the flag again; without
    // clearing, the count would not be 1.
    spy.clear();
    connectivity.monitor().report({Kind::Wifi});
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(service.isOffline());
}

void TestConnectivityService::sameOutcomePrintsButDoesNotEmit() {
    FakeConnectivity connectivity(QList<Kind>{Kind::Wifi});
    QCoreApplication::processEvents();
    QSignalSpy spy(&connectivity.service(), &ConnectivityService::offlineStream);
    ConsoleCapture console;
    // Wifi to ethernet with vpn is online to online: the report is printed, but the physical state
    // did not change, so nothing is emitted.
    connectivity.monitor().report({Kind::Ethernet, Kind::Vpn});
    QCOMPARE(console.lines(), QStringList{"Connectivity results: [ethernet, vpn]"});
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);
}

void TestConnectivityService::lateListenerSeesOnlyLaterEvents() {
    FakeConnectivity connectivity;
    ConnectivityService& service = connectivity.service();
    service.setLogicalOffline(true);
    QCoreApplication::processEvents();
    QSignalSpy late(&service, &ConnectivityService::offlineStream);
    QCoreApplication::processEvents();
    // The signal is not replayed to a new listener, which has to read isOffline() for the current
    // state.
    QCOMPARE(late.count(), 0);
    QVERIFY(service.isOffline());
    service.resetLogicalOffline();
    QCoreApplication::processEvents();
    QCOMPARE(late.count(), 1);
}

QTEST_GUILESS_MAIN(TestConnectivityService)
#include "tst_connectivity_service.moc"
