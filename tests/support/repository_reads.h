/*
 * Turns repository reads into short texts that can be compared. Each case builds a repository over
 * the fixture's client and cache, waits for one read and folds the result into a string. The ids
 * passed to the reads are those of the rows in seed(), so the two change together. No state is
 * kept here: what a case gives depends on the fixture it is handed, and one case can run several
 * times over the same fixture.
 */
#pragma once

#include "data/repositories/calendar_repository.h"
#include "data/repositories/company_document_repository.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/holiday_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "data/repositories/statistics_repository.h"
#include "data/repositories/vehicle_repository.h"
#include "support/await_task.h"
#include "support/repository_fixture.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One read of each kind the repositories answer from the cache when the service does not (lists, rows by id, a
// register's list with its calendar links, the engagements of a company, the views), over one small world: a test
// runs them all as a table and compares what each gave.
namespace RepositoryReads {
using Json = nlohmann::ordered_json;

// Company 1 with a row in every table the reads below go through.
inline Json seed() {
    // The rows refer to each other by id: engagement 1 is linked to operator 10 by LK01 row 7 and
    // to vehicle 20 by LK02 row 8. The operator's own EM01_ID_CM02 is 0, so its tie to calendar 3
    // is stated by LK03 row 9 alone. The licence and revision dates are written as offsets from
    // today, unlike the engagement's fixed day.
    return {
        {"CM01", {{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti"}, {"CM01_ISDELETED", 0}}}},
        {"CM02", {{{"CM02_ID", 3}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Cantieri"}}}},
        {"CM03",
         {{{"CM03_ID", 5}, {"CM03_ID_CM01", 1}, {"CM03_NAME", "Patrono"}, {"CM03_DAY", 19}, {"CM03_MONTH", 3}}}},
        {"CM05", {{{"CM05_ID", 6}, {"CM05_ID_CM01", 1}, {"CM05_NAME", "Visura"}, {"CM05_GDRIVE_FILE_ID", "f1"}}}},
        {"EM01",
         {{{"EM01_ID", 10},
           {"EM01_ID_CM01", 1},
           {"EM01_SURNAME", "Rossi"},
           {"EM01_MOBILE_PHONE", "3331112222"},
           {"EM01_ISACTIVE", 1},
           {"EM01_ISDELETED", 0},
           {"EM01_HIDDEN", 0},
           {"EM01_ISADMIN", 0},
           {"EM01_ID_CM02", 0},
           {"EM01_DATE_NEXT_LICENSE", "{today+10}"},
           {"EM01_ALERT_NEXT_LICENSE", 1}}}},
        {"VE01",
         {{{"VE01_ID", 20},
           {"VE01_ID_CM01", 1},
           {"VE01_NAME", "Furgone"},
           {"VE01_ISACTIVE", 1},
           {"VE01_ISDELETED", 0},
           {"VE01_DATE_NEXT_REV", "{today+5}"},
           {"VE01_ALERT_NEXT_REV", 1}}}},
        {"EN01",
         {{{"EN01_ID", 1},
           {"EN01_ID_CM01", 1},
           {"EN01_TITLE", "Trasloco"},
           {"EN01_DATE_INI", "2026-03-16T08:00:00.000"},
           {"EN01_DATE_END", "2026-03-16T10:00:00.000"},
           {"EN01_ISDELETED", 0}}}},
        {"LK01", {linkRow("LK01", 7, 1, 1, 10)}},
        {"LK02", {linkRow("LK02", 8, 1, 1, 20)}},
        {"LK03", {{{"LK03_ID", 9}, {"LK03_ID_CM01", 1}, {"LK03_ID_EM01", 10}, {"LK03_ID_CM02", 3}}}},
    };
}

// What a read gave, as a text to compare: the ids in order, or the count where the rows have none.
template <class Record> QString idsText(const QList<Record>& records) {
    // The order is part of the text: ids 10 and 11 give "10,11", the reverse order gives "11,10".
    // An empty list gives an empty text.
    QStringList ids;
    for (const Record& record : records)
        ids << QString::number(record.id);
    return ids.join(u',');
}
template <class Record> QString countText(const QList<Record>& records) {
    // Tells only how many rows came back, so other rows in the same number give the same text. An
    // empty list gives "0 rows", not an empty text.
    return QStringLiteral("%1 rows").arg(records.size());
}
inline QString calendarsText(const std::optional<QList<int>>& ids) {
    QStringList texts;
    // No list and an empty list both end as "[]"; a list holding calendar 3 gives "[3]". The list
    // that value_or returns is a temporary, which the loop keeps alive until it ends.
    for (int id : ids.value_or(QList<int>{}))
        texts << QString::number(id);
    return QStringLiteral("[") + texts.join(u',') + u']';
}

using Read = std::function<QString(RepositoryFixture&)>;

// The name is a plain pointer and is not owned, so it must outlive the case; the string literals
// in all() do.
struct ReadCase {
    const char* name;
    Read read;
};

// Each read with its name, as a table's rows.
inline QList<ReadCase> all() {
    // Each repository is a temporary that lives to the end of its full expression, and so until
    // awaitTask has returned. Taking the task in one statement and awaiting it in the next would
    // destroy the repository in between.
    return {
        {"company",
         [](RepositoryFixture& w) {
             // A missing name and an empty one give the same empty text.
             return awaitTask(CompanyRepository(w.api, w.db).getCompanyById(1)).companyName.value_or(QString());
         }},
        {"operators",
         [](RepositoryFixture& w) {
             const QList<Employee> list = awaitTask(EmployeeRepository(w.api, w.db).getEmployeesByCompany(1));
             // The first operator's calendars follow the ids, so a list that comes back without
             // its calendar links differs from a full one: "10[]" against "10[3]". The check for
             // an empty list must stay, as list[0] needs an element.
             return idsText(list) + (list.isEmpty() ? QString() : calendarsText(list[0].calendarIds));
         }},
        {"operators of a calendar",
         [](RepositoryFixture& w) {
             // The second argument is the id of the seeded calendar, which narrows the company's
             // operators to that calendar.
             return idsText(awaitTask(EmployeeRepository(w.api, w.db).getEmployeesByCompany(1, 3)));
         }},
        {"operator",
         [](RepositoryFixture& w) {
             // The record is held because two of its fields go into the text, from a single read.
             // With its surname and calendar link it gives "Rossi[3]".
             const Employee record = awaitTask(EmployeeRepository(w.api, w.db).getEmployeeById(10));
             return record.surname.value_or(QString()) + calendarsText(record.calendarIds);
         }},
        {"operators' licences",
         [](RepositoryFixture& w) {
             // One operator found gives "1 rows".
             return countText(awaitTask(EmployeeRepository(w.api, w.db).getExpiringLicenses(1)));
         }},
        {"vehicles",
         [](RepositoryFixture& w) {
             return idsText(awaitTask(VehicleRepository(w.api, w.db).getVehiclesByCompany(1)));
         }},
        {"vehicle",
         [](RepositoryFixture& w) {
             return awaitTask(VehicleRepository(w.api, w.db).getVehicleById(20)).name.value_or(QString());
         }},
        {"vehicles' revisions",
         [](RepositoryFixture& w) {
             return countText(awaitTask(VehicleRepository(w.api, w.db).getExpiringRevisions(1)));
         }},
        {"calendars",
         [](RepositoryFixture& w) {
             return idsText(awaitTask(CalendarRepository(w.api, w.db).getCalendarsByCompany(1)));
         }},
        {"holidays",
         [](RepositoryFixture& w) {
             return idsText(awaitTask(HolidayRepository(w.api, w.db).getHolidaysByCompany(1)));
         }},
        {"company documents",
         [](RepositoryFixture& w) {
             return idsText(awaitTask(CompanyDocumentRepository(w.api, w.db).getDocumentsByCompany(1)));
         }},
        {"engagements",
         [](RepositoryFixture& w) {
             return idsText(awaitTask(EngagementRepository(w.api, w.db).getEngagementsByCompany(1)));
         }},
        {"engagement",
         [](RepositoryFixture& w) {
             // Reads by id the same row that the list of engagements above gives, here shown by
             // its title.
             return awaitTask(EngagementRepository(w.api, w.db).getEngagementById(1)).title.value_or(QString());
         }},
        {"operator links",
         [](RepositoryFixture& w) {
             // The ids are those of the links themselves, 7 here and 8 for the vehicle below, not
             // of the operator or vehicle they book.
             return idsText(awaitTask(LinkEngagementEmployeeRepository(w.api, w.db).getLinksByCompany(1)));
         }},
        {"vehicle links",
         [](RepositoryFixture& w) {
             return idsText(awaitTask(LinkEngagementVehicleRepository(w.api, w.db).getLinksByCompany(1)));
         }},
        {"company totals",
         [](RepositoryFixture& w) {
             // Compares the number of totals, not their figures.
             return countText(awaitTask(StatisticsRepository(w.api, w.db).getCompanyTotals(1)));
         }},
    };
}

} // namespace RepositoryReads
