/*
 * Maps each behaviour setting to one key of the preferences store. A constant pairs the key with
 * its fallback, and the public getters and setters only pass that constant to the read and write
 * templates, which pick the store call from the setting's type. Nothing is cached here, so each
 * read asks the store again and sees the last value written to it.
 */
#include "core/services/settings_service.h"

#include "core/services/preferences_store.h"

#include <type_traits>

namespace {

// A behaviour setting: its key in the preferences store and what it reads as while the key holds nothing.
template <class T> struct Setting {
    QString key;
    T fallback;
};

// The fallbacks taken from SettingsService are defined in the header, above this line, so they are
// initialised before these constants copy them.
const Setting<qint64> apiTimeout{QStringLiteral("api_timeout_seconds"), SettingsService::defaultApiTimeout};
const Setting<bool> forceDarkText{QStringLiteral("force_dark_text_enabled"), false};
const Setting<bool> showEaster{QStringLiteral("holiday_show_easter"), true};
const Setting<bool> showSunday{QStringLiteral("holiday_show_sunday"), true};
const Setting<bool> showSaturday{QStringLiteral("holiday_show_saturday"), true};
const Setting<QString> pageAfterLogin{QStringLiteral("default_page_after_login"), SettingsService::defaultPage};
const Setting<bool> scrollbars{QStringLiteral("always_show_scrollbars"), false};
const Setting<bool> dragAndDrop{QStringLiteral("drag_and_drop_enabled"), true};
const Setting<QString> menuType{QStringLiteral("menu_type_preference"), SettingsService::defaultMenuType};

// The setting is taken by value so that the coroutine frame holds its own key and fallback. An
// error thrown by the store is kept in the task and reaches the caller when the task is awaited.
template <class T> QCoro::Task<T> read(Setting<T> setting) {
    const PreferencesStore& store = PreferencesStore::instance();
    std::optional<T> stored;
    // The branches must be constexpr: an optional text cannot be assigned to an optional bool or
    // integer, so the calls for the other types must not be compiled. A setting of a further type
    // needs its own branch, since the last one takes everything else as text.
    if constexpr (std::is_same_v<T, bool>)
        stored = store.getBool(setting.key);
    else if constexpr (std::is_same_v<T, qint64>)
        stored = store.getInt(setting.key);
    else
        stored = store.getString(setting.key);
    T value = stored.value_or(setting.fallback);
    co_return value;
}

// T is deduced from both arguments, so the value must have exactly the setting's type; a plain int
// for a qint64 setting does not compile. QCoro tasks start at once, so the store has been called
// by the time the setter returns, but a failed write is seen only by a caller that awaits the
// task.
template <class T> QCoro::Task<> write(Setting<T> setting, T value) {
    PreferencesStore& store = PreferencesStore::instance();
    if constexpr (std::is_same_v<T, bool>)
        store.setBool(setting.key, value);
    else if constexpr (std::is_same_v<T, qint64>)
        store.setInt(setting.key, value);
    else
        store.setString(setting.key, value);
    co_return;
}

} // namespace

QCoro::Task<qint64> SettingsService::getApiTimeout() {
    return read(apiTimeout);
}
QCoro::Task<> SettingsService::setApiTimeout(qint64 seconds) {
    return write(apiTimeout, seconds);
}

QCoro::Task<bool> SettingsService::getForceDarkText() {
    return read(forceDarkText);
}
QCoro::Task<> SettingsService::setForceDarkText(bool value) {
    return write(forceDarkText, value);
}

QCoro::Task<bool> SettingsService::getHolidayShowEaster() {
    return read(showEaster);
}
QCoro::Task<> SettingsService::setHolidayShowEaster(bool value) {
    return write(showEaster, value);
}

QCoro::Task<bool> SettingsService::getHolidayShowSunday() {
    return read(showSunday);
}
QCoro::Task<> SettingsService::setHolidayShowSunday(bool value) {
    return write(showSunday, value);
}

QCoro::Task<bool> SettingsService::getHolidayShowSaturday() {
    return read(showSaturday);
}
QCoro::Task<> SettingsService::setHolidayShowSaturday(bool value) {
    return write(showSaturday, value);
}

QCoro::Task<QString> SettingsService::getDefaultPage() {
    return read(pageAfterLogin);
}
QCoro::Task<> SettingsService::setDefaultPage(QString page) {
    return write(pageAfterLogin, std::move(page));
}

QCoro::Task<bool> SettingsService::getAlwaysShowScrollbars() {
    return read(scrollbars);
}
QCoro::Task<> SettingsService::setAlwaysShowScrollbars(bool value) {
    return write(scrollbars, value);
}

QCoro::Task<bool> SettingsService::getDragAndDropEnabled() {
    return read(dragAndDrop);
}
QCoro::Task<> SettingsService::setDragAndDropEnabled(bool value) {
    return write(dragAndDrop, value);
}

QCoro::Task<QString> SettingsService::getMenuType() {
    return read(menuType);
}
QCoro::Task<> SettingsService::setMenuType(QString type) {
    return write(menuType, std::move(type));
}
