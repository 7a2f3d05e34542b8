#include "core/database/cache_worker.h"
#include "core/database/database_helper.h"
#include "support/cache_conditions.h"
#include "support/console_capture.h"
#include "support/page_loads.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>

using CacheConditions::Kind;

namespace {

const QString kSpellLine =
    QStringLiteral("Cache locale bloccata da un altro programma: la salto finché non si libera.");
const QString kInUse = QStringLiteral("in uso da un altro programma");

// Holds the cache's worker at its next opening of the file until released: a cache that does not answer at all
// while a page loads, as one stuck on a lock would be.
struct WorkerGate {
    std::mutex mutex;
    std::condition_variable opened;
    bool released = false;

    void wait() {
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [this] { return released; });
    }
    void release() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        opened.notify_all();
    }
};

// Released before the context goes, whose end waits for the cache.
struct HeldWorker {
    std::shared_ptr<WorkerGate> gate = std::make_shared<WorkerGate>();
    ~HeldWorker() { gate->release(); }
};

// Every text the window shows (labels, notices), for what a page says.
QString windowTexts(PageTestContext& t) {
    QStringList texts = t.notices().historyTexts();
    for (QLabel* label : t.window->findChildren<QLabel*>())
        if (label->isVisible())
            texts << label->text();
    return texts.join(u'\n');
}

} // namespace

Q_DECLARE_METATYPE(Kind)

// Whatever the cache file does (another program holding it locked, a busy writer, a full disk, a file that may not
// be written, garbage, zero bytes, a cache that does not answer at all), every page shows the service's rows as it
// would over a sound cache: no online read waits on the cache, no cache step waits for a lock longer than its
// bound, and a locked spell costs one bound, said once. Offline, a page over a locked cache says so in the app's
// words.
class TestPagesOverATroubledCache : public QObject {
    Q_OBJECT
private slots:
    void pagesShowTheServiceRows_data();
    void pagesShowTheServiceRows();
    void offlinePagesSayTheCacheIsInUse_data();
    void offlinePagesSayTheCacheIsInUse();
};

void TestPagesOverATroubledCache::pagesShowTheServiceRows_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("state"); // a CacheConditions::Kind, or -1: a cache that does not answer
    QList<std::pair<const char*, int>> states;
    for (const auto& [name, kind] : CacheConditions::all())
        states.append({name, int(kind)});
    states.append({"a cache that does not answer", -1});
    const QList<PageLoads::PageCase> all = PageLoads::all();
    for (int page = 0; page < all.size(); ++page)
        for (const auto& [name, state] : states)
            QTest::addRow("%s, %s", all[page].name, name) << page << state;
}

void TestPagesOverATroubledCache::pagesShowTheServiceRows() {
    QFETCH(int, page);
    QFETCH(int, state);
    const PageLoads::PageCase shownPage = PageLoads::all().at(page);
    PageTestContext t(PageLoads::seed());
    PageLoads::logIn(t, PageLoads::administrator());
    std::unique_ptr<SqliteLocker> locker;
    HeldWorker held;
    const bool answers = state >= 0;
    const auto kind = Kind(state);
    if (answers) {
        QString failure;
        QVERIFY2(CacheConditions::make(kind, t.db, locker, failure), qPrintable(failure));
    } else {
        const std::shared_ptr<WorkerGate> gate = held.gate;
        t.db.setConnectionSetup([gate](sqlite3*) { gate->wait(); });
    }
    const CacheWorker::BusyWaits before = t.db.busyWaits();
    ConsoleCapture console;

    Page* shown = PageLoads::showAndLoad(t, shownPage);
    QVERIFY(shownPage.loaded(shown));
    QCOMPARE(shownPage.shown(shown), shownPage.expected);
    if (!answers) {
        // The page's cache steps are still waiting behind the held one: it loaded without them.
        QVERIFY(!t.db.idle());
        held.gate->release();
        return;
    }
    QVERIFY(waitUntil([&] { return t.db.idle(); }, 30000));
    // No step waited past the bound; while another program held the lock, the steps behind the first one did not
    // wait at all, and the spell was said once.
    const CacheWorker::BusyWaits waits = t.db.busyWaits();
    QVERIFY2(waits.longestJobMs <= CacheWorker::kBusyBoundMs, qPrintable(QString::number(waits.longestJobMs)));
    if (kind == Kind::lockedWrites || kind == Kind::lockedWhole) {
        QVERIFY(waits.busyJobs > 0);
        QVERIFY2(waits.totalMs - before.totalMs <= CacheWorker::kBusyBoundMs,
                 qPrintable(QString::number(waits.totalMs - before.totalMs)));
        QCOMPARE(waits.spells, 1);
        QCOMPARE(console.count(kSpellLine), 1);
        QVERIFY2(console.startingWith(QStringLiteral("Errore caching")).isEmpty(),
                 qPrintable(console.lines().join(u'\n')));
    }
    if (kind == Kind::garbage)
        QVERIFY(QFileInfo::exists(t.db.setAsidePath()));
    // The page tells of no failure of its own.
    QVERIFY2(!windowTexts(t).contains(QStringLiteral("Errore")), qPrintable(windowTexts(t)));
}

void TestPagesOverATroubledCache::offlinePagesSayTheCacheIsInUse_data() {
    QTest::addColumn<int>("page");
    const QList<PageLoads::PageCase> all = PageLoads::all();
    for (int page = 0; page < all.size(); ++page)
        QTest::addRow("%s", all[page].name) << page;
}

// The app offline over a cache another program holds whole: the page's reads of the cache fail at once, and the
// page says why instead of hanging or showing the engine's text (a page whose reads are quiet, on the console).
void TestPagesOverATroubledCache::offlinePagesSayTheCacheIsInUse() {
    QFETCH(int, page);
    const PageLoads::PageCase shownPage = PageLoads::all().at(page);
    PageTestContext t(PageLoads::seed());
    PageLoads::logIn(t, PageLoads::administrator());
    std::unique_ptr<SqliteLocker> locker;
    QString failure;
    QVERIFY2(CacheConditions::make(Kind::lockedWhole, t.db, locker, failure), qPrintable(failure));
    t.connectivity.service().setLogicalOffline(true);
    ConsoleCapture console;

    Page* shown = PageLoads::showAndLoad(t, shownPage);
    QVERIFY(shownPage.loaded(shown));
    QVERIFY(waitUntil([&] { return t.db.idle(); }, 30000));
    const CacheWorker::BusyWaits waits = t.db.busyWaits();
    QVERIFY(waits.longestJobMs <= CacheWorker::kBusyBoundMs);
    QVERIFY(waits.totalMs <= CacheWorker::kBusyBoundMs);
    const QString said = windowTexts(t) + u'\n' + console.lines().join(u'\n');
    QVERIFY2((shownPage.quietReads ? console.lines().join(u'\n') : windowTexts(t)).contains(kInUse), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("database is locked")), qPrintable(said));
}

QTEST_MAIN(TestPagesOverATroubledCache)
#include "tst_pages_over_a_troubled_cache.moc"
