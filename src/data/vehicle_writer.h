#pragma once

#include "core/api/api_client.h"
#include "core/api/create_keys.h"
#include "core/database/database_helper.h"
#include "data/due_date_rules.h"
#include "data/models/vehicle.h"
#include "data/register_record_writer.h"
#include "data/repositories/vehicle_repository.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

// What the vehicle's form holds when it is saved: the fields as changes and the due dates as shown, one entry a
// kind in DueDateRules::vehicleDueDates' order.
struct VehicleDraft {
    // calendarIds none while the vehicle's calendars are not known: they are then left as they are.
    Vehicle::Changes changes;
    QList<DueDateRules::Entry> dueDates;
};

// The one writer of vehicles: a new one with its calendars, a change, the photo and the deletion, each ending in one
// RecordChangeResult. A change that empties stored dates names the ones the service kept in the result's
// keptColumns. The keys are those of the user action it serves (a save and its retries). The client and the cache
// must outlive every task started on it.
class VehicleWriter : public RegisterRecordWriter<VehicleRepository, Vehicle, QStringList> {
public:
    VehicleWriter(ApiClient& api, DatabaseHelper& db, CreateKeys keys = CreateKeys());

    // A new vehicle of the company, placed after the one at lastPosition (none: at the top).
    QCoro::Task<Result> createVehicle(VehicleDraft draft, int companyId, std::optional<double> lastPosition);
    // The stored vehicle with the draft's changes.
    QCoro::Task<Result> updateVehicle(VehicleDraft draft, Vehicle stored);

protected:
    // A new vehicle has no dates to empty.
    QCoro::Task<Vehicle> storeNew(Vehicle record, QStringList) override;
};
