/*
 * Checks how colours and the engagement opacity are read from a store handed in by the caller. A
 * colour is looked up under its base name plus _light or _dark, chosen by the theme, and a missing
 * or unusable value gives the default of that base and mode. The tests write raw values and
 * compare what the static readers return. They share one file, which init() empties before each
 * test and each data row.
 */
#include "core/services/preferences_store.h"
#include "core/theme/color_preferences.h"
#include "support/temp_store.h"

#include <QTest>

#include <memory>

class TestColorPreferences : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole run, and it is declared before the store so that it is destroyed
    // after it.
    TempStore _temp;
    std::unique_ptr<PreferencesStore> _store;

private slots:
    void init() {
        _store = std::make_unique<PreferencesStore>(_temp.filePath("prefs.json"));
        // The new store loads what the test before it left in the file, so the keys must be
        // cleared for the defaults to show.
        _store->clear();
    }

    void unsetKeysReadTheirModeDefault_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        // Each row holds base name, light default and dark default. The btnTextColor entries have
        // the same value in both modes.
        const QList<std::tuple<const char*, const char*, const char*>> rows{
            {"defaultEngagementColor", "#4FC3F7", "#03A9F4"},   {"defaultHolidayColor", "#FFEBEE", "#4A1F1F"},
            {"defaultTodayColor", "#FFFDE7", "#4F4723"},        {"defaultNormalRowColor", "#FAFAFA", "#1E1E1E"},
            {"defaultAlternateRowColor", "#F5F5F5", "#2C2C2C"}, {"defaultMonthSeparatorColor", "#D4D4D4", "#37474F"},
            {"defaultInactiveColor", "#CFD8DC", "#333333"},     {"defaultGridLineColor", "#E0E0E0", "#424242"},
            {"btnTextColorConfirm", "#495AB9", "#495AB9"},      {"btnTextColorDelete", "#CA2A2A", "#CA2A2A"},
            {"btnTextColorEdit", "#4C4C4C", "#4C4C4C"},         {"btnTextColorCancel", "#6E6E6E", "#6E6E6E"},
            {"btnTextColorDuplicate", "#F17100", "#F17100"},
        };
        for (const auto& [base, light, dark] : rows)
            QTest::newRow(base) << QString(base) << QString(light) << QString(dark);
    }
    void unsetKeysReadTheirModeDefault() {
        QFETCH(QString, base);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        QVERIFY(ColorPreferences::colorKeyBases().contains(base));
        // White and grey count as light themes, black and carbon as dark. QColor::name() gives
        // lower-case digits, hence toUpper() before comparing.
        for (auto theme : {AppCustomTheme::white, AppCustomTheme::grey})
            QCOMPARE(ColorPreferences::readColor(*_store, base, theme).name().toUpper(), light);
        for (auto theme : {AppCustomTheme::black, AppCustomTheme::carbon})
            QCOMPARE(ColorPreferences::readColor(*_store, base, theme).name().toUpper(), dark);
    }

    // The count equals the number of rows in the table of defaults above, so a key added to one
    // without the other is noticed.
    void tableHoldsThirteenKeysInOrder() {
        const QStringList bases = ColorPreferences::colorKeyBases();
        QCOMPARE(bases.size(), 13);
        QCOMPARE(bases.first(), QString("defaultEngagementColor"));
        QCOMPARE(bases.last(), QString("btnTextColorDuplicate"));
    }

    void boardsPaintTheirOwnLightMonthSeparator() {
        // The light value #CFCFCF is not the #D4D4D4 that readColor() gives for
        // defaultMonthSeparatorColor; in dark mode both are #37474F.
        QCOMPARE(ColorPreferences::boardMonthSeparatorDefault(false), QColor(0xCF, 0xCF, 0xCF));
        QCOMPARE(ColorPreferences::boardMonthSeparatorDefault(true), QColor(0x37, 0x47, 0x4F));
    }

    void eachModeReadsItsOwnKey() {
        _store->setString("defaultTodayColor_dark", "#123456");
        QCOMPARE(ColorPreferences::readColor(*_store, "defaultTodayColor", AppCustomTheme::carbon), QColor("#123456"));
        // A colour set for dark must not leak into light, which still reads its default.
        QCOMPARE(ColorPreferences::readColor(*_store, "defaultTodayColor", AppCustomTheme::white), QColor("#FFFDE7"));
    }

    void storedTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hash") << "#A1B2C3"
                              << "#A1B2C3";
        QTest::newRow("no hash") << "a1b2c3"
                                 << "#A1B2C3";
        // Right length and a leading hash, but G is not a hex digit, so the default of the key is
        // used.
        QTest::newRow("not hex") << "#GGGGGG"
                                 << "#F17100";
        // QColor itself would accept this name as #FFA500. The expected default shows that only
        // hex digits count as a stored colour.
        QTest::newRow("word") << "orange"
                              << "#F17100";
        // An empty text is a stored value, unlike an absent key, yet it leads to the same default.
        QTest::newRow("empty") << ""
                               << "#F17100";
    }
    void storedTexts() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Grey is a light theme, so the text has to go under the _light key to be found.
        _store->setString("btnTextColorDuplicate_light", text);
        const QColor color = ColorPreferences::readColor(*_store, "btnTextColorDuplicate", AppCustomTheme::grey);
        QCOMPARE(color.name().toUpper(), expected);
        // name() leaves out the alpha part, so full opacity needs its own check.
        QCOMPARE(color.alpha(), 255);
    }

    // The store's text getter throws on a value of another kind; the colour reader has to turn
    // that case into the default instead of passing the error on.
    void valueOfAnotherKindReadsAsDefault() {
        _store->setInt("defaultGridLineColor_light", 42);
        QCOMPARE(ColorPreferences::readColor(*_store, "defaultGridLineColor", AppCustomTheme::white),
                 QColor("#E0E0E0"));
    }

    void accentAndOpacity() {
        QCOMPARE(ColorPreferences::readAccentColor(*_store), QColor("#6674C4"));
        QCOMPARE(ColorPreferences::readEngagementBackgroundOpacity(*_store), 0.6);
        // Accent and opacity have one key each, with no part for the mode.
        _store->setString("customAccentColor", "#00FF00");
        _store->setDouble("engagementBackgroundOpacity", 0.125);
        QCOMPARE(ColorPreferences::readAccentColor(*_store), QColor("#00FF00"));
        QCOMPARE(ColorPreferences::readEngagementBackgroundOpacity(*_store), 0.125);
        _store->setString("customAccentColor", "nonsense");
        // An unreadable text gives the built-in accent, not the #00FF00 that was read before it.
        QCOMPARE(ColorPreferences::readAccentColor(*_store), QColor("#6674C4"));
    }
};

QTEST_MAIN(TestColorPreferences)
#include "tst_color_preferences.moc"
