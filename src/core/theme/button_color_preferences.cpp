/*
 * Looks up stored button colours for a list of keys and gives one optional colour per key, in the
 * same order. The theme picks the suffix of the stored key, the parse mode decides how a text is
 * read, and defaultColor answers for keys with nothing stored. The short load fills in the current
 * theme and the shared store, then hands over to the full one.
 */
#include "core/theme/button_color_preferences.h"

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/theme/color_text.h"

#include <QDebug>

QString ButtonColorPreferences::themeSuffix(AppCustomTheme theme) {
    return AppCustomThemes::isDark(theme) ? QStringLiteral("_dark") : QStringLiteral("_light");
}

QColor ButtonColorPreferences::defaultColor(const QString& keyBase) {
    if (keyBase == btnTextColorConfirm)
        return QColor::fromRgba(0xFF495AB9);
    if (keyBase == btnTextColorCancel)
        return QColor::fromRgba(0xFF6E6E6E);
    if (keyBase == btnTextColorDelete)
        return QColor::fromRgba(0xFFCA2A2A);
    if (keyBase == btnTextColorDuplicate)
        return QColor::fromRgba(0xFFF17100);
    if (keyBase == btnTextColorEdit)
        return QColor::fromRgba(0xFF4C4C4C);
    return QColor::fromRgba(0xFF9E9E9E);
}

QList<std::optional<QColor>> ButtonColorPreferences::load(const QStringList& keyBases, AppCustomTheme theme,
                                                          Parse parse, const PreferencesStore& store) {
    // Starts with an empty optional per key, so leaving the loop early still returns a full-length
    // list: with three keys and a bad second text under Strict, the result is one colour and two
    // empties.
    QList<std::optional<QColor>> colors(keyBases.size());
    for (qsizetype i = 0; i < keyBases.size(); ++i) {
        const QString fullKey = key(keyBases[i], theme);
        std::optional<QString> text;
        try {
            text = store.getString(fullKey);
        } catch (const std::exception& error) {
            qWarning().noquote() << "Button colour" << fullKey << "is not a text:" << error.what();
            break;
        }
        if (!text) {
            colors[i] = defaultColor(keyBases[i]);
            continue;
        }
        // Lenient turns an unreadable text into grey and goes on, so a bad text stops the loop
        // only under Strict.
        if (parse == Parse::Lenient) {
            colors[i] = ColorText::parseLenient(*text);
            continue;
        }
        const auto color = ColorText::parseStrict(*text);
        if (!color)
            break;
        colors[i] = color;
    }
    return colors;
}

QList<std::optional<QColor>> ButtonColorPreferences::load(const QStringList& keyBases, Parse parse) {
    return load(keyBases, ThemeProvider::instance().customTheme(), parse, PreferencesStore::instance());
}
