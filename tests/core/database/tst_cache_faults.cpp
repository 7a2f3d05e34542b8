/*
 * Damages or blocks the local cache database in several ways and checks that reads through the
 * repository still return the service's rows. A read goes to the service, its rows are then
 * written through to the cache, and settled() is awaited before the outcome of that write is
 * examined. Two further tests check the permissions of the cache folder and files. File damage has
 * to happen while no DatabaseHelper has the file open, hence the short scopes around the helpers.
 */
#include "core/database/database_exception.h"
#include "core/database/database_helper.h"
#include "data/repositories/engagement_repository.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/repository_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using Json = nlohmann::ordered_json;

namespace {

// The rows and the board's query share this company, and the row count is what a complete read
// must return.
const int company = 4;
const int seeded = 300;

Json engagementRows() {
    Json rows = Json::array();
    // 300 notes of 400 bytes come to 120,000 bytes before any other column is counted.
    const std::string note(400, 'n'); // enough bytes that the rows do not fit a capped file
    for (int id = 1; id <= seeded; ++id)
        rows.push_back({{"EN01_ID", id},
                        {"EN01_ID_CM01", company},
                        {"EN01_TITLE", "Intervento " + std::to_string(id)},
                        {"EN01_DATE_INI", "2024-05-10T09:00:00.000"},
                        {"EN01_DATE_END", "2024-05-10T10:00:00.000"},
                        {"EN01_NOTE", note},
                        {"EN01_ISDELETED", 0},
                        {"EN01_ID_DUPLICA", 0}});
    return rows;
}

// Masks out the file type and keeps the permission bits. If stat fails the answer is 07777, which
// matches none of the modes expected here, so a missing file fails the comparison.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 07777;
    return info.st_mode & 07777;
}

void setMode(const QString& path, mode_t mode) {
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A file that cannot be opened reads as empty, so a missing copy shows up as a mismatch against
// the expected bytes.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The board's read of the seeded window.
QCoro::Task<QList<Engagement>> boardRead(ApiClient& api, DatabaseHelper& db) {
    // The repository lives in the coroutine's frame, but api and db are the caller's and must
    // outlive the task. Callers await it in the same expression that creates it.
    EngagementRepository repository(api, db);
    const std::optional<QDateTime> start = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    const std::optional<QDateTime> end = QDateTime(QDate(2024, 5, 31), QTime(0, 0));
    // All seeded rows lie on 10 May 2024, inside the window from 1 to 31 May, so a full answer has
    // 300 engagements.
    auto read = repository.getEngagementsByCompany(company, start, end);
    QList<Engagement> engagements = co_await read;
    co_return engagements;
}

} // namespace

// A cache that cannot be read or written never costs the service's answer: a damaged file is set aside and rebuilt,
// a disk that refuses writes skips the write-through and says so once.
class TestCacheFaults : public QObject {
    Q_OBJECT
private slots:
    void faultyCacheStillGivesTheServiceRows_data();
    void faultyCacheStillGivesTheServiceRows();
    void damagedFileIsSetAsideOnce();
    void newCacheFilesAreOwnerOnly();
    void existingModesAreMended();
};

void TestCacheFaults::faultyCacheStillGivesTheServiceRows_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("setAside");
    QTest::addColumn<bool>("offlineHasRows"); // the answer reached the cache after all
    QTest::newRow("garbage file") << "garbage" << true << true;
    QTest::newRow("corrupt pages") << "corrupt" << true << true;
    // SQLite takes a zero-byte file for a new, empty database, so there is no damage to set aside
    // and the write-through succeeds.
    QTest::newRow("zero-byte file") << "empty" << false << true;
    QTest::newRow("full disk") << "full" << false << false;
    QTest::newRow("writes refused") << "query only" << false << false;
    QTest::newRow("read-only file") << "read-only file" << false << false;
    QTest::newRow("read-only folder") << "read-only folder" << false << false;
}

void TestCacheFaults::faultyCacheStillGivesTheServiceRows() {
    QFETCH(QString, fault);
    QFETCH(bool, setAside);
    QFETCH(bool, offlineHasRows);
    if (fault.startsWith("read-only") && ::geteuid() == 0)
        QSKIP("file modes do not bind the superuser");

    RepositoryFixture world({{"EN01", engagementRows()}});
    const QString folder = world.dir.filePath("faulty");
    const QString path = folder + "/flottaxis_cache.db";
    QVERIFY(QDir().mkpath(folder));

    // A cache that held rows before, for the faults that strike a file in use.
    const bool primed = fault == "corrupt" || fault == "query only" || fault.startsWith("read-only");
    // Fills the cache through a helper of its own. Waiting for settled() lets the write-through
    // end, and leaving the scope closes the file before it is damaged or locked.
    if (primed) {
        DatabaseHelper before(path);
        QCOMPARE(awaitTask(boardRead(world.api, before)).size(), seeded);
        awaitTask(before.settled());
    }
    if (fault == "garbage") {
        writeFile(path, QByteArray("these bytes are not a database ").repeated(200));
    } else if (fault == "corrupt") {
        // The header stays, the pages behind it are noise: found only when a page is read.
        QFile::remove(path + "-wal");
        // The shared-memory index goes together with the log it describes. A log left behind could
        // supply good pages in place of the noise.
        QFile::remove(path + "-shm");
        QByteArray bytes = readFile(path);
        // With the first 4096 bytes kept, this guarantees that more than 4096 bytes are
        // overwritten.
        QVERIFY(bytes.size() > 8192);
        // The noise depends on the offset and repeats every 256 bytes: offset 4096 gives 0xA5,
        // offset 4097 gives 0xA4.
        for (qsizetype i = 4096; i < bytes.size(); ++i)
            bytes[i] = char(0xA5 ^ (i & 0xff));
        writeFile(path, bytes);
    } else if (fault == "empty") {
        writeFile(path, QByteArray());
    } else if (fault == "read-only file") {
        setMode(path, 0400);
    } else if (fault == "read-only folder") {
        // The folder can still be listed and entered, but no file can be created in it, which
        // includes SQLite's -wal and -shm files.
        setMode(folder, 0500);
    }

    // Held by pointer so that the database can be closed before the folder's mode is restored at
    // the end.
    auto db = std::make_unique<DatabaseHelper>(path);
    if (fault == "full")
        db->setConnectionSetup([](sqlite3* handle) { sqlite3_exec(handle, "PRAGMA max_page_count = 40", 0, 0, 0); });
    if (fault == "query only")
        db->setConnectionSetup([](sqlite3* handle) { sqlite3_exec(handle, "PRAGMA query_only = 1", 0, 0, 0); });
    // The spy and the console capture must exist before the first read, or the single notice of
    // that round would be missed.
    QSignalSpy notices(&db->events(), &CacheEvents::offlineUnavailable);
    ConsoleCapture console;

    // Twice: the second read meets the fault again (or the rebuilt file), and says nothing new to the user.
    for (int round = 0; round < 2; ++round) {
        const QList<Engagement> online = awaitTask(boardRead(world.api, *db));
        QCOMPARE(online.size(), seeded);
        QCOMPARE(online.first().title, QString("Intervento 1"));
        // Ends this round's write-through first, so that the counts below cover both rounds.
        awaitTask(db->settled());
    }
    QVERIFY(console.startingWith("Errore API getEngagementsByCompany").isEmpty());
    QCOMPARE(QFileInfo::exists(path + ".bad"), setAside);
    if (setAside)
        QCOMPARE(console.startingWith("Cache locale danneggiata").size(), 1);
    const bool refused = !offlineHasRows;
    // Two refused rounds give one notice to the user but two console lines, one for each failed
    // write. The wait leaves time for a notice that arrives late.
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), refused ? 1 : 0, 30000);
    QCOMPARE(console.startingWith("Errore caching getEngagementsByCompany: DatabaseException: ").size(),
             refused ? 2 : 0);
    if (!refused)
        QCOMPARE(console.count("ONLINE ENGAGEMENT: Caching 300 items to DB completed."), 2);

    world.goOffline();
    const QList<Engagement> offline = awaitTask(boardRead(world.api, *db));
    // Primed and refused: the rows of the earlier load, still readable; never a made-up empty answer when the file
    // can be read.
    QCOMPARE(offline.size(), offlineHasRows || primed ? seeded : 0);
    // Reading offline must not raise a further notice.
    QCOMPARE(notices.size(), refused ? 1 : 0);

    // The helper goes first so that its files are closed. The folder then becomes writable again,
    // without which the temporary folder could not be cleaned up.
    db.reset();
    if (fault == "read-only folder")
        setMode(folder, 0700);
}

void TestCacheFaults::damagedFileIsSetAsideOnce() {
    RepositoryFixture world({{"EN01", engagementRows()}});
    const QString path = world.dir.filePath("damaged/flottaxis_cache.db");
    QVERIFY(QDir().mkpath(world.dir.filePath("damaged")));
    const QByteArray first = QByteArray("first damage ").repeated(400);
    const QByteArray second = QByteArray("second damage ").repeated(400);
    // In the second round the damage overwrites the database that the first round rebuilt. The
    // helper is local to the loop body, so the file is closed by then.
    for (const QByteArray& damage : {first, second}) {
        writeFile(path, damage);
        DatabaseHelper db(path);
        QCOMPARE(awaitTask(boardRead(world.api, db)).size(), seeded);
        awaitTask(db.settled());
        // The latest damaged copy, whole, and no pile of older ones.
        QCOMPARE(readFile(path + ".bad"), damage);
        // The pattern also matches companions of the damaged copy with a longer suffix. The limit
        // of three leaves room for the copy and two such files.
        const QStringList aside = QDir(world.dir.filePath("damaged")).entryList({"*.bad*"}, QDir::Files);
        QVERIFY2(aside.size() <= 3, qPrintable(aside.join(' ')));
        // The count comes straight from the cache, which proves that the rebuilt file took all 300
        // rows.
        QCOMPARE(awaitTask(db.count("EN01_ENGAGEMENTS")), qint64(seeded));
    }
}

void TestCacheFaults::newCacheFilesAreOwnerOnly() {
    TempStore dir;
    const QString folder = dir.filePath("app/data");
    DatabaseHelper db(folder + "/flottaxis_cache.db");
    // Neither the folder nor the file exists yet, so this first write has to create both.
    awaitTask(db.batchInsert("CM03_HOLIDAYS", Json::array({{{"CM03_ID", 1}, {"CM03_NAME", "Natale"}}})));
    QCOMPARE(modeOf(folder), mode_t(0700));
    // The helper must still be open here, as SQLite normally removes the -wal and -shm files when
    // the last connection closes.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        QVERIFY2(QFileInfo::exists(db.filePath() + suffix), suffix);
        QCOMPARE(modeOf(db.filePath() + suffix), mode_t(0600));
    }
}

void TestCacheFaults::existingModesAreMended() {
    TempStore dir;
    const QString folder = dir.filePath("data");
    const QString path = folder + "/flottaxis_cache.db";
    {
        DatabaseHelper db(path);
        awaitTask(db.batchInsert("CM03_HOLIDAYS", Json::array({{{"CM03_ID", 1}, {"CM03_NAME", "Natale"}}})));
    }
    // As an older build left them.
    setMode(folder, 0755);
    setMode(path, 0644);
    // Closing the helper normally removes the log, so an empty one is put in its place. It holds
    // no changes, and the row already stored in the main file stays readable.
    writeFile(path + "-wal", QByteArray());
    setMode(path + "-wal", 0664);
    DatabaseHelper db(path);
    // Reading the count makes the helper open the database, so the modes are checked only after
    // that. The row must have survived the change.
    QCOMPARE(awaitTask(db.count("CM03_HOLIDAYS")), qint64(1));
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(path), mode_t(0600));
    QCOMPARE(modeOf(path + "-wal"), mode_t(0600));
    QCOMPARE(modeOf(path + "-shm"), mode_t(0600));
}

QTEST_GUILESS_MAIN(TestCacheFaults)
#include "tst_cache_faults.moc"
