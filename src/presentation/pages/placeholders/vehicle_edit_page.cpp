/*
 * Stores the opening arguments and then frames the page for the stored user. The vehicle id does
 * not change the title, so it reads the same with or without one.
 */
#include "presentation/pages/placeholders/vehicle_edit_page.h"

#include "presentation/pages/shell/framed_placeholder.h"
#include "presentation/pages/shell/menu_model.h"

VehicleEditPage::VehicleEditPage(AppContext& context, std::optional<int> vehicleId, int companyId,
                                 std::optional<double> position, Employee user, QWidget* parent)
    : Page(context, parent), _vehicleId(vehicleId), _companyId(companyId), _position(position), _user(std::move(user)) {
    _scaffold = FramedPlaceholder::build(this, context, _user, QStringLiteral("Dati Veicolo"), MenuIcons::car);
}
