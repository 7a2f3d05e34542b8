/*
 * Reads and rewrites the rows that link an operator or a vehicle to its calendars; the table
 * passed in supplies the resource and column names, so one body of code serves both kinds. Reads
 * go either over a whole company, grouped by owner, or over one owner, and forList and forOne then
 * combine the linked ids with the record's main calendar. A failed link read is printed and
 * replaced by what is at hand, while a failed sync is printed and raised again. A sync compares
 * the owner's current rows with the wanted ids, creates what is lacking, then deletes the rest.
 */
#include "data/repositories/detail/calendar_links.h"

#include "core/api/app_exception.h"
#include "core/api/general_exception.h"
#include "core/utils/task_group.h"
#include "data/repositories/detail/repository_helper.h"

using Row = nlohmann::ordered_json;

// Filled by position: the resource, the columns of the link's id, company, owner and calendar,
// then the console prefixes of a failed sync and a failed read. The read prefix ends in a space
// because the owner's id is appended to it.
const CalendarLinks::Table CalendarLinks::employees = {
    QStringLiteral("LK03_LINKS_EM01_CM02"),
    QStringLiteral("LK03_ID"),
    QStringLiteral("LK03_ID_CM01"),
    QStringLiteral("LK03_ID_EM01"),
    QStringLiteral("LK03_ID_CM02"),
    QStringLiteral("Errore durante la sincronizzazione dei calendari (LK03): "),
    QStringLiteral("Errore nel recupero dei calendari multipli per operatore ")};
const CalendarLinks::Table CalendarLinks::vehicles = {
    QStringLiteral("LK04_LINKS_VE01_CM02"),
    QStringLiteral("LK04_ID"),
    QStringLiteral("LK04_ID_CM01"),
    QStringLiteral("LK04_ID_VE01"),
    QStringLiteral("LK04_ID_CM02"),
    QStringLiteral("Errore durante la sincronizzazione dei calendari (LK04): "),
    QStringLiteral("Errore nel recupero dei calendari multipli per veicolo ")};

namespace {

std::string key(const QString& name) {
    return name.toStdString();
}

// Requires the column to be present, since at() throws otherwise; callers test contains first. A
// null, a string or 5.0 raises the exception below.
int integer(const Row& row, const QString& name) {
    const Row& value = row.at(key(name));
    if (!value.is_number_integer())
        throw GeneralException(QStringLiteral("%1 non è un intero").arg(name));
    return value.get<int>();
}

} // namespace

// Calendar 0 is put first when it is the main one, even beside real links: {4, 7} with main 0
// gives {0, 4, 7}. A positive main calendar only stands in for an empty list: {} with main 3 gives
// {3}, but {4} with main 3 stays {4}.
QList<int> CalendarLinks::forList(QList<int> linked, std::optional<int> mainCalendar) {
    if (mainCalendar == 0 && !linked.contains(0))
        linked.prepend(0);
    if (linked.isEmpty() && mainCalendar && *mainCalendar > 0)
        linked = {*mainCalendar};
    return linked;
}

// Differs from forList when nothing is linked: {} with main 3 gives no value rather than {3}. {}
// with main 0 still gives {0}.
std::optional<QList<int>> CalendarLinks::forOne(QList<int> linked, std::optional<int> mainCalendar) {
    if (mainCalendar == 0 && !linked.contains(0))
        linked.prepend(0);
    if (linked.isEmpty())
        return std::nullopt;
    return linked;
}

// Never tells the caller of a failed read except through the console; the map then holds the links
// gathered before the failure, possibly none.
QCoro::Task<QHash<int, QList<int>>> CalendarLinks::byOwner(ApiClient& api, Table table, int companyId,
                                                           QString failureLine) {
    auto read = readByOwner(api, table, companyId);
    Owned owned = co_await read;
    if (owned.failure)
        RepositoryHelper::print(failureLine + AppException::describe(owned.failure));
    QHash<int, QList<int>> links = std::move(owned.links);
    co_return links;
}

QCoro::Task<CalendarLinks::Owned> CalendarLinks::readByOwner(ApiClient& api, Table table, int companyId) {
    Owned owned;
    try {
        const QString endpoint =
            table.resource + QLatin1Char('?') + table.companyKey + QLatin1Char('=') + QString::number(companyId);
        auto request = api.getBytes(endpoint);
        const QByteArray body = co_await request;
        const Row rows = RepositoryHelper::decodeList(body);
        for (const Row& row : rows) {
            // A row lacking either column is skipped, whereas one holding a non-integer there ends
            // the loop through the catch, keeping the owners already filled.
            if (!row.is_object() || !row.contains(key(table.ownerKey)) || !row.contains(key(table.calendarKey)))
                continue;
            const int owner = integer(row, table.ownerKey);
            const int calendar = integer(row, table.calendarKey);
            owned.links[owner].append(calendar);
        }
    } catch (...) {
        owned.failure = std::current_exception();
    }
    co_return owned;
}

QCoro::Task<Row> CalendarLinks::_rowsOfOwner(ApiClient& api, Table table, int ownerId) {
    const QString endpoint =
        table.resource + QLatin1Char('?') + table.ownerKey + QLatin1Char('=') + QString::number(ownerId);
    auto request = api.get(endpoint);
    const QString body = co_await request;
    co_return RepositoryHelper::decodeList(body);
}

// Unlike readByOwner, a failure here is raised and the partial list is lost, so forRecord never
// takes half a list for the whole.
QCoro::Task<QList<int>> CalendarLinks::ofOwner(ApiClient& api, Table table, int ownerId) {
    auto read = _rowsOfOwner(api, table, ownerId);
    const Row rows = co_await read;
    QList<int> calendars;
    for (const Row& row : rows)
        if (row.is_object() && row.contains(key(table.calendarKey)))
            calendars.append(integer(row, table.calendarKey));
    co_return calendars;
}

QCoro::Task<std::optional<QList<int>>> CalendarLinks::forRecord(ApiClient& api, Table table, int ownerId,
                                                                std::optional<int> mainCalendar,
                                                                std::optional<QList<int>> unchanged) {
    auto linksRead = settle(ofOwner(api, table, ownerId));
    const Settled<QList<int>> linked = co_await linksRead;
    if (linked.ok()) {
        std::optional<QList<int>> calendarIds = forOne(*linked.value, mainCalendar);
        co_return calendarIds;
    }
    RepositoryHelper::print(table.readFailureLine + QString::number(ownerId) + QStringLiteral(": ") +
                            AppException::describe(linked.failure));
    // The caller's own value is returned as it came, without the main calendar being merged in.
    co_return unchanged;
}

CalendarLinks::CachedQuery CalendarLinks::cachedQuery(const CachedList& list, const std::exception_ptr& failure) {
    RepositoryHelper::rethrowIfCut(failure);
    RepositoryHelper::rethrowWithoutFallback(failure);
    RepositoryHelper::print(list.failureLine + AppException::describe(failure));
    // The company id is bound first, so list.where must hold exactly one placeholder, ahead of the
    // calendar's added below.
    CachedQuery query{list.where, {list.companyId}, list.prefix + QStringLiteral("_POSITION ASC")};
    if (list.showOnlyActive)
        query.where += QStringLiteral(" AND ") + list.prefix + QStringLiteral("_ISACTIVE = 1");
    if (list.calendarId) {
        query.where += QStringLiteral(" AND ") + list.prefix + QStringLiteral("_ID_CM02 = ?");
        query.arguments << *list.calendarId;
    }
    return query;
}

QCoro::Task<> CalendarLinks::sync(ApiClient& api, Table table, int ownerId, int companyId, QList<int> ids,
                                  CreateKeys keys) {
    auto steps = settle(_sync(api, table, ownerId, companyId, ids, keys));
    const Settled<void> synced = co_await steps;
    if (synced.ok())
        co_return;
    RepositoryHelper::print(table.syncFailureLine + AppException::describe(synced.failure));
    std::rethrow_exception(synced.failure);
}

QCoro::Task<> CalendarLinks::_sync(ApiClient& api, Table table, int ownerId, int companyId, QList<int> ids,
                                   CreateKeys keys) {
    auto read = _rowsOfOwner(api, table, ownerId);
    const Row rows = co_await read;
    // The read tells what the action's earlier creates became; a create from here on is a new one.
    keys.settleFor(table.resource);
    // Wanted links still to be matched by an existing one of this company.
    QList<int> missing;
    // Ids of 0 or less never become link rows; an existing row for calendar 0 therefore ends up
    // among the unwanted.
    for (int id : ids)
        if (id > 0)
            missing.append(id);
    QList<qint64> unwanted;
    for (const Row& row : rows) {
        if (!row.is_object() || !row.contains(key(table.idKey)))
            continue;
        const qint64 linkId = row.at(key(table.idKey)).get<qint64>();
        const Row& calendar = row.value(key(table.calendarKey), Row());
        const Row& company = row.value(key(table.companyKey), Row());
        // removeOne uses up the wanted id, so a second row for the same calendar no longer
        // matches. With ids {5, 7} and rows 10, 11 and 12 for calendars 5, 5 and 9, row 10 stays,
        // 7 is created, and 11 and 12 are deleted. A row of another company is unwanted too.
        const bool ours = calendar.is_number_integer() && company.is_number_integer() &&
                          company.get<int>() == companyId && missing.removeOne(calendar.get<int>());
        if (!ours)
            unwanted.append(linkId);
    }
    // Creates come before deletes so that a failed create leaves the old links in place. Nothing
    // is rolled back: a later sync reads the rows afresh and matches those already created.
    for (int calendar : missing) {
        Row body = Row::object();
        body[key(table.companyKey)] = companyId;
        body[key(table.ownerKey)] = ownerId;
        body[key(table.calendarKey)] = calendar;
        auto creation = api.post(table.resource, body, keys);
        co_await creation;
    }
    for (qint64 linkId : unwanted) {
        const QString endpoint = table.resource + QLatin1Char('/') + QString::number(linkId);
        auto deletion = api.delete_(endpoint);
        co_await deletion;
    }
}
