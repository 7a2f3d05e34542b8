/*
 * Checks the settings layer, whose static getters and setters work on the process-wide
 * PreferencesStore and are awaited like other tasks. init() puts a store on a new temporary file
 * in that place and cleanup() takes it out, so no value passes from one test to another. Results
 * are checked through the getters and also through a second store on the same file, which pins the
 * stored keys and kinds.
 */
#include "core/services/preferences_store.h"
#include "core/services/settings_service.h"
#include "support/temp_store.h"

#include "support/await_task.h"
#include <QTest>

class TestSettingsService : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void freshStoreGivesDefaults();
    void writesAreReadBackUnchanged();
    void wrongKindFailsTheRead();

private:
    // Declared before the store, so that it outlives the store on destruction, the same order as
    // in cleanup().
    std::unique_ptr<TempStore> _dir;
    std::unique_ptr<PreferencesStore> _store;
};

void TestSettingsService::init() {
    _dir = std::make_unique<TempStore>();
    _store = std::make_unique<PreferencesStore>(_dir->filePath("prefs.json"));
    // The process-wide place gets only a raw pointer; this fixture remains the owner.
    PreferencesStore::setInstance(_store.get());
}

// The order counts: the shared pointer goes first so that it never points to a destroyed store,
// then the store, and last the folder holding its file.
void TestSettingsService::cleanup() {
    PreferencesStore::setInstance(nullptr);
    _store.reset();
    _dir.reset();
}

// Nothing is stored yet, so each getter must supply its own default. Several switches default to
// true, so an absent key cannot simply be read as false.
void TestSettingsService::freshStoreGivesDefaults() {
    QCOMPARE(awaitTask(SettingsService::getApiTimeout()), 15);
    QCOMPARE(awaitTask(SettingsService::getForceDarkText()), false);
    QCOMPARE(awaitTask(SettingsService::getHolidayShowEaster()), true);
    QCOMPARE(awaitTask(SettingsService::getHolidayShowSunday()), true);
    QCOMPARE(awaitTask(SettingsService::getHolidayShowSaturday()), true);
    QCOMPARE(awaitTask(SettingsService::getDefaultPage()), QString("dashboard"));
    QCOMPARE(awaitTask(SettingsService::getAlwaysShowScrollbars()), false);
    QCOMPARE(awaitTask(SettingsService::getDragAndDropEnabled()), true);
    QCOMPARE(awaitTask(SettingsService::getMenuType()), QString("standard"));
}

// Each value written differs from its default, so a lost write would show up as the default.
void TestSettingsService::writesAreReadBackUnchanged() {
    // Zero is stored as given: it is neither refused nor replaced by the default 15.
    awaitTask(SettingsService::setApiTimeout(0));
    awaitTask(SettingsService::setForceDarkText(true));
    awaitTask(SettingsService::setHolidayShowEaster(false));
    awaitTask(SettingsService::setHolidayShowSunday(false));
    awaitTask(SettingsService::setHolidayShowSaturday(false));
    // The setter does not check the name against known pages, and the getter below hands it back
    // unchanged.
    awaitTask(SettingsService::setDefaultPage("not_a_page"));
    awaitTask(SettingsService::setAlwaysShowScrollbars(true));
    awaitTask(SettingsService::setDragAndDropEnabled(false));
    awaitTask(SettingsService::setMenuType("rapido"));

    // Read back through a fresh store on the same file: the keys and kinds are what others read.
    PreferencesStore again(_store->filePath());
    // The literal keys are a contract with files already on disk: under a renamed key a saved
    // value would no longer be found.
    QCOMPARE(again.getInt("api_timeout_seconds"), std::optional<qint64>(0));
    QCOMPARE(again.getBool("force_dark_text_enabled"), std::optional<bool>(true));
    QCOMPARE(again.getBool("holiday_show_easter"), std::optional<bool>(false));
    QCOMPARE(again.getBool("holiday_show_sunday"), std::optional<bool>(false));
    QCOMPARE(again.getBool("holiday_show_saturday"), std::optional<bool>(false));
    QCOMPARE(again.getString("default_page_after_login"), std::optional<QString>("not_a_page"));
    QCOMPARE(again.getBool("always_show_scrollbars"), std::optional<bool>(true));
    QCOMPARE(again.getBool("drag_and_drop_enabled"), std::optional<bool>(false));
    QCOMPARE(again.getString("menu_type_preference"), std::optional<QString>("rapido"));

    // A stored 0 or false has to win over the default; only an absent key may fall back to it.
    QCOMPARE(awaitTask(SettingsService::getApiTimeout()), 0);
    QCOMPARE(awaitTask(SettingsService::getDefaultPage()), QString("not_a_page"));
    QCOMPARE(awaitTask(SettingsService::getMenuType()), QString("rapido"));
    QCOMPARE(awaitTask(SettingsService::getDragAndDropEnabled()), false);
}

void TestSettingsService::wrongKindFailsTheRead() {
    // The text matches the default 15 on purpose. Converting it or falling back would both give
    // 15, so only an exception shows that the kind is respected.
    _store->setString("api_timeout_seconds", "15");
    _store->setInt("drag_and_drop_enabled", 1);
    // The store's error has to travel through the task to the caller that awaits it.
    QVERIFY_THROWS_EXCEPTION(PreferencesStore::KindError, awaitTask(SettingsService::getApiTimeout()));
    QVERIFY_THROWS_EXCEPTION(PreferencesStore::KindError, awaitTask(SettingsService::getDragAndDropEnabled()));
}

QTEST_GUILESS_MAIN(TestSettingsService)
#include "tst_settings_service.moc"
