#include "core/api/api_client.h"
#include "core/api/app_exception.h"
#include "presentation/app/closing_note.h"
#include "presentation/app/page.h"
#include "presentation/main_window.h"
#include "support/page_test_context.h"

#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>

// A close while a write to the service runs is put off, not lost: the window stays with the closing note over it,
// further closes keep waiting, and once no write has been in flight for a moment the window closes by itself, the
// note saying how the writes went. A close with no write under way goes through at once.
namespace {

const QString kCalendars = QStringLiteral("CM02_CALENDARS");
// A resource whose creates the service refuses (an injected 400 once the held request is released).
const QString kRefused = QStringLiteral("CM03_HOLIDAYS");

// Creates that go one after the other, as a save does with a record and then its links; failures are the note's.
// Unanswered, each runs out of its time-out (the behaviour setting's part, shortened here).
QCoro::Task<> writeAll(AppContext* context, QStringList resources, bool answered) {
    auto repos = context->repositories();
    if (!answered)
        repos.api().setRequestTimeout(std::chrono::milliseconds(1000));
    for (const QString& resource : resources) {
        nlohmann::ordered_json body = {{"CM02_ID_CM01", 1}, {"CM02_NOME", "Cantieri"}};
        try {
            auto sent = repos.api().post(resource, body);
            co_await sent;
        } catch (const AppException&) {
        }
    }
}

ClosingNote* noteOf(MainWindow& window) {
    return window.findChild<ClosingNote*>();
}

} // namespace

class TestCloseUnderWrites : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { MainWindow::setCloseOutcomeMilliseconds(1500); }
    void closeWithoutWritesGoesThrough();
    void closeWaitsForTheWrites_data();
    void closeWaitsForTheWrites();
};

void TestCloseUnderWrites::closeWithoutWritesGoesThrough() {
    PageTestContext t;
    t.show(new Page(*t.context));
    QSignalSpy closed(t.window.get(), &MainWindow::closed);
    QVERIFY(t.window->close());
    QCOMPARE(closed.size(), 1);
    QVERIFY(!noteOf(*t.window));
}

void TestCloseUnderWrites::closeWaitsForTheWrites_data() {
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<bool>("answered"); // released by the test, or left to the client's time-out
    QTest::addColumn<QString>("outcome");
    QTest::newRow("a create stored") << QStringList{kCalendars} << true << ClosingNote::savedText;
    QTest::newRow("a create refused") << QStringList{kRefused} << true << ClosingNote::unconfirmedText;
    QTest::newRow("a create never answered") << QStringList{kCalendars} << false << ClosingNote::unconfirmedText;
    QTest::newRow("two creates one after the other")
        << QStringList{kCalendars, kCalendars} << true << ClosingNote::savedText;
    QTest::newRow("a create stored, then one refused")
        << QStringList{kCalendars, kRefused} << true << ClosingNote::unconfirmedText;
}

void TestCloseUnderWrites::closeWaitsForTheWrites() {
    QFETCH(QStringList, writes);
    QFETCH(bool, answered);
    QFETCH(QString, outcome);
    PageTestContext t;
    t.show(new Page(*t.context));
    // The window waits with the outcome on screen until the test has seen it.
    MainWindow::setCloseOutcomeMilliseconds(600000);
    for (const QString& resource : writes)
        t.service.faults().hold("POST", resource);
    t.service.faults().failWith("POST", kRefused, 400);
    t.context->tasks().start(writeAll(t.context.get(), writes, answered));
    QTRY_COMPARE_WITH_TIMEOUT(t.service.faults().heldCount("POST", writes[0]), 1, 30000);

    QSignalSpy closed(t.window.get(), &MainWindow::closed);
    QVERIFY(!t.window->close());
    QVERIFY(t.window->isVisible());
    QVERIFY(t.window->isClosePutOff());
    QVERIFY(noteOf(*t.window) && noteOf(*t.window)->isVisible());
    QCOMPARE(noteOf(*t.window)->text(), ClosingNote::savingText);
    // Asked again, it keeps waiting.
    QVERIFY(!t.window->close());
    for (int i = 0; i < writes.size(); ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(t.service.faults().heldCount("POST", writes[i]), 1, 30000);
        // While a write is under way, the note says that it is saving.
        QTRY_COMPARE_WITH_TIMEOUT(noteOf(*t.window)->text(), ClosingNote::savingText, 30000);
        QCOMPARE(closed.size(), 0);
        if (!answered)
            continue;
        t.service.faults().release("POST", writes[i]);
        // The next one is held in its turn.
        for (const QString& resource : writes.mid(i + 1))
            t.service.faults().hold("POST", resource);
    }
    QTRY_COMPARE_WITH_TIMEOUT(ApiClient::writesInFlight(), 0, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(noteOf(*t.window)->text(), outcome, 30000);
    QVERIFY(t.window->isVisible());
    QCOMPARE(closed.size(), 0);
    // The moment is over: the window goes by itself.
    MainWindow::setCloseOutcomeMilliseconds(0);
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 30000);
    QVERIFY(!t.window->isVisible());
}

QTEST_MAIN(TestCloseUnderWrites)
#include "tst_close_under_writes.moc"
