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

using Json = nlohmann::ordered_json;

namespace {
Json employeeRow(int id, int company, int admin, int creator = 0, int active = 1) {
    return {{"EM01_ID", id},
            {"EM01_ID_CM01", company},
            {"EM01_MOBILE_PHONE", "33300" + std::to_string(id)},
            {"EM01_ISACTIVE", active},
            {"EM01_ISADMIN", admin},
            {"EM01_NAME", "Nome"},
            {"EM01_SURNAME", "Cognome"},
            {"EM01_HIDDEN", 0},
            {"EM01_ISDELETED", 0},
            {"EM01_POSITION", double(id)},
            {"EM01_COMPANY_CREATOR", creator},
            {"EM01_IMG_EXT", ""}};
}

Json seed(int secondAdminActive = 1) {
    return {{"CM01",
             {{{"CM01_ID", 5},
               {"CM01_COMPANY_NAME", "Trasporti Rossi"},
               {"CM01_ISDELETED", 0},
               {"CM01_STORAGE_SERVICE", 1},
               {"CM01_GOOGLEDRIVE_ACTIVE", 1},
               {"CM01_GOOGLEDRIVE_ID", "root-1"},
               {"CM01_GOOGLEDRIVE_TOKEN", "token-1"}}}},
            {"EM01", {employeeRow(1, 5, 1, 1), employeeRow(2, 5, 1, 0, secondAdminActive), employeeRow(3, 5, 0)}}};
}

Employee person(int id, int company, bool admin, bool creator = false) {
    Employee e;
    e.id = id;
    e.companyId = company;
    e.isAdmin = admin;
    e.isActive = true;
    e.companyCreator = creator;
    e.name = "Nome";
    e.surname = "Cognome";
    return e;
}

SettingsPage* open(PageTestContext& t, const Employee& who) {
    auto* page = static_cast<SettingsPage*>(PageFactory::settingsPage(*t.context, who));
    t.show(page);
    if (!waitUntil([&] { return page->isLoaded() && page->runningTasks() == 0; }, 30000))
        qWarning("the settings did not load");
    return page;
}

template <class Dialog> Dialog* waitFor(PageTestContext& t) {
    Dialog* found = nullptr;
    waitUntil([&] { return (found = t.window->findChild<Dialog*>()) != nullptr && found->isVisible(); }, 30000);
    return found;
}

void tap(SettingsPage* page, const QString& title) {
    QVERIFY2(page->tile(title), qPrintable(title));
    QTest::mouseClick(page->tile(title), Qt::LeftButton);
}

// Picks the storage in the drop-down list with the keyboard, as a user does.
void chooseStorage(SettingsPage* page, const QString& name) {
    QComboBox* box = page->storage()->storageBox();
    const int wanted = box->findText(name);
    QVERIFY(wanted >= 0);
    box->setFocus();
    while (box->currentIndex() != wanted) {
        const int before = box->currentIndex();
        QTest::keyClick(box, wanted < before ? Qt::Key_Up : Qt::Key_Down);
        QVERIFY(box->currentIndex() != before);
    }
}

QString lastNotice(PageTestContext& t) {
    const auto texts = t.notices().historyTexts();
    return texts.isEmpty() ? QString() : texts.last();
}

// Picks the colour in the dialog the tile opened.
void pickColor(PageTestContext& t, SettingsPage* page, const QString& title, const QColor& color) {
    tap(page, title);
    auto* dialog = waitFor<NeumorphicColorPickerDialog>(t);
    QVERIFY(dialog);
    dialog->closeWith(color);
    QTRY_VERIFY(!t.window->findChild<NeumorphicColorPickerDialog*>() ||
                !t.window->findChild<NeumorphicColorPickerDialog*>()->isVisible());
    QCoreApplication::processEvents();
}
bool near(QRgb a, QRgb b, int tolerance = 3) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Every opaque pixel of a label's pixmap has this colour (give or take the scaling of the icon): an icon drawn in
// it.
bool drawnIn(const QLabel* label, const QColor& color) {
    const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < 250)
                continue;
            ++opaque;
            if (!near(pixel, color.rgb(), 10))
                return false;
        }
    return opaque > 0;
}

int pixelsOf(const QImage& image, const QColor& color) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            count += argb.pixel(x, y) == color.rgba() ? 1 : 0;
    return count;
}

QString describe(const QWidget* widget) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    return QStringLiteral("%1 '%2' %3,%4 %5x%6")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text)
        .arg(widget->x())
        .arg(widget->y())
        .arg(widget->width())
        .arg(widget->height());
}

// The frame's top menu bar, in the toolbar colour of `theme` beside its buttons, its entries in the theme's text
// colour (the current page's in the accent).
void checkTopMenuBar(Page* page, const ThemeData& theme) {
    auto* scaffold = page->findChild<MainScaffold*>();
    QVERIFY(scaffold);
    auto* bar = qobject_cast<TopMenuBar*>(scaffold->topMenuBar());
    QVERIFY(bar);
    const QImage image = bar->grab().toImage();
    const QRgb beside = image.pixel(12, TopMenuBar::barHeight / 2);
    const QColor toolbar = NeumorphicConstants::getToolbarColor(theme);
    QVERIFY2(near(beside, toolbar.rgb()), qPrintable(QColor(beside).name() + " for " + toolbar.name()));
    for (HoverToolbarButton* button : bar->buttons()) {
        if (button->entry().kind == MenuEntry::Kind::logoutButton)
            continue;
        QCOMPARE(button->contentColor(),
                 button->isSelected() ? NeumorphicConstants::accentColor : NeumorphicConstants::getTextColor(theme));
    }
}

// A settings page whose reconnection logs in to the fake drive through a browser that follows every redirect, or
// that never comes back (the login then waits for its time-out or the user).
class DriveSettingsPage : public SettingsPage {
public:
    DriveSettingsPage(AppContext& context, Employee employee, FakeDriveServer& drive, bool browserReturns = true,
                      std::chrono::milliseconds loginTimeout = std::chrono::seconds(5))
        : SettingsPage(context, std::move(employee)), browser(drive, browserReturns), _loginTimeout(loginTimeout) {}
    DriveLoginBrowser browser;

protected:
    std::unique_ptr<GoogleDriveService> _makeDriveService() override { return browser.driveService(_loginTimeout); }

private:
    std::chrono::milliseconds _loginTimeout;
};

// Shows the page, presses "Ricollega o Cambia Account" and confirms: the drive login starts.
void startReconnection(PageTestContext& t, DriveSettingsPage* page) {
    t.show(page);
    QTRY_VERIFY(page->isLoaded() && page->runningTasks() == 0);
    QTest::mouseClick(page->storage()->reconnectButton(), Qt::LeftButton);
    auto* ask = waitFor<NeumorphicConfirmAlert>(t);
    QVERIFY(ask);
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
}
} // namespace

class TestSettingsPage : public QObject {
    Q_OBJECT

private slots:
    void init() { NeumorphicConstants::accentColor = NeumorphicConstants::defaultAccentColor(); }

    // The user picks a theme on the page: every text, icon and surface of the page, of its frame and of the page
    // below it takes the new theme's colours, none keeps the old one.
    void themeSwitchRecoloursEverything_data() {
        QTest::addColumn<AppCustomTheme>("from");
        QTest::addColumn<AppCustomTheme>("to");
        QTest::addColumn<int>("width");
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
        t.theme.setTheme(from);
        t.window->resize(width, 800);
        // An accent found in no picture, so that the ring of the current preview can be told by its pixels.
        const QColor accent = QColor::fromRgba(0xFF00C853);
        t.theme.updateAccentColor(accent);
        const Employee admin = person(1, 5, true, true);
        Page* below = PageFactory::holidaysPage(*t.context, admin);
        t.show(below);
        auto* page = static_cast<SettingsPage*>(PageFactory::settingsPage(*t.context, admin));
        auto pushed = t.navigator().push(page);
        Q_UNUSED(pushed);
        QTRY_VERIFY_WITH_TIMEOUT(page->isLoaded() && page->runningTasks() == 0, 30000);

        QTest::mouseClick(page->appearance()->themeButton(to), Qt::LeftButton);
        QTRY_COMPARE(t.theme.customTheme(), to);
        QTRY_VERIFY_WITH_TIMEOUT(page->runningTasks() == 0, 30000);
        QCoreApplication::processEvents();

        const ThemeData theme = AppTheme::forCustomTheme(to);
        const QColor text = NeumorphicConstants::getTextColor(theme);
        const QColor subtitle = NeumorphicConstants::getSubtitleColor(theme);
        const QColor icon = NeumorphicConstants::getIconColor(theme);
        const QColor red = QColor::fromRgba(0xFFF44336);
        const QColor orange = QColor::fromRgba(0xFFFF9800);
        const QHash<QString, QColor> ownMarks{
            {"Ripristina impostazioni", orange},
            {"Elimina Azienda", red},
            {"Colore Generico Selettori", accent},
            {"Conferma/Salva/Seleziona", page->colorOf(ColorPreferences::btnTextColorConfirm)},
            {"Elimina", page->colorOf(ColorPreferences::btnTextColorDelete)},
            {"Modifica", page->colorOf(ColorPreferences::btnTextColorEdit)},
            {"Annulla/Indietro", page->colorOf(ColorPreferences::btnTextColorCancel)},
            {"Duplica", page->colorOf(ColorPreferences::btnTextColorDuplicate)}};
        const bool update =
            SettingsRules::isUpdateAvailable(page->values().currentVersion, page->values().latestVersion);
        const QString note("Questi colori si applicano alle griglie dei calendari veicoli e operatori.");
        const QStringList themeNames{"White", "Grey", "Black", "Carbon"};

        int texts = 0;
        int icons = 0;
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(page))
                continue;
            SettingsTile* tile = nullptr;
            for (const QString& title : page->tileTitles())
                if (page->tile(title)->isAncestorOf(label))
                    tile = page->tile(title);
            if (!label->text().isEmpty()) {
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
                QVERIFY2(label->palette().color(QPalette::WindowText) == expected,
                         qPrintable(label->text() + ": " +
                                    label->palette().color(QPalette::WindowText).name(QColor::HexArgb) + " for " +
                                    expected.name(QColor::HexArgb)));
                ++texts;
            } else if (!label->pixmap().isNull()) {
                const QColor expected = tile && label == tile->markLabel() ? ownMarks.value(tile->title(), icon) : icon;
                QVERIFY2(drawnIn(label, expected),
                         qPrintable((tile ? tile->title() : QString("icon")) + " for " + expected.name()));
                ++icons;
            }
        }
        QVERIFY(texts > 60);
        QVERIFY(icons > 25);
        QCOMPARE(page->appearance()->defaultPageButton()->contentColor(), text);
        QCOMPARE(page->appearance()->menuTypeButton()->contentColor(), text);
        QCOMPARE(page->storage()->reconnectButton()->contentColor(), accent);
        // The current theme's preview, and only it, ringed in the accent.
        for (AppCustomTheme each :
             {AppCustomTheme::white, AppCustomTheme::grey, AppCustomTheme::black, AppCustomTheme::carbon}) {
            const int ring = pixelsOf(page->appearance()->themeButton(each)->grab().toImage(), accent);
            QVERIFY2(each == to ? ring > 200 : ring == 0, qPrintable(QString::number(ring)));
        }
        if (width < MainScaffold::wideBreakpoint)
            return;
        checkTopMenuBar(page, theme);
        if (QTest::currentTestFailed())
            return;

        // The page below, uncovered, shows the new theme as well.
        QVERIFY(t.navigator().back());
        QTRY_COMPARE(t.currentPage(), below);
        checkTopMenuBar(below, theme);
    }

    // Sliders, drop-down lists and selections take the accent, not the theme's primary colour.
    void accentReachesSlidersAndDropDowns() {
        PageTestContext t(seed());
        ApplicationThemeBinder binder(t.theme);
        SettingsPage* page = open(t, person(1, 5, true, true));
        const QColor green = QColor::fromRgba(0xFF2E7D32);
        t.theme.updateAccentColor(green);
        QCoreApplication::processEvents();
        QCOMPARE(page->engagementColors()->opacitySlider()->palette().color(QPalette::Highlight), green);
        QCOMPARE(page->appearance()->timeoutSlider()->palette().color(QPalette::Highlight), green);
        QCOMPARE(page->storage()->storageBox()->view()->palette().color(QPalette::Highlight), green);
        // The filled part of the groove is drawn in it.
        const QImage slider = page->engagementColors()->opacitySlider()->grab().toImage();
        int greenish = 0;
        for (int y = 0; y < slider.height(); ++y)
            for (int x = 0; x < slider.width(); ++x) {
                const QColor c = slider.pixelColor(x, y);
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
        MenuModel::installMenus();
        t.window->resize(width, 800);
        SettingsPage* page = open(t, person(1, 5, true, true));
        QTRY_COMPARE(page->width(), width);
        QCoreApplication::processEvents();

        // The top menu bar's row scrolls sideways without a scroll bar by design where it does not fit.
        const QWidget* topMenuRow = page->findChild<TopMenuBar*>()->scrollArea()->widget();
        for (QScrollArea* area : page->findChildren<QScrollArea*>()) {
            if (!area->isVisibleTo(page) || area->widget() == topMenuRow)
                continue;
            QVERIFY(!area->horizontalScrollBar()->isVisible());
            QVERIFY2(area->widget()->width() <= area->viewport()->width(), qPrintable(describe(area->widget())));
        }
        int checked = 0;
        for (QWidget* child : page->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(page) || child->isWindow() || child == topMenuRow ||
                topMenuRow->isAncestorOf(child))
                continue;
            QWidget* parent = child->parentWidget();
            const bool scrolled = parent->parentWidget() && qobject_cast<QScrollArea*>(parent->parentWidget()) &&
                                  qobject_cast<QScrollArea*>(parent->parentWidget())->viewport() == parent;
            const QRect inside = parent->rect();
            const QRect at = child->geometry();
            // The content of a scroll area is taller than its view by design; across it must fit.
            const bool fits = scrolled ? at.left() >= 0 && at.right() <= inside.right() : inside.contains(at);
            QVERIFY2(fits, qPrintable(describe(child) + " in " + describe(parent)));
            if (auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty()) {
                if (label->wordWrap())
                    QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(describe(label)));
                else
                    QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(describe(label)));
            }
            ++checked;
        }
        QVERIFY(checked > 100);
        for (const QString& title : page->tileTitles())
            if (QWidget* trailing = page->tile(title)->trailing())
                QVERIFY2(trailing->width() >= trailing->minimumSizeHint().width(), qPrintable(title));
    }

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
        QTest::newRow("numbers not text") << "Versione 1.4.2"
                                          << "Versione 1.10.0 del 01/02/2026" << true;
        QTest::newRow("older latest") << "Versione 2.0.0"
                                      << "Versione 1.9.9 del 01/02/2026" << false;
        QTest::newRow("equal") << "Versione 1.2.3"
                               << "Versione 1.2.3 del 01/02/2026" << false;
        QTest::newRow("build suffix") << "Versione 1.2.3+45"
                                      << "Versione 1.2.4 del 01/02/2026" << true;
        QTest::newRow("build suffix equal") << "Versione 1.2.3+45"
                                            << "Versione 1.2.3 del 01/02/2026" << false;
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
        QCOMPARE(SettingsRules::opacityLabel(0.125), QString("13%"));
        QCOMPARE(SettingsRules::opacityLabel(1.0), QString("100%"));
        QCOMPARE(SettingsRules::defaultPageLabel("monthly_calendar"), QString("Calendario Mensile"));
        QCOMPARE(SettingsRules::defaultPageLabel("boh"), QString("Dashboard"));
        QCOMPARE(SettingsRules::menuTypeLabel("RAPIDO"), QString("Standard"));
    }

    void colourChosenInADarkThemeIsOnlyThatModes() {
        PageTestContext t(seed());
        t.theme.setTheme(AppCustomTheme::carbon);
        auto* page = open(t, person(3, 5, false));
        QCOMPARE(page->colorOf("defaultTodayColor"), QColor("#4F4723"));
        pickColor(t, page, "Colore giorno corrente", QColor("#112233"));
        QCOMPARE(t.prefs.getString("defaultTodayColor_dark"), std::optional<QString>("#112233"));
        QVERIFY(!t.prefs.contains("defaultTodayColor_light"));
        QCOMPARE(page->tile("Colore giorno corrente")->markColor(), QColor("#112233"));

        QTest::mouseClick(page->appearance()->themeButton(AppCustomTheme::white), Qt::LeftButton);
        QTRY_COMPARE(page->colorOf("defaultTodayColor"), QColor("#FFFDE7"));
        QCOMPARE(page->tile("Colore giorno corrente")->markColor(), QColor("#FFFDE7"));
        QTest::mouseClick(page->appearance()->themeButton(AppCustomTheme::black), Qt::LeftButton);
        QTRY_COMPARE(page->colorOf("defaultTodayColor"), QColor("#112233"));
    }

    void headerColoursAreRemovedOnOpeningAndThemeChanges() {
        PageTestContext t(seed());
        t.prefs.setString("defaultHeaderColor_light", "#010101");
        t.prefs.setString("defaultHeaderColor_dark", "#020202");
        t.prefs.setString("defaultTodayColor_light", "#030303");
        t.prefs.setString("defaultTodayColor_dark", "not a colour");
        auto* page = open(t, person(3, 5, false));
        QVERIFY(!t.prefs.contains("defaultHeaderColor_light"));
        QVERIFY(!t.prefs.contains("defaultHeaderColor_dark"));
        QCOMPARE(page->colorOf("defaultTodayColor"), QColor("#030303"));
        const QStringList keys = t.prefs.keys();

        t.prefs.setString("defaultHeaderColor_dark", "#020202");
        t.theme.setTheme(AppCustomTheme::black);
        QTRY_VERIFY(!t.prefs.contains("defaultHeaderColor_dark"));
        // An unreadable stored text shows its default.
        QCOMPARE(page->colorOf("defaultTodayColor"), QColor("#4F4723"));
        QVERIFY(t.prefs.contains("defaultTodayColor_light"));
        QVERIFY(t.prefs.contains("defaultTodayColor_dark"));
        for (const QString& key : keys)
            QVERIFY2(t.prefs.contains(key), qPrintable(key));
    }

    void opacitySliderStoresTheUnroundedValue() {
        PageTestContext t(seed());
        auto* page = open(t, person(1, 5, true, true));
        QCOMPARE(page->engagementColors()->opacityValueLabel()->text(), QString("60%"));
        page->engagementColors()->opacitySlider()->setValue(125);
        QCOMPARE(page->engagementColors()->opacityValueLabel()->text(), QString("13%"));
        QCOMPARE(t.prefs.getDouble("engagementBackgroundOpacity"), std::optional<double>(0.125));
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
        QCOMPARE(t.prefs.getString("customAccentColor"), std::optional<QString>("#00AA00"));
        QTRY_COMPARE(page->values().accentColor, QColor("#00AA00"));

        QFile::remove(t.prefs.filePath() + ".probe");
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

        for (auto theme : {AppCustomTheme::carbon, AppCustomTheme::white}) {
            QTest::mouseClick(page->appearance()->themeButton(theme), Qt::LeftButton);
            QTRY_COMPARE(t.theme.customTheme(), theme);
            QCOMPARE(page->values().accentColor, QColor("#00AA00"));
            QCOMPARE(NeumorphicConstants::accentColor, QColor("#00AA00"));
        }
    }

    void tilesByRights_data() {
        QTest::addColumn<int>("company");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("creator");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QStringList adminTiles{"Pagina iniziale",
                                     "Tipo Menu",
                                     "Abilita trascinamento",
                                     "Timeout Risposta API",
                                     "Colore di default per nuovi interventi",
                                     "Trasparenza sfondo orario",
                                     "Gestione Tipologie Intervento"};
        QTest::newRow("creator") << 5 << true << true << (adminTiles + QStringList{"Elimina Azienda"})
                                 << QStringList{"Elimina Account"};
        QTest::newRow("admin") << 5 << true << false << (adminTiles + QStringList{"Elimina Account"})
                               << QStringList{"Elimina Azienda"};
        QTest::newRow("other") << 5 << false << false
                               << QStringList{"Elimina Account",
                                              "Colore giorni festivi",
                                              "Duplica",
                                              "Testo interventi sempre scuro",
                                              "Scrollbars sempre visibili",
                                              "Ripristina impostazioni"}
                               << (adminTiles + QStringList{"Elimina Azienda"});
        QTest::newRow("company 1 creator")
            << 1 << true << true << adminTiles << QStringList{"Elimina Azienda", "Elimina Account"};
        QTest::newRow("company 1 other") << 1 << false << false << QStringList{"Ripristina impostazioni"}
                                         << QStringList{"Elimina Azienda", "Elimina Account"};
    }
    void tilesByRights() {
        QFETCH(int, company);
        QFETCH(bool, admin);
        QFETCH(bool, creator);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        PageTestContext t(seed());
        auto* page = open(t, person(3, company, admin, creator));
        for (const QString& title : present)
            QVERIFY2(page->tile(title), qPrintable(title));
        for (const QString& title : absent)
            QVERIFY2(!page->tile(title), qPrintable(title));
        QCOMPARE(page->sectionTitles().contains("Colori Intervento"), admin);
        QCOMPARE(page->storage()->storageBox()->isEnabled(), admin);
        QCOMPARE(page->storage()->reconnectButton()->isVisibleTo(page), admin && company == 5);
    }

    // The engagement types' tile opens their register over the settings, for the same operator.
    void engagementTypesTileOpensTheRegister() {
        PageTestContext t(seed());
        auto* page = open(t, person(1, 5, true, true));
        tap(page, "Gestione Tipologie Intervento");
        EngagementTypeListPage* types = nullptr;
        QTRY_VERIFY((types = qobject_cast<EngagementTypeListPage*>(t.currentPage())) != nullptr);
        QCOMPARE(t.navigator().depth(), 2);
        QTRY_VERIFY(types->table());
    }

    void choiceDialogsShowAndMarkTheStoredValues_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("marked");
        QTest::newRow("known") << "employee_calendar"
                               << "Calendario Operatori" << 2;
        QTest::newRow("unknown") << "agenda"
                                 << "Dashboard" << -1;
    }
    void choiceDialogsShowAndMarkTheStoredValues() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(int, marked);
        PageTestContext t(seed());
        t.prefs.setString("default_page_after_login", stored);
        t.prefs.setString("menu_type_preference", "Rapido");
        auto* page = open(t, person(1, 5, true, true));
        QCOMPARE(page->appearance()->defaultPageButton()->text(), shown);
        QCOMPARE(page->appearance()->menuTypeButton()->text(), QString("Standard"));

        QTest::mouseClick(page->appearance()->defaultPageButton(), Qt::LeftButton);
        auto* dialog = waitFor<SettingsChoiceDialog>(t);
        QVERIFY(dialog);
        QCOMPARE(dialog->marked().indexOf(true), marked);
        QCOMPARE(dialog->optionButtons().size(), 4);
        QTest::mouseClick(dialog->optionButtons()[3], Qt::LeftButton);
        QTRY_COMPARE(t.prefs.getString("default_page_after_login"), std::optional<QString>("monthly_calendar"));
        QCOMPARE(page->appearance()->defaultPageButton()->text(), QString("Calendario Mensile"));

        QTRY_VERIFY(!t.window->findChild<SettingsChoiceDialog*>());
        QTest::mouseClick(page->appearance()->menuTypeButton(), Qt::LeftButton);
        dialog = waitFor<SettingsChoiceDialog>(t);
        QVERIFY(dialog);
        QCOMPARE(dialog->marked(), (QList<bool>{false, false})); // only an exact "standard" or "rapido"
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<SettingsChoiceDialog*>() && page->runningTasks() == 0, 30000);
        QCOMPARE(t.prefs.getString("menu_type_preference"), std::optional<QString>("Rapido"));
    }

    // The chosen option's check mark keeps clear of the pressed-in face's right edge.
    void choiceDialogCheckMarkInsideTheOption() {
        PageTestContext t(seed());
        t.prefs.setString("default_page_after_login", "employee_calendar");
        auto* page = open(t, person(1, 5, true, true));
        QTest::mouseClick(page->appearance()->defaultPageButton(), Qt::LeftButton);
        auto* dialog = waitFor<SettingsChoiceDialog>(t);
        QVERIFY(dialog);
        NeumorphicButton* option = dialog->optionButtons()[dialog->marked().indexOf(true)];
        auto* check = option->findChild<QLabel*>();
        QVERIFY(check);
        QTRY_VERIFY_WITH_TIMEOUT(check->isVisible() && option->width() > 200, 30000);
        const int faceRight = option->width() - option->surfaceMargins().right();
        QVERIFY2(
            check->geometry().right() < faceRight - 8,
            qPrintable(QStringLiteral("check ends at %1, face at %2").arg(check->geometry().right()).arg(faceRight)));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<SettingsChoiceDialog*>() && page->runningTasks() == 0, 30000);
    }

    void timeoutSliderStoresMultiplesOfFive() {
        PageTestContext t(seed());
        auto* page = open(t, person(1, 5, true, true));
        page->appearance()->timeoutSlider()->setValue(175);
        QTRY_COMPARE(t.prefs.getInt("api_timeout_seconds"), std::optional<qint64>(20));
        QCOMPARE(page->appearance()->timeoutValueLabel()->text(), QString("20 s"));
        QCOMPARE(page->appearance()->timeoutSlider()->value(), 200);
    }

    void reset_data() {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("carbon") << int(AppCustomTheme::carbon) << "_dark"
                                << "_light";
        QTest::newRow("white") << int(AppCustomTheme::white) << "_light"
                               << "_dark";
    }
    void reset() {
        QFETCH(int, theme);
        QFETCH(QString, removed);
        QFETCH(QString, kept);
        PageTestContext t(seed());
        t.theme.setTheme(AppCustomTheme(theme));
        for (const QString& suffix : {QString("_light"), QString("_dark")}) {
            t.prefs.setString("defaultHolidayColor" + suffix, "#123456");
            t.prefs.setString("btnTextColorDuplicate" + suffix, "#654321");
        }
        t.prefs.setString("customAccentColor", "#00FF00");
        t.prefs.setDouble("engagementBackgroundOpacity", 0.2);
        t.prefs.setBool("holiday_show_sunday", false);
        t.prefs.setString("menu_type_preference", "rapido");
        t.prefs.setInt("api_timeout_seconds", 30);
        const auto themeBefore = t.prefs.getString("appCustomTheme");
        auto* page = open(t, person(3, 5, false));
        tap(page, "Ripristina impostazioni");
        auto* alert = waitFor<NeumorphicConfirmAlert>(t);
        QVERIFY(alert);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(lastNotice(t), QString("Tutte le impostazioni sono state ripristinate."));
        QVERIFY(!t.prefs.contains("defaultHolidayColor" + removed));
        QVERIFY(!t.prefs.contains("btnTextColorDuplicate" + removed));
        QCOMPARE(t.prefs.getString("defaultHolidayColor" + kept), std::optional<QString>("#123456"));
        QCOMPARE(t.prefs.getString("customAccentColor"), std::optional<QString>("#6674C4"));
        QVERIFY(!t.prefs.contains("engagementBackgroundOpacity"));
        for (const char* key : {"holiday_show_saturday", "holiday_show_sunday", "holiday_show_easter"})
            QCOMPARE(t.prefs.getBool(key), std::optional<bool>(true));
        QCOMPARE(t.prefs.getString("menu_type_preference"), std::optional<QString>("standard"));
        QCOMPARE(t.prefs.getInt("api_timeout_seconds"), std::optional<qint64>(15));
        QCOMPARE(t.prefs.getBool("always_show_scrollbars"), std::optional<bool>(false));
        QCOMPARE(int(t.theme.customTheme()), theme);
        QCOMPARE(t.prefs.getString("appCustomTheme"), themeBefore);
        const bool dark = theme > 1;
        QCOMPARE(page->colorOf("defaultHolidayColor"), dark ? QColor("#4A1F1F") : QColor("#FFEBEE"));
    }

    void storageChoiceIsSavedAndRevertedOnFailure() {
        PageTestContext t(seed());
        auto* page = open(t, person(1, 5, true, true));
        QCOMPARE(page->values().storageService, 1);
        QVERIFY(page->storage()->reconnectButton()->isVisibleTo(page));

        t.service.faults().failWith("PUT", "CM01_COMPANY", 500);
        chooseStorage(page, "Nessuno");
        QVERIFY(!page->storage()->reconnectButton()->isVisibleTo(page));
        QTRY_VERIFY(lastNotice(t).startsWith("Errore salvataggio impostazione: "));
        QCOMPARE(page->values().storageService, 1);
        QCOMPARE(page->storage()->storageBox()->currentText(), QString("Google Drive"));
        QVERIFY(page->storage()->reconnectButton()->isVisibleTo(page));

        t.service.faults().clear();
        chooseStorage(page, "Nessuno");
        QTRY_COMPARE(lastNotice(t), QString("Storage Drive impostato su Nessuno"));
        const auto row = t.service.rows("CM01_COMPANY")[0];
        QCOMPARE(row["CM01_STORAGE_SERVICE"].get<int>(), 0);
        QCOMPARE(row["CM01_GOOGLEDRIVE_ACTIVE"].get<int>(), 0);
        QCOMPARE(QString::fromStdString(row["CM01_GOOGLEDRIVE_TOKEN"].get<std::string>()), QString("token-1"));
    }

    // Offline the company comes from the cache: the storage shows the company's stored choice and takes no choice
    // until the service is reached again.
    void offlineStorageShowsTheStoredChoice_data() {
        QTest::addColumn<int>("storage");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Google Drive") << 1 << "Google Drive";
        QTest::newRow("none") << 0 << "Nessuno";
    }
    void offlineStorageShowsTheStoredChoice() {
        QFETCH(int, storage);
        QFETCH(QString, shown);
        Json stored = seed();
        stored["CM01"][0]["CM01_STORAGE_SERVICE"] = storage;
        PageTestContext t(stored);
        // Read once online, which leaves the company in the cache.
        QCOMPARE(open(t, person(1, 5, true, true))->storage()->storageBox()->currentText(), shown);
        t.connectivity.service().setLogicalOffline(true);
        const int before = t.service.requestCount();
        auto* page = open(t, person(1, 5, true, true));
        QCOMPARE(t.service.requestCount(), before);
        QComboBox* box = page->storage()->storageBox();
        QCOMPARE(page->values().storageService, storage);
        QCOMPARE(box->currentText(), shown);
        QVERIFY(!box->isEnabled());
        QVERIFY(!page->storage()->reconnectButton()->isEnabled());
        QCOMPARE(page->storage()->reconnectButton()->isVisibleTo(page), storage == 1);
        // Keys on the box change nothing.
        box->setFocus();
        QTest::keyClick(box, storage == 1 ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(box->currentText(), shown);
        QCOMPARE(page->runningTasks(), 0);

        t.connectivity.service().resetLogicalOffline();
        QTRY_VERIFY_WITH_TIMEOUT(box->isEnabled(), 30000);
        QVERIFY(page->storage()->reconnectButton()->isEnabled());
        QVERIFY(t.notices().historyTexts().isEmpty());
    }

    // Scrolling the page down to its end and back passes the drop-down under the pointer, also right after the user
    // chose its entry (it keeps the focus then): the company's storage must stay as it was, here and at the service.
    void scrollingPastTheStorageDriveSavesNothing_data() {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("passing by") << false;
        QTest::newRow("just chosen, focused") << true;
    }
    void scrollingPastTheStorageDriveSavesNothing() {
        QFETCH(bool, chosen);
        PageTestContext t(seed());
        auto* page = open(t, person(1, 5, true, true));
        QComboBox* box = page->storage()->storageBox();
        QCOMPARE(box->currentText(), QString("Google Drive"));
        // Its entry shows the drive's icon.
        QVERIFY(!box->itemIcon(box->findText("Google Drive")).pixmap(16, 16).isNull());
        if (chosen) {
            // The box keeps the focus after a choice.
            chooseStorage(page, "Google Drive");
            QTRY_VERIFY(box->hasFocus());
        }
        // What the choice itself said and sent, if anything; the wheel must add nothing to either.
        const QStringList told = t.notices().historyTexts();
        const int sent = t.service.requestCount("CM01_COMPANY");
        QScrollBar* bar = nullptr;
        for (QWidget* w = box->parentWidget(); w && !bar; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w))
                bar = area->verticalScrollBar();
        QVERIFY(bar);
        const auto notch = [box](int notches) {
            const QPointF at = QRectF(box->rect()).center();
            QWheelEvent event(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &event);
        };
        const int before = bar->value();
        for (int notches : {1, 1, -1, -1, -1, 1})
            notch(notches);
        if (bar->maximum() > 0) {
            notch(1);
            QVERIFY(bar->value() != before || bar->value() == bar->maximum());
        }
        QCOMPARE(box->currentText(), QString("Google Drive"));
        QCOMPARE(page->values().storageService, 1);
        QCOMPARE(page->runningTasks(), 0);
        QCOMPARE(chosen, box->hasFocus());
        const auto row = t.service.rows("CM01_COMPANY")[0];
        QCOMPARE(row["CM01_STORAGE_SERVICE"].get<int>(), 1);
        QCOMPARE(row["CM01_GOOGLEDRIVE_ACTIVE"].get<int>(), 1);
        QCOMPARE(t.notices().historyTexts(), told);
        QCOMPARE(t.service.requestCount("CM01_COMPANY"), sent);
        if (!chosen)
            QVERIFY(told.isEmpty());
    }

    void reconnectionStoresTheNewDrive_data() {
        QTest::addColumn<bool>("grantRefreshToken");
        QTest::newRow("granted") << true;
        QTest::newRow("no refresh token") << false;
    }
    void reconnectionStoresTheNewDrive() {
        QFETCH(bool, grantRefreshToken);
        PageTestContext t(seed());
        FakeDriveServer drive;
        drive.grantRefreshToken = grantRefreshToken;
        auto* page = new DriveSettingsPage(*t.context, person(1, 5, true, true), drive);
        startReconnection(t, page);
        QTRY_VERIFY(t.window->findChild<BusyDialog*>());
        QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<BusyDialog*>(), 30000);
        const auto row = [&] { return t.service.rows("CM01_COMPANY")[0]; };
        if (!grantRefreshToken) {
            QTRY_COMPARE(page->runningTasks(), 0);
            QCOMPARE(QString::fromStdString(row()["CM01_GOOGLEDRIVE_ID"].get<std::string>()), QString("root-1"));
            QCOMPARE(QString::fromStdString(row()["CM01_GOOGLEDRIVE_TOKEN"].get<std::string>()), QString("token-1"));
            // The login that did not connect says why, and nothing else is said.
            QCOMPARE(t.notices().historyTexts(),
                     QStringList{"Accesso a Google Drive non riuscito: Il login non ha concesso un refresh token."});
            return;
        }
        auto* done = waitFor<NeumorphicConfirmAlert>(t);
        QVERIFY(done);
        const QString folder = QString::fromStdString(row()["CM01_GOOGLEDRIVE_ID"].get<std::string>());
        QVERIFY(folder != "root-1" && !folder.isEmpty());
        const QString token = QString::fromStdString(row()["CM01_GOOGLEDRIVE_TOKEN"].get<std::string>());
        QVERIFY(drive.refreshTokens().contains(token));
        QCOMPARE(row()["CM01_STORAGE_SERVICE"].get<int>(), 1);
        QCOMPARE(page->values().company->googleDriveId, std::optional<QString>(folder));
    }

    // The login waits for a browser that never comes back: the busy ring can be given up by Escape or by its
    // button, or ends by the login's time-out (the test's own), or at once when another program holds the port;
    // each time the ring goes, the page says why, and the company keeps its drive.
    void driveLoginEndsAndSaysWhy_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("notice");
        QTest::newRow("Escape") << "escape"
                                << "Accesso a Google Drive annullato.";
        QTest::newRow("the ring's button") << "button"
                                           << "Accesso a Google Drive annullato.";
        QTest::newRow("no answer in time")
            << "time-out"
            << "Accesso a Google Drive non completato: il browser non ha risposto in tempo.";
        QTest::newRow("port taken") << "port"
                                    << "Impossibile avviare l'accesso a Google Drive: la porta %1 è usata da un altro "
                                       "programma. Chiudilo e riprova.";
    }
    void driveLoginEndsAndSaysWhy() {
        QFETCH(QString, how);
        QFETCH(QString, notice);
        PageTestContext t(seed());
        FakeDriveServer drive;
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        const auto timeout = how == "time-out" ? std::chrono::milliseconds(50) : std::chrono::hours(1);
        auto* page = new DriveSettingsPage(*t.context, person(1, 5, true, true), drive, false, timeout);
        if (how == "port")
            page->browser.loopbackPort = holder.serverPort();
        startReconnection(t, page);
        if (how == "escape" || how == "button") {
            QTRY_VERIFY(t.window->findChild<BusyDialog*>());
            auto* busy = t.window->findChild<BusyDialog*>();
            QVERIFY(busy->cancelButton());
            QTRY_COMPARE_WITH_TIMEOUT(page->browser.opened, 1, 30000);
            if (how == "escape")
                QTest::keyClick(busy->focusWidget() ? busy->focusWidget() : busy, Qt::Key_Escape);
            else
                QTest::mouseClick(busy->cancelButton(), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<BusyDialog*>() && page->runningTasks() == 0, 30000);
        QCOMPARE(t.notices().historyTexts(), QStringList{notice.arg(holder.serverPort())});
        const auto row = t.service.rows("CM01_COMPANY")[0];
        QCOMPARE(QString::fromStdString(row["CM01_GOOGLEDRIVE_ID"].get<std::string>()), QString("root-1"));
        QCOMPARE(page->browser.opened, how == "port" ? 0 : 1);
    }

    void versionsAndLinks() {
        QCoreApplication::setApplicationVersion("0.0.9");
        PageTestContext t(seed());
        t.changeInstallation([](InstallationSettings& s) { s.productWebSite = "https://flottaxis.example"; });
        auto* page = open(t, person(3, 5, false));
        QTRY_COMPARE(page->values().latestVersion, QString("Versione 0.1.0 del 01/01/2024"));
        QCOMPARE(page->values().currentVersion, QString("Versione 0.0.9"));
        QVERIFY(page->tile("Versione Scaricabile")->subtitleLabel()->font().bold());
        tap(page, "Privacy Policy");
        QCOMPARE(t.urlOpener.opened, QList<QUrl>{QUrl("https://flottaxis.example/privacy/")});
        t.urlOpener.answer = false;
        tap(page, "Versione Scaricabile");
        QCOMPARE(lastNotice(t), QString("Impossibile aprire il link: https://flottaxis.example/download/"));
    }

    void deletionOfflineOrCancelledChangesNothing() {
        PageTestContext t(seed());
        auto* page = open(t, person(3, 5, false));
        t.connectivity.service().setLogicalOffline(true);
        tap(page, "Elimina Account");
        QCOMPARE(lastNotice(t), QString("Sei offline. Impossibile eliminare l'account."));
        QVERIFY(!t.window->findChild<NeumorphicConfirmCode*>());
        t.connectivity.service().resetLogicalOffline();

        tap(page, "Elimina Account");
        auto* code = waitFor<NeumorphicConfirmCode>(t);
        QVERIFY(code);
        QCOMPARE(code->targetCode().size(), 5);
        QTest::mouseClick(code->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<NeumorphicConfirmCode*>() && page->runningTasks() == 0, 30000);
        QCOMPARE(ApiClient::exchangesInFlight(), 0);
        QCOMPARE(t.service.rows("EM01_EMPLOYEES")[2]["EM01_ISDELETED"].get<int>(), 0);
        QCOMPARE(t.currentPage(), page);
    }

    void deletionForgetsTheLoginAndLeavesOnlyTheLoginPage_data() {
        QTest::addColumn<bool>("closePage");
        QTest::newRow("page shown") << false;
        QTest::newRow("page closed meanwhile") << true;
    }
    void deletionForgetsTheLoginAndLeavesOnlyTheLoginPage() {
        QFETCH(bool, closePage);
        PageTestContext t(seed());
        t.prefs.setString("last_logged_in_number", "333003");
        t.prefs.setInt("last_used_company_id", 5);
        t.credentials.set("saved_password", "segreta");
        WindowTitled titled(t, QString("Trasporti Rossi"));
        auto* page = open(t, person(3, 5, false));
        tap(page, "Elimina Account");
        auto* code = waitFor<NeumorphicConfirmCode>(t);
        QVERIFY(code);
        const QString digits = code->targetCode();
        for (int i = 0; i < digits.size(); ++i)
            QTest::keyClicks(code->digitBoxes()[i], digits.mid(i, 1));
        t.service.faults().stall("EM01_EMPLOYEES", 300);
        QTest::mouseClick(code->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(t.window->findChild<BusyDialog*>());
        if (closePage)
            t.navigator().replaceAll(PageFactory::holidaysPage(*t.context, person(3, 5, false)));
        QTRY_COMPARE(t.currentPage()->routeName(), QString("LoginPage"));
        QCOMPARE(t.navigator().depth(), 1);
        QCOMPARE(t.service.rows("EM01_EMPLOYEES")[2]["EM01_ISDELETED"].get<int>(), 1);
        QVERIFY(!t.prefs.contains("last_logged_in_number"));
        QVERIFY(!t.prefs.contains("last_used_company_id"));
        QVERIFY(!t.credentials.contains("saved_password"));
        QVERIFY(t.notices().historyTexts().contains("Account eliminato con successo."));
        // The login page's title names no company.
        QCOMPARE(t.window->windowHandle()->title(), WindowPersistence::baseTitle());
        QTRY_VERIFY(!t.window->findChild<BusyDialog*>());
    }

    // The account or the company marked deleted, or refused by the service: then the session and its login stay.
    void deletionOfAccountOrCompany_data() {
        QTest::addColumn<bool>("company");
        QTest::addColumn<bool>("refused");
        QTest::newRow("account") << false << false;
        QTest::newRow("account refused") << false << true;
        QTest::newRow("company") << true << false;
        QTest::newRow("company refused") << true << true;
    }
    void deletionOfAccountOrCompany() {
        QFETCH(bool, company);
        QFETCH(bool, refused);
        PageTestContext t(seed());
        t.prefs.setString("last_logged_in_number", "333001");
        const QString table = company ? "CM01_COMPANY" : "EM01_EMPLOYEES";
        const std::string deleted = company ? "CM01_ISDELETED" : "EM01_ISDELETED";
        const int row = company ? 0 : 2;
        auto* page = open(t, company ? person(1, 5, true, true) : person(3, 5, false));
        if (refused)
            t.service.faults().failWith("PUT", table, 500);
        tap(page, company ? "Elimina Azienda" : "Elimina Account");
        auto* code = waitFor<NeumorphicConfirmCode>(t);
        QVERIFY(code);
        const QString digits = code->targetCode();
        for (int i = 0; i < digits.size(); ++i)
            QTest::keyClicks(code->digitBoxes()[i], digits.mid(i, 1));
        QTest::mouseClick(code->confirmButton(), Qt::LeftButton);
        if (refused) {
            QTRY_VERIFY_WITH_TIMEOUT(lastNotice(t).startsWith("Errore durante l'eliminazione: "), 30000);
            QCOMPARE(t.notices().history().last().background, QColor("#F44336"));
            QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<BusyDialog*>() && page->runningTasks() == 0, 30000);
            QCOMPARE(t.currentPage(), page);
            QVERIFY(t.prefs.contains("last_logged_in_number"));
            t.service.faults().clear();
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(t.currentPage()->routeName(), QString("LoginPage"), 30000);
            QCOMPARE(lastNotice(t),
                     company ? QString("Azienda eliminata con successo.") : QString("Account eliminato con successo."));
            QVERIFY(!t.prefs.contains("last_logged_in_number"));
        }
        QCOMPARE(t.service.rows(table)[row][deleted].get<int>(), refused ? 0 : 1);
        // The company's deletion leaves its operators' records as they are; the account's leaves the company.
        const QString other = company ? "EM01_EMPLOYEES" : "CM01_COMPANY";
        const std::string otherDeleted = company ? "EM01_ISDELETED" : "CM01_ISDELETED";
        QCOMPARE(t.service.rows(other)[0][otherDeleted].get<int>(), 0);
    }

    void lastAdministratorIsRefused() {
        PageTestContext t(seed(0));
        // Operator 1 is still an administrator but no longer active; 2 is the only active one.
        t.service.exec("UPDATE EM01_EMPLOYEES SET EM01_ISACTIVE = 0 WHERE EM01_ID = 1");
        t.service.exec("UPDATE EM01_EMPLOYEES SET EM01_ISACTIVE = 1 WHERE EM01_ID = 2");
        auto* page = open(t, person(2, 5, true));
        tap(page, "Elimina Account");
        QTRY_COMPARE(lastNotice(t), QString("Non è possibile eliminare l'ultimo amministratore."));
        QCOMPARE(t.notices().history().last().background, QColor("#FD6328"));
        QVERIFY(!t.window->findChild<NeumorphicConfirmCode*>());

        // With another active administrator the deletion is asked for.
        t.service.exec("UPDATE EM01_EMPLOYEES SET EM01_ISACTIVE = 1 WHERE EM01_ID = 1");
        tap(page, "Elimina Account");
        QVERIFY(waitFor<NeumorphicConfirmCode>(t));
    }
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
