/*
 * Builds the pages and hands them out as plain Page pointers, so callers need not know the
 * concrete classes. Each page is made with new and given no parent, and nothing here keeps it: it
 * is the caller's until it is pushed onto the Navigator, which owns it from then on. Arguments go
 * to the constructors unchecked. Two functions do more than build: homePage() also starts the font
 * warm-up, and editEngagement() pushes its page and waits for the answer.
 */
#include "presentation/app/page_factory.h"

#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"

#include "presentation/pages/boards/board_font_warmup.h"
#include "presentation/pages/boards/employee_calendar_page.h"
#include "presentation/pages/boards/vehicle_calendar_page.h"
#include "presentation/pages/calendar_register/calendars_page.h"
#include "presentation/pages/dashboard/home_page.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/pages/editor/engagement_type_list_page.h"
#include "presentation/pages/holidays/holidays_page.h"
#include "presentation/pages/login/login_page.h"
#include "presentation/pages/login/registration_page.h"
#include "presentation/pages/monthly_calendar/monthly_calendar_page.h"
#include "presentation/pages/registers/company_page.h"
#include "presentation/pages/registers/employee_edit_page.h"
#include "presentation/pages/registers/employee_list_page.h"
#include "presentation/pages/registers/vehicle_edit_page.h"
#include "presentation/pages/registers/vehicle_list_page.h"
#include "presentation/pages/settings/settings_page.h"
#include "presentation/pages/statistics/statistics_page.h"

Page* PageFactory::loginPage(AppContext& context) {
    return new LoginPage(context);
}

Page* PageFactory::registrationPage(AppContext& context) {
    return new RegistrationPage(context);
}

Page* PageFactory::homePage(AppContext& context, const Employee& employee) {
    // The first page after the login: the boards' fonts get ready while it shows.
    BoardFontWarmup::startOnce();
    return new HomePage(context, employee);
}

Page* PageFactory::vehicleCalendarPage(AppContext& context, const Employee& employee) {
    return new VehicleCalendarPage(context, employee);
}

Page* PageFactory::employeeCalendarPage(AppContext& context, const Employee& employee) {
    return new EmployeeCalendarPage(context, employee);
}

Page* PageFactory::monthlyCalendarPage(AppContext& context, const Employee& employee) {
    return new MonthlyCalendarPage(context, employee);
}

Page* PageFactory::calendarsPage(AppContext& context, const Employee& employee) {
    return new CalendarsPage(context, employee);
}

// An empty engagementId is passed on as it is; the page decides what it means.
Page* PageFactory::engagementEditPage(AppContext& context, const Employee& employee, std::optional<int> engagementId) {
    return new EngagementEditPage(context, employee, engagementId);
}

// The task starts at once and reads context and employee only before its first suspension, so the
// references need to hold no longer than the call. A caller that awaits it must check its own
// guard afterwards, since clearing the Navigator also ends the push, after every page is deleted.
QCoro::Task<bool> PageFactory::editEngagement(AppContext& context, const Employee& employee,
                                              std::optional<int> engagementId) {
    Page* editor = engagementEditPage(context, employee, engagementId);
    auto pushed = context.navigator().push(editor);
    const QVariant result = co_await pushed;
    // True only for a result that is a bool and true: a plain back brings an invalid QVariant and
    // gives false, and an int 1 gives false too, though toBool() alone would turn it into true.
    const bool saved = result.typeId() == QMetaType::Bool && result.toBool();
    co_return saved;
}

Page* PageFactory::holidaysPage(AppContext& context, const Employee& employee) {
    return new HolidaysPage(context, employee);
}

Page* PageFactory::settingsPage(AppContext& context, const Employee& employee) {
    return new SettingsPage(context, employee);
}

Page* PageFactory::engagementTypeListPage(AppContext& context, const Employee& employee) {
    return new EngagementTypeListPage(context, employee);
}

Page* PageFactory::statisticsPage(AppContext& context, const Employee& employee,
                                  std::optional<EntityType> initialEntityType,
                                  std::optional<ViewType> initialViewType) {
    return new StatisticsPage(context, employee, initialEntityType, initialViewType);
}

// The order matters: vehicleId and companyId both accept a plain int, so swapped arguments still
// compile.
Page* PageFactory::vehicleEditPage(AppContext& context, std::optional<int> vehicleId, int companyId,
                                   std::optional<double> position, const Employee& user) {
    return new VehicleEditPage(context, vehicleId, companyId, position, user);
}

Page* PageFactory::vehicleListPage(AppContext& context, const Employee& employee) {
    return new VehicleListPage(context, employee);
}

Page* PageFactory::employeeEditPage(AppContext& context, std::optional<int> employeeId, int companyId,
                                    std::optional<double> position, const QList<Employee>& allEmployees,
                                    const Employee& user) {
    // The last argument is fixed to false here; callers of the factory cannot choose it.
    return new EmployeeEditPage(context, employeeId, companyId, position, allEmployees, user, false);
}

Page* PageFactory::employeeListPage(AppContext& context, const Employee& employee) {
    return new EmployeeListPage(context, employee);
}

Page* PageFactory::companyPage(AppContext& context, const Employee& employee) {
    return new CompanyPage(context, employee);
}
