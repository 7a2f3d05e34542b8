/*
 * Reads and writes a company's vehicles through the ApiClient and mirrors them in the cache. A
 * read pairs its online half (_answeredVehicles or _answeredVehicle) with a description of the
 * cached rows, and CalendarLinks chooses between them. A create or update hands its pending
 * request to _stored, which decodes the answer, caches the row and only then sets the calendar
 * links. Images, positions and deletions go through RecordImages, due dates through
 * ExpirationReads.
 */
#include "data/repositories/vehicle_repository.h"
#include "data/repositories/detail/expiration_reads.h"

#include "core/api/app_exception.h"
#include "core/utils/task_group.h"
#include "data/repositories/detail/calendar_links.h"
#include "data/repositories/detail/record_images.h"
#include "data/repositories/detail/repository_helper.h"

namespace {

using Row = nlohmann::ordered_json;

const QString kVehicleResource = QStringLiteral("VE01_VEHICLES");
const QString kVehicleFolder = QStringLiteral("vehicles");
// Built from the constants above, which are initialised in the order they are written: this one
// and kVehicleTable must stay below kVehicleResource.
const RecordImages::Owner kVehicleOwner{kVehicleResource, kVehicleFolder, QStringLiteral("VE01")};
const QString kLabel = QStringLiteral("il veicolo");
const CacheTable kVehicleTable{kVehicleResource, QStringLiteral("VE01_ID")};

// The path of one record: id 7 gives "VE01_VEHICLES/7".
QString byId(int id) {
    return kVehicleResource + QLatin1Char('/') + QString::number(id);
}

} // namespace

VehicleRepository::VehicleRepository(ApiClient& api, DatabaseHelper& db) : _api(&api), _db(&db) {}

QCoro::Task<QList<Vehicle>> VehicleRepository::getVehiclesByCompany(int companyId, std::optional<int> calendarId,
                                                                    bool showOnlyActive) {
    // calendarId is not part of the query. _answeredVehicles applies it to the answer once the
    // links are known, since a vehicle can belong to calendars other than its main one.
    ApiClient::QueryParameters query{{QStringLiteral("VE01_ID_CM01"), companyId},
                                     {QStringLiteral("VE01_ISDELETED"), 0},
                                     {QStringLiteral("order_by"), QStringLiteral("VE01_POSITION ASC")},
                                     {QStringLiteral("limit"), RepositoryHelper::rowLimit()}};
    // Without this condition active and inactive vehicles both come back.
    if (showOnlyActive)
        query.append({QStringLiteral("VE01_ISACTIVE"), 1});
    // The offline condition repeats the query's company and deletion filters, so a change to one
    // belongs in the other too; otherwise the list would differ between online and offline.
    const CalendarLinks::CachedList offline{kVehicleResource,
                                            QStringLiteral("VE01"),
                                            QStringLiteral("VE01_ID_CM01 = ? AND VE01_ISDELETED = 0"),
                                            companyId,
                                            showOnlyActive,
                                            calendarId,
                                            QStringLiteral("Errore API getVehiclesByCompany, tento offline: ")};
    auto read = CalendarLinks::orCached(*_db, _answeredVehicles(query, companyId, calendarId), offline);
    QList<Vehicle> records = co_await read;
    co_return records;
}

QCoro::Task<Vehicle> VehicleRepository::getVehicleById(int id) {
    const CalendarLinks::CachedRow offline{QStringLiteral("getVehicleById"), kVehicleResource,
                                           QStringLiteral("VE01_ID")};
    auto read = CalendarLinks::orCachedRow(*_api, *_db, CalendarLinks::vehicles, _answeredVehicle(id), offline, id,
                                           &Vehicle::fromJson);
    Vehicle record = co_await read;
    co_return record;
}

QCoro::Task<QList<Vehicle>> VehicleRepository::_answeredVehicles(ApiClient::QueryParameters query, int companyId,
                                                                 std::optional<int> calendarId) {
    const QString linkFailure = QStringLiteral("Errore nel recupero dei link calendari veicoli (LK04): ");
    // The calendar links do not depend on the vehicles' answer: both reads start at once. The links are awaited on
    // every path, since they run on this repository's client; once the vehicles' read failed, they are not used and
    // their failure is not printed.
    auto request = settle(_api->getBytes(kVehicleResource, query));
    auto linksRead = CalendarLinks::readByOwner(*_api, CalendarLinks::vehicles, companyId);
    // A settled request holds its failure as a value. Were it thrown here, the function would
    // leave before the links were awaited.
    Settled<QByteArray> answered = co_await request;
    // Decoded and built off the UI thread while the links are still under way.
    auto decoding = RepositoryHelper::decodedRecordsInPlace<Vehicle>(answered, QStringLiteral("getVehiclesByCompany"));
    CalendarLinks::Owned owned = co_await linksRead;
    RepositoryHelper::DecodedRecords<Vehicle> decoded = co_await decoding;
    // Raised only now that both reads have ended. The use of answered.value further down relies on
    // a failed request having shown up here as decoded.failure.
    if (decoded.failure)
        std::rethrow_exception(decoded.failure);
    // Failed links do not fail the list: the message is printed and the vehicles are still
    // returned, built with whatever links were read.
    if (owned.failure)
        RepositoryHelper::print(linkFailure + AppException::describe(owned.failure));
    const QHash<int, QList<int>>& links = owned.links;
    QList<Vehicle> records = std::move(decoded.records);
    // A vehicle without links gets an empty list from value(), so forList then has only the main
    // calendar to work from.
    for (Vehicle& record : records)
        record.calendarIds = CalendarLinks::forList(links.value(record.id), record.calendarId);
    // Queued: the board does not wait for the cache, and a disk that refuses it does not hide the answer. The
    // worker reads the answer's bytes itself, and writes nothing when they are the ones it wrote last.
    _db->batchInsertLater(kVehicleResource, *answered.value, QStringLiteral("Errore caching getVehiclesByCompany: "));
    // Filtered last, after the whole answer was queued for the cache: a read for one calendar
    // still caches all the vehicles the service sent.
    co_return CalendarLinks::inCalendar(std::move(records), calendarId);
}

QCoro::Task<Vehicle> VehicleRepository::_answeredVehicle(int id) {
    const QString endpoint = byId(id);
    auto request = _api->get(endpoint);
    const QString body = co_await request;
    const Row row = RepositoryHelper::decodeRow(body);
    // Built before the row is stored, so an answer that fromJson throws on does not reach the
    // cache.
    Vehicle record = Vehicle::fromJson(row);
    // A cache that cannot take the row is printed; the answer stands.
    CacheMirror::store(*_db, kVehicleTable, row);
    co_return record;
}

QCoro::Task<Vehicle> VehicleRepository::createVehicle(Vehicle record, CreateKeys keys) {
    Row body = record.toJson();
    // A new record has no id of its own yet: the body goes without one, and the vehicle returned
    // takes its id from the service's answer.
    body.erase("VE01_ID");
    auto request = _api->post(kVehicleResource, body, keys);
    // The same keys serve the post and the links made after it. The calendars come from the record
    // passed in, as the answered row does not carry the links.
    auto stored = _stored(std::move(request), record.calendarIds, keys);
    Vehicle created = co_await stored;
    co_return created;
}

QCoro::Task<Vehicle> VehicleRepository::updateVehicle(Vehicle record, QStringList clearedColumns, CreateKeys keys) {
    Row body = record.toJson();
    // Runs after toJson so that the empty text replaces whatever the record wrote for that column;
    // a column missing from the body is added.
    for (const QString& column : clearedColumns)
        body[column.toStdString()] = "";
    const QString endpoint = byId(record.id);
    auto request = _api->put(endpoint, body);
    // The put itself takes no keys; they are passed on for the links that _stored may have to
    // create.
    auto stored = _stored(std::move(request), record.calendarIds, keys);
    Vehicle updated = co_await stored;
    co_return updated;
}

QCoro::Task<Vehicle> VehicleRepository::_stored(QCoro::Task<QString> write, std::optional<QList<int>> calendarIds,
                                                CreateKeys keys) {
    const QString answer = co_await write;
    const Row row = RepositoryHelper::decodeRow(answer);
    const Vehicle written = Vehicle::fromJson(row);
    // Cached before the links are touched: if linking then fails, the caller sees a failure, but
    // the cache already has the row the service accepted.
    CacheMirror::store(*_db, kVehicleTable, row);
    // Links need the id, so they are set from the answered vehicle rather than the one sent; after
    // a create only the answer has it.
    auto linking = CalendarLinks::linked(*_api, CalendarLinks::vehicles, written, calendarIds, keys);
    Vehicle vehicle = co_await linking;
    co_return vehicle;
}

QCoro::Task<> VehicleRepository::softDeleteVehicle(int id, std::optional<QString> imageExtension) {
    return RecordImages::softDelete(*_api, *_db, kVehicleOwner, id, std::move(imageExtension), kLabel);
}

QCoro::Task<> VehicleRepository::deleteVehicleImage(int id, QString imageExtension) {
    return RecordImages::deleteImage(*_api, *_db, kVehicleOwner, id, std::move(imageExtension));
}

QCoro::Task<> VehicleRepository::changeVehicleImage(int id, QString imageFile, CreateKeys keys) {
    return RecordImages::changeImage(*_api, *_db, kVehicleOwner, id, std::move(imageFile), std::move(keys));
}

QCoro::Task<> VehicleRepository::updateVehiclePosition(int id, double position) {
    return RecordImages::updatePosition(*_api, *_db, kVehicleOwner, id, position);
}

// The four due date reads differ only in the row type, which selects the kind of expiration, and
// in the name passed along.
QCoro::Task<QList<VehicleExpiration>> VehicleRepository::getExpiringRevisions(int companyId) {
    return ExpirationReads::dueDates<VehicleExpiration>(*_api, *_db, "getExpiringRevisions", companyId);
}

QCoro::Task<QList<VehicleExpirationIspesl>> VehicleRepository::getExpiringIspesl(int companyId) {
    return ExpirationReads::dueDates<VehicleExpirationIspesl>(*_api, *_db, "getExpiringIspesl", companyId);
}

QCoro::Task<QList<VehicleExpirationBollo>> VehicleRepository::getExpiringBollo(int companyId) {
    return ExpirationReads::dueDates<VehicleExpirationBollo>(*_api, *_db, "getExpiringBollo", companyId);
}

QCoro::Task<QList<VehicleExpirationInsurance>> VehicleRepository::getExpiringInsurance(int companyId) {
    return ExpirationReads::dueDates<VehicleExpirationInsurance>(*_api, *_db, "getExpiringInsurance", companyId);
}
