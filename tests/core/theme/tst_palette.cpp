#include "core/constants/calendar_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_text.h"
#include "core/theme/neumorphic_constants.h"
#include "support/contrast.h"

#include <QTest>

#include <optional>

using OptRgb = std::optional<quint32>;
Q_DECLARE_METATYPE(OptRgb)

namespace {
const AppCustomTheme allThemes[] = {AppCustomTheme::white, AppCustomTheme::grey, AppCustomTheme::black,
                                    AppCustomTheme::carbon};
} // namespace

class TestPalette : public QObject {
    Q_OBJECT

private slots:
    // The four themes as the rest of the app reads them: the stored name, dark exactly for black and carbon and
    // in agreement with the theme's data, and each theme's own base under every surface role.
    void themes_data() {
        QTest::addColumn<AppCustomTheme>("theme");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<bool>("dark");
        QTest::newRow("white") << AppCustomTheme::white << "AppCustomTheme.white" << false;
        QTest::newRow("grey") << AppCustomTheme::grey << "AppCustomTheme.grey" << false;
        QTest::newRow("black") << AppCustomTheme::black << "AppCustomTheme.black" << true;
        QTest::newRow("carbon") << AppCustomTheme::carbon << "AppCustomTheme.carbon" << true;
    }

    void themes() {
        QFETCH(AppCustomTheme, theme);
        QFETCH(bool, dark);
        QTEST(AppCustomThemes::toString(theme), "printed");
        QCOMPARE(AppCustomThemes::fromName(AppCustomThemes::name(theme)), std::optional(theme));
        QCOMPARE(AppCustomThemes::isDark(theme), dark);
        const ThemeData t = AppTheme::forCustomTheme(theme);
        QCOMPARE(t.dark, dark);
        QCOMPARE(t.colorScheme.dark, dark);
        const QColor base = AppCustomThemes::baseColor(theme);
        QCOMPARE(base.alpha(), 255);
        QCOMPARE(t.scaffoldBackground, base);
        QCOMPARE(t.colorScheme.surface, base);
        QCOMPARE(t.colorScheme.background, base);
        QCOMPARE(NeumorphicConstants::getBaseColor(t), base);
        // No two themes look alike.
        for (AppCustomTheme other : allThemes)
            if (other != theme)
                QVERIFY(AppCustomThemes::baseColor(other) != base);
    }

    // Every text and icon colour of a theme on every surface it is drawn on, at a WCAG contrast ratio: the text at
    // 7:1 (AAA); the subtitles at 3:1 (AA for large text), since the light themes' 54 % black, Material's secondary
    // text, reaches 4.35:1 on their greys, short of the 4.5:1 of body text; the icons at 2:1, as the light themes'
    // grey reaches only 2.1:1, under the 3:1 WCAG asks of a graphic that carries meaning. The widgets' palette, which
    // the toolkit's own controls (lists, line edits) paint with, is held to 7:1 and its placeholder to 4.5:1.
    void contentReadsOnEverySurface_data() {
        QTest::addColumn<QColor>("content");
        QTest::addColumn<QColor>("surface");
        QTest::addColumn<double>("atLeast");
        for (AppCustomTheme theme : allThemes) {
            const ThemeData t = AppTheme::forCustomTheme(theme);
            const QList<std::pair<const char*, QColor>> surfaces{
                {"base", NeumorphicConstants::getBaseColor(t)},
                {"input", NeumorphicConstants::getInputColor(t)},
                {"toolbar", NeumorphicConstants::getToolbarColor(t)},
                {"action bar", NeumorphicConstants::getActionBarColor(t)}};
            const QList<std::tuple<const char*, QColor, double>> contents{
                {"text", NeumorphicConstants::getTextColor(t), 7.0},
                {"subtitle", NeumorphicConstants::getSubtitleColor(t), 3.0},
                {"icon", NeumorphicConstants::getIconColor(t), 2.0}};
            const QString name = AppCustomThemes::name(theme);
            for (const auto& [what, colour, least] : contents)
                for (const auto& [where, surface] : surfaces)
                    QTest::addRow("%s: %s on %s", qPrintable(name), what, where) << colour << surface << least;
            const QPalette p = t.toPalette();
            QTest::addRow("%s: window text", qPrintable(name))
                << p.color(QPalette::WindowText) << p.color(QPalette::Window) << 7.0;
            QTest::addRow("%s: field text", qPrintable(name))
                << p.color(QPalette::Text) << p.color(QPalette::Base) << 7.0;
            QTest::addRow("%s: alternate row text", qPrintable(name))
                << p.color(QPalette::Text) << p.color(QPalette::AlternateBase) << 7.0;
            QTest::addRow("%s: button text", qPrintable(name))
                << p.color(QPalette::ButtonText) << p.color(QPalette::Button) << 7.0;
            QTest::addRow("%s: placeholder", qPrintable(name))
                << p.color(QPalette::PlaceholderText) << p.color(QPalette::Base) << 4.5;
        }
    }

    void contentReadsOnEverySurface() {
        QFETCH(QColor, content);
        QFETCH(QColor, surface);
        QFETCH(double, atLeast);
        QCOMPARE(surface.alpha(), 255);
        const double ratio = Contrast::onSurface(content, surface);
        QVERIFY2(ratio >= atLeast, qPrintable(QString("%1 on %2: %3:1, wanted %4:1")
                                                  .arg(ColorText::toText(content), ColorText::toText(surface))
                                                  .arg(ratio, 0, 'f', 2)
                                                  .arg(atLeast)));
    }

    // A subtitle reads as the lesser line under its title, on every surface, and the dimmed text of an inactive
    // resource as less than the text beside it, yet still tells itself from the board's base.
    void secondaryTextRanksBelowTheText_data() {
        QTest::addColumn<AppCustomTheme>("theme");
        for (AppCustomTheme theme : allThemes)
            QTest::newRow(qPrintable(AppCustomThemes::name(theme))) << theme;
    }

    void secondaryTextRanksBelowTheText() {
        QFETCH(AppCustomTheme, theme);
        const ThemeData t = AppTheme::forCustomTheme(theme);
        const QColor text = NeumorphicConstants::getTextColor(t);
        for (const QColor& surface : {NeumorphicConstants::getBaseColor(t), NeumorphicConstants::getInputColor(t),
                                      NeumorphicConstants::getToolbarColor(t)})
            QVERIFY(Contrast::onSurface(NeumorphicConstants::getSubtitleColor(t), surface) <
                    Contrast::onSurface(text, surface));
        const QColor base = NeumorphicConstants::getBaseColor(t);
        const double inactive = Contrast::onSurface(CalendarColors::inactiveText(), base);
        QVERIFY2(inactive < Contrast::onSurface(text, base), qPrintable(QString::number(inactive)));
        QVERIFY2(inactive >= 2.0, qPrintable(QString::number(inactive)));
    }

    // The cell under a dragged engagement lights up on every theme's board, and its cards still show through.
    void dragTargetShowsOnEveryBoard_data() { secondaryTextRanksBelowTheText_data(); }

    void dragTargetShowsOnEveryBoard() {
        QFETCH(AppCustomTheme, theme);
        const QColor highlight = CalendarColors::dragTargetHighlight();
        QVERIFY(highlight.alpha() > 0 && highlight.alpha() < 128);
        const double ratio = Contrast::onSurface(highlight, AppCustomThemes::baseColor(theme));
        QVERIFY2(ratio >= 1.1, qPrintable(QString::number(ratio)));
    }

    // The action bar sits halfway between the base and the toolbar colour.
    void actionBarIsHalfwayToTheToolbar_data() { secondaryTextRanksBelowTheText_data(); }

    void actionBarIsHalfwayToTheToolbar() {
        QFETCH(AppCustomTheme, theme);
        const ThemeData t = AppTheme::forCustomTheme(theme);
        const QColor bar = NeumorphicConstants::getActionBarColor(t);
        const QColor base = NeumorphicConstants::getBaseColor(t), tool = NeumorphicConstants::getToolbarColor(t);
        QCOMPARE(bar.red(), (base.red() + tool.red()) / 2);
        QCOMPARE(bar.green(), (base.green() + tool.green()) / 2);
        QCOMPARE(bar.blue(), (base.blue() + tool.blue()) / 2);
        QCOMPARE(bar.alpha(), 255);
    }

    void parses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptRgb>("strict");
        QTest::addColumn<quint32>("lenient");
        const quint32 grey = 0xFF9E9E9E;
        // Where the two agree: the settings page's texts, bare digits and eight digits after "#".
        QTest::newRow("#RRGGBB") << "#495AB9" << OptRgb(0xFF495AB9u) << 0xFF495AB9u;
        QTest::newRow("lower case") << "#4caf50" << OptRgb(0xFF4CAF50u) << 0xFF4CAF50u;
        QTest::newRow("bare") << "00FF00" << OptRgb(0xFF00FF00u) << 0xFF00FF00u;
        QTest::newRow("#AARRGGBB") << "#8000FF00" << OptRgb(0x8000FF00u) << 0x8000FF00u;
        // Where they differ.
        QTest::newRow("two #") << "##495AB9" << OptRgb(0xFF495AB9u) << grey;
        QTest::newRow("five digits") << "12345" << OptRgb(0x00012345u) << 0x00012345u;
        QTest::newRow("seven digits") << "1234567" << OptRgb(0x01234567u) << 0xF1234567u;
        QTest::newRow("# in the middle") << "49#5AB9" << OptRgb(0xFF495AB9u) << 0xFF495AB9u;
        // Bad texts.
        QTest::newRow("empty") << "" << OptRgb() << grey;
        QTest::newRow("only #") << "#" << OptRgb() << grey;
        QTest::newRow("zz") << "zz" << OptRgb() << grey;
        QTest::newRow("name") << "red" << OptRgb() << grey;
        QTest::newRow("0x prefix") << "0xFF0000" << OptRgb() << grey;
        QTest::newRow("sign") << "-FF0000" << OptRgb() << grey;
        QTest::newRow("blank") << "#FF 000" << OptRgb() << grey;
        QTest::newRow("too long") << "#FFFFFFFFFFFFFFFFFF" << OptRgb() << grey;
        QTest::newRow("long, low bits") << "1234567890ABCDEF" << OptRgb(0x90ABCDEFu) << 0x90ABCDEFu;
    }

    void parses() {
        QFETCH(QString, text);
        const auto strict = ColorText::parseStrict(text);
        QTEST(strict ? OptRgb(strict->rgba()) : OptRgb(), "strict");
        QTEST(ColorText::parseLenient(text).rgba(), "lenient");
    }

    void colourTextIsUpperCaseWithoutAlpha() {
        QCOMPARE(ColorText::toText(QColor::fromRgba(0xFF4CAF50)), QString("#4CAF50"));
        QCOMPARE(ColorText::toText(QColor::fromRgba(0x80000a0b)), QString("#000A0B"));
        QCOMPARE(ColorText::parseStrict(ColorText::toText(QColor::fromRgba(0xFFABCDEF)))->rgba(), 0xFFABCDEFu);
    }
};

QTEST_GUILESS_MAIN(TestPalette)
#include "tst_palette.moc"
