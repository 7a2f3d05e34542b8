/*
 * Turns a theme choice into a full set of colours and then into a Qt palette. One table ties each
 * choice to its name and background, and both the name lookups and the recolouring read it.
 * forCustomTheme splits dark from light, takes the matching base description and lays the chosen
 * background over a copy of it. The dark base is a shared object made on first use, while the
 * light one is built on each call. toPalette works from the finished description alone.
 */
#include "core/theme/app_theme.h"

#include <array>

namespace {

// Keeps the top byte as alpha, which the QColor constructor taking a QRgb would drop: 0x0AFFFFFF
// stays a faint white with alpha 10 instead of turning opaque.
QColor argb(quint32 value) {
    return QColor::fromRgba(value);
}

struct ThemeFacts {
    AppCustomTheme theme;
    const char* name;
    quint32 base;
};

// In index order: the name kept in the preferences and the scaffold background.
constexpr std::array<ThemeFacts, 4> themeFacts{{
    {AppCustomTheme::white, "white", 0xFFECEADD},
    {AppCustomTheme::grey, "grey", 0xFFE0E5EC},
    {AppCustomTheme::black, "black", 0xFF2D2F33},
    {AppCustomTheme::carbon, "carbon", 0xFF3E3C39},
}};

// A value that is none of the four reads as grey.
const ThemeFacts& factsOf(AppCustomTheme theme) {
    // Searching by value, not using the enum as an array index, keeps a number outside the enum
    // from reading past the table.
    for (const ThemeFacts& facts : themeFacts) {
        if (facts.theme == theme)
            return facts;
    }
    return themeFacts[1];
}

// The theme comes in by value, so recolouring the shared object from darkTheme() touches only a
// copy. For white, the light surface 0xFFFEFEFE turns into 0xFFECEADD, while cardColor stays
// 0xFFFEFEFE.
ThemeData withBase(ThemeData theme, AppCustomTheme custom) {
    const QColor base = AppCustomThemes::baseColor(custom);
    theme.scaffoldBackground = base;
    theme.colorScheme.background = base;
    theme.colorScheme.surface = base;
    return theme;
}

} // namespace

int AppCustomThemes::index(AppCustomTheme theme) {
    return static_cast<int>(theme);
}

QString AppCustomThemes::name(AppCustomTheme theme) {
    return QString::fromLatin1(factsOf(theme).name);
}

QString AppCustomThemes::toString(AppCustomTheme theme) {
    return QStringLiteral("AppCustomTheme.") + name(theme);
}

// Matches the whole text and its case: "grey" is found, but "Grey" and the "AppCustomTheme.grey"
// that toString gives return nothing.
std::optional<AppCustomTheme> AppCustomThemes::fromName(const QString& text) {
    for (const ThemeFacts& facts : themeFacts) {
        if (text == QLatin1String(facts.name))
            return facts.theme;
    }
    return std::nullopt;
}

// Rests on the enum order. A light theme added after carbon would count as dark here and get a
// dark description from forCustomTheme.
bool AppCustomThemes::isDark(AppCustomTheme theme) {
    return index(theme) > 1;
}

QColor AppCustomThemes::baseColor(AppCustomTheme theme) {
    return argb(factsOf(theme).base);
}

ThemeData AppTheme::lightTheme() {
    ThemeData t;
    t.dark = false;
    t.primary = argb(0xFFFE9022);
    t.scaffoldBackground = argb(0xFFF8F8F8);
    auto& s = t.colorScheme;
    s.dark = false;
    s.primary = argb(0xFFFE9022);
    s.onPrimary = argb(0xFFFEFEFE);
    s.secondary = argb(0xFFFD6328);
    s.onSecondary = argb(0xFFFEFEFE);
    s.error = argb(0xFFEA2828);
    s.onError = argb(0xFFFEFEFE);
    s.surface = argb(0xFFFEFEFE);
    s.onSurface = argb(0xFF293939);
    s.background = argb(0xFFF8F8F8);
    s.onBackground = argb(0xFF293939);
    t.appBarBackground = argb(0xFFFE9022);
    t.appBarForeground = argb(0xFFFEFEFE);
    t.appBarElevation = 4;
    t.textColor = argb(0xFF293939);
    t.cardColor = argb(0xFFFEFEFE);
    t.cardElevation = 2;
    t.cardRadius = 12;
    t.buttonRadius = 8;
    t.inputFill = argb(0xFFFEFEFE);
    t.inputRadius = 8;
    t.inputBorder = argb(0xFFBDBDBD);
    t.inputLabel = argb(0x99293939); // 0xFF293939 at opacity 0.6
    return t;
}

ThemeData AppTheme::whiteTheme() {
    return withBase(lightTheme(), AppCustomTheme::white);
}
ThemeData AppTheme::greyTheme() {
    return withBase(lightTheme(), AppCustomTheme::grey);
}
ThemeData AppTheme::blackTheme() {
    return withBase(DarkAppTheme::darkTheme(), AppCustomTheme::black);
}
ThemeData AppTheme::carbonTheme() {
    return withBase(DarkAppTheme::darkTheme(), AppCustomTheme::carbon);
}

ThemeData AppTheme::forCustomTheme(AppCustomTheme theme) {
    if (AppCustomThemes::isDark(theme))
        return theme == AppCustomTheme::carbon ? carbonTheme() : blackTheme();
    return theme == AppCustomTheme::white ? whiteTheme() : greyTheme();
}

// The static is initialised on the first call, which C++ makes thread-safe, and later calls return
// the same object. Copy it before changing anything, as withBase does.
const ThemeData& DarkAppTheme::darkTheme() {
    // The standard Material dark colours.
    static const ThemeData theme = [] {
        ThemeData t;
        t.dark = true;
        t.primary = argb(0xFF90CAF9);
        t.scaffoldBackground = argb(0xFF121212);
        auto& s = t.colorScheme;
        s.dark = true;
        s.primary = argb(0xFF90CAF9);
        s.onPrimary = argb(0xFF000000);
        s.secondary = argb(0xFF64FFDA);
        s.onSecondary = argb(0xFF000000);
        s.error = argb(0xFFCF6679);
        s.onError = argb(0xFF000000);
        s.surface = argb(0xFF121212);
        s.onSurface = argb(0xFFFFFFFF);
        s.background = argb(0xFF121212);
        s.onBackground = argb(0xFFFFFFFF);
        t.appBarBackground = argb(0xFF212121);
        t.appBarForeground = argb(0xFFFFFFFF);
        t.appBarElevation = 4;
        t.textColor = argb(0xFFFFFFFF);
        t.cardColor = argb(0xFF424242);
        t.cardElevation = 1;
        t.cardRadius = 4;
        t.buttonRadius = 4;
        t.inputFill = argb(0x0AFFFFFF);
        t.inputRadius = 4;
        t.inputBorder = argb(0xB3FFFFFF);
        t.inputLabel = argb(0xB3FFFFFF);
        return t;
    }();
    return theme;
}

// darker() and lighter() scale the HSV value by a percentage. For black the base 0xFF2D2F33 has
// value 51, so field comes out near 44 and AlternateBase near 56, one on each side of the window
// colour; a light theme swaps the directions.
QPalette ThemeData::toPalette() const {
    const QColor base = scaffoldBackground;
    const QColor text = textColor;
    // Inputs and lists sit slightly off the background so that they read as separate surfaces.
    const QColor field = dark ? base.darker(115) : base.lighter(104);
    QPalette p;
    p.setColor(QPalette::Window, base);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, field);
    p.setColor(QPalette::AlternateBase, dark ? base.lighter(110) : base.darker(104));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, base);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, colorScheme.error);
    p.setColor(QPalette::Highlight, colorScheme.primary);
    p.setColor(QPalette::HighlightedText, colorScheme.onPrimary);
    p.setColor(QPalette::ToolTipBase, QColor::fromRgba(0xE6616161));
    p.setColor(QPalette::ToolTipText, QColor(0xFFFFFFFF));
    p.setColor(QPalette::PlaceholderText, dark ? QColor::fromRgba(0x99FFFFFF) : QColor::fromRgba(0x99000000));
    p.setColor(QPalette::Link, colorScheme.primary);
    p.setColor(QPalette::Light, dark ? base.lighter(140) : QColor(Qt::white));
    p.setColor(QPalette::Midlight, dark ? base.lighter(120) : base.lighter(105));
    p.setColor(QPalette::Mid, dark ? base.darker(130) : base.darker(120));
    p.setColor(QPalette::Dark, dark ? base.darker(160) : base.darker(150));
    p.setColor(QPalette::Shadow, QColor(Qt::black));
    const QColor disabledText = dark ? QColor::fromRgba(0x61FFFFFF) : QColor::fromRgba(0x61000000);
    // The setColor calls above name no group and so set the disabled colours too. This loop has to
    // come after them, or they would overwrite the dimmed text.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}
