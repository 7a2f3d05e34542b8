#include "core/api/api_client.h"
#include "core/api/app_exception.h"
#include "core/api/read_cancelled.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/editor_seed.h"
#include "support/repository_fixture.h"
#include "support/repository_reads.h"

#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// How the read's owner stopped waiting for it: a logout cancels what is under way; the way out also refuses what
// starts after.
enum class Cancel { underWayAtLogout, underWayAtQuit, startedDuringQuit };

int heldCount(RepositoryFixture& w) {
    int held = 0;
    for (const QString& resource : EditorSeed::readResources())
        held += w.service.faults().heldCount("GET", resource);
    return held;
}

// The console lines of an offline fallback: "Errore API <method>, tento offline: ...", "... tento recupero
// offline: ...", "Errore recupero documenti azienda offline: ...", "Login API fallito, tento login offline: ...".
QStringList fallbackLines(const ConsoleCapture& console) {
    QStringList lines;
    for (const QString& line : console.lines())
        if (line.contains(QLatin1String("offline: ")))
            lines << line;
    return lines;
}

QList<RepositoryReads::ReadCase> cancelledReads() {
    QList<RepositoryReads::ReadCase> all = RepositoryReads::all();
    all.append({"login", [](RepositoryFixture& w) {
                    const QList<Employee> found =
                        awaitTask(EmployeeRepository(w.api, w.db).login(QStringLiteral("3331112222"), "segreto"));
                    return RepositoryReads::idsText(found);
                }});
    return all;
}

} // namespace

// A read that its owner cancelled (the app's way out, a logout) is no failure of the service: every repository passes
// it on as ReadCancelled, with no offline fallback (no console line, no answer from the cache, which would have one).
class TestCancelledReads : public QObject {
    Q_OBJECT
private slots:
    void passedOnWithoutAFallback_data();
    void passedOnWithoutAFallback();
};

void TestCancelledReads::passedOnWithoutAFallback_data() {
    // Indexes into cancelledReads() and Cancel: no meta type of this file's own, as the folder's tests share a build.
    QTest::addColumn<int>("readIndex");
    QTest::addColumn<int>("cancelKind");
    const QList<std::pair<const char*, Cancel>> cancels = {{"under way at a logout", Cancel::underWayAtLogout},
                                                           {"under way at quit", Cancel::underWayAtQuit},
                                                           {"started during quit", Cancel::startedDuringQuit}};
    const QList<RepositoryReads::ReadCase> reads = cancelledReads();
    for (int i = 0; i < reads.size(); ++i)
        for (const auto& [name, cancel] : cancels)
            QTest::addRow("%s, %s", reads[i].name, name) << i << int(cancel);
}

void TestCancelledReads::passedOnWithoutAFallback() {
    QFETCH(int, readIndex);
    QFETCH(int, cancelKind);
    const RepositoryReads::Read read = cancelledReads().at(readIndex).read;
    const auto cancel = Cancel(cancelKind);
    RepositoryFixture w(RepositoryReads::seed());
    // The cache has what the read's fallback would give, and a refused read does fall back to it.
    read(w);
    QTRY_VERIFY_WITH_TIMEOUT(w.db.idle(), 30000);
    {
        ConsoleCapture console;
        w.goOffline();
        try {
            read(w); // a login with no local hash fails even so
        } catch (const AppException&) {
        }
        w.goOnline();
        QVERIFY2(!fallbackLines(console).isEmpty(), qPrintable(console.lines().join(u'\n')));
    }

    std::optional<ApiClient::ReadCancellation> quitting;
    if (cancel == Cancel::startedDuringQuit)
        quitting.emplace();
    // Every resource the reads go to.
    for (const QString& resource : EditorSeed::readResources())
        w.service.faults().hold("GET", resource);
    // Each read the service holds is cancelled as it arrives, so that steps that follow one another are all reached.
    int cancelled = 0;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, [&] {
        const int held = heldCount(w);
        if (held == cancelled)
            return;
        cancelled = held;
        if (cancel == Cancel::underWayAtQuit && !quitting)
            quitting.emplace();
        else
            ApiClient::cancelReadsInFlight();
    });
    watch.start();
    ConsoleCapture console;
    QVERIFY_THROWS_EXCEPTION(ReadCancelled, read(w));
    QVERIFY2(fallbackLines(console).isEmpty(), qPrintable(fallbackLines(console).join(u'\n')));
    QCOMPARE(cancelled > 0, cancel != Cancel::startedDuringQuit);
}

QTEST_GUILESS_MAIN(TestCancelledReads)
#include "tst_cancelled_reads.moc"
