#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/models/holiday.h"

#include <QCoro/QCoroTask>
#include <QList>

// The company's own holidays (CM03); acknowledged writes are mirrored in the cache. The repository, its ApiClient and
// DatabaseHelper must outlive the tasks it gives.
class HolidayRepository {
public:
    HolidayRepository(ApiClient& api, DatabaseHelper& db);

    // By month and day. Answered from the cache only when the request was refused for being offline (the error
    // prints "Offline Mode" or "SocketException"); every other failure reaches the caller.
    QCoro::Task<QList<Holiday>> getHolidaysByCompany(int companyId);
    QCoro::Task<Holiday> createHoliday(Holiday record, CreateKeys keys = CreateKeys());
    QCoro::Task<Holiday> updateHoliday(Holiday record);
    QCoro::Task<> deleteHoliday(int id);
    // One after the other; the first failure stops and reaches the caller, those deleted before stay deleted.
    QCoro::Task<> deleteAllHolidays(QList<int> ids);

private:
    ApiClient* _api;
    DatabaseHelper* _db;
};
