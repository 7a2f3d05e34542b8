/*
 * Reads and writes a company's calendars through the shared repository helper, which makes the
 * request and keeps the cache in step within one call.
 */
#include "data/repositories/calendar_repository.h"

#include "data/repositories/detail/repository_helper.h"

namespace {
const QString kCalendarResource = QStringLiteral("CM02_CALENDARS");
const CacheTable kCalendarTable{kCalendarResource, QStringLiteral("CM02_ID")};
} // namespace

CalendarRepository::CalendarRepository(ApiClient& api, DatabaseHelper& db) : _api(&api), _db(&db) {}

QCoro::Task<QList<Calendar>> CalendarRepository::getCalendarsByCompany(int companyId) {
    CachedRead read =
        RepositoryHelper::companyRead(QStringLiteral("getCalendarsByCompany"), kCalendarResource,
                                      QStringLiteral("CM02"), companyId, QStringLiteral("CM02_NOME ASC"), 999);
    // An empty cache cannot tell a company without calendars from one whose list was never read,
    // so the request's failure is raised instead of giving an empty list.
    read.reraiseWhenEmpty = true;
    return RepositoryHelper::readList<Calendar>(*_api, *_db, read);
}

QCoro::Task<Calendar> CalendarRepository::createCalendar(Calendar record, CreateKeys keys) {
    nlohmann::ordered_json body = record.toJson();
    // A new record has no number yet, so the id it carries is not sent.
    body.erase("CM02_ID");
    return RepositoryHelper::create<Calendar>(*_api, *_db, kCalendarTable, body, keys);
}

QCoro::Task<Calendar> CalendarRepository::updateCalendar(Calendar record) {
    const nlohmann::ordered_json body = record.toJson();
    return RepositoryHelper::update<Calendar>(*_api, *_db, kCalendarTable, record.id, body);
}

QCoro::Task<> CalendarRepository::deleteCalendar(int id) {
    return RepositoryHelper::remove(*_api, *_db, kCalendarTable, id);
}
