#pragma once

#include "core/theme/app_theme.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class PreferencesStore;

// The per-theme colours of dialog and page button labels and icons, as the settings page writes them.
class ButtonColorPreferences {
public:
    static inline const QString btnTextColorConfirm = QStringLiteral("btnTextColorConfirm");
    static inline const QString btnTextColorCancel = QStringLiteral("btnTextColorCancel");
    static inline const QString btnTextColorDelete = QStringLiteral("btnTextColorDelete");
    static inline const QString btnTextColorDuplicate = QStringLiteral("btnTextColorDuplicate");
    static inline const QString btnTextColorEdit = QStringLiteral("btnTextColorEdit");

    // Colours shown until the stored ones are loaded.
    static QColor fallbackCancel() { return QColor::fromRgba(0xFF607D8B); }       // blue-grey
    static QColor fallbackDelete() { return QColor::fromRgba(0xFFFF5252); }       // red accent
    static QColor fallbackSeriesDelete() { return QColor::fromRgba(0xFFF44336); } // red

    // "_dark" for black and carbon, "_light" for white and grey.
    static QString themeSuffix(AppCustomTheme theme);
    static QString key(const QString& keyBase, AppCustomTheme theme) { return keyBase + themeSuffix(theme); }
    // The colour of an absent key.
    static QColor defaultColor(const QString& keyBase);

    enum class Parse { Strict, Lenient };

    // Reads the keys in the given order for the theme. An absent key gives its default. A stored text that the
    // parse cannot read (or a value of another kind) stops the loading there: it and the keys after it stay
    // empty, so the caller keeps its fallbacks.
    static QList<std::optional<QColor>> load(const QStringList& keyBases, AppCustomTheme theme, Parse parse,
                                             const PreferencesStore& store);
    // As above, for the current theme and the process-wide store.
    static QList<std::optional<QColor>> load(const QStringList& keyBases, Parse parse = Parse::Strict);
};
