#include "core/database/database_helper.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/repository_fixture.h"
#include "support/repository_reads.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <sqlite3.h>

#include <functional>

using Json = nlohmann::ordered_json;

namespace {

using Read = RepositoryReads::Read;

enum class Fault { full, readOnly, locked };

// Holds the cache file's write lock, as another program in the middle of a write would: the cache's writes find
// it locked.
struct Locker {
    explicit Locker(const QString& file) {
        sqlite3_open(file.toUtf8().constData(), &handle);
        sqlite3_busy_timeout(handle, 30000);
        locked = sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Locker() {
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
    }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;
    sqlite3* handle = nullptr;
    bool locked = false;
};

} // namespace

Q_DECLARE_METATYPE(Read)
Q_DECLARE_METATYPE(Fault)

// Whatever the cache does (a full disk, a read-only file, a file another program holds locked), every read that has
// the service's answer gives it; the cache's trouble is printed and told at most once.
class TestOnlineReadsOverAFaultyCache : public QObject {
    Q_OBJECT
private slots:
    void theServiceRowsComeBack_data();
    void theServiceRowsComeBack();
};

void TestOnlineReadsOverAFaultyCache::theServiceRowsComeBack_data() {
    QTest::addColumn<Read>("read");
    QTest::addColumn<Fault>("fault");
    const QList<std::pair<const char*, Fault>> faults = {
        {"full disk", Fault::full}, {"read-only file", Fault::readOnly}, {"locked file", Fault::locked}};
    for (const RepositoryReads::ReadCase& each : RepositoryReads::all())
        for (const auto& [name, fault] : faults)
            QTest::addRow("%s, %s", each.name, name) << each.read << fault;
}

void TestOnlineReadsOverAFaultyCache::theServiceRowsComeBack() {
    QFETCH(Read, read);
    QFETCH(Fault, fault);
    QString expected;
    {
        RepositoryFixture healthy(RepositoryReads::seed());
        expected = read(healthy);
    }
    QVERIFY(!expected.isEmpty());

    RepositoryFixture w(RepositoryReads::seed());
    std::unique_ptr<Locker> locker;
    switch (fault) {
    case Fault::full:
        // Full from the start: not even the tables fit, so reads of the cache fail as its writes do.
        w.db.setConnectionSetup(
            [](sqlite3* handle) { sqlite3_exec(handle, "PRAGMA max_page_count = 4", nullptr, nullptr, nullptr); });
        break;
    case Fault::readOnly:
        // The tables exist; from now on the file may not be written.
        QCOMPARE(awaitTask(w.db.count(QStringLiteral("EM01_EMPLOYEES"))), 0);
        w.db.setConnectionSetup(
            [](sqlite3* handle) { sqlite3_exec(handle, "PRAGMA query_only = 1", nullptr, nullptr, nullptr); });
        break;
    case Fault::locked:
        QCOMPARE(awaitTask(w.db.count(QStringLiteral("EM01_EMPLOYEES"))), 0);
        locker = std::make_unique<Locker>(w.db.filePath());
        QVERIFY(locker->locked);
        break;
    }
    QSignalSpy notices(&w.db.events(), &CacheEvents::offlineUnavailable);
    ConsoleCapture console;
    QCOMPARE(read(w), expected);
    QCOMPARE(read(w), expected); // a second read meets the same cache
    QTRY_VERIFY_WITH_TIMEOUT(w.db.idle(), 30000);
    QVERIFY(notices.size() <= 1);
    QVERIFY(console.startingWith(QStringLiteral("Errore API")).isEmpty());
    // The fault really held: a full cache cannot even be read, the others cannot be written.
    if (fault == Fault::full)
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(w.db.count(QStringLiteral("EM01_EMPLOYEES"))));
    else
        QVERIFY_THROWS_EXCEPTION(
            std::exception, awaitTask(w.db.insertOrUpdate(QStringLiteral("CM03_HOLIDAYS"), Json{{"CM03_ID", 99}})));
    locker.reset();
}

QTEST_GUILESS_MAIN(TestOnlineReadsOverAFaultyCache)
#include "tst_online_reads_over_a_faulty_cache.moc"
