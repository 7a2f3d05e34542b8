/*
 * Reads the user's colours and one opacity from the preferences store, with built-in values to
 * fall back on. The table in colorKeys supplies both the key list and the per-mode defaults.
 * readColor handles one key and settles for a default when the value is unusable, while load takes
 * a list and can stop partway. Both form the stored key from the key base and the theme's dark or
 * light suffix.
 */
#include "core/theme/color_preferences.h"

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/theme/color_text.h"

#include <QDebug>

#include <algorithm>

QString ColorPreferences::themeSuffix(AppCustomTheme theme) {
    return AppCustomThemes::isDark(theme) ? QStringLiteral("_dark") : QStringLiteral("_light");
}

// Built on the first call and then shared. In each row the light default comes before the dark
// one; the button keys carry the same value twice, so the mode makes no difference to them.
const QList<ColorPreferences::ColorKey>& ColorPreferences::colorKeys() {
    static const QList<ColorKey> keys{
        {defaultEngagementColor, 0xFF4FC3F7, 0xFF03A9F4},   {defaultHolidayColor, 0xFFFFEBEE, 0xFF4A1F1F},
        {defaultTodayColor, 0xFFFFFDE7, 0xFF4F4723},        {defaultNormalRowColor, 0xFFFAFAFA, 0xFF1E1E1E},
        {defaultAlternateRowColor, 0xFFF5F5F5, 0xFF2C2C2C}, {defaultMonthSeparatorColor, 0xFFD4D4D4, 0xFF37474F},
        {defaultInactiveColor, 0xFFCFD8DC, 0xFF333333},     {defaultGridLineColor, 0xFFE0E0E0, 0xFF424242},
        {btnTextColorConfirm, 0xFF495AB9, 0xFF495AB9},      {btnTextColorDelete, 0xFFCA2A2A, 0xFFCA2A2A},
        {btnTextColorEdit, 0xFF4C4C4C, 0xFF4C4C4C},         {btnTextColorCancel, 0xFF6E6E6E, 0xFF6E6E6E},
        {btnTextColorDuplicate, 0xFFF17100, 0xFFF17100},
    };
    return keys;
}

QStringList ColorPreferences::colorKeyBases() {
    QStringList bases;
    for (const ColorKey& key : colorKeys())
        bases.append(key.base);
    return bases;
}

QColor ColorPreferences::defaultColor(const QString& keyBase, bool dark) {
    for (const ColorKey& key : colorKeys()) {
        if (key.base == keyBase)
            return QColor::fromRgba(dark ? key.dark : key.light);
    }
    return QColor::fromRgba(0xFF9E9E9E);
}

// Light mode keeps 0xFFCFCFCF apart from the table's 0xFFD4D4D4, so an edit to the table's month
// separator reaches the boards only in dark mode.
QColor ColorPreferences::boardMonthSeparatorDefault(bool dark) {
    return dark ? defaultColor(defaultMonthSeparatorColor, true) : QColor::fromRgba(0xFFCFCFCF);
}

namespace {
std::optional<QColor> storedColor(const PreferencesStore& store, const QString& key) {
    // Checking the kind first means a value that is not a text yields nothing here, without the
    // try block that load uses.
    if (store.kindOf(key) != PreferencesStore::Kind::String)
        return std::nullopt;
    const auto text = store.getString(key);
    if (!text || text->isEmpty())
        return std::nullopt;
    auto color = ColorText::tryParseLenient(*text);
    // Colours read here are made opaque whatever alpha the text gave: "#80FF0000" parses with
    // alpha 128 and comes out as 0xFFFF0000.
    if (color)
        color->setAlpha(255);
    return color;
}
} // namespace

QColor ColorPreferences::readColor(const PreferencesStore& store, const QString& keyBase, AppCustomTheme theme) {
    const QString fullKey = key(keyBase, theme);
    const auto color = storedColor(store, fullKey);
    // An absent key is normal and stays silent; a present key without a usable colour, even an
    // empty text, is logged.
    if (!color && store.contains(fullKey))
        qWarning().noquote() << "Colour" << fullKey << "is not a colour text, using its default";
    return color.value_or(defaultColor(keyBase, AppCustomThemes::isDark(theme)));
}

QColor ColorPreferences::readAccentColor(const PreferencesStore& store) {
    return storedColor(store, customAccentColor).value_or(QColor::fromRgba(defaultAccentColor));
}

double ColorPreferences::readEngagementBackgroundOpacity(const PreferencesStore& store) {
    double value = defaultEngagementBackgroundOpacity;
    // A whole number is accepted as well: a stored 1 gives 1.0, and 60 is clamped to 1.0, not read
    // as a percentage. A value of another kind leaves the default.
    const auto kind = store.kindOf(engagementBackgroundOpacity);
    if (kind == PreferencesStore::Kind::Double)
        value = *store.getDouble(engagementBackgroundOpacity);
    else if (kind == PreferencesStore::Kind::Int)
        value = double(*store.getInt(engagementBackgroundOpacity));
    return std::clamp(value, 0.0, 1.0);
}

QList<std::optional<QColor>> ColorPreferences::load(const QStringList& keyBases, AppCustomTheme theme, Parse parse,
                                                    const PreferencesStore& store) {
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
        if (parse == Parse::Lenient) {
            colors[i] = ColorText::parseLenient(*text);
            continue;
        }
        // The parsed alpha is kept here, unlike in readColor: "80FF0000" gives a half-transparent
        // red.
        const auto color = ColorText::parseStrict(*text);
        if (!color)
            break;
        colors[i] = color;
    }
    return colors;
}

QList<std::optional<QColor>> ColorPreferences::load(const QStringList& keyBases, Parse parse) {
    return load(keyBases, ThemeProvider::instance().customTheme(), parse, PreferencesStore::instance());
}
