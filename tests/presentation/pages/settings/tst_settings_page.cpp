/*
 * Checks the settings page as the user sees it and the SettingsRules behind it. A page test opens
 * the page on a PageTestContext, changes the theme, the accent or a stored colour, and then reads
 * the result from palettes, grabbed pixels, geometry and the preferences. Theme and accent travel
 * from the context's theme object to the page, and chosen values end up in the preferences, partly
 * under separate keys for light and dark. The accent is also kept in a static that outlives a
 * single test, so it is reset before each one. The rule tests need no page and are mostly fed from
 * tables.
 */
#include "core/api/api_client.h"
#include "core/theme/color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/page_factory.h"
#include "presentation/application_theme_binder.h"
#include "presentation/pages/editor/engagement_type_list_page.h"
#include "presentation/pages/settings/appearance_section.h"
#include "presentation/pages/settings/busy_dialog.h"
#include "presentation/pages/settings/engagement_colors_section.h"
#include "presentation/pages/settings/settings_choice_dialog.h"
#include "presentation/pages/settings/settings_page.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/pages/settings/settings_tile.h"
#include "presentation/pages/settings/storage_drive_section.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/pages/shell/menu_model.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"
#include "support/drive_login_browser.h"
#include "support/fake_drive_server.h"
#include "support/page_test_context.h"
#include "support/settings_page_driver.h"
#include "support/wait_until.h"
#include "support/window_titled.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTcpServer>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

using namespace SettingsPageDriver;

// The settings page's appearance: themes and colours reach everything shown, and it fits every width.
class TestSettingsPage : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test and before each of its data rows. The accent is static,
    // so without the reset a colour set by one test would leak into the expectations of the next.
    void init() { NeumorphicConstants::accentColor = NeumorphicConstants::defaultAccentColor(); }

    // The user picks a theme on the page: every text, icon and surface of the page, of its frame and of the page
    // below it takes the new theme's colours, none keeps the old one.
    void themeSwitchRecoloursEverything_data() {
        QTest::addColumn<AppCustomTheme>("from");
        QTest::addColumn<AppCustomTheme>("to");
        QTest::addColumn<int>("width");
        // Together the rows use each of the four themes as the old one and as the new one, so no
        // theme is tested only on the way in or only on the way out.
        QTest::newRow("black to white") << AppCustomTheme::black << AppCustomTheme::white << 1200;
        QTest::newRow("carbon to grey") << AppCustomTheme::carbon << AppCustomTheme::grey << 1200;
        QTest::newRow("white to black") << AppCustomTheme::white << AppCustomTheme::black << 1200;
        QTest::newRow("grey to carbon") << AppCustomTheme::grey << AppCustomTheme::carbon << 1200;
        // The narrow frame: its app bar's title and icons instead of the top menu bar.
        QTest::newRow("white to carbon, narrow") << AppCustomTheme::white << AppCustomTheme::carbon << 450;
    }

    void themeSwitchRecoloursEverything() {
        QFETCH(AppCustomTheme, from);
        QFETCH(AppCustomTheme, to);
        QFETCH(int, width);
        PageTestContext t(seed());
        ApplicationThemeBinder binder(t.theme);
        MenuModel::installMenus();
        // The old theme is set before the pages are built, so their widgets start out in its
        // colours. Only then can a colour left behind after the switch be noticed.
        t.theme.setTheme(from);
        t.window->resize(width, 800);
        // An accent found in no picture, so that the ring of the current preview can be told by its pixels.
        const QColor accent = QColor::fromRgba(0xFF00C853);
        t.theme.updateAccentColor(accent);
        const Employee admin = person(1, 5, true, true);
        // This page stays beneath the settings page during the switch and is looked at only at the
        // end, after going back.
        Page* below = PageFactory::holidaysPage(*t.context, admin);
        t.show(below);
        auto* page = static_cast<SettingsPage*>(PageFactory::settingsPage(*t.context, admin));
        auto pushed = t.navigator().push(page);
        Q_UNUSED(pushed);
        // Both conditions are needed: the page must be loaded, and no task may still be running
        // that could change a text or a colour during the checks.
        QTRY_VERIFY_WITH_TIMEOUT(page->isLoaded() && page->runningTasks() == 0, 30000);

        QTest::mouseClick(page->appearance()->themeButton(to), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.theme.customTheme(), to, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(page->runningTasks() == 0, 30000);
        // Handles the events the switch has queued, so that the colours read below are the settled
        // ones.
        QCoreApplication::processEvents();

        // The expected colours are worked out from the new theme itself, not read from the page,
        // so the page cannot confirm its own mistake.
        const ThemeData theme = AppTheme::forCustomTheme(to);
        const QColor text = NeumorphicConstants::getTextColor(theme);
        const QColor subtitle = NeumorphicConstants::getSubtitleColor(theme);
        const QColor icon = NeumorphicConstants::getIconColor(theme);
        // Red and orange mark warnings and are the same in each theme.
        const QColor red = QColor::fromRgba(0xFFF44336);
        const QColor orange = QColor::fromRgba(0xFFFF9800);
        // Tiles whose mark has a colour of its own; a tile missing here is expected in the theme's
        // icon colour. The button colours are asked for after the switch, so they are the values
        // that hold under the new theme.
        const QHash<QString, QColor> ownMarks{
            {"Ripristina impostazioni", orange},
            {"Elimina Azienda", red},
            {"Colore Generico Selettori", accent},
            {"Conferma/Salva/Seleziona", page->colorOf(ColorPreferences::btnTextColorConfirm)},
            {"Elimina", page->colorOf(ColorPreferences::btnTextColorDelete)},
            {"Modifica", page->colorOf(ColorPreferences::btnTextColorEdit)},
            {"Annulla/Indietro", page->colorOf(ColorPreferences::btnTextColorCancel)},
            {"Duplica", page->colorOf(ColorPreferences::btnTextColorDuplicate)}};
        // Whether the version tile is red depends on the versions the page shows, so the test
        // applies the same rule to them instead of assuming an answer.
        const bool update =
            SettingsRules::isUpdateAvailable(page->values().currentVersion, page->values().latestVersion);
        const QString note("Questi colori si applicano alle griglie dei calendari veicoli e operatori.");
        // The order must follow the values of AppCustomTheme, because the name of the current
        // theme is picked with themeNames[int(to)].
        const QStringList themeNames{"White", "Grey", "Black", "Carbon"};

        int texts = 0;
        int icons = 0;
        for (QLabel* label : page->findChildren<QLabel*>()) {
            // Visibility is judged relative to the page, so a label hidden inside it is skipped,
            // whatever the state of the windows around it.
            if (!label->isVisibleTo(page))
                continue;
            // Stays null for a label outside the tiles, such as a heading; the tests on tile below
            // rely on that.
            SettingsTile* tile = nullptr;
            for (const QString& title : page->tileTitles())
                if (page->tile(title)->isAncestorOf(label))
                    tile = page->tile(title);
            if (!label->text().isEmpty()) {
                // The first matching case decides: the fixed grey note, the names under the theme
                // previews, the two slider values, then a tile's subtitle. Whatever is left must
                // have the plain text colour.
                QColor expected = text;
                if (label->text() == note)
                    expected = QColor::fromRgba(0xFF9E9E9E);
                else if (themeNames.contains(label->text()))
                    expected = label->text() == themeNames[int(to)] ? accent : text;
                else if (label == page->appearance()->timeoutValueLabel() ||
                         label == page->engagementColors()->opacityValueLabel())
                    expected = icon;
                else if (tile && label == tile->subtitleLabel())
                    expected = tile->title() == "Elimina Azienda" || (tile->title() == "Versione Scaricabile" && update)
                                   ? red
                                   : subtitle;
                // WindowText is the palette role a QLabel draws plain text with, so it tells the
                // colour without looking at pixels.
                QVERIFY2(label->palette().color(QPalette::WindowText) == expected,
                         qPrintable(label->text() + ": " +
                                    label->palette().color(QPalette::WindowText).name(QColor::HexArgb) + " for " +
                                    expected.name(QColor::HexArgb)));
                ++texts;
            } else if (!label->pixmap().isNull()) {
                // A pixmap takes no colour from the palette, so marks and icons are judged by what
                // is actually drawn. Labels with neither text nor pixmap are passed over.
                const QColor expected = tile && label == tile->markLabel() ? ownMarks.value(tile->title(), icon) : icon;
                QVERIFY2(drawnIn(label, expected),
                         qPrintable((tile ? tile->title() : QString("icon")) + " for " + expected.name()));
                ++icons;
            }
        }
        // Lower limits for both counts: without them the loop would also succeed if it found
        // hardly any labels.
        QVERIFY(texts > 60);
        QVERIFY(icons > 25);
        // The contents of these buttons are not judged by the label loop's rules, so their colour
        // is asked for directly.
        QCOMPARE(page->appearance()->defaultPageButton()->contentColor(), text);
        QCOMPARE(page->appearance()->menuTypeButton()->contentColor(), text);
        QCOMPARE(page->storage()->reconnectButton()->contentColor(), accent);
        // The current theme's preview, and only it, ringed in the accent.
        for (AppCustomTheme each :
             {AppCustomTheme::white, AppCustomTheme::grey, AppCustomTheme::black, AppCustomTheme::carbon}) {
            // The accent occurs in no preview picture, so its pixels can only come from the ring:
            // more than 200 for the current theme and not a single one for the other three.
            const int ring = pixelsOf(page->appearance()->themeButton(each)->grab().toImage(), accent);
            QVERIFY2(each == to ? ring > 200 : ring == 0, qPrintable(QString::number(ring)));
        }
        // The narrow frame has no top menu bar to check, so the row of width 450 ends here.
        if (width < MainScaffold::wideBreakpoint)
            return;
        checkTopMenuBar(page, theme);
        // A failed check inside the helper returns only from the helper. Without this question the
        // test would run on after a failure.
        if (QTest::currentTestFailed())
            return;

        // The page below, uncovered, shows the new theme as well.
        QVERIFY(t.navigator().back());
        QTRY_COMPARE_WITH_TIMEOUT(t.currentPage(), below, 30000);
        checkTopMenuBar(below, theme);
    }

    // Sliders, drop-down lists and selections take the accent, not the theme's primary colour.
    void accentReachesSlidersAndDropDowns() {
        PageTestContext t(seed());
        ApplicationThemeBinder binder(t.theme);
        SettingsPage* page = open(t, person(1, 5, true, true));
        const QColor green = QColor::fromRgba(0xFF2E7D32);
        // The accent is changed while the page is open, so the controls have to follow a change
        // and not just start out right.
        t.theme.updateAccentColor(green);
        QCoreApplication::processEvents();
        QCOMPARE(page->engagementColors()->opacitySlider()->palette().color(QPalette::Highlight), green);
        QCOMPARE(page->appearance()->timeoutSlider()->palette().color(QPalette::Highlight), green);
        // The drop-down list is a view of its own with its own palette, so it is asked rather than
        // the combo box.
        QCOMPARE(page->storage()->storageBox()->view()->palette().color(QPalette::Highlight), green);
        // The filled part of the groove is drawn in it.
        const QImage slider = page->engagementColors()->opacitySlider()->grab().toImage();
        int greenish = 0;
        for (int y = 0; y < slider.height(); ++y)
            for (int x = 0; x < slider.width(); ++x) {
                const QColor c = slider.pixelColor(x, y);
                // The green has a hue of about 123, so hues from 112 to 134 count, which leaves
                // room for blended edges. The saturation limit drops pale pixels, and greys fall
                // out as well because Qt gives them the hue -1.
                greenish += std::abs(c.hue() - green.hue()) < 12 && c.saturation() > 100 ? 1 : 0;
            }
        QVERIFY2(greenish > 20, qPrintable(QString::number(greenish)));
    }

    // The page from the smallest window up: nothing is cut or spills out of its parent, no sideways scrolling,
    // every text shown whole.
    void fitsEveryWidth_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("450") << 450;
        QTest::newRow("700") << 700;
        QTest::newRow("800") << 800;
        QTest::newRow("1200") << 1200;
    }

    void fitsEveryWidth() {
        QFETCH(int, width);
        PageTestContext t(seed());
        // The menus are installed before the page is opened, so the page is measured with its menu
        // bar filled.
        MenuModel::installMenus();
        t.window->resize(width, 800);
        SettingsPage* page = open(t, person(1, 5, true, true));
        // The wait makes sure the page really has the width under test; a page that cannot shrink
        // that far fails here.
        QTRY_COMPARE_WITH_TIMEOUT(page->width(), width, 30000);
        QCoreApplication::processEvents();

        // The top menu bar's row scrolls sideways without a scroll bar by design where it does not fit.
        const QWidget* topMenuRow = page->findChild<TopMenuBar*>()->scrollArea()->widget();
        for (QScrollArea* area : page->findChildren<QScrollArea*>()) {
            if (!area->isVisibleTo(page) || area->widget() == topMenuRow)
                continue;
            QVERIFY(!area->horizontalScrollBar()->isVisible());
            // A hidden scroll bar alone proves little, as it can be switched off, so the content's
            // width is compared with the viewport as well.
            QVERIFY2(area->widget()->width() <= area->viewport()->width(), qPrintable(describe(area->widget())));
        }
        int checked = 0;
        for (QWidget* child : page->findChildren<QWidget*>()) {
            // Child windows are left out because their geometry is in screen coordinates and not
            // in those of the parent. The menu row is skipped together with its contents, since it
            // may be wider than its view.
            if (!child->isVisibleTo(page) || child->isWindow() || child == topMenuRow ||
                topMenuRow->isAncestorOf(child))
                continue;
            QWidget* parent = child->parentWidget();
            // True when the parent is the viewport of a scroll area, which makes the child its
            // scrolled content. Only such a child may reach beyond its parent, and only downwards
            // or upwards.
            const bool scrolled = parent->parentWidget() && qobject_cast<QScrollArea*>(parent->parentWidget()) &&
                                  qobject_cast<QScrollArea*>(parent->parentWidget())->viewport() == parent;
            const QRect inside = parent->rect();
            const QRect at = child->geometry();
            // The content of a scroll area is taller than its view by design; across it must fit.
            const bool fits = scrolled ? at.left() >= 0 && at.right() <= inside.right() : inside.contains(at);
            QVERIFY2(fits, qPrintable(describe(child) + " in " + describe(parent)));
            if (auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty()) {
                // A wrapping label needs a height that depends on its width, so that height is
                // compared. A label on one line is whole when it is at least as wide as its size
                // hint.
                if (label->wordWrap())
                    QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(describe(label)));
                else
                    QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(describe(label)));
            }
            ++checked;
        }
        // Guards against passing because almost nothing was visible and therefore nothing was
        // measured.
        QVERIFY(checked > 100);
        // Not each tile has a trailing widget; where there is one it must keep its minimum width
        // and not be squeezed by a long title.
        for (const QString& title : page->tileTitles())
            if (QWidget* trailing = page->tile(title)->trailing())
                QVERIFY2(trailing->width() >= trailing->minimumSizeHint().width(), qPrintable(title));
    }

    // The value goes to the nearest multiple of 5, halves upwards, and stays within 5 and 30: 17 /
    // 5 = 3.4 gives 3 and so 15, 17.5 / 5 = 3.5 gives 4 and so 20. A slider at 1 would round to 0
    // and is raised to 5.
    void timeoutRounding_data() {
        QTest::addColumn<double>("slider");
        QTest::addColumn<int>("stored");
        QTest::newRow("17") << 17.0 << 15;
        QTest::newRow("17.5") << 17.5 << 20;
        QTest::newRow("27.6") << 27.6 << 30;
        QTest::newRow("low end") << 5.0 << 5;
        QTest::newRow("high end") << 30.0 << 30;
        QTest::newRow("below") << 1.0 << 5;
    }
    void timeoutRounding() {
        QFETCH(double, slider);
        QFETCH(int, stored);
        QCOMPARE(SettingsRules::roundedTimeout(slider), stored);
    }

    void updateAvailable_data() {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("available");
        // As text 1.10.0 sorts before 1.4.2, so this row holds only if the parts are compared as
        // numbers. The date after the version must not disturb the reading.
        QTest::newRow("numbers not text") << "Versione 1.4.2"
                                          << "Versione 1.10.0 del 01/02/2026" << true;
        QTest::newRow("older latest") << "Versione 2.0.0"
                                      << "Versione 1.9.9 del 01/02/2026" << false;
        QTest::newRow("equal") << "Versione 1.2.3"
                               << "Versione 1.2.3 del 01/02/2026" << false;
        QTest::newRow("build suffix") << "Versione 1.2.3+45"
                                      << "Versione 1.2.4 del 01/02/2026" << true;
        // The part after the plus sign does not count: 1.2.3+45 equals 1.2.3 and is neither older
        // nor newer.
        QTest::newRow("build suffix equal") << "Versione 1.2.3+45"
                                            << "Versione 1.2.3 del 01/02/2026" << false;
        // Text without a version, on either side, must never announce an update, even with 9.9.9
        // on the other side.
        QTest::newRow("loading") << "Caricamento..."
                                 << "Versione 9.9.9 del 01/02/2026" << false;
        QTest::newRow("error") << "Versione 1.0.0"
                               << "Errore caricamento" << false;
    }
    void updateAvailable() {
        QFETCH(QString, installed);
        QFETCH(QString, latest);
        QFETCH(bool, available);
        QCOMPARE(SettingsRules::isUpdateAvailable(installed, latest), available);
    }

    void labels() {
        QCOMPARE(SettingsRules::opacityLabel(0.0), QString("0%"));
        // 12.5 percent is shown as 13, so halves round upwards.
        QCOMPARE(SettingsRules::opacityLabel(0.125), QString("13%"));
        QCOMPARE(SettingsRules::opacityLabel(1.0), QString("100%"));
        QCOMPARE(SettingsRules::defaultPageLabel("monthly_calendar"), QString("Calendario Mensile"));
        // An unknown page code falls back to the label of the dashboard instead of showing the
        // code.
        QCOMPARE(SettingsRules::defaultPageLabel("boh"), QString("Dashboard"));
        QCOMPARE(SettingsRules::menuTypeLabel("RAPIDO"), QString("Standard"));
    }

    void colourChosenInADarkThemeIsOnlyThatModes() {
        PageTestContext t(seed());
        t.theme.setTheme(AppCustomTheme::carbon);
        auto* page = open(t, person(3, 5, false));
        // Nothing has been picked yet, so this is the default for dark themes; the light default,
        // expected further down, is #FFFDE7.
        QCOMPARE(page->colorOf("defaultTodayColor"), QColor("#4F4723"));
        pickColor(t, page, "Colore giorno corrente", QColor("#112233"));
        // The key ends in the mode, not in the theme's name. The light key must stay absent, or
        // the light default would be lost.
        QCOMPARE(t.prefs.getString("defaultTodayColor_dark"), std::optional<QString>("#112233"));
        QVERIFY(!t.prefs.contains("defaultTodayColor_light"));
        QCOMPARE(page->tile("Colore giorno corrente")->markColor(), QColor("#112233"));

        QTest::mouseClick(page->appearance()->themeButton(AppCustomTheme::white), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page->colorOf("defaultTodayColor"), QColor("#FFFDE7"), 30000);
        QCOMPARE(page->tile("Colore giorno corrente")->markColor(), QColor("#FFFDE7"));
        QTest::mouseClick(page->appearance()->themeButton(AppCustomTheme::black), Qt::LeftButton);
        // Black is the other dark theme and shares its stored colours with carbon, so the choice
        // made there appears again.
        QTRY_COMPARE_WITH_TIMEOUT(page->colorOf("defaultTodayColor"), QColor("#112233"), 30000);
    }

    void headerColoursAreRemovedOnOpeningAndThemeChanges() {
        PageTestContext t(seed());
        t.prefs.setString("defaultHeaderColor_light", "#010101");
        t.prefs.setString("defaultHeaderColor_dark", "#020202");
        t.prefs.setString("defaultTodayColor_light", "#030303");
        // The unreadable text is put under the dark key only, so it has no effect until the theme
        // changes to black below.
        t.prefs.setString("defaultTodayColor_dark", "not a colour");
        auto* page = open(t, person(3, 5, false));
        QVERIFY(!t.prefs.contains("defaultHeaderColor_light"));
        QVERIFY(!t.prefs.contains("defaultHeaderColor_dark"));
        QCOMPARE(page->colorOf("defaultTodayColor"), QColor("#030303"));
        // Taken after opening, when the header colours are already gone, so the list holds just
        // the keys that must survive the theme change.
        const QStringList keys = t.prefs.keys();

        // The key is put back while the page is open, so its second removal can only come from the
        // theme change.
        t.prefs.setString("defaultHeaderColor_dark", "#020202");
        t.theme.setTheme(AppCustomTheme::black);
        QTRY_VERIFY_WITH_TIMEOUT(!t.prefs.contains("defaultHeaderColor_dark"), 30000);
        // An unreadable stored text shows its default.
        QCOMPARE(page->colorOf("defaultTodayColor"), QColor("#4F4723"));
        QVERIFY(t.prefs.contains("defaultTodayColor_light"));
        // Falling back to the default affects only what is shown; the unreadable text itself stays
        // stored.
        QVERIFY(t.prefs.contains("defaultTodayColor_dark"));
        for (const QString& key : keys)
            QVERIFY2(t.prefs.contains(key), qPrintable(key));
    }

    void opacitySliderStoresTheUnroundedValue() {
        PageTestContext t(seed());
        auto* page = open(t, person(1, 5, true, true));
        QCOMPARE(page->engagementColors()->opacityValueLabel()->text(), QString("60%"));
        // The slider counts in thousandths, so 125 means 0.125. The label rounds that to 13%,
        // while the preferences keep 0.125; storing the rounded value would give 0.13.
        page->engagementColors()->opacitySlider()->setValue(125);
        QCOMPARE(page->engagementColors()->opacityValueLabel()->text(), QString("13%"));
        QCOMPARE(t.prefs.getDouble("engagementBackgroundOpacity"), std::optional<double>(0.125));
        // Both ends are tried as well: 0 gives 0% and 1000 gives 100%, stored as 1.0.
        page->engagementColors()->opacitySlider()->setValue(0);
        QCOMPARE(page->engagementColors()->opacityValueLabel()->text(), QString("0%"));
        page->engagementColors()->opacitySlider()->setValue(1000);
        QCOMPARE(page->engagementColors()->opacityValueLabel()->text(), QString("100%"));
        QCOMPARE(t.prefs.getDouble("engagementBackgroundOpacity"), std::optional<double>(1.0));
    }

    void accentStaysAcrossThemesAndTheCurrentThemeWritesNothing() {
        PageTestContext t(seed());
        t.theme.setTheme(AppCustomTheme::grey);
        auto* page = open(t, person(3, 5, false));
        pickColor(t, page, "Colore Generico Selettori", QColor("#00AA00"));
        // The accent has one key without a light or dark ending, which is why it survives the
        // theme changes below.
        QCOMPARE(t.prefs.getString("customAccentColor"), std::optional<QString>("#00AA00"));
        // The page must have taken over the new accent before the file is read, so that a write
        // belonging to the pick is not mistaken for one caused by the tap.
        QTRY_COMPARE_WITH_TIMEOUT(page->values().accentColor, QColor("#00AA00"), 30000);

        QFile::remove(t.prefs.filePath() + ".probe");
        // The whole file is kept as text, so a write that changes any entry at all shows in the
        // comparison.
        const QString before = [&] {
            QFile f(t.prefs.filePath());
            f.open(QIODevice::ReadOnly);
            return QString::fromUtf8(f.readAll());
        }();
        // The tap sets the theme inside the click: a write would be in the file now.
        QTest::mouseClick(page->appearance()->themeButton(AppCustomTheme::grey), Qt::LeftButton);
        QFile after(t.prefs.filePath());
        after.open(QIODevice::ReadOnly);
        QCOMPARE(QString::fromUtf8(after.readAll()), before);

        // One dark and one light theme, so the accent is seen to hold in both modes, in the page's
        // values as well as in the static the widgets draw with.
        for (auto theme : {AppCustomTheme::carbon, AppCustomTheme::white}) {
            QTest::mouseClick(page->appearance()->themeButton(theme), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(t.theme.customTheme(), theme, 30000);
            QCOMPARE(page->values().accentColor, QColor("#00AA00"));
            QCOMPARE(NeumorphicConstants::accentColor, QColor("#00AA00"));
        }
    }
};

// Supplies main with a GUI application, which the widgets above need; the moc include after it
// belongs to the class declared in this file.
QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
