/*
 * Checks the application's two menus, the bar along the top and the drawer, by driving the widgets
 * with simulated clicks, keys and events and reading back what they show and which page the
 * navigator then holds. The expected menus stand as flat lists of labels, compared whole, while
 * navigation is judged by the depth of the page stack, the name of the current route and the type
 * of the current page. Except for the press and release test, each test builds its own
 * PageTestContext first and its widgets after it, so the widgets go before the services they use.
 * Work that ends in the event loop is awaited with a limit of 30 seconds, which costs time only on
 * failure. The pixmap cache and the idle work are reached through static calls and outlive a
 * single test, so the tests on kept looks empty them before they measure.
 */
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/window_persistence.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/pages/registers/company_page.h"
#include "presentation/pages/registers/employee_edit_page.h"
#include "presentation/pages/shell/app_drawer.h"
#include "presentation/pages/shell/group_menu_popup.h"
#include "presentation/pages/shell/hover_toolbar_button.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/pages/shell/menu_model.h"
#include "presentation/pages/shell/side_drawer.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/pages/statistics/statistics_page.h"
#include "presentation/pages/statistics/statistics_state.h"
#include "presentation/widgets/painting/idle_work.h"
#include "presentation/widgets/painting/kept_look.h"
#include "support/await_task.h"
#include "support/engagement_edit_page_test_access.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"
#include "support/window_titled.h"

#include <QApplication>
#include <QLabel>
#include <QPixmapCache>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <functional>

using Json = nlohmann::ordered_json;
using ButtonState = std::function<void(HoverToolbarButton&, PageTestContext&, bool)>;
// Lets a test table hold a function as a column, so that a row can carry the code that brings a
// button into its state. The macro has to stand at global scope and before the first
// addColumn<ButtonState>.
Q_DECLARE_METATYPE(ButtonState)

namespace {
// Builds the operator a menu is made for. The id is fixed at 7, which the tests on the operator's
// own record compare with, and admin is optional because an absent flag is a case of its own
// beside true and false.
Employee operatorOf(int company, std::optional<bool> admin, std::optional<QString> name = QStringLiteral("Anna"),
                    std::optional<QString> surname = QStringLiteral("Neri")) {
    Employee e;
    e.id = 7;
    e.companyId = company;
    e.isAdmin = admin;
    e.name = name;
    e.surname = surname;
    return e;
}

// Two companies that differ in their logo: company 1 has no image extension, company 2 has "png".
// The header test relies on both, and on there being no company 9. The explicit Json::array keeps
// the rows a list, since nested braces alone can also be read as an object.
Json seed() {
    return {{"CM01", Json::array({{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Uno"}},
                                  {{"CM01_ID", 2}, {"CM01_COMPANY_NAME", "Trasporti Due"}, {"CM01_IMG_EXT", "png"}}})}};
}

// The menus as they must show, written out whole: the bar's row (a group followed by its pop-up's items in
// braces, "|" a divider, "[Logout]" the logout button) and the drawer's list.
const QStringList adminTop{"Dashboard",
                           "|",
                           "Anagrafiche {",
                           "Dati Azienda",
                           "Elenco Operatori",
                           "Elenco Veicoli",
                           "—",
                           "Anagrafica Festività",
                           "Anagrafica Calendari",
                           "}",
                           "|",
                           "Calendari {",
                           "Calendario Veicoli",
                           "Calendario Operatori",
                           "Calendario Mensile",
                           "}",
                           "Intervento",
                           "|",
                           "Statistiche",
                           "|",
                           "Impostazioni",
                           "[Logout]"};
// In the drawer "—" is the divider everywhere, between the top rows as well as inside a group. The
// new engagement is "Nuovo Intervento" here but "Intervento" on the bar, so a test has to look it
// up by the label of the menu it clicks.
const QStringList adminDrawer{"Dashboard",
                              "—",
                              "Anagrafiche {",
                              "Dati Azienda",
                              "Elenco Operatori",
                              "Elenco Veicoli",
                              "—",
                              "Anagrafica Festività",
                              "Anagrafica Calendari",
                              "}",
                              "Calendari {",
                              "Calendario Veicoli",
                              "Calendario Operatori",
                              "Calendario Mensile",
                              "}",
                              "Nuovo Intervento",
                              "—",
                              "Statistiche",
                              "—",
                              "Impostazioni",
                              "—",
                              "Logout"};
// In this style the logout is a choice of the "Altro" group, so the row does not end in
// "[Logout]". The logout test therefore takes a different path for each style.
const QStringList quickTop{"Dashboard",
                           "|",
                           "Cal. Veicoli",
                           "Cal. Operatori",
                           "Intervento",
                           "|",
                           "Operatori",
                           "Veicoli",
                           "|",
                           "Altro {",
                           "Calendario Mensile",
                           "—",
                           "Dati Azienda",
                           "—",
                           "Anagrafica Festività",
                           "Anagrafica Calendari",
                           "—",
                           "Statistiche",
                           "Impostazioni",
                           "—",
                           "Logout",
                           "}"};
// Not the bar's list with other names: the drawer writes the calendars and registers out in full
// and has a divider between "Statistiche" and "Impostazioni" that the bar's "Altro" pop-up does
// not have.
const QStringList quickDrawer{"Dashboard",
                              "—",
                              "Calendario Veicoli",
                              "Calendario Operatori",
                              "Intervento",
                              "—",
                              "Elenco Operatori",
                              "Elenco Veicoli",
                              "—",
                              "Altro {",
                              "Calendario Mensile",
                              "—",
                              "Dati Azienda",
                              "—",
                              "Anagrafica Festività",
                              "Anagrafica Calendari",
                              "—",
                              "Statistiche",
                              "—",
                              "Impostazioni",
                              "—",
                              "Logout",
                              "}"};
// Operators that are not administrators; the statistics only outside company 1.
const QStringList userTop{"Dati Azienda", "Dati Operatore", "|", "Cal. Mensile", "Impostazioni", "[Logout]"};
// The drawer writes "Dati operatore" with a small o and the bar "Dati Operatore" with a capital.
// Lists are compared exactly, so the difference matters.
const QStringList userDrawer{"Dati Azienda", "Dati operatore", "Calendario Mensile", "Impostazioni", "—", "Logout"};
const QStringList userTopWithStatistics{"Dati Azienda", "Dati Operatore", "|", "Cal. Mensile", "Statistiche", "|",
                                        "Impostazioni", "[Logout]"};
// The statistics bring a divider of their own: "Impostazioni" stands between two dividers here,
// while in the shorter list it follows "Calendario Mensile" directly.
const QStringList userDrawerWithStatistics{
    "Dati Azienda", "Dati operatore", "Calendario Mensile", "Statistiche", "—", "Impostazioni", "—", "Logout"};

// The bar's row, each group followed by its pop-up's items as they show when opened.
QStringList shownWithPopups(TopMenuBar& bar) {
    // Walks the closed row from left to right and opens each group in turn by a real click, so the
    // result covers the pop-ups as a user gets them and not just the model behind them. The row is
    // copied before the first click.
    QStringList out;
    const QStringList row = bar.shownItems();
    for (const QString& item : row) {
        HoverToolbarButton* button = bar.button(item);
        // Labels without a button, such as a divider, and buttons that are not groups go into the
        // result unchanged.
        if (!button || button->entry().kind != MenuEntry::Kind::group) {
            out << item;
            continue;
        }
        // The pop-up has to be there as soon as the click returns; there is no wait before it is
        // read.
        QTest::mouseClick(button, Qt::LeftButton);
        GroupMenuPopup* popup = bar.openPopup();
        if (!popup)
            return {"no pop-up for " + item};
        // The plus binds before the stream operator, so the group's label and its brace become one
        // entry, followed by one entry for each choice: "Calendari {", "Calendario Veicoli",
        // "Calendario Operatori", "Calendario Mensile", "}".
        out << item + " {" << popup->shownItems() << "}";
        popup->close();
        // Lets what the closing left posted run before the next group is clicked.
        QCoreApplication::processEvents();
    }
    return out;
}

// Searches all descendants of the page and gives null when there is no bar. The bar belongs to the
// page, so after a navigation it has to be fetched again from the new current page.
TopMenuBar* barOf(Page* page) {
    return page->findChild<TopMenuBar*>();
}
AppDrawer* drawerOf(Page* page) {
    return page->findChild<AppDrawer*>();
}
MainScaffold* scaffoldOf(Page* page) {
    return page->findChild<MainScaffold*>();
}
// Opens the page's drawer and waits for its company read, so that no read outlives the test's service.
void openDrawer(Page* page) {
    // The spy has to exist before the drawer opens, or a read that ended early would go uncounted
    // and the wait for exactly one signal would time out.
    QSignalSpy read(drawerOf(page), &AppDrawer::companyLoaded);
    scaffoldOf(page)->openDrawer();
    // By default a failed check in a helper returns from the helper only: the test is marked as
    // failed, but the calling test goes on with its next line.
    QVERIFY(scaffoldOf(page)->isDrawerOpen());
    QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, 30000);
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows for the slot of the same name. The class has no fields, so nothing
// passes from one test to the next through it.
class TestMenus : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so the menus are installed for the whole run and no test
    // has to do it for itself.
    void initTestCase() { MenuModel::installMenus(); }

    // Both menus as they are built, for every kind of operator, menu style and company.
    void menusShowTheirVariant_data() {
        // Twelve rows: three states of the flag by two styles by two companies. They pin down that
        // the style changes the menus only for an administrator, that the company changes them
        // only for the others, and that an absent flag counts as false.
        QTest::addColumn<std::optional<bool>>("admin");
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("company");
        QTest::addColumn<QStringList>("top");
        QTest::addColumn<QStringList>("drawer");
        // A typed variable is needed because the value streamed into a row must have exactly the
        // type of its column, which a bare std::nullopt has not.
        const std::optional<bool> absent;
        QTest::newRow("administrator, standard, company 1")
            << std::optional(true) << "standard" << 1 << adminTop << adminDrawer;
        QTest::newRow("administrator, standard, company 2")
            << std::optional(true) << "standard" << 2 << adminTop << adminDrawer;
        QTest::newRow("administrator, rapido, company 1")
            << std::optional(true) << "rapido" << 1 << quickTop << quickDrawer;
        QTest::newRow("administrator, rapido, company 2")
            << std::optional(true) << "rapido" << 2 << quickTop << quickDrawer;
        QTest::newRow("user, standard, company 1") << std::optional(false) << "standard" << 1 << userTop << userDrawer;
        QTest::newRow("user, standard, company 2")
            << std::optional(false) << "standard" << 2 << userTopWithStatistics << userDrawerWithStatistics;
        QTest::newRow("user, rapido, company 1") << std::optional(false) << "rapido" << 1 << userTop << userDrawer;
        QTest::newRow("user, rapido, company 2")
            << std::optional(false) << "rapido" << 2 << userTopWithStatistics << userDrawerWithStatistics;
        QTest::newRow("flag absent, standard, company 1") << absent << "standard" << 1 << userTop << userDrawer;
        QTest::newRow("flag absent, standard, company 2")
            << absent << "standard" << 2 << userTopWithStatistics << userDrawerWithStatistics;
        QTest::newRow("flag absent, rapido, company 1") << absent << "rapido" << 1 << userTop << userDrawer;
        QTest::newRow("flag absent, rapido, company 2")
            << absent << "rapido" << 2 << userTopWithStatistics << userDrawerWithStatistics;
    }
    // Compares the bar with its pop-ups opened one by one, but the drawer as it stands: its
    // shownItems() lists the rows of a group without the group being opened.
    void menusShowTheirVariant() {
        QFETCH(std::optional<bool>, admin);
        QFETCH(QString, style);
        QFETCH(int, company);
        QFETCH(QStringList, top);
        QFETCH(QStringList, drawer);

        PageTestContext t(seed());
        // The style is stored before either menu is built. The waits on menuType() below then hold
        // back each comparison until that menu reports the style.
        t.prefs.setString("menu_type_preference", style);
        const Employee employee = operatorOf(company, admin);

        TopMenuBar bar(*t.context, employee);
        bar.resize(1200, TopMenuBar::barHeight);
        bar.show();
        QTRY_COMPARE_WITH_TIMEOUT(bar.menuType(), style, 30000);
        QCOMPARE(shownWithPopups(bar), top);

        AppDrawer menu(*t.context, employee);
        // Connected before the drawer is shown, so that its company read cannot end unseen.
        QSignalSpy companyRead(&menu, &AppDrawer::companyLoaded);
        menu.resize(300, 800);
        menu.show();
        QTRY_COMPARE_WITH_TIMEOUT(menu.menuType(), style, 30000);
        QCOMPARE(menu.shownItems(), drawer);
        QTRY_COMPARE_WITH_TIMEOUT(companyRead.count(), 1, 30000); // no read outlives the service
    }

    // Every destination opens the page its route is named after, with the arguments the menus give.
    void destinationsOpenTheirPages() {
        PageTestContext t(seed());
        const Employee user = operatorOf(2, false);
        // Goes through the enumerators by number, so they have to be consecutive, with dashboard
        // first and logout after the last destination that has a page. A destination added between
        // the two is covered without a change here.
        for (int d = int(MenuDestination::dashboard); d < int(MenuDestination::logout); ++d) {
            const auto destination = MenuDestination(d);
            // The page is not handed to a navigator, so the test owns it and deletes it at the end
            // of each round.
            std::unique_ptr<Page> page(MenuModel::makePage(*t.context, user, destination));
            QCOMPARE(page->routeName(), MenuModel::routeName(destination));
        }
        std::unique_ptr<Page> own(MenuModel::makePage(*t.context, user, MenuDestination::ownEmployeeRecord));
        auto* edit = qobject_cast<EmployeeEditPage*>(own.get());
        QVERIFY(edit);
        // The 7 is the id that operatorOf() gives, so the page was opened on the operator's own
        // record.
        QCOMPARE(edit->employeeId(), std::optional<int>(7));
        std::unique_ptr<Page> stats(MenuModel::makePage(*t.context, user, MenuDestination::statistics));
        // The operator here is no administrator, and the statistics must start on the employees
        // and on the total view.
        QCOMPARE(qobject_cast<StatisticsPage*>(stats.get())->state().selectedEntityType(), EntityType::employee);
        QCOMPARE(qobject_cast<StatisticsPage*>(stats.get())->state().selectedViewType(), ViewType::total);
        std::unique_ptr<Page> engagement(MenuModel::makePage(*t.context, user, MenuDestination::newEngagement));
        // An editor without an engagement id is one for a new engagement.
        QVERIFY(!qobject_cast<EngagementEditPage*>(engagement.get())->engagementId());
    }

    // The first click pushes the editor, and the bar must ignore the second while that navigation
    // lasts. The stack goes from 1 to 2 with one route change; a second push would give 3 and two
    // changes.
    void twoQuickClicksNavigateOnce() {
        PageTestContext t(seed());
        const Employee admin = operatorOf(2, true);
        t.show(PageFactory::settingsPage(*t.context, admin));
        TopMenuBar* bar = barOf(t.currentPage());
        QVERIFY(bar && bar->isVisible());
        // Made after the settings page is shown, so the change that page caused is not counted.
        QSignalSpy changes(&t.navigator(), &Navigator::routeChanged);
        HoverToolbarButton* companies = bar->button("Anagrafiche");
        QVERIFY(companies);
        HoverToolbarButton* intervention = bar->button("Intervento");
        QTest::mouseClick(intervention, Qt::LeftButton);
        QTest::mouseClick(intervention, Qt::LeftButton);
        // Checked without a wait: the bar must be marked busy within the click itself, as the
        // second click follows with no turn of the event loop between them.
        QVERIFY(bar->isNavigating());
        QTRY_COMPARE_WITH_TIMEOUT(t.navigator().depth(), 2, 30000);
        // Once the editor the first tap opened has loaded, a push of the second would have come too.
        auto* editor = qobject_cast<EngagementEditPage*>(t.currentPage());
        QVERIFY(editor);
        // Waits for the loading and the running tasks both. This also gives a wrongly accepted
        // second push the time to show up, since the depth was already 2 after the first.
        QTRY_VERIFY_WITH_TIMEOUT(
            !EngagementEditPageTestAccess::model(editor).isLoading() && editor->runningTasks() == 0, 30000);
        QCOMPARE(t.navigator().depth(), 2);
        QCOMPARE(changes.count(), 1);
    }

    // Two places by three kinds of release make six rows. Only the release on the button itself
    // with the left mouse button counts as a click.
    void menuButtonsClickOnTheirOwnRelease_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("release");
        QTest::addColumn<int>("clicks");
        for (const char* where : {"bar", "popup"}) {
            QTest::addRow("%s, released on it", where) << where << "inside" << 1;
            QTest::addRow("%s, dragged off and released", where) << where << "outside" << 0;
            QTest::addRow("%s, another button released", where) << where << "right" << 0;
        }
    }

    // A bar button or a group's choice clicks once, on the release of the press it had, and stands released after it;
    // the group's pop-up hands the choice on and closes.
    void menuButtonsClickOnTheirOwnRelease() {
        QFETCH(QString, where);
        QFETCH(QString, release);
        QFETCH(int, clicks);
        // The same entry serves as a button on its own and as the single choice of a pop-up, so
        // both places are held to the same rules without a bar or a page.
        MenuEntry entry;
        entry.label = QStringLiteral("Dashboard");
        entry.icon = Icons::dashboard;
        entry.value = QStringLiteral("dashboard");
        HoverToolbarButton bar(entry);
        GroupMenuPopup popup({entry});
        QSignalSpy chosen(&popup, &GroupMenuPopup::chosen);
        // Both places give a QAbstractButton, so the press, the release and the counts below are
        // written once.
        QAbstractButton* button = &bar;
        if (where == "popup") {
            popup.show();
            button = popup.item(entry.label);
            QVERIFY(button);
        } else {
            bar.resize(80, 58);
            bar.show();
        }
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QSignalSpy released(button, &QAbstractButton::released);
        const QPoint middle = button->rect().center();
        QTest::mousePress(button, Qt::LeftButton, {}, middle);
        QVERIFY(button->isDown());
        // A right release must leave the left press standing, so the button is still down
        // afterwards and the check for a raised button skips this row. For "outside" the point
        // lies 500 pixels to the right of the middle, well past the edge of a bar button 80 wide.
        if (release == "right")
            QTest::mouseRelease(button, Qt::RightButton, {}, middle);
        else
            QTest::mouseRelease(button, Qt::LeftButton, {}, release == "inside" ? middle : middle + QPoint(500, 0));
        QCOMPARE(clicked.count(), clicks);
        // released() keeps step with clicked(): once for a release on the button, and not at all
        // when the pointer was dragged off, although the button is raised then too.
        QCOMPARE(released.count(), clicks);
        if (release != "right")
            QVERIFY(!button->isDown());
        // A choice is handed on once and closes the pop-up; a press that came to nothing leaves it
        // open with nothing chosen.
        if (where == "popup") {
            QCOMPARE(chosen.count(), clicks);
            QCOMPARE(popup.isVisible(), clicks == 0);
        }
    }

    // The settings page has a button of its own on the bar, while the company page is found inside
    // a group. Both ways of marking the current page are checked.
    void currentPageIsMarkedAndItsTapDoesNothing() {
        PageTestContext t(seed());
        const Employee admin = operatorOf(2, true);
        t.show(PageFactory::settingsPage(*t.context, admin));
        Page* settings = t.currentPage();
        TopMenuBar* bar = barOf(settings);
        QCOMPARE(bar->currentPageType(), QStringLiteral("SettingsPage"));
        HoverToolbarButton* own = bar->button("Impostazioni");
        QVERIFY(own->isSelected());
        // The selected look is depth -2, full intensity and the accent colour; an unselected
        // button such as "Dashboard" has depth 0.
        QCOMPARE(own->depth(), -2.0);
        QCOMPARE(own->intensity(), 1.0);
        QCOMPARE(own->contentColor(), NeumorphicConstants::accentColor);
        HoverToolbarButton* dashboard = bar->button("Dashboard");
        QVERIFY(!dashboard->isSelected());
        QCOMPARE(dashboard->depth(), 0.0);
        QTest::mouseClick(own, Qt::LeftButton);
        // The tap decides at once: it started no navigation.
        QVERIFY(!bar->isNavigating());
        QCOMPARE(t.currentPage(), settings);

        // A group button is marked when it holds the page on screen.
        t.show(PageFactory::companyPage(*t.context, admin));
        QVERIFY(barOf(t.currentPage())->button("Anagrafiche")->isSelected());
        // The company page is the choice "Dati Azienda" of "Anagrafiche", so the other group must
        // stay unmarked.
        QVERIFY(!barOf(t.currentPage())->button("Calendari")->isSelected());
    }

    // Unlike a bar button, a group's choice also acts when it names the page already on screen.
    // The stack of settings and company page, depth 2, becomes a single new company page, depth 1,
    // and its route has a name.
    void groupChoiceReplacesTheStackAlsoForThePageOnScreen() {
        PageTestContext t(seed());
        const Employee admin = operatorOf(2, true);
        t.show(PageFactory::settingsPage(*t.context, admin));
        auto pushed = t.navigator().push(PageFactory::companyPage(*t.context, admin));
        Page* company = t.currentPage();
        QCOMPARE(t.navigator().depth(), 2);
        TopMenuBar* bar = barOf(company);
        QTest::mouseClick(bar->button("Anagrafiche"), Qt::LeftButton);
        QVERIFY(bar->openPopup());
        QTest::mouseClick(bar->openPopup()->item("Dati Azienda"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.navigator().depth(), 1, 30000);
        // The old pointer is compared as an address and not followed, since its page may be gone
        // by now.
        QVERIFY(t.currentPage() != company);
        QVERIFY(qobject_cast<CompanyPage*>(t.currentPage()));
        QCOMPARE(t.navigator().currentRouteName(), QStringLiteral("CompanyPage"));
    }

    // The drop-down is drawn inside the window (its rounded corners over the page); a click beside it closes it and
    // reaches nothing under it.
    void popupIsDrawnInsideTheWindow() {
        PageTestContext t(seed());
        const Employee admin = operatorOf(2, true);
        t.show(PageFactory::settingsPage(*t.context, admin));
        TopMenuBar* bar = barOf(t.currentPage());
        HoverToolbarButton* group = bar->button("Calendari");
        QTest::mouseClick(group, Qt::LeftButton);
        // A QPointer becomes null when its object is deleted, which is how the wait further down
        // sees that the pop-up has gone and is not merely hidden.
        QPointer<GroupMenuPopup> popup = bar->openPopup();
        QVERIFY(popup && popup->isVisible());
        QVERIFY(!popup->isWindow());
        // A child of the window rather than a window of its own, so its position is compared in
        // the window's coordinates from here on.
        QCOMPARE(popup->window(), t.window.get());
        // Under the group's button, inside the window.
        const QPoint below = group->mapTo(t.window.get(), QPoint(0, group->height()));
        QCOMPARE(popup->mapTo(t.window.get(), QPoint(0, 0)), below);
        QVERIFY(t.window->rect().contains(QRect(popup->mapTo(t.window.get(), QPoint(0, 0)), popup->size())));
        const QPoint middle = popup->mapTo(t.window.get(), popup->rect().center());
        // childAt() gives the deepest widget at the point, which may be a row of the pop-up or,
        // between rows, the pop-up itself.
        QVERIFY(popup->isAncestorOf(t.window->childAt(middle)) || t.window->childAt(middle) == popup);
        // Beside it, the page's widgets are covered until it closes.
        const QPoint beside(t.window->width() - 10, t.window->height() - 10);
        QWidget* catcher = t.window->childAt(beside);
        // Whatever lies at this point is not part of the page, so a click there cannot reach the
        // page's widgets.
        QVERIFY(catcher && !t.currentPage()->isAncestorOf(catcher));
        // The click is sent to the covering widget itself, so the point is translated from the
        // window's coordinates into that widget's own.
        QTest::mouseClick(catcher, Qt::LeftButton, {}, catcher->mapFrom(t.window.get(), beside));
        QTRY_VERIFY_WITH_TIMEOUT(!popup, 30000);
        // Once the cover is gone too, the same point belongs to the page again.
        QTRY_VERIFY_WITH_TIMEOUT(t.currentPage()->isAncestorOf(t.window->childAt(beside)), 30000);
        QVERIFY(!bar->isNavigating());
    }

    // Leaving a group without a choice must not keep the bar busy. The flag is checked first, and
    // then a click on "Dashboard" has to navigate, which a busy bar would refuse.
    void dismissedPopupLeavesTheBarFree() {
        PageTestContext t(seed());
        const Employee admin = operatorOf(2, true);
        t.show(PageFactory::settingsPage(*t.context, admin));
        TopMenuBar* bar = barOf(t.currentPage());
        QTest::mouseClick(bar->button("Calendari"), Qt::LeftButton);
        QPointer<GroupMenuPopup> popup = bar->openPopup();
        QVERIFY(popup && popup->isVisible());
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!popup, 30000);
        QVERIFY(!bar->isNavigating());
        QTest::mouseClick(bar->button("Dashboard"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.navigator().currentRouteName(), QStringLiteral("HomePage"), 30000);
    }

    // The bar stays busy for as long as the editor it opened is on the stack, not just until the
    // page has appeared. The test clicks "Dashboard" twice: once above the open editor, where
    // nothing may happen, and once after it has closed, where it must navigate.
    void interventionKeepsTheBarBusyUntilTheEditorCloses() {
        PageTestContext t(seed());
        const Employee admin = operatorOf(2, true);
        t.show(PageFactory::settingsPage(*t.context, admin));
        Page* settings = t.currentPage();
        TopMenuBar* bar = barOf(settings);
        QTest::mouseClick(bar->button("Intervento"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<EngagementEditPage*>(t.currentPage()), 30000);
        auto* editor = qobject_cast<EngagementEditPage*>(t.currentPage());
        QVERIFY(!editor->engagementId());
        QCOMPARE(editor->employee().id, admin.id);
        // The editor is pushed without a route name, so the current name is empty and the page has
        // to be recognised by its type.
        QCOMPARE(t.navigator().currentRouteName(), QString());
        QCOMPARE(t.navigator().depth(), 2);
        QVERIFY(bar->isNavigating());
        QTest::mouseClick(bar->button("Dashboard"), Qt::LeftButton); // still busy
        QVERIFY(qobject_cast<EngagementEditPage*>(t.currentPage()));
        QCOMPARE(t.navigator().depth(), 2);

        t.navigator().pop();
        // The bar may learn of the pop a little later, so this waits. Clicking "Dashboard" before
        // the flag has fallen would be ignored.
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isNavigating(), 30000);
        QCOMPARE(t.currentPage(), settings);
        QTest::mouseClick(bar->button("Dashboard"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.navigator().currentRouteName(), QStringLiteral("HomePage"), 30000);
    }

    // The style decides where the logout is: a button of its own on the standard bar, a choice of
    // the "Altro" group in the quick one. Both must have the same effect.
    void topBarLogoutsForgetThePasswordAndResetTheTitle_data() {
        QTest::addColumn<QString>("style");
        QTest::newRow("logout button") << "standard";
        QTest::newRow("quick menu") << "rapido";
    }
    void topBarLogoutsForgetThePasswordAndResetTheTitle() {
        QFETCH(QString, style);
        PageTestContext t(seed());
        t.prefs.setString("menu_type_preference", style);
        WindowTitled titled(t, "Trasporti Due");
        t.credentials.set(CredentialStore::savedPasswordKey, "segreta");
        // The number of the last login has to outlive the logout; only the saved password is
        // removed.
        t.prefs.setString("last_logged_in_number", "3331234567");
        t.show(PageFactory::settingsPage(*t.context, operatorOf(2, true)));
        TopMenuBar* bar = barOf(t.currentPage());
        // The buttons depend on the style, so the click has to wait until the bar has taken it up.
        QTRY_COMPARE_WITH_TIMEOUT(bar->menuType(), style, 30000);
        if (style == "standard") {
            QTest::mouseClick(bar->button("Logout"), Qt::LeftButton);
        } else {
            QTest::mouseClick(bar->button("Altro"), Qt::LeftButton);
            QAbstractButton* logout = bar->openPopup()->item("Logout");
            QTest::mouseClick(logout, Qt::LeftButton);
        }
        // Asks the page for its name, not the navigator: the login page's route is unnamed, as the
        // check on currentRouteName() below shows.
        QTRY_COMPARE_WITH_TIMEOUT(t.currentPage()->routeName(), QStringLiteral("LoginPage"), 30000);
        QCOMPARE(t.navigator().depth(), 1);
        QCOMPARE(t.navigator().currentRouteName(), QString());
        QVERIFY(!t.credentials.contains(CredentialStore::savedPasswordKey));
        // The title goes back to the plain base title, without the company. The drawer's logout
        // behaves differently and has a test of its own.
        QCOMPARE(t.window->windowHandle()->title(), WindowPersistence::baseTitle());
        QCOMPARE(t.prefs.getString("last_logged_in_number"), std::optional<QString>("3331234567"));
    }

    // A button's looks are kept once drawn: each state shows the look drawn for it, whichever was drawn before.
    void toolbarButtonsShowTheLookOfTheirState_data() {
        // Each row is a function that switches one trait on or off, and the width to draw at. The
        // lambdas are wrapped in ButtonState because a row's value must have the type of its
        // column.
        QTest::addColumn<ButtonState>("state");
        QTest::addColumn<int>("width");
        QTest::newRow("the pointer over it") << ButtonState([](HoverToolbarButton& b, PageTestContext&, bool on) {
            if (on) {
                // The events are sent straight to the button, so the result does not depend on
                // where the real pointer is.
                QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                QApplication::sendEvent(&b, &enter);
            } else {
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(&b, &leave);
            }
        }) << 90;
        QTest::newRow("selected") << ButtonState([](HoverToolbarButton& b, PageTestContext&, bool on) {
            b.setSelected(on);
        }) << 90;
        // At its compact width the bold label fits only with the compact inset.
        QTest::newRow("compact") << ButtonState([](HoverToolbarButton& b, PageTestContext&, bool on) {
            // Selected in both states, so the label is bold in both pictures and the inset is what
            // differs. The width of -1 below tells the test to take the button's own compact
            // width.
            b.setSelected(true);
            b.setCompact(on);
        }) << -1;
        QTest::newRow("another theme") << ButtonState([](HoverToolbarButton&, PageTestContext& t, bool on) {
            // The theme is changed in the context and the button itself is not touched, so the
            // button has to notice that the look it kept belongs to another theme.
            t.theme.setTheme(on ? AppCustomTheme::carbon : AppCustomTheme::grey);
        }) << 90;
        QTest::newRow("a colour of its own") << ButtonState([](HoverToolbarButton& b, PageTestContext&, bool on) {
            if (on)
                b.setFixedContentColor(TopMenuBar::logoutColor);
            else
                b.setFixedContentColor(NeumorphicConstants::getTextColor());
        }) << 90;
    }
    void toolbarButtonsShowTheLookOfTheirState() {
        QFETCH(ButtonState, state);
        QFETCH(int, width);
        PageTestContext t(seed());
        t.theme.setTheme(AppCustomTheme::grey);
        MenuEntry entry;
        entry.label = QStringLiteral("Cal. Operatori");
        entry.icon = Icons::calendar_today;
        entry.badge = Icons::person;
        HoverToolbarButton button(entry);
        // The text colour as it is under the grey theme set above, the same that the last row sets
        // when it is off. All rows thus start from one colour.
        button.setFixedContentColor(NeumorphicConstants::getTextColor());
        button.resize(width > 0 ? width : button.widthFor(true), 58);
        // Puts the button into the state and paints it into an image. grab() paints a widget that
        // is not on screen, so the button is never shown.
        const auto look = [&](bool on) {
            state(button, t, on);
            return button.grab().toImage();
        };
        // Both reference pictures are drawn with an empty cache, so neither can be a look kept
        // from the other state or from an earlier test.
        QPixmapCache::clear();
        const QImage plain = look(false);
        QPixmapCache::clear();
        const QImage changed = look(true);
        // Without a visible difference the comparisons that follow would prove nothing.
        QVERIFY(plain != changed);
        // Now each look is drawn with the other one kept.
        QVERIFY(look(false) == plain);
        // By now both looks are kept. If a trait were left out of what tells the looks apart, one
        // state would get the picture of the other and one of these comparisons would fail.
        QVERIFY(look(true) == changed);
        QVERIFY(look(false) == plain);
    }

    // A bar on screen readies, while the user is still on its page, each button's look of its other selection: the
    // page a click opens selects one button and drops another, and its bar draws both without drawing a look. A bar
    // that goes before its turns came leaves nothing to run.
    void barReadiesTheLooksOfTheNextSelection() {
        // The count of pending work is static, so what earlier tests left has to run out first, or
        // the check for more than 0 could pass without the new bar.
        PageTestContext t(seed());
        QTRY_COMPARE_WITH_TIMEOUT(IdleWork::pending(), 0, 30000);
        {
            // Destroyed at the end of this block, with no wait after it was shown, while its work
            // is still pending. The wait after the block then has to reach 0 without that bar.
            auto gone = std::make_unique<TopMenuBar>(*t.context, operatorOf(2, true));
            gone->show();
            QVERIFY(IdleWork::pending() > 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(IdleWork::pending(), 0, 30000);

        // Looks kept from earlier bars would hide that this bar did not ready its own.
        QPixmapCache::clear();
        TopMenuBar bar(*t.context, operatorOf(2, true));
        bar.resize(1400, TopMenuBar::barHeight);
        bar.show();
        // The bar has to be really on screen first, as its looks are readied for a bar that is
        // shown. The wait after it lets the idle work finish.
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QTRY_COMPARE_WITH_TIMEOUT(IdleWork::pending(), 0, 30000);
        const auto selectAnother = [&bar] {
            // Flips every button except the logout, far more than a navigation does, which drops
            // one selection and sets another. That way the look of the other selection is needed
            // for each of them in one painting.
            for (HoverToolbarButton* button : bar.buttons())
                if (button->entry().kind != MenuEntry::Kind::logoutButton)
                    button->setSelected(!button->isSelected());
            (void)bar.grab();
        };
        // Taken after the idle work has ended, so the looks readied in advance are already in the
        // count and a rise can come from the painting alone.
        const qint64 before = KeptLook::drawn();
        selectAnother();
        QCOMPARE(KeptLook::drawn(), before);
        // The looks came from the cache: without it, the same change draws them.
        QPixmapCache::clear();
        // The second call turns the selections back. With the cache empty it has to draw, which
        // shows that the counter does rise and that the equality above was no accident.
        selectAnother();
        QVERIFY(KeptLook::drawn() > before);
    }

    void rowScrollsSidewaysWithoutAScrollBar() {
        PageTestContext t(seed());
        TopMenuBar bar(*t.context, operatorOf(2, true));
        // Too narrow for the administrator's row, so there is something to scroll. The wait below
        // gives the layout time to set the range.
        bar.resize(400, TopMenuBar::barHeight);
        bar.show();
        QScrollBar* across = bar.scrollArea()->horizontalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(across->maximum() > 0, 30000);
        QVERIFY(!across->isVisible());
        // The turn is purely vertical: 240 down, two notches of 120, with no pixel distance. The
        // row has to turn it into a movement to the right, so the value rises above 0.
        QWheelEvent wheel(QPointF(50, 30), bar.mapToGlobal(QPointF(50, 30)), QPoint(), QPoint(0, -240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Sent to the viewport, which is where a scroll area gets its wheel events.
        QCoreApplication::sendEvent(bar.scrollArea()->viewport(), &wheel);
        QVERIFY(across->value() > 0);
    }

    // ---- drawer ----

    void drawerOnTheMenuOpenedPageOnlyCloses() {
        // A route opened by a menu carries its page's name. The drawer's row for that same page
        // then just closes the drawer and keeps the page, in contrast to the next test, where the
        // route is unnamed.
        PageTestContext t(seed());
        const Employee user = operatorOf(2, false);
        // Narrow enough for the scaffold not to be wide, which the check below confirms before the
        // drawer is opened.
        t.window->resize(600, 800);
        Page* company = PageFactory::companyPage(*t.context, user);
        // Puts the page on the stack under its own route name, as the drawer would leave it; that
        // name is what this case depends on.
        t.navigator().replaceAll(company, company->routeName());
        t.window->show();
        MainScaffold* frame = scaffoldOf(company);
        QVERIFY(!frame->isWide());
        openDrawer(company);
        AppDrawer* drawer = drawerOf(company);
        QTest::mouseClick(drawer->row("Dati Azienda"), Qt::LeftButton);
        // A row's tap replaces the page inside the tap, or not at all.
        QVERIFY(!frame->isDrawerOpen());
        QCOMPARE(t.currentPage(), company);
    }

    // The same page type is on screen, but its route has no name, so the tap counts as a
    // navigation. It replaces the top route alone: the depth stays 2, the settings page is still
    // the first, and the new route is called "CompanyPage".
    void drawerReplacesOnlyTheUnnamedRouteOnScreen() {
        PageTestContext t(seed());
        const Employee user = operatorOf(2, false);
        t.window->resize(600, 800);
        t.show(PageFactory::settingsPage(*t.context, user));
        Page* below = t.currentPage();
        auto pushed = t.navigator().push(PageFactory::companyPage(*t.context, user)); // unnamed, as a card opens it
        Page* company = t.currentPage();
        openDrawer(company);
        QTest::mouseClick(drawerOf(company)->row("Dati Azienda"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(t.currentPage() != company, 30000);
        QVERIFY(qobject_cast<CompanyPage*>(t.currentPage()));
        QCOMPARE(t.navigator().currentRouteName(), QStringLiteral("CompanyPage"));
        QCOMPARE(t.navigator().depth(), 2);
        QCOMPARE(t.navigator().pages().first(), below);

        // The ordinary user's "Dati operatore" opens the own record.
        Page* now = t.currentPage();
        openDrawer(now);
        QTest::mouseClick(drawerOf(now)->row("Dati operatore"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<EmployeeEditPage*>(t.currentPage()), 30000);
        QCOMPARE(qobject_cast<EmployeeEditPage*>(t.currentPage())->employeeId(), std::optional<int>(7));
    }

    // Opening "Calendari" must close "Anagrafiche" and hide its rows, and a second click on the
    // open group closes it again, so that none is open at the end.
    void drawerGroupsOpenOneAtATime() {
        PageTestContext t(seed());
        AppDrawer drawer(*t.context, operatorOf(2, true));
        QSignalSpy companyRead(&drawer, &AppDrawer::companyLoaded);
        drawer.resize(300, 800);
        drawer.show();
        QTRY_COMPARE_WITH_TIMEOUT(companyRead.count(), 1, 30000);
        QTest::mouseClick(drawer.row("Anagrafiche"), Qt::LeftButton);
        QVERIFY(drawer.isRegistryExpanded());
        QVERIFY(drawer.row("Elenco Veicoli")->isVisible());
        QTest::mouseClick(drawer.row("Calendari"), Qt::LeftButton);
        QVERIFY(drawer.isCalendarExpanded());
        QVERIFY(!drawer.isRegistryExpanded());
        QVERIFY(!drawer.row("Elenco Veicoli")->isVisible());
        QTest::mouseClick(drawer.row("Calendari"), Qt::LeftButton);
        QVERIFY(!drawer.isCalendarExpanded());
    }

    // The arrow keys go along the bar (Down opens a group), through a drop-down's choices and down the drawer's rows,
    // the rows of a closed group passed over, and stop at the ends.
    void arrowKeysGoAlongTheMenus_data() {
        // After each key in "keys" the button in focus must carry the label at the same place in
        // "focused", so the two lists need the same length.
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("focused");
        // From "Statistiche" the first Right passes over the divider to "Impostazioni" and the
        // second reaches "Logout". The third has nowhere to go and stays, and Left goes back one.
        QTest::newRow("bar, right to its end and back")
            << "bar"
            << "Statistiche" << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}
            << QStringList{"Impostazioni", "Logout", "Logout", "Impostazioni"};
        // Left has nothing before "Dashboard", and Up and Down do nothing on a button that is no
        // group. Right passes over the divider to "Anagrafiche", whose first choice then takes the
        // focus on Down.
        QTest::newRow("bar, left from its start stays, down opens a group on its first choice")
            << "bar"
            << "Dashboard" << QList<int>{Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down}
            << QStringList{"Dashboard", "Dashboard", "Dashboard", "Anagrafiche", "Dati Azienda"};
        // The column "from" names the group to open, not the choice the keys start on, which is
        // "Calendario Veicoli".
        QTest::newRow("drop-down, down its choices and up")
            << "popup"
            << "Calendari" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}
            << QStringList{"Calendario Operatori", "Calendario Mensile", "Calendario Mensile", "Calendario Operatori"};
        // With "Anagrafiche" closed, Down goes from it straight to "Calendari". Back on it, Space
        // opens the group and keeps the focus there, and now the same key goes into its rows.
        QTest::newRow("drawer, down past a closed group, up into an open one")
            << "drawer"
            << "Dashboard"
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Space, Qt::Key_Down, Qt::Key_Down}
            << QStringList{"Anagrafiche", "Calendari",    "Anagrafiche",
                           "Anagrafiche", "Dati Azienda", "Elenco Operatori"};
    }
    void arrowKeysGoAlongTheMenus() {
        QFETCH(QString, menu);
        QFETCH(QString, from);
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, focused);
        PageTestContext t(seed());
        const Employee admin = operatorOf(2, true);
        // Declared after the context and so destroyed before it. It stays empty for the bar and
        // the drop-down, which live in the context's window.
        std::unique_ptr<AppDrawer> drawer;
        QWidget* start = nullptr;
        if (menu == "drawer") {
            drawer = std::make_unique<AppDrawer>(*t.context, admin);
            QSignalSpy companyRead(drawer.get(), &AppDrawer::companyLoaded);
            drawer->resize(300, 800);
            drawer->show();
            QTRY_COMPARE_WITH_TIMEOUT(companyRead.count(), 1, 30000);
            // This drawer is a window of its own, and a widget gets the keyboard focus only in the
            // active window.
            QApplication::setActiveWindow(drawer.get());
            start = drawer->row(from);
        } else {
            t.show(PageFactory::settingsPage(*t.context, admin));
            TopMenuBar* bar = barOf(t.currentPage());
            start = bar->button(from);
            if (menu == "popup") {
                QTest::mouseClick(start, Qt::LeftButton);
                QVERIFY(bar->openPopup());
                // The drop-down opens on its first choice.
                start = bar->openPopup()->item("Calendario Veicoli");
                QTRY_VERIFY_WITH_TIMEOUT(start->hasFocus(), 30000);
            }
        }
        QVERIFY(start);
        start->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(start->hasFocus(), 30000);
        for (int i = 0; i < keys.size(); ++i) {
            // Each key goes to whatever has the focus at that moment, because the focus may have
            // moved into a drop-down that the key before opened.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(keys[i]));
            auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            QVERIFY(button);
            QCOMPARE(button->text(), focused[i]);
        }
    }

    void drawerHeaderElides_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 200;
        QTest::newRow("drawer") << 260;
        QTest::newRow("wide") << 420;
    }
    // Uses a company of its own with a name too long for the narrow widths, and checks the company
    // label and the user label by the same rule.
    void drawerHeaderElides() {
        QFETCH(int, width);
        const QString company = "Trasporti Demo Srl Logistica Integrata";
        const Json data{{"CM01", Json::array({{{"CM01_ID", 3}, {"CM01_COMPANY_NAME", company.toStdString()}}})}};
        PageTestContext t(data);
        AppDrawer drawer(*t.context, operatorOf(3, true, QStringLiteral("Luca"), QStringLiteral("Bianchi Castellani")));
        QSignalSpy loaded(&drawer, &AppDrawer::companyLoaded);
        drawer.resize(width, 800);
        drawer.show();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 30000);
        // Lets pending layout and paint events run after the read, so that the texts are measured
        // at the labels' final width.
        QCoreApplication::processEvents();
        const QString user = "Utente: Luca Bianchi Castellani";
        for (auto [label, full] :
             {std::pair{drawer.companyNameLabel(), company}, std::pair{drawer.userLabel(), user}}) {
            // Whole when it fits, else cut with an ellipsis; never wider than the label.
            const QString shown = label->text();
            QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width(), qPrintable(shown));
            // The test works out for itself, with the label's own font and width, whether the full
            // text fits, so it does not depend on the fonts of the machine.
            if (label->fontMetrics().horizontalAdvance(full) <= label->contentsRect().width()) {
                QCOMPARE(shown, full);
            } else {
                // 0x2026 is the single ellipsis character. Without it the rest must be an
                // unchanged beginning of the full text: "Trasporti De…" gives "Trasporti De".
                QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
                QVERIFY(full.startsWith(shown.chopped(1)));
            }
            // The full text can be read in the tool tip in either case.
            QCOMPARE(label->toolTip(), full);
        }
        // At 200 and 260 the company name must really be cut, so the branch for elided text is
        // sure to be reached. At 420 either outcome is accepted.
        if (width <= 260)
            QVERIFY(drawer.companyNameLabel()->text().endsWith(QChar(0x2026)));
    }

    void drawerHeader_data() {
        QTest::addColumn<int>("company");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("surname");
        QTest::addColumn<QString>("companyName");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("logo");
        QTest::newRow("no logo extension")
            << 1 << std::optional<QString>("Anna") << std::optional<QString>("Neri") << "Uno"
            << "Utente: Anna Neri" << false;
        // Absent names count as empty but the space between them stays, so the text ends in two
        // spaces.
        QTest::newRow("logo, no names") << 2 << std::optional<QString>() << std::optional<QString>() << "Trasporti Due"
                                        << "Utente:  " << true;
        // Company 9 is not in the seed, so the title falls back on "Menu". With only the first
        // name absent, two spaces stand before the surname.
        QTest::newRow("company unknown") << 9 << std::optional<QString>() << std::optional<QString>("Neri") << "Menu"
                                         << "Utente:  Neri" << false;
    }
    void drawerHeader() {
        QFETCH(int, company);
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, surname);
        QFETCH(QString, companyName);
        QFETCH(QString, user);
        QFETCH(bool, logo);
        PageTestContext t(seed());
        AppDrawer drawer(*t.context, operatorOf(company, true, name, surname));
        QSignalSpy loaded(&drawer, &AppDrawer::companyLoaded);
        drawer.resize(300, 800);
        drawer.show();
        // Read right after show(), before the wait below lets the company arrive: until then the
        // header says "Menu" and shows the placeholder, for each row alike.
        QCOMPARE(drawer.companyNameLabel()->text(), QStringLiteral("Menu"));
        QVERIFY(drawer.logoPlaceholder());
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 30000);
        QCOMPARE(drawer.companyNameLabel()->text(), companyName);
        QCOMPARE(drawer.userLabel()->text(), user);
        if (logo) {
            // The address is made of the service's base, the company's id and its image extension:
            // id 2 and "png" give "/images/companies/2.png". Image and placeholder exclude each
            // other.
            QCOMPARE(drawer.companyLogoUrl(), std::optional<QString>(t.service.baseUrl() + "/images/companies/2.png"));
            QVERIFY(drawer.logoImage());
            QVERIFY(!drawer.logoPlaceholder());
        } else {
            QVERIFY(!drawer.companyLogoUrl());
            QVERIFY(!drawer.logoImage());
            QVERIFY(drawer.logoPlaceholder());
        }
    }

    // The drawer's logout also clears the stack down to the login page and forgets the password,
    // but it keeps the company in the window title, where the bar's logout sets the title back.
    void drawerLogoutLeavesTheTitle() {
        PageTestContext t(seed());
        WindowTitled titled(t, "Trasporti Due");
        t.credentials.set(CredentialStore::savedPasswordKey, "segreta");
        t.window->resize(600, 800);
        t.show(PageFactory::settingsPage(*t.context, operatorOf(2, false)));
        openDrawer(t.currentPage());
        QTest::mouseClick(drawerOf(t.currentPage())->row("Logout"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.currentPage()->routeName(), QStringLiteral("LoginPage"), 30000);
        QCOMPARE(t.navigator().depth(), 1);
        QVERIFY(!t.credentials.contains(CredentialStore::savedPasswordKey));
        QCOMPARE(t.window->windowHandle()->title(), WindowPersistence::baseTitle() + " - Trasporti Due");
    }

    // The editor is pushed above the settings page and not put in its place, so the depth becomes
    // 2. As the settings page stays on the stack, its scaffold can still be asked whether the
    // drawer has closed.
    void drawerPushesTheNewEngagement() {
        PageTestContext t(seed());
        t.window->resize(600, 800);
        t.show(PageFactory::settingsPage(*t.context, operatorOf(2, true)));
        Page* settings = t.currentPage();
        openDrawer(settings);
        QTest::mouseClick(drawerOf(settings)->row("Nuovo Intervento"), Qt::LeftButton);
        // Closed within the tap itself, before the wait for the editor.
        QVERIFY(!scaffoldOf(settings)->isDrawerOpen());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<EngagementEditPage*>(t.currentPage()), 30000);
        QCOMPARE(t.navigator().depth(), 2);
        QCOMPARE(t.navigator().currentRouteName(), QString());
    }
};

// Supplies main() with a QApplication and runs the class. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
