/*
 * Builds the rows that the top bar and the drawer show, and carries out what a chosen row asks
 * for. entries() derives three facts from the employee and the menu type, then picks one of six
 * list builders, which put rows together from small shared helpers. makePage() turns a destination
 * into a page, and replaceStack() or replaceCurrent() passes a page to the Navigator under its
 * route name; the logout has no page in that table and runs as a coroutine of its own. Route names
 * hold this together, so routeName(), groupPages() and the pages' own routeName() have to spell
 * each page alike.
 */
#include "presentation/pages/shell/menu_model.h"

#include "core/services/settings_service.h"
#include "presentation/app/app_context.h"
#include "presentation/app/credential_store.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/window_persistence.h"
#include "presentation/pages/shell/app_drawer.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/pages/shell/top_menu_bar.h"

#include <QDebug>

namespace {
using D = MenuDestination;
using Kind = MenuEntry::Kind;

// Kind and group keep their defaults, so the result is a plain row without a badge. The value
// matters only for rows inside a top bar group; elsewhere it can be left out.
MenuEntry entry(const QString& label, IconData icon, D destination, const QString& value = {}) {
    MenuEntry e;
    e.label = label;
    e.icon = icon;
    e.destination = destination;
    e.value = value;
    return e;
}

// The calendar icon is fixed here and the caller's icon becomes the badge, so the vehicle and
// operator boards differ by badge alone: a car or a person over the same calendar.
MenuEntry board(const QString& label, IconData badge, D destination, const QString& value = {}) {
    MenuEntry e = entry(label, Icons::calendar_today, destination, value);
    e.badge = badge;
    return e;
}

// Only the kind is set. The destination stays at its default, dashboard, so code that walks the
// rows must check the kind before it reads the destination; the same holds for a group row.
MenuEntry divider() {
    MenuEntry e;
    e.kind = Kind::divider;
    return e;
}

// The list is taken by value and moved into the row, so the group holds its own entries and the
// builder's local list need not outlive the call.
MenuEntry group(const QString& label, IconData icon, MenuGroup which, QList<MenuEntry> entries) {
    MenuEntry e;
    e.kind = Kind::group;
    e.label = label;
    e.icon = icon;
    e.group = which;
    e.entries = std::move(entries);
    return e;
}

// Built as an ordinary logout row and then given its own kind, so it keeps the label, icon and
// D::logout destination while the kind lets the top bar draw it differently.
MenuEntry logoutButton() {
    MenuEntry e = entry(QStringLiteral("Logout"), Icons::logout, D::logout);
    e.kind = Kind::logoutButton;
    return e;
}

// Shared by the administrator's standard top bar and standard drawer, so a change here shows in
// both. The pages opened from these rows are listed again in groupPages(MenuGroup::registry),
// which has to follow.
MenuEntry registryGroup() {
    return group(QStringLiteral("Anagrafiche"), Icons::storage, MenuGroup::registry,
                 {
                     entry(QStringLiteral("Dati Azienda"), Icons::business, D::companyData, "azienda"),
                     entry(QStringLiteral("Elenco Operatori"), Icons::people, D::employeeList, "operatori"),
                     entry(QStringLiteral("Elenco Veicoli"), Icons::directions_car, D::vehicleList, "veicoli"),
                     divider(),
                     entry(QStringLiteral("Anagrafica Festività"), Icons::celebration, D::holidays, "festivita"),
                     entry(QStringLiteral("Anagrafica Calendari"), Icons::event_note, D::calendars, "calendari"),
                 });
}

// Values are unique only within one group: "veicoli" means the vehicle board here but the vehicle
// list in registryGroup(). A value must therefore be looked up among the entries of the group
// whose pop-up gave it.
MenuEntry calendarGroup() {
    return group(QStringLiteral("Calendari"), Icons::event_available, MenuGroup::calendar,
                 {
                     board(QStringLiteral("Calendario Veicoli"), Icons::directions_car, D::vehicleCalendar, "veicoli"),
                     board(QStringLiteral("Calendario Operatori"), Icons::person, D::employeeCalendar, "operatori"),
                     entry(QStringLiteral("Calendario Mensile"), Icons::calendar_month, D::monthlyCalendar, "mensile"),
                 });
}

MenuEntry statistics() {
    return entry(QStringLiteral("Statistiche"), Icons::bar_chart, D::statistics, "statistiche");
}
MenuEntry settings() {
    return entry(QStringLiteral("Impostazioni"), Icons::settings, D::settings, "impostazioni");
}
// Offered to administrators only, in the standard and the quick menus; neither of the ordinary
// user's lists contains it.
MenuEntry dashboard() {
    return entry(QStringLiteral("Dashboard"), Icons::dashboard, D::dashboard);
}

QList<MenuEntry> topStandardAdministrator(bool stats) {
    QList<MenuEntry> list{
        dashboard(), divider(),       registryGroup(),
        divider(),   calendarGroup(), entry(QStringLiteral("Intervento"), Icons::add_circle_outline, D::newEngagement),
        divider()};
    // The list already ends with a divider, so the statistics bring one after them, not before.
    // Either way exactly one divider stands before the settings.
    if (stats)
        list << statistics() << divider();
    list << settings() << logoutButton();
    return list;
}

// The operator row leads to D::employeeList here, while the drawer's counterpart in
// drawerStandardUser() leads to D::ownEmployeeRecord. The two lists are separate, so a change to
// one does not reach the other.
QList<MenuEntry> topStandardUser(bool stats) {
    QList<MenuEntry> list{entry(QStringLiteral("Dati Azienda"), Icons::business, D::companyData),
                          entry(QStringLiteral("Dati Operatore"), Icons::person, D::employeeList), divider(),
                          entry(QStringLiteral("Cal. Mensile"), Icons::calendar_month, D::monthlyCalendar)};
    // The fixed part ends with an entry, not a divider. With statistics the tail reads Cal.
    // Mensile, Statistiche, divider, Impostazioni; without them Impostazioni follows Cal. Mensile
    // directly.
    if (stats)
        list << statistics() << divider();
    list << settings() << logoutButton();
    return list;
}

// Only the rows inside the "Altro" group carry values, because they are chosen from a pop-up; the
// rows directly on the bar do without.
QList<MenuEntry> topQuick(bool stats) {
    QList<MenuEntry> other{
        entry(QStringLiteral("Calendario Mensile"), Icons::calendar_month, D::monthlyCalendar, "mensile"),
        divider(),
        entry(QStringLiteral("Dati Azienda"), Icons::business, D::companyData, "azienda"),
        divider(),
        entry(QStringLiteral("Anagrafica Festività"), Icons::celebration, D::holidays, "festivita"),
        entry(QStringLiteral("Anagrafica Calendari"), Icons::event_note, D::calendars, "calendari"),
    };
    // Here the divider comes first, as the list so far ends with an entry. The settings then
    // follow the statistics without a divider between them.
    if (stats)
        other << divider() << statistics();
    // The logout is an ordinary row with a value, not logoutButton(), because it sits inside the
    // group's pop-up rather than on the bar itself.
    other << settings() << divider() << entry(QStringLiteral("Logout"), Icons::logout, D::logout, "logout");
    return {dashboard(),
            divider(),
            board(QStringLiteral("Cal. Veicoli"), Icons::directions_car, D::vehicleCalendar),
            board(QStringLiteral("Cal. Operatori"), Icons::person, D::employeeCalendar),
            entry(QStringLiteral("Intervento"), Icons::add_circle_outline, D::newEngagement),
            divider(),
            entry(QStringLiteral("Operatori"), Icons::people, D::employeeList),
            entry(QStringLiteral("Veicoli"), Icons::directions_car, D::vehicleList),
            divider(),
            group(QStringLiteral("Altro"), Icons::more_horiz, MenuGroup::other, other)};
}

// A plain row rather than the logoutButton kind, which belongs to the top bar. All three drawer
// builders end their logout with it, the quick one inside its "Altro" group.
MenuEntry drawerLogout() {
    return entry(QStringLiteral("Logout"), Icons::logout, D::logout);
}

QList<MenuEntry> drawerStandardAdministrator(bool stats) {
    QList<MenuEntry> list{dashboard(),
                          divider(),
                          registryGroup(),
                          calendarGroup(),
                          entry(QStringLiteral("Nuovo Intervento"), Icons::add_circle_outline, D::newEngagement),
                          divider()};
    if (stats)
        list << statistics() << divider();
    list << settings() << divider() << drawerLogout();
    return list;
}

QList<MenuEntry> drawerStandardUser(bool stats) {
    QList<MenuEntry> list{entry(QStringLiteral("Dati Azienda"), Icons::business, D::companyData),
                          entry(QStringLiteral("Dati operatore"), Icons::person, D::ownEmployeeRecord),
                          entry(QStringLiteral("Calendario Mensile"), Icons::calendar_month, D::monthlyCalendar)};
    // As the fixed part has no closing divider, an ordinary user of company 1 gets Calendario
    // Mensile, Impostazioni, divider, Logout, with nothing between the first two.
    if (stats)
        list << statistics() << divider();
    list << settings() << divider() << drawerLogout();
    return list;
}

QList<MenuEntry> drawerQuick(bool stats) {
    QList<MenuEntry> other{
        entry(QStringLiteral("Calendario Mensile"), Icons::calendar_month, D::monthlyCalendar),
        divider(),
        entry(QStringLiteral("Dati Azienda"), Icons::business, D::companyData),
        divider(),
        entry(QStringLiteral("Anagrafica Festività"), Icons::celebration, D::holidays),
        entry(QStringLiteral("Anagrafica Calendari"), Icons::event_note, D::calendars),
        divider(),
    };
    // Unlike in topQuick(), the list built so far ends with a divider, so the statistics add
    // theirs afterwards. Copying the order from one builder to the other would double or drop a
    // divider.
    if (stats)
        other << statistics() << divider();
    other << settings() << divider() << drawerLogout();
    return {dashboard(),
            divider(),
            board(QStringLiteral("Calendario Veicoli"), Icons::directions_car, D::vehicleCalendar),
            board(QStringLiteral("Calendario Operatori"), Icons::person, D::employeeCalendar),
            entry(QStringLiteral("Intervento"), Icons::add_circle_outline, D::newEngagement),
            divider(),
            entry(QStringLiteral("Elenco Operatori"), Icons::people, D::employeeList),
            entry(QStringLiteral("Elenco Veicoli"), Icons::directions_car, D::vehicleList),
            divider(),
            group(QStringLiteral("Altro"), Icons::more_horiz, MenuGroup::other, other)};
}

// Appends to one shared output list and calls itself for a group, so the order on screen is kept.
// The calendar group gives five strings: "Calendari {", "Calendario Veicoli", "Calendario
// Operatori", "Calendario Mensile" and "}".
void flattenInto(MenuPlace place, const QList<MenuEntry>& entries, QStringList& out) {
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
        case Kind::divider:
            out << (place == MenuPlace::topMenuBar ? QStringLiteral("|") : QStringLiteral("—"));
            break;
        case Kind::logoutButton:
            out << QStringLiteral("[Logout]");
            break;
        case Kind::group:
            out << e.label + QStringLiteral(" {");
            flattenInto(place, e.entries, out);
            out << QStringLiteral("}");
            break;
        case Kind::entry:
            out << e.label;
            break;
        }
    }
}

} // namespace

bool MenuModel::isAdministrator(const Employee& employee) {
    // The comparison with true matters if the flag is an optional: a bare test would only tell
    // that it is set, so a stored false would pass as an administrator.
    return employee.isAdmin == true;
}

bool MenuModel::showsStatistics(const Employee& employee) {
    // Both conditions must hold to hide the statistics: an ordinary user of company 1 gets false,
    // an administrator of company 1 true, an ordinary user of company 2 true. As administrators
    // always get true, only the two ordinary user lists can come without statistics.
    return !(employee.companyId == 1 && !isAdministrator(employee));
}

bool MenuModel::usesQuickMenu(const Employee& employee, const QString& menuType) {
    // The text must match exactly, case included: "Rapido" gives the standard menu. An ordinary
    // user stays on the standard menu whatever type is passed.
    return menuType == quickMenuType && isAdministrator(employee);
}

// For an ordinary user of company 1 with type "rapido" in the top bar, stats, quick and admin are
// all false, so the result is topStandardUser(false).
QList<MenuEntry> MenuModel::entries(MenuPlace place, const Employee& employee, const QString& menuType) {
    const bool stats = showsStatistics(employee);
    const bool quick = usesQuickMenu(employee, menuType);
    const bool admin = isAdministrator(employee);
    // Quick has to be tested before admin: it is true only for administrators, so testing admin
    // first would always choose the standard list for them.
    if (place == MenuPlace::topMenuBar)
        return quick ? topQuick(stats) : admin ? topStandardAdministrator(stats) : topStandardUser(stats);
    return quick ? drawerQuick(stats) : admin ? drawerStandardAdministrator(stats) : drawerStandardUser(stats);
}

QStringList MenuModel::flatten(MenuPlace place, const QList<MenuEntry>& entries) {
    QStringList out;
    flattenInto(place, entries, out);
    return out;
}

// replaceCurrent() compares these strings with the name of the route on screen, and routes are
// named from page->routeName(). A string that differs from the page's own name would make the
// drawer open a page again that is already showing.
QString MenuModel::routeName(MenuDestination destination) {
    switch (destination) {
    case D::dashboard:
        return QStringLiteral("HomePage");
    case D::companyData:
        return QStringLiteral("CompanyPage");
    case D::employeeList:
        return QStringLiteral("EmployeeListPage");
    case D::ownEmployeeRecord:
        return QStringLiteral("EmployeeEditPage");
    case D::vehicleList:
        return QStringLiteral("VehicleListPage");
    case D::holidays:
        return QStringLiteral("HolidaysPage");
    case D::calendars:
        return QStringLiteral("CalendarsPage");
    case D::vehicleCalendar:
        return QStringLiteral("VehicleCalendarPage");
    case D::employeeCalendar:
        return QStringLiteral("EmployeeCalendarPage");
    case D::monthlyCalendar:
        return QStringLiteral("MonthlyCalendarPage");
    case D::newEngagement:
        return QStringLiteral("EngagementEditPage");
    case D::statistics:
        return QStringLiteral("StatisticsPage");
    case D::settings:
        return QStringLiteral("SettingsPage");
    case D::logout:
        break;
    }
    return {};
}

// Kept by hand beside the group builders, so a row added to a group needs its page added here too.
// A page may belong to several groups: MonthlyCalendarPage is in both calendar and other.
QStringList MenuModel::groupPages(MenuGroup group) {
    switch (group) {
    case MenuGroup::registry:
        return {"CompanyPage", "EmployeeListPage", "VehicleListPage", "HolidaysPage", "CalendarsPage"};
    case MenuGroup::calendar:
        return {"VehicleCalendarPage", "EmployeeCalendarPage", "MonthlyCalendarPage"};
    case MenuGroup::other:
        return {"MonthlyCalendarPage", "CompanyPage",    "HolidaysPage",
                "CalendarsPage",       "StatisticsPage", "SettingsPage"};
    case MenuGroup::none:
        break;
    }
    return {};
}

// The result is nullptr for D::logout, so callers must send that destination to logout() instead.
// The page is not kept here; whoever asks for it has to pass it on.
Page* MenuModel::makePage(AppContext& context, const Employee& employee, MenuDestination destination) {
    switch (destination) {
    case D::dashboard:
        return PageFactory::homePage(context, employee);
    case D::companyData:
        return PageFactory::companyPage(context, employee);
    case D::employeeList:
        return PageFactory::employeeListPage(context, employee);
    case D::ownEmployeeRecord:
        // The logged-in operator supplies everything for this page: the id, the company, a list
        // holding just this one employee, and the employee again as the last argument.
        return PageFactory::employeeEditPage(context, employee.id, employee.companyId, std::nullopt, {employee},
                                             employee);
    case D::vehicleList:
        return PageFactory::vehicleListPage(context, employee);
    case D::holidays:
        return PageFactory::holidaysPage(context, employee);
    case D::calendars:
        return PageFactory::calendarsPage(context, employee);
    case D::vehicleCalendar:
        return PageFactory::vehicleCalendarPage(context, employee);
    case D::employeeCalendar:
        return PageFactory::employeeCalendarPage(context, employee);
    case D::monthlyCalendar:
        return PageFactory::monthlyCalendarPage(context, employee);
    case D::newEngagement:
        return PageFactory::engagementEditPage(context, employee, std::nullopt);
    case D::statistics:
        return PageFactory::statisticsPage(context, employee, std::nullopt, std::nullopt);
    case D::settings:
        return PageFactory::settingsPage(context, employee);
    case D::logout:
        break;
    }
    return nullptr;
}

void MenuModel::replaceStack(Navigator& navigator, Page* page) {
    // The name is copied out first, so nothing here touches the page once the navigator has it.
    const QString name = page->routeName();
    navigator.replaceAll(page, name);
}

bool MenuModel::replaceCurrent(Navigator& navigator, AppContext& context, const Employee& employee,
                               MenuDestination destination) {
    // Compared before the page is made, so choosing the current destination builds nothing and
    // leaves the page on screen with its state. The destination must not be D::logout, since the
    // page from makePage() is used below without a null check.
    if (navigator.currentRouteName() == routeName(destination))
        return false;
    Page* page = makePage(context, employee, destination);
    const QString name = page->routeName();
    navigator.replace(page, name);
    return true;
}

QCoro::Task<std::optional<QString>> MenuModel::readMenuType() {
    std::optional<QString> type;
    // Both the call and the await stand inside the try, so a std::exception from either becomes an
    // empty result and the menu can still be drawn. Other exception types pass on to whoever
    // awaits this task.
    try {
        auto read = SettingsService::getMenuType();
        type = co_await read;
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Menu style unreadable: ") + QString::fromUtf8(error.what());
    }
    co_return type;
}

// The context is held by reference across the awaits, so it must live until the coroutine ends,
// even when the window closes before that.
QCoro::Task<> MenuModel::logout(AppContext& context, LogoutKind kind, QPointer<QObject> menu) {
    Q_UNUSED(menu);
    // At once: from here on nothing the session's pages started writes for the next user.
    context.clearSession();
    // The key is a local in the coroutine's frame, so it stays valid until the await below is
    // over, even if remove() only refers to it.
    const QString key = CredentialStore::savedPasswordKey;
    auto removed = context.credentials().remove(key);
    co_await removed;
    // Both the standard top bar and the quick menu pass through here; the empty company name goes
    // to the title update. A logout from the drawer leaves the title as it is.
    if (kind != LogoutKind::drawer) {
        std::optional<QString> noName;
        auto titled = WindowPersistence::updateTitleWithCompany(noName);
        co_await titled;
    }
    // The session has ended: the login page follows also when the menu went meanwhile; only a closing window ends
    // the logout here.
    if (!context.hasWindow())
        co_return;
    // The session's pages go: what they still read is no longer awaited.
    context.cancelReads();
    // No co_await stands between the window check and this call, so the event loop gets no turn in
    // which the window could close in between.
    context.navigator().replaceAll(PageFactory::loginPage(context));
}

// Should run before the first frame is built, because MainScaffold shows empty bars until its
// makers are set. The makers capture nothing and take the context, employee and parent afresh at
// each call, so one registration serves every operator who logs in.
void MenuModel::installMenus() {
    MainScaffold::Menus menus;
    menus.topMenuBar = [](AppContext& context, const Employee& employee, QWidget* parent) -> QWidget* {
        return new TopMenuBar(context, employee, parent);
    };
    menus.drawer = [](AppContext& context, const Employee& employee, QWidget* parent) -> QWidget* {
        return new AppDrawer(context, employee, parent);
    };
    MainScaffold::setMenus(std::move(menus));
}
