#pragma once

#include "core/api/api_client.h"
#include "core/api/create_keys.h"
#include "core/database/database_helper.h"
#include "data/models/calendar.h"
#include "data/record_change_result.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

using CalendarChange = RecordChangeResult<Calendar>;

// The one writer of the company's calendars. Every change ends in one CalendarChange, which carries its failure
// instead of raising it. The client and the cache must outlive every task started on the writer.
class CalendarWriter {
public:
    // The company is the one a new calendar belongs to. The keys are those of the user action the writer serves (one
    // opening of the edit dialog and its retries).
    CalendarWriter(ApiClient& api, DatabaseHelper& db, int companyId = 0, CreateKeys keys = CreateKeys())
        : _api(api), _db(db), _companyId(companyId), _keys(std::move(keys)) {}

    // The name as it is stored: the typed text without leading and trailing blanks.
    static QString storedName(const QString& typed) { return typed.trimmed(); }

    // Creates a calendar of the company (none loaded) or renames the loaded one, which keeps its company.
    QCoro::Task<CalendarChange> saveCalendar(QString name, std::optional<Calendar> loaded);
    // The operators' and vehicles' links to it stay as they are.
    QCoro::Task<CalendarChange> deleteCalendar(int id);

private:
    QCoro::Task<> _save(QString name, std::optional<Calendar> loaded, CalendarChange& result);

    ApiClient& _api;
    DatabaseHelper& _db;
    int _companyId;
    CreateKeys _keys;
};
