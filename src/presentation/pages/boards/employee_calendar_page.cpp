/*
 * Fills the page with a framed placeholder, built from the member _employee because the
 * constructor's argument has already been moved from.
 */
#include "presentation/pages/boards/employee_calendar_page.h"

#include "presentation/pages/shell/framed_placeholder.h"
#include "presentation/pages/shell/page_icons.h"

EmployeeCalendarPage::EmployeeCalendarPage(AppContext& context, Employee employee, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)) {
    _scaffold =
        FramedPlaceholder::build(this, context, _employee, QStringLiteral("Calendario Operatori"), Icons::person);
}
