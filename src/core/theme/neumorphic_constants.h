#pragma once

#include "core/theme/app_theme.h"

#include <QColor>

#include <optional>

// The palette every control and page takes its colours from. Each getter reads the theme in effect;
// the overloads without a theme read the one ThemeProvider currently shows.
class NeumorphicConstants {
public:
    // Process-wide: colour of selections, progress rings, switch tracks, cursors and buttons.
    static QColor accentColor;
    static QColor defaultAccentColor() { return QColor::fromRgba(0xFF6674C4); }

    // The theme ThemeProvider currently shows.
    static ThemeData currentTheme();

    static QColor getBaseColor(const ThemeData& theme);
    static QColor getTextColor(const ThemeData& theme);
    static QColor getSubtitleColor(const ThemeData& theme);
    static QColor getIconColor(const ThemeData& theme);
    // Nothing keeps the soft-shadow painter's default light shadow.
    static std::optional<QColor> getShadowLightColor(const ThemeData& theme);
    static std::optional<QColor> getShadowLightColorInset(const ThemeData& theme);
    static QColor getInputColor(const ThemeData& theme);
    static QColor getToolbarColor(const ThemeData& theme);
    static QColor getActionBarColor(const ThemeData& theme);
    // White at opacity 0.35 in a dark theme, nothing otherwise.
    static std::optional<QColor> getAdjustedShadowLightColor(const ThemeData& theme);

    static QColor getBaseColor() { return getBaseColor(currentTheme()); }
    static QColor getTextColor() { return getTextColor(currentTheme()); }
    static QColor getSubtitleColor() { return getSubtitleColor(currentTheme()); }
    static QColor getIconColor() { return getIconColor(currentTheme()); }
    static std::optional<QColor> getShadowLightColor() { return getShadowLightColor(currentTheme()); }
    static std::optional<QColor> getShadowLightColorInset() { return getShadowLightColorInset(currentTheme()); }
    static QColor getInputColor() { return getInputColor(currentTheme()); }
    static QColor getToolbarColor() { return getToolbarColor(currentTheme()); }
    static QColor getActionBarColor() { return getActionBarColor(currentTheme()); }
    static std::optional<QColor> getAdjustedShadowLightColor() { return getAdjustedShadowLightColor(currentTheme()); }

    // Linear interpolation of each ARGB channel, as the action bar colour uses it.
    static QColor lerp(const QColor& a, const QColor& b, double t);
};
