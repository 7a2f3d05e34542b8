/*
 * Builds the gallery's widgets for the holidays page, the settings page, their dialogs and the
 * theme preview. Page entries go through framed(), which puts a page from PageFactory into an
 * unseen window over one seeded world, waits for its tasks and may scroll it; dialog entries go
 * through sizedDialog(), which fixes a dialog's size. The world is made on first use and shared
 * afterwards, so what one entry changes in it is there for the next. Company 5 ties the seeded
 * rows to the users the pages are made for.
 */
#include "gallery.h"
#include "gallery_world.h"

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/utils/clock.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page_factory.h"
#include "presentation/main_window.h"
#include "presentation/pages/holidays/holiday_edit_dialog.h"
#include "presentation/pages/holidays/holidays_page.h"
#include "presentation/pages/settings/appearance_section.h"
#include "presentation/pages/settings/busy_dialog.h"
#include "presentation/pages/settings/settings_choice_dialog.h"
#include "presentation/pages/settings/settings_page.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/pages/shell/menu_model.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
using Json = nlohmann::ordered_json;

// Day comes before month, so holiday(4, "Ferragosto", 15, 8) is 15 August. The company is fixed at
// 5 and has to match the CM01 row in seed() and companyId in user().
Json holiday(int id, const char* name, int day, int month) {
    return {{"CM03_ID", id}, {"CM03_ID_CM01", 5}, {"CM03_NAME", name}, {"CM03_DAY", day}, {"CM03_MONTH", month}};
}

Json seed() {
    return {{"CM01",
             {{{"CM01_ID", 5},
               {"CM01_COMPANY_NAME", "Trasporti Rossi"},
               {"CM01_ISDELETED", 0},
               {"CM01_STORAGE_SERVICE", 1},
               {"CM01_GOOGLEDRIVE_ACTIVE", 1}}}},
            {"CM03", Json::array({holiday(1, "Capodanno", 1, 1), holiday(2, "Epifania", 6, 1),
                                  holiday(3, "San Giuseppe", 19, 3), holiday(4, "Ferragosto", 15, 8),
                                  holiday(5, "Natale", 25, 12)})}};
}

// The settings pages read the process-wide clock; their about box links to the product's web site.
Gallery::World& world() {
    // Made once and not deleted, so the context outlives the widgets that the entries hand out.
    static auto* created = [] {
        auto* made = new Gallery::World(seed(), Clock::instance());
        InstallationSettings installation = made->context->installation();
        installation.productWebSite = QStringLiteral("https://flottaxis.example");
        made->context->setInstallation(installation);
        return made;
    }();
    return *created;
}

Employee user(bool admin) {
    Employee e;
    e.id = admin ? 1 : 2;
    e.companyId = 5;
    e.name = QStringLiteral("Anna");
    e.surname = QStringLiteral("Verdi");
    e.isAdmin = admin;
    e.companyCreator = admin;
    return e;
}

// The page framed in a window of the given size once its loads ended, scrolled down by the given fraction.
QWidget* framed(const std::function<Page*()>& make, int width, int height, double scrolled = 0) {
    MainWindow::setThemeFadeMilliseconds(0);
    // The repositories talk to the process-wide data service address.
    world().service.installSettings();
    auto* window = new MainWindow(*world().context);
    // The page is built only now, which is why callers pass a function: the fade, the service
    // address and the window are in place before PageFactory runs.
    Page* page = make();
    window->navigator().replaceAll(page);
    window->setFixedSize(width, height);
    // Lets show() lay out the widgets without a window appearing on the desktop, so it has to be
    // set before show().
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    // Runs events until the page's tasks are over; a picture taken earlier could show it half
    // filled.
    Gallery::settle([page] { return page->runningTasks() == 0; });
    if (scrolled > 0) {
        // The first area with more than 400 pixels to scroll is taken for the page's own; shorter
        // ones are passed over, and if none is that long nothing scrolls. With a maximum of 1600,
        // a fraction of 0.5 sets 800 and 1.0 the very end.
        for (auto* area : page->findChildren<QScrollArea*>()) {
            if (area->verticalScrollBar()->maximum() > 400) {
                area->verticalScrollBar()->setValue(int(area->verticalScrollBar()->maximum() * scrolled));
                break;
            }
        }
        QEventLoop().processEvents();
    }
    return window;
}

// Unlike settingsAt(), this leaves the menus as they are and keeps to one window size.
QWidget* settings(bool admin, double scrolled) {
    return framed([admin] { return PageFactory::settingsPage(*world().context, user(admin)); }, 1000, 900, scrolled);
}

// The administrator's page framed with its menus at the given width.
QWidget* settingsAt(int width, int height, double scrolled = 0) {
    MenuModel::installMenus();
    return framed([] { return PageFactory::settingsPage(*world().context, user(true)); }, width, height, scrolled);
}

// Replaces the dialog's window flags with those of a plain widget, then takes the size from the
// dialog itself plus a margin: a panel 400 wide with a height hint of 300 gives 480 by 340.
QWidget* sizedDialog(NeumorphicDialogBase* dialog) {
    dialog->setWindowFlags(Qt::Widget);
    dialog->setFixedSize(dialog->panelWidth() + 80, dialog->sizeHint().height() + 40);
    return dialog;
}
} // namespace

GALLERY_ENTRY(HolidaysPage) {
    return framed([] { return PageFactory::holidaysPage(*world().context, user(true)); }, 1000, 820);
}

GALLERY_ENTRY(HolidaysPage_denied) {
    return framed([] { return PageFactory::holidaysPage(*world().context, user(false)); }, 600, 400);
}

GALLERY_ENTRY(HolidayEditDialog) {
    // Made only for its notices, which the dialog is given; it is not shown, and not deleted
    // either, so the notices last as long as the dialog.
    auto* window = new MainWindow(*world().context);
    Holiday existing;
    existing.id = 3;
    existing.companyId = 5;
    existing.name = QStringLiteral("San Giuseppe");
    existing.day = 19;
    existing.month = 3;
    HolidayEditDialog::Colors colors{QColor::fromRgba(0xFF495AB9), QColor::fromRgba(0xFF6E6E6E)};
    auto* dialog = new HolidayEditDialog(
        existing, colors,
        [](HolidayDraft) -> QCoro::Task<HolidayChange> {
            // Ends at once with a default-built result and ignores the draft, so confirming the
            // dialog changes nothing in the world.
            const HolidayChange none;
            co_return none;
        },
        window->notices());
    return sizedDialog(dialog);
}

// The drive login's busy ring, which can be given up.
GALLERY_ENTRY(BusyDialog_cancellable) {
    return sizedDialog(new BusyDialog(nullptr, [] {}));
}

GALLERY_ENTRY(SettingsPage_admin_top) {
    return settings(true, 0);
}

// The fraction counts along the scroll range, so 0.5 leaves as much of the page above the view as
// below it.
GALLERY_ENTRY(SettingsPage_admin_middle) {
    return settings(true, 0.5);
}

GALLERY_ENTRY(SettingsPage_admin_bottom) {
    return settings(true, 1.0);
}

GALLERY_ENTRY(SettingsPage_other_top) {
    return settings(false, 0);
}

GALLERY_ENTRY(SettingsPage_other_bottom) {
    return settings(false, 1.0);
}

GALLERY_ENTRY(SettingsPage_450) {
    return settingsAt(450, 1000);
}

GALLERY_ENTRY(SettingsPage_450_bottom) {
    return settingsAt(450, 1000, 1.0);
}

GALLERY_ENTRY(SettingsPage_800) {
    return settingsAt(800, 900);
}

GALLERY_ENTRY(SettingsPage_1200) {
    return settingsAt(1200, 900);
}

// Opened in a theme of the other brightness, then switched to this one with a click on its preview.
GALLERY_ENTRY(SettingsPage_themeSwitched) {
    ThemeProvider& provider = ThemeProvider::instance();
    // A dark theme starts from white and a light one from carbon, so the click below crosses from
    // one brightness to the other on a page that is already built.
    provider.setTheme(AppCustomThemes::isDark(theme) ? AppCustomTheme::white : AppCustomTheme::carbon);
    // framed() returns its MainWindow as a plain widget and has put the settings page on its
    // navigator, which the two casts rely on.
    auto* window = static_cast<MainWindow*>(settingsAt(1000, 900));
    auto* page = static_cast<SettingsPage*>(window->navigator().currentPage());
    page->appearance()->themeButton(theme)->click();
    Gallery::settle([page] { return page->runningTasks() == 0; });
    return window;
}

GALLERY_ENTRY(SettingsChoiceDialog_page) {
    return sizedDialog(new SettingsChoiceDialog(QStringLiteral("Seleziona Pagina Iniziale"),
                                                SettingsRules::pageOptions(), QStringLiteral("vehicle_calendar"),
                                                QColor::fromRgba(0xFF6E6E6E)));
}

GALLERY_ENTRY(SettingsChoiceDialog_menu) {
    return sizedDialog(new SettingsChoiceDialog(QStringLiteral("Seleziona Tipo Menu"), SettingsRules::menuTypeOptions(),
                                                QStringLiteral("standard"), QColor::fromRgba(0xFF6E6E6E)));
}

GALLERY_ENTRY(SettingsResetDialog) {
    NeumorphicConfirmAlert::Options o;
    o.title = QStringLiteral("Ripristina Impostazioni");
    o.message = QStringLiteral("Vuoi ripristinare i colori di default? L'azione è irreversibile.");
    o.confirmText = QStringLiteral("Ripristina");
    o.cancelText = QStringLiteral("Annulla");
    o.confirmIcon = Icons::restore;
    o.confirmTextColor = QColor::fromRgba(0xFFFF9800);
    o.cancelTextColor = QColor::fromRgba(0xFF6E6E6E);
    return sizedDialog(new NeumorphicConfirmAlert(o));
}

// A small sample of a theme: the picture the theme choice shows for it (assets/images/style_<theme>.png).
GALLERY_ENTRY(ThemePreview) {
    // Has no parent, so it belongs to the caller; the widgets below are made its children and go
    // with it.
    auto* sample = new NeumorphicContainer();
    sample->setDepth(0);
    sample->setPadding(14);
    sample->setFixedSize(160, 160);
    auto* layout = new QVBoxLayout(sample);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Aa"), sample);
    QFont font = title->font();
    font.setPixelSize(26);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    auto* card = new NeumorphicContainer(sample);
    card->setDepth(3);
    card->setFixedHeight(30);
    layout->addWidget(card);
    auto* row = new QHBoxLayout();
    auto* button = new NeumorphicButton(Icons::check, QString(), sample);
    button->setPadding(8, 4);
    button->setToolTip(QStringLiteral("Conferma"));
    row->addWidget(button);
    // Takes up the spare width, which keeps the button at one edge of the row and the switch at
    // the other.
    row->addStretch();
    auto* toggle = new AppNeumorphicSwitch(true, sample);
    toggle->setAccessibleName(QStringLiteral("Acceso"));
    row->addWidget(toggle);
    layout->addLayout(row);
    return sample;
}
