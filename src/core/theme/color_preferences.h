#pragma once

#include "core/theme/app_theme.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class PreferencesStore;

// The colours the user chooses on the settings page, kept in the preferences store. Thirteen of them are stored
// per theme mode under the key base followed by "_dark" (black, carbon) or "_light" (white, grey) as "#RRGGBB";
// the accent colour and the opacity of the engagement time band are one value for every theme. The settings page
// writes them and its reset removes them; every other reader only reads them when it opens.
class ColorPreferences {
public:
    static inline const QString defaultEngagementColor = QStringLiteral("defaultEngagementColor");
    static inline const QString defaultHolidayColor = QStringLiteral("defaultHolidayColor");
    static inline const QString defaultTodayColor = QStringLiteral("defaultTodayColor");
    static inline const QString defaultNormalRowColor = QStringLiteral("defaultNormalRowColor");
    static inline const QString defaultAlternateRowColor = QStringLiteral("defaultAlternateRowColor");
    static inline const QString defaultMonthSeparatorColor = QStringLiteral("defaultMonthSeparatorColor");
    static inline const QString defaultInactiveColor = QStringLiteral("defaultInactiveColor");
    static inline const QString defaultGridLineColor = QStringLiteral("defaultGridLineColor");
    static inline const QString btnTextColorConfirm = QStringLiteral("btnTextColorConfirm");
    static inline const QString btnTextColorDelete = QStringLiteral("btnTextColorDelete");
    static inline const QString btnTextColorEdit = QStringLiteral("btnTextColorEdit");
    static inline const QString btnTextColorCancel = QStringLiteral("btnTextColorCancel");
    static inline const QString btnTextColorDuplicate = QStringLiteral("btnTextColorDuplicate");

    static inline const QString customAccentColor = QStringLiteral("customAccentColor");
    static inline const QString engagementBackgroundOpacity = QStringLiteral("engagementBackgroundOpacity");

    static constexpr QRgb defaultAccentColor = 0xFF6674C4;
    static constexpr double defaultEngagementBackgroundOpacity = 0.6;

    // One per-mode colour: its key base and its defaults.
    struct ColorKey {
        QString base;
        QRgb light;
        QRgb dark;
    };
    // The thirteen per-mode colours, in the order the settings page lists and resets them.
    static const QList<ColorKey>& colorKeys();
    static QStringList colorKeyBases();

    // Colours shown until the stored ones are loaded.
    static QColor fallbackCancel() { return QColor::fromRgba(0xFF607D8B); }       // blue-grey
    static QColor fallbackDelete() { return QColor::fromRgba(0xFFFF5252); }       // red accent
    static QColor fallbackSeriesDelete() { return QColor::fromRgba(0xFFF44336); } // red

    // "_dark" for black and carbon, "_light" for white and grey.
    static QString themeSuffix(AppCustomTheme theme);
    static QString key(const QString& keyBase, AppCustomTheme theme) { return keyBase + themeSuffix(theme); }
    // The colour of an absent key in the mode; grey for a key that is not in the table.
    static QColor defaultColor(const QString& keyBase, bool dark = false);
    // What the planning boards paint between months when the key is unset: their own light grey, the table's dark.
    static QColor boardMonthSeparatorDefault(bool dark);

    // The stored colour of the key base for the theme: the default when it is unset, holds another kind of value,
    // or a text that is not a colour. Reads "#RRGGBB" and "RRGGBB" alike.
    static QColor readColor(const PreferencesStore& store, const QString& keyBase, AppCustomTheme theme);
    // The stored accent colour, #6674C4 when unset or unreadable.
    static QColor readAccentColor(const PreferencesStore& store);
    // The stored opacity, 0.6 when unset; clamped to 0..1.
    static double readEngagementBackgroundOpacity(const PreferencesStore& store);

    enum class Parse { Strict, Lenient };

    // Reads the keys in the given order for the theme. An absent key gives its default. A stored text that the
    // parse cannot read (or a value of another kind) stops the loading there: it and the keys after it stay
    // empty, so the caller keeps its fallbacks.
    static QList<std::optional<QColor>> load(const QStringList& keyBases, AppCustomTheme theme, Parse parse,
                                             const PreferencesStore& store);
    // As above, for the current theme and the process-wide store.
    static QList<std::optional<QColor>> load(const QStringList& keyBases, Parse parse = Parse::Strict);
};
