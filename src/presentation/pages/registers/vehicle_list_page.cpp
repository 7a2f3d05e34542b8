#include "presentation/pages/registers/vehicle_list_page.h"

#include "core/api/api_client.h"
#include "core/services/connectivity_service.h"
#include "core/utils/clock.h"
#include "data/repositories/vehicle_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/pages/registers/register_rules.h"
#include "presentation/pages/registers/vehicle_detail_form.h"

#include <QPointer>

namespace {
const QString kNewVehicle = QStringLiteral("new-vehicle");
}

VehicleListPage::VehicleListPage(AppContext& context, Employee user)
    : RegisterListPage(context, std::move(user),
                       Texts{QStringLiteral("Elenco Veicoli"), Icons::directions_car,
                             QStringLiteral("Aggiungi Veicolo"), QStringLiteral("Cerca veicolo..."),
                             RegisterIcons::car_rental,
                             QStringLiteral("Seleziona un veicolo dalla lista\no creane uno nuovo."), kNewVehicle}) {
    connect(&context.connectivity(), &ConnectivityService::offlineStream, this, [this] { _syncHandles(); });
    _syncHandles();
    _loadVehicles();
}

std::optional<double> VehicleListPage::positionBase() const {
    if (_allVehicles->isEmpty())
        return 0.0;
    return _allVehicles->last().position;
}

RegisterRow VehicleListPage::rowOf(const Vehicle& vehicle) const {
    RegisterRow row;
    row.id = vehicle.id;
    row.title = vehicle.name.value_or(QStringLiteral("Veicolo senza nome"));
    row.subtitle = vehicle.plate.value_or(QStringLiteral("Senza targa"));
    if (vehicle.imageExtension && !vehicle.imageExtension->isEmpty())
        row.imageUrl = ApiClient::getImageUrl(QStringLiteral("vehicles/") + QString::number(vehicle.id),
                                              vehicle.imageExtension, vehicle.changeDate);
    row.fallbackIcon = Icons::directions_car;
    for (const auto& warning : RegisterRules::vehicleWarnings(vehicle, context().clock().today())) {
        switch (warning.kind) {
        case RegisterRules::Warning::Kind::Inactive:
            row.badges.append({Icons::lock, QColor(0xF4, 0x43, 0x36), warning.tooltip});
            break;
        case RegisterRules::Warning::Kind::Revision:
            row.badges.append({RegisterIcons::warning, QColor(0xF4, 0x43, 0x36), warning.tooltip});
            break;
        case RegisterRules::Warning::Kind::Ispesl:
            row.badges.append({RegisterIcons::warning, QColor(0xFF, 0x98, 0x00), warning.tooltip});
            break;
        }
    }
    return row;
}

void VehicleListPage::_syncHandles() {
    setHandles(context().connectivity().isOffline() ? RegisterListModel::Handles::Dimmed
                                                    : RegisterListModel::Handles::Active);
}

void VehicleListPage::_loadVehicles() {
    run(_load());
}

QCoro::Task<> VehicleListPage::_load() {
    auto alive = guard();
    const int serial = ++_loadSerial;
    _isLoading = true;
    _errorMessage.reset();
    _show();
    std::exception_ptr failure;
    QList<Vehicle> loaded;
    try {
        auto repos = context().repositories();
        auto vehicles = repos.make<VehicleRepository>();
        const int companyId = user().companyId;
        auto task = vehicles.getVehiclesByCompany(companyId);
        loaded = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // A load started later owns the lists; this answer is dropped.
    if (!alive || serial != _loadSerial)
        co_return;
    if (failure)
        _errorMessage = QStringLiteral("Errore nel caricamento dei veicoli: ") + Page::failureText(failure);
    else {
        _allVehicles = std::make_shared<QList<Vehicle>>(std::move(loaded));
        _filteredVehicles = _allVehicles;
    }
    _isLoading = false;
    _show();
}

void VehicleListPage::searchChanged(const QString&) {
    _filterVehicles();
}

void VehicleListPage::_filterVehicles() {
    const QString query = searchText().toLower();
    auto shown = std::make_shared<QList<Vehicle>>();
    for (const Vehicle& vehicle : *_allVehicles) {
        if (vehicle.name.value_or(QString()).toLower().contains(query) ||
            vehicle.plate.value_or(QString()).toLower().contains(query) ||
            vehicle.serial.value_or(QString()).toLower().contains(query))
            shown->append(vehicle);
    }
    _filteredVehicles = shown;
    if (!_isLoading && !_errorMessage)
        _show();
}

void VehicleListPage::_show() {
    if (_isLoading)
        showLoading();
    else if (_errorMessage)
        showMessage(*_errorMessage);
    else if (_allVehicles->isEmpty() && searchText().isEmpty())
        showMessage(QStringLiteral("Nessun veicolo trovato."));
    else {
        // The list as it is now: every change to it shows it again.
        const Shared shown = _filteredVehicles;
        showRows(
            int(shown->size()), [this, shown](int row) { return rowOf((*shown)[row]); }, selectedId());
    }
}

void VehicleListPage::rowTapped(int row) {
    if (row < 0 || row >= _filteredVehicles->size())
        return;
    openRecord((*_filteredVehicles)[row].id);
}

void VehicleListPage::addTapped() {
    openNew(positionBase());
}

Page* VehicleListPage::buildPage(std::optional<int> vehicleId, std::optional<double> position) {
    return PageFactory::vehicleEditPage(context(), vehicleId, user().companyId, position, user());
}

QWidget* VehicleListPage::buildEditor(const QString& key) {
    QPointer<VehicleListPage> self(this);
    if (key == kNewVehicle) {
        return new VehicleDetailForm(context(), std::nullopt, user().companyId, user(), positionBase(), [self](bool) {
            if (self)
                self->newRecordSaved();
        });
    }
    const int id = key.toInt();
    return new VehicleDetailForm(context(), id, user().companyId, user(), std::nullopt, [self, id](bool deleted) {
        if (!self)
            return;
        if (deleted) {
            auto drop = [id](QList<Vehicle>& list) { list.removeIf([id](const Vehicle& v) { return v.id == id; }); };
            drop(*self->_allVehicles);
            if (self->_filteredVehicles != self->_allVehicles)
                drop(*self->_filteredVehicles);
            self->clearSelection();
            self->_show();
            self->syncDetail();
        }
        self->_loadVehicles();
    });
}

void VehicleListPage::_onReorder(int oldIndex, int newIndex) {
    if (context().connectivity().isOffline()) {
        notices().show(QStringLiteral("Funzione non disponibile offline"), Notices::orange());
        return;
    }
    const int index = RegisterRules::applyMove(*_filteredVehicles, oldIndex, newIndex);
    _show();
    QList<std::optional<double>> positions;
    for (const Vehicle& vehicle : *_filteredVehicles)
        positions.append(vehicle.position);
    const double position = RegisterRules::positionAfterMove(positions, index);
    run(_savePosition((*_filteredVehicles)[index].id, position, index));
}

QCoro::Task<> VehicleListPage::_savePosition(int vehicleId, double position, int index) {
    auto alive = guard();
    std::exception_ptr failure;
    try {
        auto repos = context().repositories();
        auto vehicles = repos.make<VehicleRepository>();
        auto task = vehicles.updateVehiclePosition(vehicleId, position);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        notices().show(QStringLiteral("Errore: impossibile aggiornare la posizione. ") + Page::failureText(failure));
        _loadVehicles();
        co_return;
    }
    if (index < _filteredVehicles->size() && (*_filteredVehicles)[index].id == vehicleId) {
        (*_filteredVehicles)[index] = (*_filteredVehicles)[index].copyWith(Vehicle::Changes{.position = position});
        _show();
    }
    notices().show(QStringLiteral("Posizione veicolo aggiornata."), Notices::defaultColor(), std::chrono::seconds(2));
}
