#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/models/expiration_row.h"
#include "data/models/vehicle.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The vehicles of a company (VE01) and their calendar links (LK04). Acknowledged writes of a vehicle are mirrored
// in the cache (the links are never cached). The repository, its ApiClient and DatabaseHelper must outlive the tasks
// it gives.
class VehicleRepository {
public:
    VehicleRepository(ApiClient& api, DatabaseHelper& db);

    // Online: the company's vehicles in list order with their calendars; with calendarId only those in it
    // (0: "Default"). Offline: the cached ones; calendarId then matches the main calendar only.
    QCoro::Task<QList<Vehicle>> getVehiclesByCompany(int companyId, std::optional<int> calendarId = std::nullopt,
                                                     bool showOnlyActive = false);
    QCoro::Task<Vehicle> getVehicleById(int id);
    // A calendarIds of null leaves the links alone; otherwise they are made to match it. A failure of the links
    // fails the operation after the record itself was written.
    QCoro::Task<Vehicle> createVehicle(Vehicle record, CreateKeys keys = CreateKeys());
    // clearedColumns: columns the user emptied; they go as the empty text, which the service stores as none (a
    // null would be dropped from the body and the stored value kept).
    QCoro::Task<Vehicle> updateVehicle(Vehicle record, QStringList clearedColumns = {}, CreateKeys keys = CreateKeys());
    QCoro::Task<> softDeleteVehicle(int id, std::optional<QString> imageExtension);
    // A refused image removal fails and leaves the extension as it was.
    QCoro::Task<> deleteVehicleImage(int id, QString imageExtension);
    QCoro::Task<> changeVehicleImage(int id, QString imageFile, CreateKeys keys = CreateKeys());
    QCoro::Task<> updateVehiclePosition(int id, double position);

    // The dashboard's vehicle due dates (see ExpirationReads).
    QCoro::Task<QList<VehicleExpiration>> getExpiringRevisions(int companyId);
    QCoro::Task<QList<VehicleExpirationIspesl>> getExpiringIspesl(int companyId);
    QCoro::Task<QList<VehicleExpirationBollo>> getExpiringBollo(int companyId);
    QCoro::Task<QList<VehicleExpirationInsurance>> getExpiringInsurance(int companyId);

private:
    // The vehicle a create or update answered, stored in the cache and linked to the calendars asked for.
    QCoro::Task<Vehicle> _stored(QCoro::Task<QString> write, std::optional<QList<int>> calendarIds, CreateKeys keys);
    // The online halves of the reads, written through; every failure raised.
    QCoro::Task<QList<Vehicle>> _answeredVehicles(ApiClient::QueryParameters query, int companyId,
                                                  std::optional<int> calendarId);
    QCoro::Task<Vehicle> _answeredVehicle(int id);

    ApiClient* _api;
    DatabaseHelper* _db;
};
