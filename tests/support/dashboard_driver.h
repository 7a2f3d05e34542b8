/*
 * Builds the data for a dashboard test, shows the home page and finds widgets inside it. seed()
 * only returns JSON rows, keyed by table and column, while showHome() works on a context that
 * already exists. The seeded rows and the admin() who opens the page all carry company 1, so the
 * ids have to change together.
 */
#pragma once

#include "core/theme/neumorphic_constants.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/window_persistence.h"
#include "presentation/pages/dashboard/dashboard_card.h"
#include "presentation/pages/dashboard/dashboard_grid.h"
#include "presentation/pages/dashboard/dashboard_layout.h"
#include "presentation/pages/dashboard/detail_body.h"
#include "presentation/pages/dashboard/employee_stats_details.h"
#include "presentation/pages/dashboard/expiring_employees_details.h"
#include "presentation/pages/dashboard/expiring_vehicles_details.h"
#include "presentation/pages/dashboard/home_page.h"
#include "presentation/pages/dashboard/monthly_stats_details.h"
#include "presentation/pages/dashboard/upcoming_engagements_details.h"
#include "presentation/pages/dashboard/yearly_stats_details.h"
#include "presentation/pages/registers/employee_list_page.h"
#include "presentation/pages/registers/vehicle_list_page.h"
#include "presentation/pages/statistics/statistics_page.h"
#include "presentation/pages/statistics/statistics_state.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/readable_color.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/page_test_context.h"
#include "support/temp_store.h"
#include "support/wait_until.h"
#include "support/window_titled.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <memory>

// The dashboard's tests' world (company 5 with vehicles and operators due) and how they show and look into the
// home page.
namespace DashboardDriver {
using Json = nlohmann::ordered_json;

inline const QStringList all = DashboardLayout::allCardKeys();

// The list is taken by value, so the caller's copy stays intact. Repeated keys all go, and a key
// that isn't in the list changes nothing.
inline QStringList without(QStringList list, const QStringList& gone) {
    for (const QString& key : gone)
        list.removeAll(key);
    return list;
}

inline Employee admin() {
    Employee e;
    e.id = 1;
    e.companyId = 1;
    e.isAdmin = true;
    return e;
}

inline Json vehicle(int id, const std::string& revision) {
    // A braced list of pairs that each start with a string becomes a JSON object, not an array.
    return {{"VE01_ID", id},           {"VE01_ID_CM01", 1},   {"VE01_NAME", "Mezzo " + std::to_string(id)},
            {"VE01_ISACTIVE", 1},      {"VE01_ISDELETED", 0}, {"VE01_DATE_NEXT_REV", revision},
            {"VE01_ALERT_NEXT_REV", 1}};
}

inline Json employee(int id) {
    return {{"EM01_ID", id},
            {"EM01_ID_CM01", 1},
            {"EM01_NAME", "Nome" + std::to_string(id)},
            {"EM01_SURNAME", "Cognome" + std::to_string(id)},
            {"EM01_ISACTIVE", 1},
            {"EM01_ISDELETED", 0}};
}

// Company 1 with seven operators and twelve vehicles due for revision (four of them active).
inline Json seed() {
    Json vehicles = Json::array();
    for (int i = 1; i <= 12; ++i) {
        // The due day is text counted from today and falls as the id grows: vehicle 1 gets
        // {today+19}, vehicle 12 gets {today+8}. The active vehicles, 1 to 4, therefore have the
        // latest dates, 19 down to 16 days ahead.
        Json v = vehicle(i, "{today+" + std::to_string(20 - i) + "}");
        if (i > 4)
            v["VE01_ISACTIVE"] = 0;
        vehicles.push_back(v);
    }
    Json employees = Json::array();
    for (int i = 1; i <= 7; ++i)
        employees.push_back(employee(i));
    return {{"CM01", Json::array({{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Uno"}}})},
            {"VE01", vehicles},
            {"EM01", employees}};
}

inline HomePage* showHome(PageTestContext& t) {
    auto* home = qobject_cast<HomePage*>(PageFactory::homePage(*t.context, admin()));
    // The spy exists before the page is shown, so a dataLoaded() emitted during show() is counted
    // too.
    QSignalSpy loaded(home, &HomePage::dataLoaded);
    t.show(home);
    // Offline without a cached company the load ends without a dataLoaded(): the page's idle state tells too.
    if (!waitUntil([&] { return !loaded.isEmpty() || (!home->isLoading() && home->runningTasks() == 0); }, 30000))
        qWarning("the dashboard did not load");
    // A load that times out only warns; the page is returned all the same and the test's own
    // checks decide.
    return home;
}

// The search starts at the widget itself, so a scroll area passed in is its own answer. Otherwise
// the nearest one above wins, or null if there is none.
inline QScrollArea* scrollAround(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w))
            return scroll;
    return nullptr;
}

// Searches all depths below root for an exact title. If several cards share it the first found is
// returned, and null if none has it.
inline DashboardCard* cardTitled(QWidget* root, const QString& title) {
    for (auto* card : root->findChildren<DashboardCard*>())
        if (card->title() == title)
            return card;
    return nullptr;
}

} // namespace DashboardDriver
