#include "presentation/app/page_factory.h"

#include "presentation/pages/boards/employee_calendar_page.h"
#include "presentation/pages/boards/vehicle_calendar_page.h"
#include "presentation/pages/calendar/monthly_calendar_page.h"
#include "presentation/pages/dashboard/home_page.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/pages/login/login_page.h"
#include "presentation/pages/login/registration_page.h"
#include "presentation/pages/statistics/statistics_page.h"

Page* PageFactory::loginPage(AppContext& context) {
    return new LoginPage(context);
}

Page* PageFactory::registrationPage(AppContext& context) {
    return new RegistrationPage(context);
}

Page* PageFactory::homePage(AppContext& context, const Employee& employee) {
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

Page* PageFactory::engagementEditPage(AppContext& context, const Employee& employee, std::optional<int> engagementId) {
    return new EngagementEditPage(context, employee, engagementId);
}

Page* PageFactory::statisticsPage(AppContext& context, const Employee& employee,
                                  std::optional<EntityType> initialEntityType, std::optional<ViewType> initialViewType) {
    return new StatisticsPage(context, employee, initialEntityType, initialViewType);
}
