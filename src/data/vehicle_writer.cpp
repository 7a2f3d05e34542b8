#include "data/vehicle_writer.h"

#include <QDebug>

namespace {
// The body sent, on the console under its heading and over a rule.
void printSent(const QString& heading, const Vehicle& record, int rule) {
    qInfo().noquote() << heading;
    qInfo().noquote() << QString::fromStdString(record.toJson().dump());
    qInfo().noquote() << QString(rule, u'-');
}
} // namespace

VehicleWriter::VehicleWriter(ApiClient& api, DatabaseHelper& db, CreateKeys keys)
    : RegisterRecordWriter(api, db, std::move(keys),
                           {&VehicleRepository::updateVehicle, &VehicleRepository::changeVehicleImage,
                            &VehicleRepository::deleteVehicleImage, &VehicleRepository::softDeleteVehicle,
                            &VehicleRepository::updateVehiclePosition}) {}

QCoro::Task<VehicleWriter::Result> VehicleWriter::createVehicle(VehicleDraft draft, int companyId,
                                                                std::optional<double> lastPosition) {
    Vehicle fresh;
    fresh.companyId = companyId;
    Vehicle::Changes changes = draft.changes;
    changes.position = positionAfter(lastPosition);
    Vehicle record = DueDateRules::withDueDates(fresh.copyWith(changes), draft.dueDates);
    // The lists read only rows marked not deleted; the service leaves an unsent flag empty.
    record.isDeleted = false;
    printSent(QStringLiteral("--- JSON inviato per creazione veicolo ---"), record, 40);
    const QStringList none;
    auto creating = create(record, none);
    Result result = co_await creating;
    co_return result;
}

QCoro::Task<VehicleWriter::Result> VehicleWriter::updateVehicle(VehicleDraft draft, Vehicle stored) {
    Vehicle record = DueDateRules::withDueDates(stored.copyWith(draft.changes), draft.dueDates);
    // Unknown calendars stay as they are: the stored list is not sent again.
    if (!draft.changes.calendarIds)
        record.calendarIds.reset();
    // The lists read only rows marked not deleted; the service leaves an unsent flag empty.
    record.isDeleted = false;
    const QStringList emptied = DueDateRules::emptiedColumns(stored, draft.dueDates);
    printSent(QStringLiteral("--- JSON inviato per aggiornamento veicolo ---"), record, 43);
    auto changing = change(record, emptied);
    Result result = co_await changing;
    if (result.record && result.succeeded())
        result.keptColumns = DueDateRules::keptColumns(emptied, *result.record);
    co_return result;
}

QCoro::Task<Vehicle> VehicleWriter::storeNew(Vehicle record, QStringList) {
    return repository().createVehicle(std::move(record), keys());
}
