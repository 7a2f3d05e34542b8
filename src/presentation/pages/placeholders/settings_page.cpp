/*
 * Stores the employee, then frames the page under its title and icon with that stored copy, the
 * parameter being moved from.
 */
#include "presentation/pages/placeholders/settings_page.h"

#include "presentation/pages/shell/framed_placeholder.h"
#include "presentation/pages/shell/menu_model.h"

SettingsPage::SettingsPage(AppContext& context, Employee employee, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)) {
    _scaffold = FramedPlaceholder::build(this, context, _employee, QStringLiteral("Impostazioni"), MenuIcons::settings);
}
