/*
 * Checks how ThemeProvider restores, changes and stores the theme and accent colour, and how
 * ButtonColorPreferences reads its per-theme keys. Before each test or data row, init() gives an
 * emptied store and the default accent; loadedProvider() then writes the wanted preferences,
 * builds a provider on that store and waits until it has loaded. The accent lives in the static
 * NeumorphicConstants::accentColor, shared by every provider and test, so results are read from
 * there as well as from the provider and the store. A provider keeps working on the store it was
 * given, so it has to go before init() replaces that store.
 */
#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/theme/button_color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "support/temp_store.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using Prefs = QMap<QString, QString>;

class TestThemeProvider : public QObject {
    Q_OBJECT

private:
    // Declared before _store so that it is destroyed after it: the store's file lies under this
    // path.
    TempStore _temp;
    std::unique_ptr<PreferencesStore> _store;

    // Preferences must be in the store before the provider is built, as it reads them while
    // loading. Loading ends after the constructor returns, so a spy attached in between still
    // catches its signal; the count is taken as soon as isLoaded() turns true. Keys already in the
    // store stay, so an empty map loads what a test wrote itself.
    std::unique_ptr<ThemeProvider> loadedProvider(const Prefs& prefs, int* notifications = nullptr) {
        for (auto it = prefs.begin(); it != prefs.end(); ++it)
            _store->setString(it.key(), it.value());
        auto provider = std::make_unique<ThemeProvider>(_store.get());
        QSignalSpy spy(provider.get(), &ThemeProvider::changed);
        waitUntil([&] { return provider->isLoaded(); });
        if (notifications)
            *notifications = int(spy.count());
        return provider;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row. The file path
    // is the same every time, so clear() drops what an earlier row left, and the static accent is
    // put back because a row such as "accent #" changes it for the whole process.
    void init() {
        _store = std::make_unique<PreferencesStore>(_temp.filePath("prefs.json"));
        _store->clear();
        NeumorphicConstants::accentColor = NeumorphicConstants::defaultAccentColor();
    }

    void loadsTheRememberedChoice_data() {
        QTest::addColumn<Prefs>("prefs");
        QTest::addColumn<AppCustomTheme>("theme");
        QTest::addColumn<quint32>("accent");
        const quint32 def = 0xFF6674C4;
        QTest::newRow("empty") << Prefs{} << AppCustomTheme::grey << def;
        QTest::newRow("white") << Prefs{{"appCustomTheme", "white"}} << AppCustomTheme::white << def;
        QTest::newRow("carbon") << Prefs{{"appCustomTheme", "carbon"}} << AppCustomTheme::carbon << def;
        // themeMode counts only when appCustomTheme is absent: "dark" gives black and "light"
        // gives grey.
        QTest::newRow("mode dark") << Prefs{{"themeMode", "dark"}} << AppCustomTheme::black << def;
        QTest::newRow("mode light") << Prefs{{"themeMode", "light"}} << AppCustomTheme::grey << def;
        QTest::newRow("mode ignored") << Prefs{{"appCustomTheme", "black"}, {"themeMode", "light"}}
                                      << AppCustomTheme::black << def;
        // A stored name that matches no theme gives grey and does not fall back to themeMode,
        // which would have given black here.
        QTest::newRow("unknown name") << Prefs{{"appCustomTheme", "blue"}, {"themeMode", "dark"}}
                                      << AppCustomTheme::grey << def;
        QTest::newRow("accent #") << Prefs{{"customAccentColor", "#00FF00"}} << AppCustomTheme::grey << 0xFF00FF00u;
        QTest::newRow("accent bare") << Prefs{{"customAccentColor", "00FF00"}} << AppCustomTheme::grey << 0xFF00FF00u;
        // Eight digits are read as alpha first, so #8000FF00 keeps its alpha of 0x80.
        QTest::newRow("accent alpha") << Prefs{{"customAccentColor", "#8000FF00"}} << AppCustomTheme::grey
                                      << 0x8000FF00u;
        QTest::newRow("accent bad") << Prefs{{"customAccentColor", "xyz"}} << AppCustomTheme::grey << def;
    }

    void loadsTheRememberedChoice() {
        QFETCH(Prefs, prefs);
        QFETCH(AppCustomTheme, theme);
        QFETCH(quint32, accent);
        int notifications = 0;
        auto provider = loadedProvider(prefs, &notifications);
        QCOMPARE(provider->customTheme(), theme);
        QCOMPARE(NeumorphicConstants::accentColor.rgba(), accent);
        // Exactly one signal per load, even when the store was empty and nothing differs from the
        // defaults.
        QCOMPARE(notifications, 1);
    }

    // No event loop runs between the constructor and the checks, so the stored carbon is not
    // applied yet and the provider still shows grey.
    void startsGreyBeforeLoading() {
        _store->setString("appCustomTheme", "carbon");
        ThemeProvider provider(_store.get());
        QCOMPARE(provider.customTheme(), AppCustomTheme::grey);
        QVERIFY(!provider.isLoaded());
    }

    // An int under appCustomTheme counts as no value, so themeMode decides and gives black; an
    // unknown string under the same key would give grey.
    void wrongKindReadsAsAbsent() {
        _store->setInt("appCustomTheme", 3);
        _store->setString("themeMode", "dark");
        auto provider = loadedProvider({});
        QCOMPARE(provider->customTheme(), AppCustomTheme::black);
    }

    void setThemeNotifiesThenWrites() {
        auto provider = loadedProvider({});
        QSignalSpy spy(provider.get(), &ThemeProvider::changed);
        // Starts as true so that the check below also fails if the slot is never called. The slot
        // runs inside the emission, on the same thread, and so sees the store as it is at that
        // moment.
        bool writtenBeforeNotification = true;
        connect(provider.get(), &ThemeProvider::changed, this,
                [&] { writtenBeforeNotification = _store->contains("appCustomTheme"); });
        provider->setTheme(AppCustomTheme::carbon);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!writtenBeforeNotification);
        QCOMPARE(_store->getString("appCustomTheme"), QString("carbon"));
        // themeMode is written along with the name, as dark for carbon and light for white, so the
        // two keys stay in agreement.
        QCOMPARE(_store->getString("themeMode"), QString("dark"));
        const ThemeData theme = AppTheme::forCustomTheme(provider->customTheme());
        QCOMPARE(NeumorphicConstants::getBaseColor(theme).rgba(), 0xFF3E3C39u);
        QCOMPARE(NeumorphicConstants::getInputColor(theme).rgba(), 0xFF33312Eu);
        QCOMPARE(NeumorphicConstants::getToolbarColor(theme).rgba(), 0xFF504D49u);
        QCOMPARE(NeumorphicConstants::getShadowLightColor(theme)->rgba(), 0x77FFFFFFu);

        provider->setTheme(AppCustomTheme::white);
        QCOMPARE(_store->getString("themeMode"), QString("light"));
        QCOMPARE(spy.count(), 2);
    }

    // An empty store loads grey, so choosing grey is no change: no signal, and neither key is
    // created.
    void setThemeToTheShownOneDoesNothing() {
        auto provider = loadedProvider({});
        QSignalSpy spy(provider.get(), &ThemeProvider::changed);
        provider->setTheme(AppCustomTheme::grey);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!_store->contains("appCustomTheme"));
        QVERIFY(!_store->contains("themeMode"));
    }

    // Unlike setTheme(), the same colour given twice is announced twice. The stored text is upper
    // case without the alpha: 0xFF4CAF50 becomes "#4CAF50". The second provider gets no new
    // preferences and loads the text the first one wrote.
    void updateAccentColorAlwaysNotifiesAndWritesUpperCase() {
        auto provider = loadedProvider({});
        QSignalSpy spy(provider.get(), &ThemeProvider::changed);
        provider->updateAccentColor(QColor::fromRgba(0xFF4CAF50));
        QCOMPARE(_store->getString("customAccentColor"), QString("#4CAF50"));
        provider->updateAccentColor(QColor::fromRgba(0xFF4CAF50));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(NeumorphicConstants::accentColor.rgba(), 0xFF4CAF50u);
        auto reloaded = loadedProvider({});
        QCOMPARE(NeumorphicConstants::accentColor.rgba(), 0xFF4CAF50u);
    }

    // The suffix follows the theme's brightness, not its name: white and grey share _light, black
    // and carbon share _dark.
    void buttonColorsUseTheThemeSuffix_data() {
        QTest::addColumn<AppCustomTheme>("theme");
        QTest::addColumn<QString>("key");
        QTest::newRow("white") << AppCustomTheme::white << "btnTextColorCancel_light";
        QTest::newRow("grey") << AppCustomTheme::grey << "btnTextColorCancel_light";
        QTest::newRow("black") << AppCustomTheme::black << "btnTextColorCancel_dark";
        QTest::newRow("carbon") << AppCustomTheme::carbon << "btnTextColorCancel_dark";
    }

    void buttonColorsUseTheThemeSuffix() {
        QFETCH(AppCustomTheme, theme);
        QFETCH(QString, key);
        _store->setString(key, "#123456");
        // load() takes the key without a suffix and adds the theme's own; only the suffixed key is
        // stored, so finding #123456 proves which one was read.
        const auto colors = ButtonColorPreferences::load({ButtonColorPreferences::btnTextColorCancel}, theme,
                                                         ButtonColorPreferences::Parse::Strict, *_store);
        QCOMPARE(colors[0]->rgba(), 0xFF123456u);
    }

    // One entry comes back per key, in the order asked. Absent keys give their defaults, but a
    // text that cannot be read leaves its own entry and the later ones empty: "rosso" in second
    // place spares the first colour, while "#GG0000" in first place also blanks the second,
    // although "#00AA00" is readable. An int in place of a text has the same effect.
    void buttonColorsDefaultsAndStopAtAnUnreadableText() {
        const QStringList keys{ButtonColorPreferences::btnTextColorCancel, ButtonColorPreferences::btnTextColorDelete};
        auto load = [&] {
            return ButtonColorPreferences::load(keys, AppCustomTheme::grey, ButtonColorPreferences::Parse::Strict,
                                                *_store);
        };
        auto colors = load();
        QCOMPARE(colors[0]->rgba(), 0xFF6E6E6Eu);
        QCOMPARE(colors[1]->rgba(), 0xFFCA2A2Au);

        _store->setString("btnTextColorDelete_light", "rosso");
        colors = load();
        QCOMPARE(colors[0]->rgba(), 0xFF6E6E6Eu);
        QVERIFY(!colors[1]);

        _store->setString("btnTextColorCancel_light", "#GG0000");
        _store->setString("btnTextColorDelete_light", "#00AA00");
        colors = load();
        QVERIFY(!colors[0]);
        QVERIFY(!colors[1]);

        _store->setInt("btnTextColorCancel_light", 5);
        colors = load();
        QVERIFY(!colors[0]);
        QVERIFY(!colors[1]);
    }
};

QTEST_GUILESS_MAIN(TestThemeProvider)
#include "tst_theme_provider.moc"
