/*
 * Checks a key-value store kept in one JSON file: values keep their kind across a reload, store
 * objects on the same path merge their changes, and file and folder stay closed to group and
 * others. Each object has its own copy in memory, so two objects on one path play two app
 * instances, and a further one opened afterwards shows what reached the disk. A setter has written
 * the file by the time it returns, taking a lock file beside it for the write, and throws if the
 * write fails. List writes are merged by what changed since the caller last saw the list.
 */
#include "core/services/preferences_store.h"
#include "core/utils/owner_only_files.h"
#include "support/temp_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class TestPreferencesStore : public QObject {
    Q_OBJECT
private slots:
    void keepsKindsAcrossReload();
    void wrongKindFails();
    void absentKeyIsNothing();
    void failedWriteKeepsOldValue();
    void twoInstancesKeepEachOthersChanges_data();
    void twoInstancesKeepEachOthersChanges();
    void listsMergeByChange_data();
    void listsMergeByChange();
    void waitsForAnotherInstancesLock();
    void fileAndFolderAreOwnerOnly();
    void startMendsExistingModes();
};

namespace {
using Change = std::function<void(PreferencesStore&)>;

// What anyone but the owner may do with the file or folder.
QFile::Permissions modeOf(const QString& path) {
    // Owner and user bits are masked out, so an empty result means that group and others have no
    // access. For example, 0x6644 leaves 0x0044, read for group and for others.
    return QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::WriteOther | QFile::ExeOther);
}
} // namespace

void TestPreferencesStore::keepsKindsAcrossReload() {
    TempStore dir;
    const QString path = dir.filePath("prefs.json");
    {
        // The inner block ends this store before the next one opens, so the values below can only
        // come from the file.
        PreferencesStore store(path);
        store.setBool("b", true);
        store.setInt("i", 4);
        // This is 2^53 + 1, which a double cannot hold: a detour through a JSON double would bring
        // back 9007199254740992.
        store.setInt("big", 9007199254740993LL);
        // A whole number on purpose: JSON text does not tell 4.0 from 4, so the kind has to be
        // stored beside the value.
        store.setDouble("d", 4.0);
        store.setString("s", "#FFAA00");
        // The empty text in the middle must survive, as must the order.
        store.setStringList("l", {"a", "", "c"});
    }
    PreferencesStore again(path);
    QCOMPARE(again.getBool("b"), std::optional<bool>(true));
    QCOMPARE(again.getInt("i"), std::optional<qint64>(4));
    QCOMPARE(again.getInt("big"), std::optional<qint64>(9007199254740993LL));
    QCOMPARE(again.kindOf("d"), std::optional(PreferencesStore::Kind::Double));
    QCOMPARE(again.getDouble("d"), std::optional<double>(4.0));
    QCOMPARE(again.getString("s"), std::optional<QString>("#FFAA00"));
    QCOMPARE(again.getStringList("l"), std::optional<QStringList>(QStringList{"a", "", "c"}));
}

// Getters do not convert: the text "15" is not read as a number, and the integer 1 is neither
// widened to a double nor taken as true.
void TestPreferencesStore::wrongKindFails() {
    TempStore dir;
    PreferencesStore store(dir.filePath("prefs.json"));
    store.setString("api_timeout_seconds", "15");
    QVERIFY_THROWS_EXCEPTION(PreferencesStore::KindError, store.getInt("api_timeout_seconds"));
    store.setInt("n", 1);
    QVERIFY_THROWS_EXCEPTION(PreferencesStore::KindError, store.getDouble("n"));
    QVERIFY_THROWS_EXCEPTION(PreferencesStore::KindError, store.getBool("n"));
}

void TestPreferencesStore::absentKeyIsNothing() {
    TempStore dir;
    PreferencesStore store(dir.filePath("prefs.json"));
    QVERIFY(!store.getBool("missing").has_value());
    store.setBool("flag", false);
    // Compared as an optional, because an optional that holds false is itself true in a condition.
    // This keeps a stored false apart from an absent key.
    QCOMPARE(store.getBool("flag"), std::optional<bool>(false));
    store.remove("flag");
    QVERIFY(!store.contains("flag"));
}

void TestPreferencesStore::failedWriteKeepsOldValue() {
    TempStore dir;
    // The file's folder is a plain file, so no write can succeed.
    QFile blocker(dir.filePath("blocked"));
    // Opening for writing creates the file, which then stands where the store needs a folder.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferencesStore store(dir.filePath("blocked/prefs.json"));
    QVERIFY_THROWS_EXCEPTION(PreferencesStore::WriteError, store.setInt("k", 1));
    // Memory must not run ahead of the disk: k was absent before the failed write and is still
    // absent after it.
    QVERIFY(!store.contains("k"));
}

// Two app instances open the same file, each with its own copy in memory, then change it one after the other.
void TestPreferencesStore::twoInstancesKeepEachOthersChanges_data() {
    QTest::addColumn<Change>("first");
    QTest::addColumn<Change>("second");
    // Keys expected in the file at the end, given in sorted order because the test sorts what it
    // reads.
    QTest::addColumn<QStringList>("keys");
    // Expected value of x, where -1 stands for no x in the file.
    QTest::addColumn<qint64>("x");

    QTest::newRow("different keys") << Change([](PreferencesStore& s) { s.setInt("x", 7); })
                                    << Change([](PreferencesStore& s) { s.setBool("y", true); })
                                    << QStringList{"kept", "x", "y"} << qint64(7);
    // The second instance loaded "kept" before it was removed. Writing out its whole copy would
    // bring the key back; only its own change, x, may reach the file.
    QTest::newRow("a removal is not undone by the other's write")
        << Change([](PreferencesStore& s) { s.remove("kept"); })
        << Change([](PreferencesStore& s) { s.setInt("x", 7); }) << QStringList{"x"} << qint64(7);
    // The second instance has never seen x, as it loaded the file earlier. Its removal must still
    // act on the file and not end early because its own copy lacks the key.
    QTest::newRow("a key the other instance wrote is removed")
        << Change([](PreferencesStore& s) { s.setInt("x", 7); }) << Change([](PreferencesStore& s) { s.remove("x"); })
        << QStringList{"kept"} << qint64(-1);
    QTest::newRow("same key: the later write wins")
        << Change([](PreferencesStore& s) { s.setInt("x", 7); })
        << Change([](PreferencesStore& s) { s.setInt("x", 8); }) << QStringList{"kept", "x"} << qint64(8);
}

void TestPreferencesStore::twoInstancesKeepEachOthersChanges() {
    QFETCH(Change, first);
    QFETCH(Change, second);
    QFETCH(QStringList, keys);
    QFETCH(qint64, x);
    TempStore dir;
    const QString path = dir.filePath("prefs.json");
    // The temporary store writes the common starting value and is gone before the two instances
    // open.
    PreferencesStore(path).setString("kept", "before both");
    PreferencesStore one(path);
    // Both must be open before either change runs. Opened after the first change, this one would
    // already know it and no conflict would arise.
    PreferencesStore two(path);
    first(one);
    second(two);

    PreferencesStore later(path);
    QStringList stored = later.keys();
    stored.sort();
    QCOMPARE(stored, keys);
    // No row stores -1, so it can stand for an absent x.
    QCOMPARE(later.getInt("x").value_or(-1), x);
    // The instance that wrote last holds what the file holds.
    QStringList inMemory = two.keys();
    inMemory.sort();
    QCOMPARE(inMemory, keys);
}

// Two app instances on one file, each holding the list as its caller last read or wrote it. A step "a: x y" is
// instance a's caller writing the list x, y (what it holds now); "b?" is b's caller reading the file's list again.
void TestPreferencesStore::listsMergeByChange_data() {
    QTest::addColumn<bool>("positions");
    QTest::addColumn<QStringList>("initial");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    using L = QStringList;

    // Members: added, removed and moved texts.
    QTest::newRow("add, add") << false << L{} << L{"a: x", "b: y"} << L{"x", "y"};
    // Both add x, and the merged list holds it once.
    QTest::newRow("add, add the same") << false << L{} << L{"a: x", "b: x"} << L{"x"};
    // a drops x and leaves y z. b still starts from x y z, so its x z means only "drop y", and
    // taking y out of the file's y z leaves z.
    QTest::newRow("remove, remove") << false << L{"x", "y", "z"} << L{"a: y z", "b: x z"} << L{"z"};
    QTest::newRow("remove, remove the same") << false << L{"x", "y"} << L{"a: y", "b: y"} << L{"y"};
    // "b:" writes an empty list. Against b's old list x this removes x alone, so the y that a
    // added stays.
    QTest::newRow("add, remove") << false << L{"x"} << L{"a: x y", "b:"} << L{"y"};
    // x is in b's old list as well as its new one, so b has not changed it and a's removal stands;
    // b adds only y.
    QTest::newRow("remove, add") << false << L{"x"} << L{"a:", "b: x y"} << L{"y"};
    // The "b?" step matters: after it b has seen x, so leaving x out is a removal. Without it, y
    // against b's old y would be no change and x would stay.
    QTest::newRow("add, then the other removes it") << false << L{"y"} << L{"a: x y", "b?", "b: y"} << L{"y"};
    // b's first write makes y its known list, so its second counts as adding x. A direct write of
    // x y would equal what b started from and leave x removed.
    QTest::newRow("remove, then the other adds it back")
        << false << L{"x", "y"} << L{"a: y", "b: y", "b: x y"} << L{"x", "y"};
    // After a's first write the file holds x y, but a's caller knows only y. The next write, y z,
    // is compared with that y and adds z. Compared with the file it would wrongly drop x.
    QTest::newRow("a second change over a stale list")
        << false << L{} << L{"b: x", "a: y", "a: y z"} << L{"x", "y", "z"};
    // Ordered: a move is a change of the moved text only.
    QTest::newRow("move, move others") << false << L{"a", "b", "c", "d"} << L{"a: d a b c", "b: b c d a"}
                                       << L{"d", "b", "c", "a"};
    // Both move the text a: the first write puts it last, the second puts it behind b. The later
    // move wins, turning the file's b c d a into b a c d.
    QTest::newRow("move, move the same") << false << L{"a", "b", "c", "d"} << L{"a: b c d a", "b: b a c d"}
                                         << L{"b", "a", "c", "d"};
    // b only moves a, which the file no longer has. A move does not bring back a removed text.
    QTest::newRow("remove, move it") << false << L{"a", "b", "c"} << L{"a: b c", "b: b a c"} << L{"b", "c"};
    // b's list still has the old order, but its only change is the new x, so c stays in front.
    QTest::newRow("move, add") << false << L{"a", "b", "c"} << L{"a: c a b", "b: a b c x"} << L{"c", "a", "b", "x"};
    // The file holds a x b c when b moves c to the front; x keeps its place between a and b
    // although b never saw it.
    QTest::newRow("add inside, move to the front")
        << false << L{"a", "b", "c"} << L{"a: a x b c", "b: c a b"} << L{"c", "a", "x", "b"};
    // Positions: each place is its own value.
    QTest::newRow("widths of other columns")
        << true << L{"50.0", "150.0", "80.0"} << L{"a: 60.0 150.0 80.0", "b: 50.0 150.0 90.0"}
        << L{"60.0", "150.0", "90.0"};
    // Both change the first place, so the later 70.0 replaces 60.0.
    QTest::newRow("width of the same column")
        << true << L{"50.0", "150.0"} << L{"a: 60.0 150.0", "b: 70.0 150.0"} << L{"70.0", "150.0"};
    // The two texts are equal, so only their places tell them apart: b's 70.0 goes to the first,
    // a's 60.0 stays in the second.
    QTest::newRow("equal widths") << true << L{"50.0", "50.0"} << L{"a: 50.0 60.0", "b: 70.0 50.0"}
                                  << L{"70.0", "60.0"};
    // With a different number of places the lists cannot be matched one to one. The later list is
    // stored whole, and a's 60.0 gives way to 50.0.
    QTest::newRow("a column more") << true << L{"50.0", "150.0"} << L{"a: 60.0 150.0", "b: 50.0 150.0 80.0"}
                                   << L{"50.0", "150.0", "80.0"};
}

void TestPreferencesStore::listsMergeByChange() {
    QFETCH(bool, positions);
    QFETCH(QStringList, initial);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    const auto merge = positions ? PreferencesStore::ListMerge::Positions : PreferencesStore::ListMerge::Members;
    TempStore dir;
    const QString path = dir.filePath("prefs.json");
    PreferencesStore(path).setStringList("l", initial, merge);
    PreferencesStore a(path);
    PreferencesStore b(path);
    // These reads play the callers' first sight of the list, the base against which their next
    // write is compared.
    QCOMPARE(a.getStringList("l"), std::optional<QStringList>(initial));
    QCOMPARE(b.getStringList("l"), std::optional<QStringList>(initial));
    for (const QString& step : steps) {
        PreferencesStore& store = step.startsWith('a') ? a : b;
        if (step.endsWith('?')) {
            // Two parts are needed: reload() takes the file into memory, and the read below hands
            // the list to the caller, which makes it the new base.
            store.reload();
            QVERIFY(store.getStringList("l"));
            continue;
        }
        // mid(2) cuts off the "a:" and the split drops empty parts, so "a: y z" gives y and z, and
        // "b:" gives an empty list instead of one empty text.
        store.setStringList("l", step.mid(2).split(' ', Qt::SkipEmptyParts), merge);
    }
    QCOMPARE(PreferencesStore(path).getStringList("l"), std::optional<QStringList>(expected));
    // The file keeps its one shape: the whole list under its kind.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject entry = QJsonDocument::fromJson(file.readAll()).object().value("l").toObject();
    // The whole entry is compared, so any extra field, such as a note kept for merging, would fail
    // here.
    QCOMPARE(entry, (QJsonObject{{"kind", "stringList"}, {"value", QJsonArray::fromStringList(expected)}}));
}

void TestPreferencesStore::waitsForAnotherInstancesLock() {
    TempStore dir;
    const QString path = dir.filePath("prefs.json");
    // Opened before the other side writes, so this copy in memory knows nothing of "theirs".
    PreferencesStore store(path);
    // The other instance writes while ours starts its write: ours waits for the lock, then merges.
    std::atomic<bool> held = false;
    // A plain bool is enough, as it is read only after join(); held is atomic because it is read
    // while the thread runs.
    bool locked = false;
    std::thread other([&] {
        // The name must be the one the store itself locks, or the two would not exclude each
        // other. The lock is freed when the thread's function ends.
        QLockFile lock(path + ".lock");
        locked = lock.tryLock(0);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"theirs":{"kind":"bool","value":true}})");
        // Closing flushes the text to the file before held tells the main thread to go on.
        file.close();
        held = true;
        // Long enough that ours usually tries the lock while it is held. Nothing shows that ours is waiting for a
        // lock file, so this cannot wait for a condition; when ours comes late it takes the free lock, and what the
        // test checks (both writes kept) holds either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    // Without this wait our write could come first and be overwritten by the other thread's plain
    // write, which merges nothing.
    while (!held)
        std::this_thread::yield();
    store.setInt("x", 1);
    // Joined before the first QVERIFY, which returns on failure: destroying a thread that was not
    // joined would end the process.
    other.join();
    QVERIFY(locked);
    PreferencesStore later(path);
    QCOMPARE(later.getInt("x"), std::optional<qint64>(1));
    QCOMPARE(later.getBool("theirs"), std::optional<bool>(true));
}

void TestPreferencesStore::fileAndFolderAreOwnerOnly() {
    TempStore dir;
    // Neither level exists yet, so the store has to create the folders as well as the file.
    const QString folder = dir.filePath("config/Flottaxis");
    const QString path = folder + "/prefs.json";
    PreferencesStore store(path);
    store.setInt("x", 1);
    QCOMPARE(modeOf(folder), QFile::Permissions());
    // modeOf() hides the owner's bits, so a folder closed to everybody would pass the check above;
    // the owner must still be able to enter it.
    QCOMPARE(QFileInfo(folder).permissions() & QFile::ExeOwner, QFile::ExeOwner);
    QCOMPARE(modeOf(path), QFile::Permissions());
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner),
             QFile::ReadOwner | QFile::WriteOwner);

    // A file and folder another version left readable by all are narrowed by the next write.
    QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
    // Qt's hex digits stand for owner, user, group and others: 0x6644 is rw for the owner and read
    // for the rest, 0x7755 the same plus entry for a folder.
    QVERIFY(QFile::setPermissions(path, QFile::Permissions(0x6644)));
    // Proves that the wider mode took effect; otherwise the checks after the next write would show
    // nothing.
    QVERIFY(modeOf(path) != QFile::Permissions());
    store.setInt("x", 2);
    QCOMPARE(modeOf(folder), QFile::Permissions());
    QCOMPARE(modeOf(path), QFile::Permissions());

    // A damaged file is set aside owner-only as well.
    {
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("{ not json");
    }
    // Widened again, so that the narrow mode of the file set aside has to come from the store and
    // not from the earlier write.
    QVERIFY(QFile::setPermissions(path, QFile::Permissions(0x6644)));
    // Opening alone must set the damaged file aside under ".bad"; no write follows.
    PreferencesStore reopened(path);
    QVERIFY(QFileInfo::exists(path + ".bad"));
    QCOMPARE(modeOf(path + ".bad"), QFile::Permissions());
}

void TestPreferencesStore::startMendsExistingModes() {
    TempStore dir;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // A failed QVERIFY returns from the middle of the test, so the variables are put back by a
    // guard and not by closing lines.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_CONFIG_HOME", oldConfig);
        qputenv("XDG_DATA_HOME", oldData);
    });
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    // Asked for only after the variables are set, since the paths are worked out from them at the
    // time of the call.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // These checks must pass before anything is created or changed: otherwise the steps below
    // would work on the user's real folders.
    QVERIFY(config.startsWith(dir.path()));
    QVERIFY(data.startsWith(dir.path()));
    const QStringList files{config + "/preferences.json", config + "/installation.ini", data + "/flottaxis_cache.db",
                            data + "/flottaxis_cache.db-wal"};
    for (const QString& folder : {config, data}) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
    }
    // The parent is opened up too, so that the last check can tell whether it was left alone.
    QVERIFY(QFile::setPermissions(dir.filePath("config"), QFile::Permissions(0x7755)));
    // The files stay empty, as only their modes matter here.
    for (const QString& path : files) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(QFile::Permissions(0x6644)));
    }

    // Takes no paths: it has to find the same two folders through the redirected variables.
    OwnerOnlyFiles::mendAppFolders();

    for (const QString& folder : {config, data}) {
        QCOMPARE(modeOf(folder), QFile::Permissions());
        QVERIFY(QFileInfo(folder).isExecutable());
    }
    for (const QString& path : files)
        QCOMPARE(modeOf(path), QFile::Permissions());
    // The parents are the user's own and stay as they were.
    QVERIFY(modeOf(dir.filePath("config")) & QFile::ReadOther);
}

QTEST_GUILESS_MAIN(TestPreferencesStore)
#include "tst_preferences_store.moc"
