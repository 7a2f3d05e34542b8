#include "core/services/settings_service.h"

#include "core/services/preferences_store.h"

namespace {

const QString apiTimeoutKey = QStringLiteral("api_timeout_seconds");
const QString forceDarkTextKey = QStringLiteral("force_dark_text_enabled");
const QString showEasterKey = QStringLiteral("holiday_show_easter");
const QString showSundayKey = QStringLiteral("holiday_show_sunday");
const QString showSaturdayKey = QStringLiteral("holiday_show_saturday");
const QString defaultPageKey = QStringLiteral("default_page_after_login");
const QString scrollbarsKey = QStringLiteral("always_show_scrollbars");
const QString dragAndDropKey = QStringLiteral("drag_and_drop_enabled");
const QString menuTypeKey = QStringLiteral("menu_type_preference");

QCoro::Task<bool> readBool(const QString& key, bool fallback) {
    co_return PreferencesStore::instance().getBool(key).value_or(fallback);
}

QCoro::Task<> writeBool(const QString& key, bool value) {
    PreferencesStore::instance().setBool(key, value);
    co_return;
}

} // namespace

QCoro::Task<qint64> SettingsService::getApiTimeout() {
    co_return PreferencesStore::instance().getInt(apiTimeoutKey).value_or(defaultApiTimeout);
}

QCoro::Task<> SettingsService::setApiTimeout(qint64 seconds) {
    PreferencesStore::instance().setInt(apiTimeoutKey, seconds);
    co_return;
}

QCoro::Task<bool> SettingsService::getForceDarkText() {
    return readBool(forceDarkTextKey, false);
}
QCoro::Task<> SettingsService::setForceDarkText(bool value) {
    return writeBool(forceDarkTextKey, value);
}

QCoro::Task<bool> SettingsService::getHolidayShowEaster() {
    return readBool(showEasterKey, true);
}
QCoro::Task<> SettingsService::setHolidayShowEaster(bool value) {
    return writeBool(showEasterKey, value);
}

QCoro::Task<bool> SettingsService::getHolidayShowSunday() {
    return readBool(showSundayKey, true);
}
QCoro::Task<> SettingsService::setHolidayShowSunday(bool value) {
    return writeBool(showSundayKey, value);
}

QCoro::Task<bool> SettingsService::getHolidayShowSaturday() {
    return readBool(showSaturdayKey, true);
}
QCoro::Task<> SettingsService::setHolidayShowSaturday(bool value) {
    return writeBool(showSaturdayKey, value);
}

QCoro::Task<QString> SettingsService::getDefaultPage() {
    co_return PreferencesStore::instance().getString(defaultPageKey).value_or(defaultPage);
}

QCoro::Task<> SettingsService::setDefaultPage(QString page) {
    PreferencesStore::instance().setString(defaultPageKey, page);
    co_return;
}

QCoro::Task<bool> SettingsService::getAlwaysShowScrollbars() {
    return readBool(scrollbarsKey, false);
}
QCoro::Task<> SettingsService::setAlwaysShowScrollbars(bool value) {
    return writeBool(scrollbarsKey, value);
}

QCoro::Task<bool> SettingsService::getDragAndDropEnabled() {
    return readBool(dragAndDropKey, true);
}
QCoro::Task<> SettingsService::setDragAndDropEnabled(bool value) {
    return writeBool(dragAndDropKey, value);
}

QCoro::Task<QString> SettingsService::getMenuType() {
    co_return PreferencesStore::instance().getString(menuTypeKey).value_or(defaultMenuType);
}

QCoro::Task<> SettingsService::setMenuType(QString type) {
    PreferencesStore::instance().setString(menuTypeKey, type);
    co_return;
}
