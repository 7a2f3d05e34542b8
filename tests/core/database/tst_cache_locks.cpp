#include "core/database/cache_worker.h"
#include "core/database/database_exception.h"
#include "core/database/database_helper.h"
#include "support/await_task.h"
#include "support/cache_conditions.h"
#include "support/console_capture.h"
#include "support/temp_store.h"
#include "support/wait_until.h"

#include <QTest>

#include <memory>

using Json = nlohmann::ordered_json;
using CacheConditions::Kind;

namespace {

const QString kSpellLine =
    QStringLiteral("Cache locale bloccata da un altro programma: la salto finché non si libera.");
constexpr int kQueued = 40;

Json holidayRow(int id) {
    return Json::array({{{"CM03_ID", id}, {"CM03_ID_CM01", 1}, {"CM03_NAME", "Festa"}, {"CM03_DAY", 1}}});
}

// Queues the write-throughs of a page's worth of reads, then the way out's drain, as the app's end runs it.
void queueAndDrain(DatabaseHelper& db, int first) {
    for (int i = 0; i < kQueued; ++i)
        db.batchInsertLater(QStringLiteral("CM03_HOLIDAYS"), holidayRow(first + i),
                            QStringLiteral("Errore caching getHolidaysByCompany: "));
    CacheWorker::forFile(db.filePath())->drain();
}

} // namespace

Q_DECLARE_METATYPE(Kind)

// Another program holding the cache file locked: no step waits for the lock past the bound, and the steps queued
// behind the first that found it locked fail at once, so a queue costs one bound however long it is; the spell is
// said once on the console, reads that cannot pass say so in the app's words, and the first step that finds the
// lock gone ends the spell.
class TestCacheLocks : public QObject {
    Q_OBJECT
private slots:
    void aQueueUnderALockCostsOneBound_data();
    void aQueueUnderALockCostsOneBound();
};

void TestCacheLocks::aQueueUnderALockCostsOneBound_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("readsPass");
    QTest::newRow("its writes locked (WAL): reads pass") << Kind::lockedWrites << true;
    QTest::newRow("the whole file locked: nothing passes") << Kind::lockedWhole << false;
}

void TestCacheLocks::aQueueUnderALockCostsOneBound() {
    QFETCH(Kind, kind);
    QFETCH(bool, readsPass);
    TempStore dir;
    DatabaseHelper db(dir.filePath("cache/flottaxis_cache.db"));
    std::unique_ptr<SqliteLocker> locker;
    QString failure;
    QVERIFY2(CacheConditions::make(kind, db, locker, failure), qPrintable(failure));
    ConsoleCapture console;

    queueAndDrain(db, 1);
    CacheWorker::BusyWaits waits = db.busyWaits();
    QCOMPARE(waits.busyJobs, kQueued);
    QVERIFY2(waits.longestJobMs <= CacheWorker::kBusyBoundMs, qPrintable(QString::number(waits.longestJobMs)));
    QVERIFY2(waits.totalMs <= CacheWorker::kBusyBoundMs, qPrintable(QString::number(waits.totalMs)));
    QCOMPARE(waits.spells, 1);

    // A read behind them: through in WAL mode, else at once with the app's words, never the engine's.
    if (readsPass) {
        QCOMPARE(awaitTask(db.count(QStringLiteral("CM03_HOLIDAYS"))), qint64(0));
    } else {
        try {
            awaitTask(db.count(QStringLiteral("CM03_HOLIDAYS")));
            QFAIL("a read of a file locked whole went through");
        } catch (const DatabaseException& error) {
            QVERIFY(error.busy());
            QCOMPARE(error.toString(), DatabaseException::inUse(0).toString());
        }
    }
    QVERIFY(waitUntil([&] { return db.idle(); }));
    QCOMPARE(db.busyWaits().totalMs, waits.totalMs);
    QCOMPARE(console.count(kSpellLine), 1);
    QVERIFY2(console.startingWith(QStringLiteral("Errore caching")).isEmpty(), qPrintable(console.lines().join('\n')));

    // The lock gone: the next write goes through and ends the spell; a lock taken again is a spell of its own.
    locker.reset();
    awaitTask(db.batchInsert(QStringLiteral("CM03_HOLIDAYS"), holidayRow(500)));
    QCOMPARE(awaitTask(db.count(QStringLiteral("CM03_HOLIDAYS"))), qint64(1));
    locker = std::make_unique<SqliteLocker>(QStringLiteral("exclusive"), db.filePath());
    QVERIFY2(locker->held(), locker->said().constData());
    queueAndDrain(db, 1000);
    waits = db.busyWaits();
    QCOMPARE(waits.spells, 2);
    QVERIFY(waits.longestJobMs <= CacheWorker::kBusyBoundMs);
    QVERIFY(waitUntil([&] { return db.idle(); }));
    QCOMPARE(console.count(kSpellLine), 2);
    locker.reset();
    QCOMPARE(awaitTask(db.count(QStringLiteral("CM03_HOLIDAYS"))), qint64(1));
}

QTEST_GUILESS_MAIN(TestCacheLocks)
#include "tst_cache_locks.moc"
