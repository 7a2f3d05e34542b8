#include "data/repositories/detail/expiration_reads.h"
#include "data/repositories/vehicle_repository.h"

#include "core/api/app_exception.h"
#include "data/repositories/detail/calendar_links.h"
#include "data/repositories/detail/record_images.h"
#include "data/repositories/detail/repository_helper.h"

namespace {

using Row = nlohmann::ordered_json;

const QString kResource = QStringLiteral("VE01_VEHICLES");
const QString kFolder = QStringLiteral("vehicles");
const RecordImages::Owner kOwner{kResource, kFolder, QStringLiteral("VE01")};
const QString kLabel = QStringLiteral("il veicolo");

QString byId(int id) {
    return kResource + QLatin1Char('/') + QString::number(id);
}

} // namespace

VehicleRepository::VehicleRepository(ApiClient& api, DatabaseHelper& db) : _api(&api), _db(&db) {}

QCoro::Task<QList<Vehicle>> VehicleRepository::getVehiclesByCompany(int companyId, std::optional<int> calendarId,
                                                                    bool showOnlyActive) {
    ApiClient::QueryParameters query{{QStringLiteral("VE01_ID_CM01"), companyId},
                                     {QStringLiteral("VE01_ISDELETED"), 0},
                                     {QStringLiteral("order_by"), QStringLiteral("VE01_POSITION ASC")},
                                     {QStringLiteral("limit"), 9999}};
    if (showOnlyActive)
        query.append({QStringLiteral("VE01_ISACTIVE"), 1});
    const QString linkFailure = QStringLiteral("Errore nel recupero dei link calendari veicoli (LK04): ");

    std::exception_ptr failure;
    try {
        const Row rows = RepositoryHelper::decodeList(co_await _api->get(kResource, query));
        const QHash<int, QList<int>> links =
            co_await CalendarLinks::byOwner(*_api, CalendarLinks::vehicles, companyId, linkFailure);
        QList<Vehicle> records;
        for (const Row& row : rows) {
            Vehicle record = Vehicle::fromJson(row);
            record.calendarIds = CalendarLinks::forList(links.value(record.id), record.calendarId);
            records.append(std::move(record));
        }
        co_await _db->batchInsert(kResource, rows);
        if (!calendarId)
            co_return records;
        QList<Vehicle> inCalendar;
        for (Vehicle& record : records)
            if (record.calendarIds->contains(*calendarId))
                inCalendar.append(std::move(record));
        co_return inCalendar;
    } catch (...) {
        failure = std::current_exception();
    }
    RepositoryHelper::print(QStringLiteral("Errore API getVehiclesByCompany, tento offline: ") +
                            AppException::describe(failure));
    QString where = QStringLiteral("VE01_ID_CM01 = ? AND VE01_ISDELETED = 0");
    QVariantList arguments{companyId};
    if (showOnlyActive)
        where += QStringLiteral(" AND VE01_ISACTIVE = 1");
    if (calendarId) {
        where += QStringLiteral(" AND VE01_ID_CM02 = ?");
        arguments << *calendarId;
    }
    const QString order = QStringLiteral("VE01_POSITION ASC");
    const Row cached = co_await _db->query(kResource, where, arguments, order);
    QList<Vehicle> records;
    for (const Row& row : cached)
        records.append(Vehicle::fromJson(row));
    co_return records;
}

QCoro::Task<Vehicle> VehicleRepository::getVehicleById(int id) {
    std::exception_ptr failure;
    std::optional<Vehicle> online;
    try {
        const QString body = co_await _api->get(byId(id));
        const Row row = RepositoryHelper::decodeRow(body);
        co_await _db->insertOrUpdate(kResource, row);
        online = Vehicle::fromJson(row);
    } catch (...) {
        failure = std::current_exception();
    }
    if (online) {
        std::exception_ptr linkFailure;
        try {
            const QList<int> linked = co_await CalendarLinks::ofOwner(*_api, CalendarLinks::vehicles, id);
            online->calendarIds = CalendarLinks::forOne(linked, online->calendarId);
        } catch (...) {
            linkFailure = std::current_exception();
        }
        if (linkFailure)
            RepositoryHelper::print(QStringLiteral("Errore nel recupero dei calendari multipli per veicolo ") +
                                    QString::number(id) + QStringLiteral(": ") + AppException::describe(linkFailure));
        co_return *online;
    }
    RepositoryHelper::print(QStringLiteral("Errore API getVehicleById, tento offline: ") +
                            AppException::describe(failure));
    const QString where = QStringLiteral("VE01_ID = ?");
    const QVariantList arguments{id};
    const Row cached = co_await _db->query(kResource, where, arguments);
    if (cached.empty())
        std::rethrow_exception(failure);
    co_return Vehicle::fromJson(cached[0]);
}

QCoro::Task<Vehicle> VehicleRepository::createVehicle(Vehicle record) {
    Row body = record.toJson();
    body.erase("VE01_ID");
    const QString answer = co_await _api->post(kResource, body);
    Vehicle created = Vehicle::fromJson(RepositoryHelper::decodeRow(answer));
    if (!record.calendarIds)
        co_return created;
    co_await _syncCalendars(created.id, created.companyId, *record.calendarIds);
    created.calendarIds = record.calendarIds;
    co_return created;
}

QCoro::Task<Vehicle> VehicleRepository::updateVehicle(Vehicle record) {
    Row body = record.toJson();
    const QString answer = co_await _api->put(byId(record.id), body);
    Vehicle updated = Vehicle::fromJson(RepositoryHelper::decodeRow(answer));
    if (!record.calendarIds)
        co_return updated;
    co_await _syncCalendars(updated.id, updated.companyId, *record.calendarIds);
    updated.calendarIds = record.calendarIds;
    co_return updated;
}

QCoro::Task<> VehicleRepository::_syncCalendars(int vehicleId, int companyId, QList<int> calendarIds) {
    co_await CalendarLinks::sync(*_api, CalendarLinks::vehicles, vehicleId, companyId, std::move(calendarIds));
}

QCoro::Task<> VehicleRepository::softDeleteVehicle(int id, std::optional<QString> imageExtension) {
    co_await RecordImages::softDelete(*_api, kOwner, id, std::move(imageExtension), kLabel);
}

QCoro::Task<> VehicleRepository::deleteVehicleImage(int id, QString imageExtension) {
    co_await RecordImages::deleteImage(*_api, kOwner, id, std::move(imageExtension));
}

QCoro::Task<> VehicleRepository::changeVehicleImage(int id, QString imageFile) {
    co_await RecordImages::changeImage(*_api, kOwner, id, std::move(imageFile));
}

QCoro::Task<> VehicleRepository::updateVehiclePosition(int id, double position) {
    co_await RecordImages::updatePosition(*_api, kOwner, id, position);
}

QCoro::Task<QList<VehicleExpiration>> VehicleRepository::getExpiringRevisions(int companyId) {
    return ExpirationReads::getExpiringRevisions(*_api, *_db, companyId);
}

QCoro::Task<QList<VehicleExpirationIspesl>> VehicleRepository::getExpiringIspesl(int companyId) {
    return ExpirationReads::getExpiringIspesl(*_api, *_db, companyId);
}

QCoro::Task<QList<VehicleExpirationBollo>> VehicleRepository::getExpiringBollo(int companyId) {
    return ExpirationReads::getExpiringBollo(*_api, *_db, companyId);
}

QCoro::Task<QList<VehicleExpirationInsurance>> VehicleRepository::getExpiringInsurance(int companyId) {
    return ExpirationReads::getExpiringInsurance(*_api, *_db, companyId);
}
