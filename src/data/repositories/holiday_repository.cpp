/*
 * Reads a company's holidays through the cache-aware helper and sends creates, updates and deletes
 * with the cache table beside the request. Both kinds of write pass through writable first, which
 * leaves out the stamped fields; a create drops the id as well.
 */
#include "data/repositories/holiday_repository.h"

#include "data/repositories/detail/repository_helper.h"

namespace {

const QString kHolidayResource = QStringLiteral("CM03_HOLIDAYS");
// Built from kHolidayResource at startup, so it must stay below it: constants of one source file
// are initialised in the order they are written.
const CacheTable kHolidayTable{kHolidayResource, QStringLiteral("CM03_ID")};

// The service stamps these itself.
nlohmann::ordered_json writable(const Holiday& record) {
    nlohmann::ordered_json body = record.toJson();
    body.erase("CM03_GUID");
    body.erase("CM03_CREATION_DATE");
    body.erase("CM03_CHANGE_DATE");
    return body;
}

} // namespace

HolidayRepository::HolidayRepository(ApiClient& api, DatabaseHelper& db) : _api(&api), _db(&db) {}

QCoro::Task<QList<Holiday>> HolidayRepository::getHolidaysByCompany(int companyId) {
    CachedRead read =
        RepositoryHelper::companyRead(QStringLiteral("getHolidaysByCompany"), kHolidayResource, QStringLiteral("CM03"),
                                      companyId, QStringLiteral("CM03_MONTH ASC, CM03_DAY ASC"), 999);
    read.onlyWhenRefusedOffline = true;
    return RepositoryHelper::readList<Holiday>(*_api, *_db, read);
}

QCoro::Task<Holiday> HolidayRepository::createHoliday(Holiday record, CreateKeys keys) {
    nlohmann::ordered_json body = writable(record);
    // Whatever id the caller left in the record is not sent with a create; an update keeps it in
    // the body.
    body.erase("CM03_ID");
    return RepositoryHelper::create<Holiday>(*_api, *_db, kHolidayTable, body, keys);
}

QCoro::Task<Holiday> HolidayRepository::updateHoliday(Holiday record) {
    const nlohmann::ordered_json body = writable(record);
    return RepositoryHelper::update<Holiday>(*_api, *_db, kHolidayTable, record.id, body);
}

QCoro::Task<> HolidayRepository::deleteHoliday(int id) {
    return RepositoryHelper::remove(*_api, *_db, kHolidayTable, id);
}

// The ids are taken by value because the loop goes on after suspensions, when a caller's list
// could be gone. An empty list ends without a request.
QCoro::Task<> HolidayRepository::deleteAllHolidays(QList<int> ids) {
    for (int id : ids) {
        auto removal = deleteHoliday(id);
        co_await removal;
    }
}
