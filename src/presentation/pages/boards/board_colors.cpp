/*
 * Builds the set of colours a board paints with from the stored preferences, and derives text and
 * darker shades from a colour. Reading starts from the defaults of the mode and replaces them key
 * by key. An unset key keeps its default, whereas a colour that is present but unreadable turns
 * grey, so a bad setting shows on the board instead of stopping it.
 */
#include "presentation/pages/boards/board_colors.h"

#include "presentation/widgets/controls/readable_color.h"

#include "core/services/preferences_store.h"

#include <algorithm>
#include <cmath>

// The light values are the member initialisers of the struct, so only the dark mode assigns here.
// Opacity and confirm colour are the same in both.
BoardColors BoardColors::defaults(bool dark) {
    BoardColors colors;
    if (!dark)
        return colors;
    colors.holiday = QColor::fromRgba(0xFF4A1F1F);
    colors.today = QColor::fromRgba(0xFF4F4723);
    colors.normalRow = QColor::fromRgba(0xFF1E1E1E);
    colors.alternateRow = QColor::fromRgba(0xFF2C2C2C);
    colors.monthSeparator = QColor::fromRgba(0xFF37474F);
    colors.header = QColor::fromRgba(0xFF2C2C2C);
    colors.inactive = QColor::fromRgba(0xFF333333);
    colors.gridLine = QColor::fromRgba(0xFF424242);
    return colors;
}

BoardColors BoardColors::read(const PreferencesStore& store, bool dark, BoardKind kind) {
    const BoardColors base = defaults(dark);
    const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    BoardColors colors = base;
    const auto read = [&](const char* keyBase, const QColor& fallback) {
        return _getColorFromPrefs(store, QString::fromLatin1(keyBase) + suffix, fallback);
    };
    colors.holiday = read("defaultHolidayColor", base.holiday);
    colors.today = read("defaultTodayColor", base.today);
    colors.normalRow = read("defaultNormalRowColor", base.normalRow);
    colors.alternateRow = read("defaultAlternateRowColor", base.alternateRow);
    colors.monthSeparator = read("defaultMonthSeparatorColor", base.monthSeparator);
    // In every other case the header keeps the default of the mode, whatever the store holds.
    if (kind == BoardKind::employee && dark)
        colors.header = read("defaultHeaderColor", base.header);
    colors.inactive = read("defaultInactiveColor", base.inactive);
    colors.gridLine = read("defaultGridLineColor", base.gridLine);

    colors.engagementBackgroundOpacity = 0.6;
    const QString opacityKey = QStringLiteral("engagementBackgroundOpacity");
    // A whole number such as 1 may be stored as an integer, so both kinds are accepted. The kind
    // is checked before the optional is read; any other kind leaves 0.6.
    if (store.kindOf(opacityKey) == PreferencesStore::Kind::Double)
        colors.engagementBackgroundOpacity = *store.getDouble(opacityKey);
    else if (store.kindOf(opacityKey) == PreferencesStore::Kind::Int)
        colors.engagementBackgroundOpacity = double(*store.getInt(opacityKey));

    const QString confirmKey = QStringLiteral("btnTextColorConfirm") + suffix;
    // Unlike the colours above, a value of another kind falls back to the default here; only a
    // malformed text gives grey.
    if (store.kindOf(confirmKey) == PreferencesStore::Kind::String)
        colors.confirmButtonText = hexToColor(store.getString(confirmKey));
    else
        colors.confirmButtonText = QColor::fromRgba(defaultConfirmButtonText);
    return colors;
}

QColor BoardColors::_getColorFromPrefs(const PreferencesStore& store, const QString& key, const QColor& defaultColor) {
    // A value of another kind is as unreadable as a malformed text: it never fails the board.
    if (!store.contains(key))
        return defaultColor;
    if (store.kindOf(key) != PreferencesStore::Kind::String)
        return QColor::fromRgba(grey);
    return hexToColor(store.getString(key));
}

// "&h00FF0000" loses its prefix, becomes "ffFF0000" and reads as opaque red; "#80FF0000" keeps its
// own alpha of 80. The prefix is matched in lower case only.
QColor BoardColors::hexToColor(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return QColor::fromRgba(grey);
    QString digits = *text;
    digits.remove(QStringLiteral("&h00"));
    digits.remove(u'#');
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("ff"));
    else if (digits.size() != 8)
        return QColor::fromRgba(grey);
    // Each character is checked because toUInt() by itself would ignore surrounding spaces. The
    // cast to unsigned char is needed, as isxdigit() is undefined for negative values.
    for (const QChar c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7F)
            return QColor::fromRgba(grey);
    }
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return QColor::fromRgba(grey);
    return QColor::fromRgba(value);
}

QColor BoardColors::darken(const QColor& color, double amount) {
    const QColor hsl = color.toHsl();
    // Qt reports a hue of -1 for greys, which fromHslF() does not accept; with no saturation, 0
    // gives the same grey.
    const double hue = std::max(0.0, double(hsl.hslHueF()));
    const double lightness = std::clamp(double(hsl.lightnessF()) - amount, 0.0, 1.0);
    return QColor::fromHslF(float(hue), hsl.hslSaturationF(), float(lightness), color.alphaF()).toRgb();
}

double BoardColors::relativeLuminance(const QColor& color) {
    return ReadableColor::relativeLuminance(color);
}

// A luminance of exactly 0.5 still gets white text.
QColor BoardColors::textColorForLuminance(double luminance) {
    return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor BoardColors::cardTextColor(const QColor& card, bool forceDarkText) {
    return forceDarkText ? QColor(Qt::black) : textColorForLuminance(relativeLuminance(card));
}
