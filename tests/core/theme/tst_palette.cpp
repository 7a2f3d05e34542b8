#include "core/constants/calendar_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_text.h"
#include "core/theme/neumorphic_constants.h"

#include <QTest>

#include <optional>

using OptRgb = std::optional<quint32>;
Q_DECLARE_METATYPE(OptRgb)

class TestPalette : public QObject {
    Q_OBJECT

private slots:
    void themeValues() {
        QCOMPARE(AppCustomThemes::toString(AppCustomTheme::carbon), QString("AppCustomTheme.carbon"));
        QVERIFY(!AppCustomThemes::isDark(AppCustomTheme::grey));
        QVERIFY(AppCustomThemes::isDark(AppCustomTheme::black));
        QCOMPARE(AppTheme::forCustomTheme(AppCustomTheme::white).colorScheme.surface.rgba(), 0xFFECEADDu);
        QCOMPARE(AppTheme::lightTheme().scaffoldBackground.rgba(), 0xFFF8F8F8u);
        QVERIFY(AppTheme::blackTheme().colorScheme.dark);
        QCOMPARE(CalendarColors::dragTargetHighlight().alpha(), 77);
    }

    void getters_data() {
        QTest::addColumn<AppCustomTheme>("theme");
        QTest::addColumn<quint32>("base");
        QTest::addColumn<quint32>("text");
        QTest::addColumn<quint32>("subtitle");
        QTest::addColumn<quint32>("icon");
        QTest::addColumn<OptRgb>("light");
        QTest::addColumn<OptRgb>("lightInset");
        QTest::addColumn<quint32>("input");
        QTest::addColumn<quint32>("toolbar");
        QTest::addColumn<OptRgb>("adjusted");
        const OptRgb none;
        QTest::newRow("white") << AppCustomTheme::white << 0xFFECEADDu << 0xDD000000u << 0x8A000000u << 0xFF9E9E9Eu
                               << none << none << 0xFFF5F4EEu << 0xFFF5F4EEu << none;
        QTest::newRow("grey") << AppCustomTheme::grey << 0xFFE0E5ECu << 0xDD000000u << 0x8A000000u << 0xFF9E9E9Eu
                              << none << none << 0xFFE9EFF3u << 0xFFE9EFF3u << none;
        QTest::newRow("black") << AppCustomTheme::black << 0xFF2D2F33u << 0xFFFFFFFFu << 0xB3FFFFFFu << 0xFFFFFFFFu
                               << OptRgb(0xFF4B4D52u) << OptRgb(0xFF25272Au) << 0xFF26282Bu << 0xFF26282Bu
                               << OptRgb(0x59FFFFFFu);
        QTest::newRow("carbon") << AppCustomTheme::carbon << 0xFF3E3C39u << 0xFFFFFFFFu << 0xB3FFFFFFu << 0xFFFFFFFFu
                                << OptRgb(0x77FFFFFFu) << OptRgb(0xFF25272Au) << 0xFF33312Eu << 0xFF504D49u
                                << OptRgb(0x59FFFFFFu);
    }

    void getters() {
        QFETCH(AppCustomTheme, theme);
        const ThemeData t = AppTheme::forCustomTheme(theme);
        auto opt = [](const std::optional<QColor>& c) { return c ? OptRgb(c->rgba()) : OptRgb(); };
        QTEST(NeumorphicConstants::getBaseColor(t).rgba(), "base");
        QTEST(NeumorphicConstants::getTextColor(t).rgba(), "text");
        QTEST(NeumorphicConstants::getSubtitleColor(t).rgba(), "subtitle");
        QTEST(NeumorphicConstants::getIconColor(t).rgba(), "icon");
        QTEST(opt(NeumorphicConstants::getShadowLightColor(t)), "light");
        QTEST(opt(NeumorphicConstants::getShadowLightColorInset(t)), "lightInset");
        QTEST(NeumorphicConstants::getInputColor(t).rgba(), "input");
        QTEST(NeumorphicConstants::getToolbarColor(t).rgba(), "toolbar");
        QTEST(opt(NeumorphicConstants::getAdjustedShadowLightColor(t)), "adjusted");
        // The action bar sits halfway between the base and the toolbar colour.
        const QColor bar = NeumorphicConstants::getActionBarColor(t);
        const QColor base = NeumorphicConstants::getBaseColor(t), tool = NeumorphicConstants::getToolbarColor(t);
        QCOMPARE(bar.red(), (base.red() + tool.red()) / 2);
        QCOMPARE(bar.blue(), (base.blue() + tool.blue()) / 2);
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
