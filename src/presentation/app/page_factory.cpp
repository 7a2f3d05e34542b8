#include "presentation/app/page_factory.h"

#include "presentation/pages/boards/employee_calendar_page.h"
#include "presentation/pages/boards/vehicle_calendar_page.h"
#include "presentation/pages/calendar/monthly_calendar_page.h"
#include "presentation/pages/dashboard/home_page.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/pages/editor/engagement_type_list_page.h"
#include "presentation/pages/login/login_page.h"
#include "presentation/pages/login/registration_page.h"
#include "presentation/pages/shell/framed_placeholder.h"
#include "presentation/pages/statistics/statistics_page.h"
#include "presentation/widgets/painting/material_icons.h"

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

namespace {
// Stands in for the vehicle editor until the registers bring it.
class VehicleEditPage : public Page {
public:
    VehicleEditPage(AppContext& context, const Employee& employee, int vehicleId, int companyId)
        : Page(context), _vehicleId(vehicleId), _companyId(companyId) {
        FramedPlaceholder::build(this, context, employee, QStringLiteral("Veicolo"), Icons::directions_car);
    }

private:
    int _vehicleId;
    int _companyId;
};
} // namespace

Page* PageFactory::vehicleEditPage(AppContext& context, const Employee& employee, int vehicleId, int companyId) {
    return new VehicleEditPage(context, employee, vehicleId, companyId);
}

Page* PageFactory::engagementTypeListPage(AppContext& context, const Employee& employee) {
    return new EngagementTypeListPage(context, employee);
}

Page* PageFactory::statisticsPage(AppContext& context, const Employee& employee,
                                  std::optional<EntityType> initialEntityType,
                                  std::optional<ViewType> initialViewType) {
    return new StatisticsPage(context, employee, initialEntityType, initialViewType);
}
