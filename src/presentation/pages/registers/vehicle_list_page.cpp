/*
 * Fills the generic register list with the company's vehicles. The constructor supplies the texts
 * and the functions for reading, searching, painting and reordering, and the base class runs the
 * list with them. rowOf() turns a vehicle into a painted row, while buildPage() and buildEditor()
 * make the same editor as a page or as a panel.
 */
#include "presentation/pages/registers/vehicle_list_page.h"

#include "core/utils/clock.h"
#include "data/repositories/vehicle_repository.h"
#include "data/vehicle_writer.h"
#include "presentation/app/app_context.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/pages/registers/register_rules.h"
#include "presentation/pages/registers/vehicle_detail_form.h"

VehicleListPage::VehicleListPage(AppContext& context, Employee user)
    : RegisterListPage(context, std::move(user),
                       Texts{.title = QStringLiteral("Elenco Veicoli"),
                             .icon = Icons::directions_car,
                             .addText = QStringLiteral("Aggiungi Veicolo"),
                             .searchHint = QStringLiteral("Cerca veicolo..."),
                             .placeholderIcon = Icons::car_rental,
                             .placeholderText = QStringLiteral("Seleziona un veicolo dalla lista\no creane uno nuovo."),
                             .newKey = QStringLiteral("new-vehicle"),
                             .loadFailed = QStringLiteral("Errore nel caricamento dei veicoli: "),
                             .empty = QStringLiteral("Nessun veicolo trovato."),
                             .positionSaved = QStringLiteral("Posizione veicolo aggiornata."),
                             .positionFailed = QStringLiteral("Errore: impossibile aggiornare la posizione. "),
                             .positionFailedColor = Notices::defaultColor()}) {
    // The parameter was moved into the base class and hides the accessor of the same name, so the
    // id has to come from this->user().
    const int companyId = this->user().companyId;
    _vehicles = showRecords<Vehicle>({
        .read =
            [&context, companyId] {
                // The lambda holds the company id by value and needs nothing from the page itself.
                return context.call<VehicleRepository>(&VehicleRepository::getVehiclesByCompany, companyId,
                                                       std::optional<int>(), false);
            },
        .searched = {&Vehicle::name, &Vehicle::plate, &Vehicle::serial},
        .row = [this](const Vehicle& vehicle) { return rowOf(vehicle); },
        .savePosition = positionWriter<VehicleWriter>(),
    });
}

RegisterRow VehicleListPage::rowOf(const Vehicle& vehicle) const {
    RegisterRow row;
    row.id = vehicle.id;
    row.title = vehicle.name.value_or(QStringLiteral("Veicolo senza nome"));
    row.subtitle = vehicle.plate.value_or(QStringLiteral("Senza targa"));
    row.imageUrl = RecordRowSource<Vehicle>::pictureUrl(QStringLiteral("vehicles/"), vehicle);
    row.fallbackIcon = Icons::directions_car;
    // The badges follow the order of the warnings: an inactive vehicle that also has a Revision
    // warning can show a red lock and a red warning sign. Revision and Ispesl share the icon and
    // differ in colour and tooltip. The switch has no default, so a kind without a case here adds
    // no badge.
    for (const auto& warning : RegisterRules::vehicleWarnings(vehicle, context().clock().today())) {
        switch (warning.kind) {
        case RegisterRules::Warning::Kind::Inactive:
            row.badges.append({Icons::lock, QColor(0xF4, 0x43, 0x36), warning.tooltip});
            break;
        case RegisterRules::Warning::Kind::Revision:
            row.badges.append({Icons::warning, QColor(0xF4, 0x43, 0x36), warning.tooltip});
            break;
        case RegisterRules::Warning::Kind::Ispesl:
            row.badges.append({Icons::warning, QColor(0xFF, 0x98, 0x00), warning.tooltip});
            break;
        }
    }
    return row;
}

Page* VehicleListPage::buildPage(std::optional<int> vehicleId, std::optional<double> position) {
    return PageFactory::vehicleEditPage(context(), vehicleId, user().companyId, position, user());
}

QWidget* VehicleListPage::buildEditor(std::optional<int> vehicleId, std::optional<double> position,
                                      std::function<void(bool deleted)> done) {
    // The panel's callback becomes the form's onSaved and learns from its argument whether the
    // vehicle was deleted. No parent is set, so the caller has to place the widget.
    return new VehicleDetailForm(context(), vehicleId, user().companyId, user(), position, std::move(done));
}
