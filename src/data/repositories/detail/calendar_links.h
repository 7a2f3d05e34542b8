#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "core/utils/task_group.h"
#include "data/repositories/detail/repository_helper.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <exception>
#include <optional>

// The links that put an operator (LK03) or a vehicle (LK04) into calendars other than "Default", and the rule that
// merges them with the record's main-calendar column into its calendarIds.
class CalendarLinks {
public:
    // The columns of one link table.
    struct Table {
        QString resource;        // "LK03_LINKS_EM01_CM02"
        QString idKey;           // "LK03_ID"
        QString companyKey;      // "LK03_ID_CM01"
        QString ownerKey;        // "LK03_ID_EM01"
        QString calendarKey;     // "LK03_ID_CM02"
        QString syncFailureLine; // "Errore durante la sincronizzazione dei calendari (LK03): "
        QString readFailureLine; // "Errore nel recupero dei calendari multipli per operatore " (the id follows)
    };
    static const Table employees;
    static const Table vehicles;

    // List reads: the links' calendars, 0 first when the main calendar is exactly 0, else the main calendar alone
    // when there is no link and it is above 0; possibly empty.
    static QList<int> forList(QList<int> linked, std::optional<int> mainCalendar);
    // Reads by id: the same without the main-calendar-alone step; absent when it comes out empty.
    static std::optional<QList<int>> forOne(QList<int> linked, std::optional<int> mainCalendar);

    // Owner id -> linked calendar ids, in the service's order, of every link of the company. A failure prints
    // failureLine and the error and gives what was gathered until then.
    static QCoro::Task<QHash<int, QList<int>>> byOwner(ApiClient& api, Table table, int companyId, QString failureLine);
    // The same read without the console line: for a read started beside the owners' own, whose failure is only
    // printed once that read is known to be used.
    struct Owned {
        QHash<int, QList<int>> links;
        std::exception_ptr failure;
    };
    static QCoro::Task<Owned> readByOwner(ApiClient& api, Table table, int companyId);
    // The linked calendars of one owner; throws on any failure.
    static QCoro::Task<QList<int>> ofOwner(ApiClient& api, Table table, int ownerId);
    // The calendarIds of one owner read by id: its links merged by forOne. A failure prints the table's read line
    // with the id and the error and gives unchanged.
    static QCoro::Task<std::optional<QList<int>>> forRecord(ApiClient& api, Table table, int ownerId,
                                                            std::optional<int> mainCalendar,
                                                            std::optional<QList<int>> unchanged);
    // The records of a list read that are in the calendar; all of them without one.
    template <class Record> static QList<Record> inCalendar(QList<Record> records, std::optional<int> calendarId) {
        if (!calendarId)
            return records;
        QList<Record> kept;
        for (Record& record : records)
            if (record.calendarIds->contains(*calendarId))
                kept.append(std::move(record));
        return kept;
    }
    // The offline answer of a register's list read (prefix "EM01") once the online one failed: a cut answer's
    // failure is raised; any other is printed after failureLine, and the cached rows of where (the company's live
    // ones, company id first) come narrowed as the read asked (active ones only, those whose main calendar is the
    // one given), in <prefix>_POSITION order.
    struct CachedList {
        QString table;
        QString prefix;
        QString where;
        int companyId = 0;
        bool showOnlyActive = false;
        std::optional<int> calendarId;
        QString failureLine;
    };
    // The cached list's query: its where text, its arguments and its order; a cut answer's failure raised, any other
    // printed.
    struct CachedQuery {
        QString where;
        QVariantList arguments;
        QString orderBy;
    };
    static CachedQuery cachedQuery(const CachedList& list, const std::exception_ptr& failure);
    // A register's read by id: the online read's record with its calendars (see forRecord), or once it failed the
    // cached row (see RepositoryHelper::cachedRowById) built by build.
    struct CachedRow {
        QString method; // "getVehicleById"
        QString table;
        QString idColumn;
    };
    template <class Record>
    static QCoro::Task<Record> orCachedRow(ApiClient& api, DatabaseHelper& db, Table links, QCoro::Task<Record> online,
                                           CachedRow offline, int id, Record (*build)(const nlohmann::ordered_json&));
    // A register's list read: the online read's records, or once it failed the cached list's records, made on the
    // cache's thread from the columns and then passed through adjust (when given). A cached row that does not build
    // fails the read.
    template <class Record>
    static QCoro::Task<QList<Record>> orCached(DatabaseHelper& db, QCoro::Task<QList<Record>> online,
                                               CachedList offline, Record (*adjust)(Record) = nullptr);

    // Makes the owner's links those of ids (ids of 0 and below are never links; duplicates give duplicate links):
    // creates the missing ones first, then deletes the ones no longer wanted, so a failure half-way leaves the
    // owner in every calendar it was in and reaches the caller after the console line.
    static QCoro::Task<> sync(ApiClient& api, Table table, int ownerId, int companyId, QList<int> ids,
                              CreateKeys keys = CreateKeys());
    // A written record with the calendars asked for (none asked: as it is): its links synced, then its calendarIds
    // set.
    template <class Record>
    static QCoro::Task<Record> linked(ApiClient& api, Table table, Record written,
                                      std::optional<QList<int>> calendarIds, CreateKeys keys = CreateKeys());

private:
    // The link rows of one owner; throws on any failure.
    static QCoro::Task<nlohmann::ordered_json> _rowsOfOwner(ApiClient& api, Table table, int ownerId);
    // The writes of sync; every failure raised.
    static QCoro::Task<> _sync(ApiClient& api, Table table, int ownerId, int companyId, QList<int> ids,
                               CreateKeys keys);
};

template <class Record>
QCoro::Task<Record> CalendarLinks::linked(ApiClient& api, Table table, Record written,
                                          std::optional<QList<int>> calendarIds, CreateKeys keys) {
    if (!calendarIds)
        co_return written;
    const int owner = written.id;
    const int company = written.companyId;
    const QList<int> ids = *calendarIds;
    auto linking = sync(api, table, owner, company, ids, keys);
    co_await linking;
    written.calendarIds = calendarIds;
    co_return written;
}

template <class Record>
QCoro::Task<QList<Record>> CalendarLinks::orCached(DatabaseHelper& db, QCoro::Task<QList<Record>> online,
                                                   CachedList offline, Record (*adjust)(Record)) {
    auto settled = settle(std::move(online));
    Settled<QList<Record>> answered = co_await settled;
    if (answered.ok())
        co_return std::move(*answered.value);
    const CachedQuery query = cachedQuery(offline, answered.failure);
    auto cachedRead = db.records<Record>(offline.table, query.where, query.arguments, query.orderBy);
    CachedRecords<Record> cached = co_await cachedRead;
    if (!cached.unbuilt.empty())
        std::rethrow_exception(cached.unbuilt.front().second);
    if (adjust)
        for (Record& record : cached.records)
            record = adjust(std::move(record));
    co_return std::move(cached.records);
}

template <class Record>
QCoro::Task<Record> CalendarLinks::orCachedRow(ApiClient& api, DatabaseHelper& db, Table links,
                                               QCoro::Task<Record> online, CachedRow offline, int id,
                                               Record (*build)(const nlohmann::ordered_json&)) {
    auto settled = settle(std::move(online));
    Settled<Record> answered = co_await settled;
    if (!answered.ok()) {
        auto cachedRead =
            RepositoryHelper::cachedRowById(db, offline.method, offline.table, offline.idColumn, id, answered.failure);
        const nlohmann::ordered_json cached = co_await cachedRead;
        co_return build(cached);
    }
    Record record = std::move(*answered.value);
    const std::optional<int> mainCalendar = record.calendarId;
    const std::optional<QList<int>> unchanged = record.calendarIds;
    auto linksRead = forRecord(api, links, id, mainCalendar, unchanged);
    record.calendarIds = co_await linksRead;
    co_return record;
}
