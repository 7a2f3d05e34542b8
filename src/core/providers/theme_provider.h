#pragma once

#include "core/theme/app_theme.h"

#include <QColor>
#include <QObject>

class PreferencesStore;

// Holds the theme the application shows and the accent colour, and remembers the user's choice.
// One process-wide instance; the root view listens to `changed`, every other reader just asks.
class ThemeProvider : public QObject {
    Q_OBJECT
public:
    static inline const QString appCustomThemeKey = QStringLiteral("appCustomTheme");
    static inline const QString themeModeKey = QStringLiteral("themeMode");
    static inline const QString customAccentColorKey = QStringLiteral("customAccentColor");

    // Starts grey and loads the remembered choice from the store on the next turn of the event loop.
    // Without a store the process-wide one is used.
    explicit ThemeProvider(PreferencesStore* store = nullptr, QObject* parent = nullptr);

    static ThemeProvider& instance();
    static void setInstance(ThemeProvider* provider);

    AppCustomTheme customTheme() const { return _customTheme; }
    bool isDark() const { return AppCustomThemes::isDark(_customTheme); }
    bool isLoaded() const { return _loaded; }

    // Notifies, then stores the choice; nothing at all when the theme is already shown.
    void setTheme(AppCustomTheme theme);
    // Always notifies, then stores the colour text.
    void updateAccentColor(const QColor& color);

signals:
    void changed();

private:
    void _loadTheme();
    PreferencesStore& store() const;
    void write(const QString& key, const QString& value);

    PreferencesStore* _store;
    AppCustomTheme _customTheme = AppCustomTheme::grey;
    bool _loaded = false;
};
