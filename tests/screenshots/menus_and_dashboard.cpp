/*
 * Pictures the menu bar, the drawer, the dashboard with its dialog and drags, and a page pushed
 * over the dashboard. All of them read from one Gallery::World, seeded by menuSeed() with dates
 * around today and reached through world() or context(). bar(), home() and pushedFrame() build the
 * widget, start it and wait, since the data arrives through the event loop. The preferences are
 * shared by the whole gallery, so these helpers clear the keys that would change the next picture.
 */
#include "gallery.h"
#include "gallery_world.h"

#include "core/services/preferences_store.h"
#include "core/utils/clock.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page_factory.h"
#include "presentation/main_window.h"
#include "presentation/pages/dashboard/dashboard_card.h"
#include "presentation/pages/dashboard/dashboard_grid.h"
#include "presentation/pages/dashboard/home_page.h"
#include "presentation/pages/shell/app_drawer.h"
#include "presentation/pages/shell/menu_model.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>

namespace {
using Json = nlohmann::ordered_json;

std::string dayFromToday(int days) {
    // Gives a placeholder and not a date: -3 becomes {today-3} and 0 becomes {today+0}.
    return days < 0 ? "{today-" + std::to_string(-days) + "}" : "{today+" + std::to_string(days) + "}";
}

// The tables are tied together by id: engagement 100 + i is linked to employee 11 + i and vehicle
// 1 + i, and all rows belong to company 1. Changing one range of ids means changing the links too.
Json menuSeed() {
    Json vehicles = Json::array(), employees = Json::array();
    const char* vehicleNames[] = {"Iveco Daily", "Furgone grande con sponda idraulica", "Gru 30 t", "Renault Master",
                                  "Ford Transit"};
    // The revision dates fall at -3, 6, 15, 24 and 33 days from today, so the first is already
    // past; the insurance dates run from today to day 20 in steps of five.
    for (int i = 0; i < 5; ++i)
        vehicles.push_back({{"VE01_ID", i + 1},
                            {"VE01_ID_CM01", 1},
                            {"VE01_NAME", vehicleNames[i]},
                            {"VE01_PLATE", "AB" + std::to_string(100 + i) + "CD"},
                            {"VE01_ISDELETED", 0},
                            {"VE01_ISACTIVE", 1},
                            {"VE01_DATE_NEXT_REV", dayFromToday(i * 9 - 3)},
                            {"VE01_ALERT_NEXT_REV", 1},
                            {"VE01_DATE_NEXT_INSURANCE", dayFromToday(i * 5)},
                            {"VE01_ALERT_NEXT_INSURANCE", 1}});
    const char* names[][2] = {{"Mario", "Rossi"}, {"Luca", "Bianchi"}, {"Giulia", "Verdi"}, {"Anna", "Neri"}};
    for (int i = 0; i < 4; ++i)
        employees.push_back({{"EM01_ID", 11 + i},
                             {"EM01_ID_CM01", 1},
                             {"EM01_NAME", names[i][0]},
                             {"EM01_SURNAME", names[i][1]},
                             {"EM01_ISDELETED", 0},
                             {"EM01_ISACTIVE", 1},
                             {"EM01_DATE_NEXT_LICENSE", dayFromToday(i * 12 + 1)},
                             {"EM01_ALERT_NEXT_LICENSE", 1}});
    // Upcoming engagements with long titles, each on an operator and a vehicle so that the statistics fill too.
    const char* titles[] = {"Trasloco ufficio e magazzino con furgone grande", "Consegna materiale edile in cantiere",
                            "Montaggio gru a torre"};
    Json engagements = Json::array(), employeeLinks = Json::array(), vehicleLinks = Json::array();
    for (int i = 0; i < 3; ++i) {
        // Real dates, from tomorrow to the third day from now, so the engagements are still to
        // come whenever the gallery runs.
        const std::string day = QDate::currentDate().addDays(i + 1).toString("yyyy-MM-dd").toStdString();
        engagements.push_back({{"EN01_ID", 100 + i},
                               {"EN01_ID_CM01", 1},
                               {"EN01_TITLE", titles[i]},
                               {"EN01_DATE_INI", day + "T19:45:00.000"},
                               {"EN01_DATE_END", day + "T22:00:00.000"},
                               {"EN01_ISDELETED", 0}});
        employeeLinks.push_back(
            {{"LK01_ID", i + 1}, {"LK01_ID_CM01", 1}, {"LK01_ID_EN01", 100 + i}, {"LK01_ID_EM01", 11 + i}});
        vehicleLinks.push_back(
            {{"LK02_ID", i + 1}, {"LK02_ID_CM01", 1}, {"LK02_ID_EN01", 100 + i}, {"LK02_ID_VE01", 1 + i}});
    }
    return Json{{"CM01", {{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}, {"CM01_ISDELETED", 0}}}},
                {"VE01", vehicles},
                {"EM01", employees},
                {"EN01", engagements},
                {"LK01", employeeLinks},
                {"LK02", vehicleLinks}};
}

std::shared_ptr<FixedClock>& menuClock() {
    // Today's date with the time held at 10:00, so that it agrees with the seed's dates. It is
    // read once, on first use.
    static auto clock = std::make_shared<FixedClock>(QDateTime(QDate::currentDate(), QTime(10, 0)));
    return clock;
}

Gallery::World& world() {
    // Set again on each call, before the world is made or used, because the clock is process-wide
    // and another file's entries may have put their own in its place.
    Clock::setInstance(menuClock());
    // The world and its menus are made on the first call only and never deleted; the pages
    // pictured may still use them.
    static auto* created = [] {
        auto* made = new Gallery::World(menuSeed(), *menuClock());
        MenuModel::installMenus();
        return made;
    }();
    created->service.installSettings();
    return *created;
}

// Goes through world(), so each call also puts the clock and the service's settings back.
AppContext& context() {
    return *world().context;
}

Employee user(bool admin) {
    Employee e;
    // Id 11 and company 1 are those of Mario Rossi in the seed.
    e.id = 11;
    e.companyId = 1;
    e.isAdmin = admin;
    e.name = "Mario";
    e.surname = "Rossi";
    return e;
}

// Waits a fixed time with the event loop running, where Gallery::settle() waits for a condition.
void settle(int ms = 150) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QWidget* bar(bool admin, const QString& style, int width = 1150) {
    world();
    // The style must be stored before the bar is built and is taken out again afterwards, so that
    // bars in later pictures do not inherit it.
    PreferencesStore::instance().setString("menu_type_preference", style);
    auto* menu = new TopMenuBar(context(), user(admin));
    menu->setCurrentPageType("HomePage");
    menu->setFixedWidth(width);
    settle(20);
    PreferencesStore::instance().remove("menu_type_preference");
    return menu;
}

HomePage* home(int width, int height) {
    world();
    // Clears the stored choice of cards, so that the page does not depend on what an earlier entry
    // showed or hid.
    PreferencesStore::instance().remove("dashboard_visible_keys");
    PreferencesStore::instance().remove("dashboard_hidden_keys");
    auto* page = new HomePage(context(), user(true));
    // The spy is connected before show(), ahead of anything that showing the page sets off. The
    // wait ends at the signal, or after 30 seconds with the page as it is by then.
    QSignalSpy loaded(page, &HomePage::dataLoaded);
    page->setFixedSize(width, height);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    loaded.wait(30000);
    settle(50);
    return page;
}
} // namespace

GALLERY_ENTRY(TopMenuBar_standard) {
    return bar(true, "standard");
}

GALLERY_ENTRY(TopMenuBar_quick) {
    return bar(true, "rapido");
}

GALLERY_ENTRY(TopMenuBar_user) {
    return bar(false, "standard");
}

// The narrowest window that has the bar: its entries closer and narrower, every one whole.
GALLERY_ENTRY(TopMenuBar_standard_700) {
    return bar(true, "standard", 700);
}

GALLERY_ENTRY(AppDrawer_open) {
    world();
    auto* drawer = new AppDrawer(context(), user(true));
    QSignalSpy loaded(drawer, &AppDrawer::companyLoaded);
    drawer->setFixedSize(300, 720);
    drawer->setAttribute(Qt::WA_DontShowOnScreen);
    drawer->show();
    loaded.wait(30000);
    // Clicked only after the wait for the company. The row is found by its label, so this text has
    // to follow the menu's.
    drawer->row("Anagrafiche")->click();
    return drawer;
}

GALLERY_ENTRY(HomePage_wide) {
    return home(1200, 800);
}

GALLERY_ENTRY(HomePage_600_longTitles) {
    return home(600, 800);
}

GALLERY_ENTRY(HomePage_900_longTitles) {
    return home(900, 800);
}

GALLERY_ENTRY(HomePage_narrow) {
    return home(520, 900);
}

// The dialog as it opens over the dashboard: its own window over the page's, both photographed together. Taken
// out of its window into the gallery's, it would keep the panel where the large window had laid it out.
GALLERY_ENTRY(HomePage_addDialog) {
    HomePage* page = home(900, 700);
    // Three cards are hidden first so that the dialog has something to offer.
    page->hideWidget("bollo");
    page->hideWidget("vehicle_stats");
    page->hideWidget("licenses");
    page->showHiddenWidgetsDialog();
    // The page has no parent, so window() is the page itself. The dialog is found by its object
    // name; without it the entry falls back to the bare page.
    auto* dialog = page->window()->findChild<NeumorphicDialogBase*>("addWidgetDialog");
    if (!dialog)
        return page;
    settle(50);
    QPixmap shown = page->grab();
    {
        // The block ends the painter before the pixmap is used again below.
        QPainter painter(&shown);
        // Both are windows of their own, so their positions are on the screen and the difference
        // is the place within the page: a dialog at (300, 200) over a page at (100, 100) is drawn
        // at (200, 100).
        painter.drawPixmap(dialog->geometry().topLeft() - page->geometry().topLeft(), dialog->grab());
    }
    auto* picture = new QLabel;
    picture->setPixmap(shown);
    picture->setFixedSize(shown.size());
    // Safe only now that both have been grabbed: the dialog is a child of the page and goes with
    // it.
    delete page;
    return picture;
}

namespace {
// A press on the grid's card at `index` and moves by each of `steps`, left unreleased for the picture.
void pressAndMove(HomePage* page, int index, const QList<QPoint>& steps) {
    DashboardGrid* grid = page->grid();
    // An index past the end gives an empty key; if that or any other key has no cell, nothing is
    // pressed and the picture shows the page at rest.
    QWidget* card = grid->cell(grid->keys().value(index));
    if (!card)
        return;
    const QPoint start = card->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(start), card->mapToGlobal(QPointF(start)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &press);
    for (const QPoint& step : steps) {
        // Each step counts from the start and not from the step before.
        const QPoint at = start + step;
        // As in a real drag, no button changed in this event, while the left one is still held
        // down.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), card->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(card, &move);
    }
    settle(20);
}
} // namespace

// The second card lifted half-way to the fourth cell: the faded card, the lifted one and the marker.
GALLERY_ENTRY(HomePage_dragMarker) {
    HomePage* page = home(1200, 800);
    const QSize cell = page->grid()->cellSize();
    // Moves two columns to the right, from the second cell towards the fourth, and stops 40 short.
    // With cells 280 wide that is 2 * (280 + 8) - 40 = 536 to the right and 30 down.
    pressAndMove(page, 1, {QPoint(30, 0), QPoint(2 * (cell.width() + 8) - 40, 30)});
    return page;
}

// A pull from a card's middle, two thirds of the way to a refresh.
GALLERY_ENTRY(HomePage_pullIndicator) {
    HomePage* page = home(1200, 800);
    // The pull ends 54 below the start, not 114, since the steps do not add up.
    pressAndMove(page, 1, {QPoint(0, 20), QPoint(0, 40), QPoint(0, 54)});
    return page;
}

// A page pushed over the dashboard, in a wide window: the back control at the menu bar's left end.
namespace {
// A page pushed over the dashboard in a window of the width: the back control at the bar's start.
QWidget* pushedFrame(int width, int height) {
    world();
    // With a fade of zero no picture can catch the window half-way between two themes.
    MainWindow::setThemeFadeMilliseconds(0);
    auto* window = new MainWindow(context());
    // The dashboard becomes the page underneath, so that the one pushed next has something to go
    // back to.
    window->navigator().replaceAll(new HomePage(context(), user(true)));
    auto pushed = window->navigator().push(PageFactory::vehicleListPage(context(), user(true)));
    window->setFixedSize(width, height);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    // No signal is awaited here: 400 milliseconds are given to the reads and the layout of the
    // window.
    settle(400);
    return window;
}
} // namespace

GALLERY_ENTRY(PageFrame_backControl) {
    return pushedFrame(1200, 700);
}

GALLERY_ENTRY(PageFrame_backControl_760) {
    return pushedFrame(760, 600);
}

GALLERY_ENTRY(PageFrame_backControl_700) {
    return pushedFrame(700, 600);
}
