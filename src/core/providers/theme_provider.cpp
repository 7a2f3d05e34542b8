/*
 * Loads the remembered theme and accent colour once the event loop runs, then applies and stores
 * later choices. The theme lives in this object but the accent in the global
 * NeumorphicConstants::accentColor, and both are set before changed() goes out, so listeners read
 * the new values. Storing comes last and its failures are only logged.
 */
#include "core/providers/theme_provider.h"

#include "core/services/preferences_store.h"
#include "core/theme/color_text.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/process_instance.h"

#include <QDebug>
#include <QTimer>

namespace {

// A stored value of another kind reads as absent rather than stopping the start-up.
std::optional<QString> readString(const PreferencesStore& store, const QString& key) {
    try {
        return store.getString(key);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Preference" << key << "ignored:" << error.what();
        return std::nullopt;
    }
}

} // namespace

ThemeProvider::ThemeProvider(PreferencesStore* store, QObject* parent) : QObject(parent), _store(store) {
    // Deferred so that whoever creates the provider can connect to changed() first. With this as
    // context, the load is dropped if the provider is destroyed earlier.
    QTimer::singleShot(0, this, &ThemeProvider::_loadTheme);
}

ThemeProvider& ThemeProvider::instance() {
    return ProcessInstance<ThemeProvider>::get([] { return new ThemeProvider(); });
}

void ThemeProvider::setInstance(ThemeProvider* provider) {
    ProcessInstance<ThemeProvider>::set(provider);
}

PreferencesStore& ThemeProvider::store() const {
    return _store ? *_store : PreferencesStore::instance();
}

void ThemeProvider::_loadTheme() {
    const PreferencesStore& prefs = store();
    const auto stored = readString(prefs, appCustomThemeKey);
    _customTheme = AppCustomThemes::fromName(stored.value_or(QStringLiteral("grey"))).value_or(AppCustomTheme::grey);
    // The mode is a fallback for a theme name that could not be read at all. A name that is stored
    // but unknown is already grey and does not consult the mode.
    if (!stored) {
        if (const auto mode = readString(prefs, themeModeKey))
            _customTheme = *mode == QLatin1String("dark") ? AppCustomTheme::black : AppCustomTheme::grey;
    }
    if (const auto accent = readString(prefs, customAccentColorKey)) {
        // Text that does not parse leaves the accent as it was.
        if (const auto color = ColorText::tryParseLenient(*accent))
            NeumorphicConstants::accentColor = *color;
    }
    // Set before the signal so that a listener finds isLoaded() true.
    _loaded = true;
    emit changed();
}

void ThemeProvider::setTheme(AppCustomTheme theme) {
    if (theme == _customTheme)
        return;
    _customTheme = theme;
    emit changed();
    write(appCustomThemeKey, AppCustomThemes::name(theme));
    write(themeModeKey, AppCustomThemes::isDark(theme) ? QStringLiteral("dark") : QStringLiteral("light"));
}

void ThemeProvider::updateAccentColor(const QColor& color) {
    NeumorphicConstants::accentColor = color;
    emit changed();
    write(customAccentColorKey, ColorText::toText(color));
}

void ThemeProvider::write(const QString& key, const QString& value) {
    // The choice is already shown; a full disk only loses it for the next start.
    try {
        store().setString(key, value);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Could not store" << key << ":" << error.what();
    }
}
