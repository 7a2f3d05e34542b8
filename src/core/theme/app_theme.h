#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

// The four colour themes the user chooses from; the order is the stored index.
enum class AppCustomTheme { white = 0, grey = 1, black = 2, carbon = 3 };

namespace AppCustomThemes {
int index(AppCustomTheme theme);
// "white", "grey", "black" or "carbon": the name kept in the preferences.
QString name(AppCustomTheme theme);
// "AppCustomTheme.carbon".
QString toString(AppCustomTheme theme);
std::optional<AppCustomTheme> fromName(const QString& name);
// Dark exactly when the index is above 1.
bool isDark(AppCustomTheme theme);
// The scaffold background of the theme the value is shown with.
QColor baseColor(AppCustomTheme theme);
} // namespace AppCustomThemes

// One theme description: the colours every control and page reads. A plain value, built anew by each getter.
struct ThemeData {
    bool dark = false;
    QColor primary;
    QColor scaffoldBackground;

    struct ColorScheme {
        bool dark = false;
        QColor primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface, background, onBackground;
    } colorScheme;

    QColor appBarBackground;
    QColor appBarForeground;
    int appBarElevation = 4;
    QColor textColor;
    QColor cardColor;
    int cardElevation = 2;
    int cardRadius = 12;
    int buttonRadius = 8;
    QColor inputFill;
    int inputRadius = 8;
    QColor inputBorder;
    QColor inputLabel;

    // The widget palette that shows this theme.
    QPalette toPalette() const;
};

class AppTheme {
public:
    static ThemeData lightTheme();
    static ThemeData whiteTheme();
    static ThemeData greyTheme();
    static ThemeData blackTheme();
    static ThemeData carbonTheme();
    // The theme a value is shown with: white or grey as the light theme, black or carbon as the dark one.
    static ThemeData forCustomTheme(AppCustomTheme theme);
};

class DarkAppTheme {
public:
    // Made once: the standard dark theme, which black and carbon recolour.
    static const ThemeData& darkTheme();
};
