#pragma once

#include "data/models/employee.h"
#include "presentation/pages/statistics/statistics_types.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class AppContext;
class Page;

// The one place pages are made: a function per page class, so that the login, the menus and the dashboard's cards
// open pages without knowing how they are built. Add the function of a new page here.
//
//     navigator().replaceAll(PageFactory::homePage(context(), employee));
//     auto pushed = navigator().push(PageFactory::registrationPage(context()));
//     // menus name their routes with the page's class name:
//     Page* page = PageFactory::vehicleCalendarPage(context(), employee);
//     navigator().replace(page, page->routeName());
namespace PageFactory {
Page* loginPage(AppContext& context);
Page* registrationPage(AppContext& context);
Page* homePage(AppContext& context, const Employee& employee);
Page* vehicleCalendarPage(AppContext& context, const Employee& employee);
Page* employeeCalendarPage(AppContext& context, const Employee& employee);
Page* monthlyCalendarPage(AppContext& context, const Employee& employee);
Page* calendarsPage(AppContext& context, const Employee& employee);
// No engagement id opens a new engagement.
Page* engagementEditPage(AppContext& context, const Employee& employee, std::optional<int> engagementId);
// Pushes the engagement editor over the current page; ends with whether the editor closed after a write (it pops
// with true then), so that the page below reloads only when something changed.
QCoro::Task<bool> editEngagement(AppContext& context, const Employee& employee, std::optional<int> engagementId);
Page* settingsPage(AppContext& context, const Employee& employee);
Page* holidaysPage(AppContext& context, const Employee& employee);
Page* engagementTypeListPage(AppContext& context, const Employee& employee);
// Without presets the operators over all time; presets count for administrators only.
Page* statisticsPage(AppContext& context, const Employee& employee,
                     std::optional<EntityType> initialEntityType = std::nullopt,
                     std::optional<ViewType> initialViewType = std::nullopt);
// The registers.
Page* companyPage(AppContext& context, const Employee& employee);
Page* employeeListPage(AppContext& context, const Employee& employee);
Page* employeeEditPage(AppContext& context, std::optional<int> employeeId, int companyId,
                       std::optional<double> position, const QList<Employee>& allEmployees, const Employee& user);
Page* vehicleListPage(AppContext& context, const Employee& employee);
Page* vehicleEditPage(AppContext& context, std::optional<int> vehicleId, int companyId, std::optional<double> position,
                      const Employee& user);
} // namespace PageFactory
