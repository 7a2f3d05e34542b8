#pragma once

#include "data/models/vehicle.h"
#include "presentation/pages/registers/register_list_page.h"

#include <QList>

#include <memory>
#include <optional>

// The company's vehicles in their stored order: search, reorder by the handles, due warnings, and the vehicle
// editor beside the list on wide windows or pushed on narrow ones.
class VehicleListPage : public RegisterListPage {
    Q_OBJECT
public:
    VehicleListPage(AppContext& context, Employee user);

    // The rows on screen and the loaded ones (the same list until the search field speaks).
    QList<Vehicle> filteredVehicles() const { return *_filteredVehicles; }
    QList<Vehicle> allVehicles() const { return *_allVehicles; }
    std::optional<int> selectedVehicleId() const { return selectedId(); }
    bool isLoading() const { return _isLoading; }
    std::optional<QString> errorMessage() const { return _errorMessage; }
    // The base position a new vehicle is created after.
    std::optional<double> positionBase() const;
    // The row of a vehicle as painted.
    RegisterRow rowOf(const Vehicle& vehicle) const;

    void _loadVehicles();
    // A tap on the row: selects it in the wide layout, pushes its editor in the narrow one.
    void rowTapped(int row) override;
    void _onReorder(int oldIndex, int newIndex);

protected:
    void refreshList() override { _loadVehicles(); }
    void searchChanged(const QString& text) override;
    void rowDropped(int oldIndex, int newIndex) override { _onReorder(oldIndex, newIndex); }
    void addTapped() override;
    QWidget* buildEditor(const QString& key) override;
    Page* buildPage(std::optional<int> vehicleId, std::optional<double> position) override;

private:
    using Shared = std::shared_ptr<QList<Vehicle>>;

    QCoro::Task<> _load();
    QCoro::Task<> _savePosition(int vehicleId, double position, int index);
    void _filterVehicles();
    void _show();
    void _syncHandles();

    // One list object after a load; the search makes the shown list a list of its own.
    Shared _allVehicles = std::make_shared<QList<Vehicle>>();
    Shared _filteredVehicles = _allVehicles;
    bool _isLoading = true;
    std::optional<QString> _errorMessage;
    // Loads are numbered; only the latest started sets the lists.
    int _loadSerial = 0;
};
