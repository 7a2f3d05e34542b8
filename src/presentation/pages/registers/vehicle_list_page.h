#pragma once

#include "data/models/vehicle.h"
#include "presentation/pages/registers/record_row_source.h"
#include "presentation/pages/registers/register_list_page.h"

#include <QList>

#include <optional>

// The company's vehicles in their stored order: search, reorder by the handles, due warnings, and the vehicle
// editor beside the list on wide windows or pushed on narrow ones.
class VehicleListPage : public RegisterListPage {
    Q_OBJECT
public:
    VehicleListPage(AppContext& context, Employee user);

    // The rows on screen and the loaded ones (the same list until the search field speaks).
    QList<Vehicle> filteredVehicles() const { return _vehicles->shown(); }
    QList<Vehicle> allVehicles() const { return _vehicles->loaded(); }
    std::optional<int> selectedVehicleId() const { return selectedId(); }
    // The row of a vehicle as painted.
    RegisterRow rowOf(const Vehicle& vehicle) const;

protected:
    QWidget* buildEditor(std::optional<int> vehicleId, std::optional<double> position,
                         std::function<void(bool deleted)> done) override;
    Page* buildPage(std::optional<int> vehicleId, std::optional<double> position) override;

private:
    RecordRowSource<Vehicle>* _vehicles;
};
