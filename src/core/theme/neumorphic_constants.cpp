/*
 * Picks text, icon, shadow and surface colours to suit a theme description. ThemeData does not
 * carry the theme choice, so white and carbon are recognised by their background colour and the
 * rest by the dark flag. The getters take the theme as an argument, so a caller can fetch
 * currentTheme once and pass the same description to each. Light themes get an empty optional for
 * the shadow colours.
 */
#include "core/theme/neumorphic_constants.h"

#include "core/providers/theme_provider.h"

#include <algorithm>
#include <cmath>

// Repeats the value of ColorPreferences::defaultAccentColor as its own number, so a new default
// has to be entered in both places.
QColor NeumorphicConstants::accentColor = QColor::fromRgba(0xFF6674C4);

namespace {

// The number must equal the white row of themeFacts in app_theme.cpp, as carbon's must below. If
// the base changes there alone, white gets grey's colours.
bool isWhite(const ThemeData& theme) {
    return theme.scaffoldBackground.rgba() == 0xFFECEADDu;
}
bool isCarbon(const ThemeData& theme) {
    return theme.scaffoldBackground.rgba() == 0xFF3E3C39u;
}
bool isDark(const ThemeData& theme) {
    return theme.colorScheme.dark;
}

} // namespace

ThemeData NeumorphicConstants::currentTheme() {
    return AppTheme::forCustomTheme(ThemeProvider::instance().customTheme());
}

QColor NeumorphicConstants::getBaseColor(const ThemeData& theme) {
    return theme.scaffoldBackground;
}

QColor NeumorphicConstants::getTextColor(const ThemeData& theme) {
    return QColor::fromRgba(isDark(theme) ? 0xFFFFFFFF : 0xDD000000);
}

QColor NeumorphicConstants::getSubtitleColor(const ThemeData& theme) {
    return QColor::fromRgba(isDark(theme) ? 0xB3FFFFFF : 0x8A000000);
}

QColor NeumorphicConstants::getIconColor(const ThemeData& theme) {
    return QColor::fromRgba(isDark(theme) ? 0xFFFFFFFF : 0xFF9E9E9E);
}

std::optional<QColor> NeumorphicConstants::getShadowLightColor(const ThemeData& theme) {
    // Carbon has to be tested before isDark, since it is dark too and would otherwise get black's
    // shadow.
    if (isCarbon(theme))
        return QColor::fromRgba(0x77FFFFFF);
    if (isDark(theme))
        return QColor::fromRgba(0xFF4B4D52);
    return std::nullopt;
}

std::optional<QColor> NeumorphicConstants::getShadowLightColorInset(const ThemeData& theme) {
    if (isDark(theme))
        return QColor::fromRgba(0xFF25272A);
    return std::nullopt;
}

QColor NeumorphicConstants::getInputColor(const ThemeData& theme) {
    if (isWhite(theme))
        return QColor::fromRgba(0xFFF5F4EE);
    if (isCarbon(theme))
        return QColor::fromRgba(0xFF33312E);
    if (isDark(theme))
        return QColor::fromRgba(0xFF26282B);
    return QColor::fromRgba(0xFFE9EFF3);
}

QColor NeumorphicConstants::getToolbarColor(const ThemeData& theme) {
    if (isWhite(theme))
        return QColor::fromRgba(0xFFF5F4EE);
    if (isCarbon(theme))
        return QColor::fromRgba(0xFF504D49);
    return getInputColor(theme);
}

// For white, red runs from 236 to 245 and the halfway 240.5 is cut to 240; the whole result is
// 0xFFF0EFE5.
QColor NeumorphicConstants::getActionBarColor(const ThemeData& theme) {
    return lerp(getBaseColor(theme), getToolbarColor(theme), 0.5);
}

std::optional<QColor> NeumorphicConstants::getAdjustedShadowLightColor(const ThemeData& theme) {
    if (isDark(theme))
        return QColor::fromRgba(0x59FFFFFF); // white at opacity 0.35
    return std::nullopt;
}

// The clamp matters for t outside 0 to 1: going from 100 to 250 at t = 2 gives 400, which is held
// to 255 because QColor turns invalid beyond that.
QColor NeumorphicConstants::lerp(const QColor& a, const QColor& b, double t) {
    // Truncated like the toolkit's colour interpolation, so halfway colours match the designed ones.
    auto channel = [t](int x, int y) { return std::clamp(int(std::trunc(x + (y - x) * t)), 0, 255); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}
