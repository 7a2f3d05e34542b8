/*
 * Takes over the employee, then lets the shared placeholder builder fill the page. The builder is
 * given the member, because the parameter has already been moved from.
 */
#include "presentation/pages/calendar/monthly_calendar_page.h"

#include "presentation/pages/shell/framed_placeholder.h"
#include "presentation/pages/shell/page_icons.h"

MonthlyCalendarPage::MonthlyCalendarPage(AppContext& context, Employee employee, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)) {
    _scaffold = FramedPlaceholder::build(this, context, _employee, QStringLiteral("Calendario Mensile"),
                                         PageIcons::calendar_month);
}
