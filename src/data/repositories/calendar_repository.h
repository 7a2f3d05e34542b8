#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/models/calendar.h"

#include <QCoro/QCoroTask>
#include <QList>

// The calendars of a company (CM02); the built-in "Default" (id 0) is never among them. Acknowledged writes are
// mirrored in the cache. The repository, its ApiClient and DatabaseHelper must outlive the tasks it gives.
class CalendarRepository {
public:
    CalendarRepository(ApiClient& api, DatabaseHelper& db);

    // By name. Offline the cached ones; none cached raises the request's failure.
    QCoro::Task<QList<Calendar>> getCalendarsByCompany(int companyId);
    QCoro::Task<Calendar> createCalendar(Calendar record, CreateKeys keys = CreateKeys());
    QCoro::Task<Calendar> updateCalendar(Calendar record);
    // The operators' and vehicles' links to it stay as they are.
    QCoro::Task<> deleteCalendar(int id);

private:
    ApiClient* _api;
    DatabaseHelper* _db;
};
