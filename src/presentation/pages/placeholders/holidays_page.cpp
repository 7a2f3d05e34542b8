/*
 * Keeps the employee and then builds the titled frame from the stored copy, because the
 * constructor's parameter has already been moved from.
 */
#include "presentation/pages/placeholders/holidays_page.h"

#include "presentation/pages/shell/framed_placeholder.h"
#include "presentation/pages/shell/menu_model.h"

HolidaysPage::HolidaysPage(AppContext& context, Employee employee, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)) {
    _scaffold = FramedPlaceholder::build(this, context, _employee, QStringLiteral("Anagrafica Festività"),
                                         MenuIcons::celebration);
}
