#include "data/repositories/calendar_repository.h"

#include "data/repositories/detail/repository_helper.h"

namespace {
const QString kResource = QStringLiteral("CM02_CALENDARS");
const CacheTable kTable{kResource, QStringLiteral("CM02_ID")};
} // namespace

CalendarRepository::CalendarRepository(ApiClient& api, DatabaseHelper& db) : _api(&api), _db(&db) {}

QCoro::Task<QList<Calendar>> CalendarRepository::getCalendarsByCompany(int companyId) {
    CachedRead read =
        RepositoryHelper::companyRead(QStringLiteral("getCalendarsByCompany"), kResource, QStringLiteral("CM02"),
                                      companyId, QStringLiteral("CM02_NOME ASC"), 999);
    read.reraiseWhenEmpty = true;
    auto request = RepositoryHelper::readList<Calendar>(*_api, *_db, read);
    QList<Calendar> calendars = co_await request;
    co_return calendars;
}

QCoro::Task<Calendar> CalendarRepository::createCalendar(Calendar record) {
    nlohmann::ordered_json body = record.toJson();
    body.erase("CM02_ID");
    auto request = RepositoryHelper::create<Calendar>(*_api, *_db, kTable, body);
    Calendar created = co_await request;
    co_return created;
}

QCoro::Task<Calendar> CalendarRepository::updateCalendar(Calendar record) {
    const nlohmann::ordered_json body = record.toJson();
    auto request = RepositoryHelper::update<Calendar>(*_api, *_db, kTable, record.id, body);
    Calendar updated = co_await request;
    co_return updated;
}

QCoro::Task<> CalendarRepository::deleteCalendar(int id) {
    auto request = RepositoryHelper::remove(*_api, *_db, kTable, id);
    co_await request;
}
