#include "core/services/preferences_store.h"
#include "support/temp_store.h"

#include <QFile>
#include <QTest>

class TestPreferencesStore : public QObject {
    Q_OBJECT
private slots:
    void keepsKindsAcrossReload();
    void wrongKindFails();
    void absentKeyIsNothing();
    void failedWriteKeepsOldValue();
};

void TestPreferencesStore::keepsKindsAcrossReload() {
    TempStore dir;
    const QString path = dir.filePath("prefs.json");
    {
        PreferencesStore store(path);
        store.setBool("b", true);
        store.setInt("i", 4);
        store.setInt("big", 9007199254740993LL);
        store.setDouble("d", 4.0);
        store.setString("s", "#FFAA00");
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
    QCOMPARE(store.getBool("flag"), std::optional<bool>(false));
    store.remove("flag");
    QVERIFY(!store.contains("flag"));
}

void TestPreferencesStore::failedWriteKeepsOldValue() {
    TempStore dir;
    // The file's folder is a plain file, so no write can succeed.
    QFile blocker(dir.filePath("blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferencesStore store(dir.filePath("blocked/prefs.json"));
    QVERIFY_THROWS_EXCEPTION(PreferencesStore::WriteError, store.setInt("k", 1));
    QVERIFY(!store.contains("k"));
}

QTEST_GUILESS_MAIN(TestPreferencesStore)
#include "tst_preferences_store.moc"
