#pragma once

#include "data/models/employee.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class AppContext;
class Navigator;
class Page;
class QObject;

// Where a menu entry leads.
enum class MenuDestination {
    dashboard,
    companyData,
    employeeList,
    ownEmployeeRecord,
    vehicleList,
    holidays,
    calendars,
    vehicleCalendar,
    employeeCalendar,
    monthlyCalendar,
    newEngagement,
    statistics,
    settings,
    logout,
};

enum class MenuPlace { topMenuBar, drawer };
enum class MenuGroup { none, registry, calendar, other };

// One row of a menu: an entry, a divider (vertical in the top bar, horizontal in the drawer), a group with its
// own entries, or the top bar's logout button (after a wider gap).
struct MenuEntry {
    enum class Kind { entry, divider, group, logoutButton };
    Kind kind = Kind::entry;
    QString label;
    IconData icon;
    // The planning boards' icon: a calendar with this badge over it.
    std::optional<IconData> badge;
    MenuDestination destination = MenuDestination::dashboard;
    MenuGroup group = MenuGroup::none;
    // The value a group's pop-up gives for this entry (top bar only).
    QString value;
    QList<MenuEntry> entries;

    bool isDivider() const { return kind == Kind::divider; }
};

// The menus' rules as one table: which entries each of the six variants offers (top bar or drawer, standard or
// quick, administrator or ordinary user), what each opens, and how the menus navigate and log out. Both menus
// draw themselves from it.
class MenuModel {
public:
    static inline const QString quickMenuType = QStringLiteral("rapido");

    // An administrator only when the flag is exactly true; an absent flag is an ordinary user.
    static bool isAdministrator(const Employee& employee);
    // Everyone but the ordinary users of company 1.
    static bool showsStatistics(const Employee& employee);
    // The quick menu is for administrators who chose it.
    static bool usesQuickMenu(const Employee& employee, const QString& menuType);

    static QList<MenuEntry> entries(MenuPlace place, const Employee& employee, const QString& menuType);
    // The labels of the entries in order, a group's entries after it, dividers as "|" (top bar) or "—" (drawer),
    // the top bar's logout button as "[Logout]".
    static QStringList flatten(MenuPlace place, const QList<MenuEntry>& entries);

    // The class name of the page a destination opens (its route name); empty for the logout.
    static QString routeName(MenuDestination destination);
    // The pages whose entries a group button holds, for its current-page mark.
    static QStringList groupPages(MenuGroup group);
    static Page* makePage(AppContext& context, const Employee& employee, MenuDestination destination);

    // Rule 1: a route named with the page's class name replaces the whole stack.
    static void replaceStack(Navigator& navigator, Page* page);
    // Rule 4: the drawer replaces only the route on screen, unless it already shows that destination by name.
    // True when it navigated.
    static bool replaceCurrent(Navigator& navigator, AppContext& context, const Employee& employee,
                               MenuDestination destination);

    enum class LogoutKind { topMenuBar, quickMenu, drawer };
    // Ends the session at once (nothing its pages started writes after it), forgets the remembered password; the top
    // bar's logouts also reset the window title. Then, while the window is still there, the session's reads under way
    // are cancelled (AppContext::cancelReads) and the login page is alone on the stack, also when `menu`, the menu the
    // logout was chosen in, went meanwhile.
    static QCoro::Task<> logout(AppContext& context, LogoutKind kind, QPointer<QObject> menu);

    // The menu style setting for the menus; none, with a console line, when it cannot be read.
    static QCoro::Task<std::optional<QString>> readMenuType();

    // Hands the frame its top menu bar and drawer.
    static void installMenus();
};
