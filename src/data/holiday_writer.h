#pragma once

#include "core/api/api_client.h"
#include "core/api/create_keys.h"
#include "core/database/database_helper.h"
#include "core/services/nager_date_service.h"
#include "data/models/holiday.h"
#include "data/record_change_result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

using HolidayChange = RecordChangeResult<Holiday>;

// A holiday as the edit dialog holds it: the name as typed, the day and the month.
struct HolidayDraft {
    QString name;
    int day = 1;
    int month = 1;
};

// The one writer of the company's recurring holidays. Every change ends in one HolidayChange, which carries its
// failure instead of raising it. The client and the cache must outlive every task started on the writer.
class HolidayWriter {
public:
    // The company is the one whose holidays are created. The keys are those of the user action the writer serves
    // (one opening of the edit dialog and its retries, one import).
    HolidayWriter(ApiClient& api, DatabaseHelper& db, int companyId = 0, CreateKeys keys = CreateKeys())
        : _api(api), _db(db), _companyId(companyId), _keys(std::move(keys)) {}

    // Why a day and month cannot be saved, none when they can. A holiday repeats every year: 29 February counts.
    static std::optional<QString> dateRefusal(int day, int month);

    // Creates the holiday (none loaded) or changes the loaded one; the name is stored without leading and trailing
    // blanks. A date dateRefusal refuses writes nothing.
    QCoro::Task<HolidayChange> saveHoliday(HolidayDraft draft, std::optional<Holiday> loaded);
    QCoro::Task<HolidayChange> deleteHoliday(int id);
    // One after the other; the first failure stops them, and those deleted before it stay deleted: they are the
    // result's count(Write::remove).
    QCoro::Task<HolidayChange> deleteHolidays(QList<int> ids);
    // Creates the country's public holidays of the year that the company does not have yet (the same day and month
    // or the same name as one of `known`); they are the result's count(Write::create), those found present its
    // skipped. Easter Sunday and Monday are left to the Easter switch and counted in neither. A failure stops the
    // import and those created before it stand. The request runs under the REST client's time-out.
    QCoro::Task<HolidayChange> importPublicHolidays(QString countryCode, int year, QList<Holiday> known);

    // Whether a public holiday is Easter Sunday or Monday, by its English or its local name.
    static bool isEaster(const NagerHoliday& holiday);

private:
    QCoro::Task<> _save(HolidayDraft draft, std::optional<Holiday> loaded, HolidayChange& result);
    QCoro::Task<> _delete(QList<int> ids, HolidayChange& result);
    QCoro::Task<> _import(QString countryCode, int year, QList<Holiday> known, HolidayChange& result);

    ApiClient& _api;
    DatabaseHelper& _db;
    int _companyId;
    CreateKeys _keys;
};
