#include "data/repositories/vehicle_repository.h"
#include "data/repositories/detail/expiration_reads.h"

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
const CacheTable kTable{kResource, QStringLiteral("VE01_ID")};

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
                                     {QStringLiteral("limit"), RepositoryHelper::rowLimit()}};
    if (showOnlyActive)
        query.append({QStringLiteral("VE01_ISACTIVE"), 1});
    const QString linkFailure = QStringLiteral("Errore nel recupero dei link calendari veicoli (LK04): ");

    std::exception_ptr failure;
    try {
        auto request = _api->getBytes(kResource, query);
        const QByteArray body = co_await request;
        Row rows = RepositoryHelper::decodeList(body);
        RepositoryHelper::checkLimit(QStringLiteral("getVehiclesByCompany"), qsizetype(rows.size()));
        auto linksRead = CalendarLinks::byOwner(*_api, CalendarLinks::vehicles, companyId, linkFailure);
        const QHash<int, QList<int>> links = co_await linksRead;
        QList<Vehicle> records;
        for (const Row& row : rows) {
            Vehicle record = Vehicle::fromJson(row);
            record.calendarIds = CalendarLinks::forList(links.value(record.id), record.calendarId);
            records.append(std::move(record));
        }
        // Queued: the board does not wait for the cache, and a disk that refuses it does not hide the answer. The
        // rows go to the queue whole, so neither their copy nor their teardown falls on this thread.
        _db->batchInsertLater(kResource, std::move(rows), QStringLiteral("Errore caching getVehiclesByCompany: "));
        co_return CalendarLinks::inCalendar(std::move(records), calendarId);
    } catch (...) {
        failure = std::current_exception();
    }
    RepositoryHelper::rethrowIfCut(failure);
    RepositoryHelper::print(QStringLiteral("Errore API getVehiclesByCompany, tento offline: ") +
                            AppException::describe(failure));
    QString where = QStringLiteral("VE01_ID_CM01 = ? AND VE01_ISDELETED = 0");
    QVariantList arguments{companyId};
    CalendarLinks::narrowCachedList(where, arguments, QStringLiteral("VE01"), showOnlyActive, calendarId);
    const QString order = QStringLiteral("VE01_POSITION ASC");
    auto cachedRead = _db->query(kResource, where, arguments, order);
    const Row cached = co_await cachedRead;
    QList<Vehicle> records;
    for (const Row& row : cached)
        records.append(Vehicle::fromJson(row));
    co_return records;
}

QCoro::Task<Vehicle> VehicleRepository::getVehicleById(int id) {
    std::exception_ptr failure;
    std::optional<Vehicle> online;
    try {
        const QString endpoint = byId(id);
        auto request = _api->get(endpoint);
        const QString body = co_await request;
        const Row row = RepositoryHelper::decodeRow(body);
        auto write = _db->insertOrUpdate(kResource, row);
        co_await write;
        online = Vehicle::fromJson(row);
    } catch (...) {
        failure = std::current_exception();
    }
    if (online) {
        const std::optional<int> mainCalendar = online->calendarId;
        const std::optional<QList<int>> unchanged = online->calendarIds;
        auto linksRead = CalendarLinks::forRecord(*_api, CalendarLinks::vehicles, id, mainCalendar, unchanged);
        online->calendarIds = co_await linksRead;
        co_return *online;
    }
    const QString method = QStringLiteral("getVehicleById");
    const QString idColumn = QStringLiteral("VE01_ID");
    auto cachedRead = RepositoryHelper::cachedRowById(*_db, method, kResource, idColumn, id, failure);
    const Row cached = co_await cachedRead;
    co_return Vehicle::fromJson(cached);
}

QCoro::Task<Vehicle> VehicleRepository::createVehicle(Vehicle record) {
    Row body = record.toJson();
    body.erase("VE01_ID");
    auto request = _api->post(kResource, body);
    const QString answer = co_await request;
    const Row row = RepositoryHelper::decodeRow(answer);
    Vehicle created = Vehicle::fromJson(row);
    auto mirror = CacheMirror::store(*_db, kTable, row);
    co_await mirror;
    if (!record.calendarIds)
        co_return created;
    const QList<int> calendarIds = *record.calendarIds;
    auto linking = _syncCalendars(created.id, created.companyId, calendarIds);
    co_await linking;
    created.calendarIds = record.calendarIds;
    co_return created;
}

QCoro::Task<Vehicle> VehicleRepository::updateVehicle(Vehicle record, QStringList clearedColumns) {
    Row body = record.toJson();
    for (const QString& column : clearedColumns)
        body[column.toStdString()] = "";
    const QString endpoint = byId(record.id);
    auto request = _api->put(endpoint, body);
    const QString answer = co_await request;
    const Row row = RepositoryHelper::decodeRow(answer);
    Vehicle updated = Vehicle::fromJson(row);
    auto mirror = CacheMirror::store(*_db, kTable, row);
    co_await mirror;
    if (!record.calendarIds)
        co_return updated;
    const QList<int> calendarIds = *record.calendarIds;
    auto linking = _syncCalendars(updated.id, updated.companyId, calendarIds);
    co_await linking;
    updated.calendarIds = record.calendarIds;
    co_return updated;
}

QCoro::Task<> VehicleRepository::_syncCalendars(int vehicleId, int companyId, QList<int> calendarIds) {
    auto linking = CalendarLinks::sync(*_api, CalendarLinks::vehicles, vehicleId, companyId, std::move(calendarIds));
    co_await linking;
}

QCoro::Task<> VehicleRepository::softDeleteVehicle(int id, std::optional<QString> imageExtension) {
    auto deletion = RecordImages::softDelete(*_api, *_db, kOwner, id, std::move(imageExtension), kLabel);
    co_await deletion;
}

QCoro::Task<> VehicleRepository::deleteVehicleImage(int id, QString imageExtension) {
    auto removal = RecordImages::deleteImage(*_api, *_db, kOwner, id, std::move(imageExtension));
    co_await removal;
}

QCoro::Task<> VehicleRepository::changeVehicleImage(int id, QString imageFile) {
    auto change = RecordImages::changeImage(*_api, *_db, kOwner, id, std::move(imageFile));
    co_await change;
}

QCoro::Task<> VehicleRepository::updateVehiclePosition(int id, double position) {
    auto write = RecordImages::updatePosition(*_api, *_db, kOwner, id, position);
    co_await write;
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
