#include "presentation/pages/boards/board_reads.h"

#include "core/services/connectivity_service.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "data/repositories/repositories.h"
#include "data/repositories/vehicle_repository.h"

#include <QSet>

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace BoardReads {

namespace {

QList<int> idsOf(const QList<Engagement>& engagements) {
    QList<int> ids;
    ids.reserve(engagements.size());
    for (const Engagement& engagement : engagements)
        ids << engagement.id;
    return ids;
}

template <class Link> QList<BoardLink> bookedLinks(const QList<LinkBooking<Link>>& bookings) {
    QList<BoardLink> links;
    links.reserve(bookings.size());
    for (const LinkBooking<Link>& booking : bookings)
        links << BoardLink{booking.engagementId, booking.bookedId};
    return links;
}

template <class Repository, class Link>
QCoro::Task<QList<BoardLink>> readLinksOf(DatabaseHelper& db, int companyId, QList<int> engagementIds) {
    QList<BoardLink> links;
    if (engagementIds.isEmpty())
        co_return links;
    std::optional<QList<int>> ids = std::move(engagementIds);
    auto task = Repositories::call<Repository>(db, &Repository::getBookingsByCompany, companyId, ids);
    const QList<LinkBooking<Link>> read = co_await task;
    co_return bookedLinks(read);
}

QCoro::Task<QList<BoardLink>> linksOver(BoardKind kind, DatabaseHelper& db, int companyId, QList<int> engagementIds) {
    if (kind == BoardKind::vehicle)
        return readLinksOf<LinkEngagementVehicleRepository, LinkEngagementVehicle>(db, companyId,
                                                                                   std::move(engagementIds));
    return readLinksOf<LinkEngagementEmployeeRepository, LinkEngagementEmployee>(db, companyId,
                                                                                 std::move(engagementIds));
}

// The cached links of the engagements that the window's cache query finds (its days reach a little past the
// window; the engagements' read narrows them exactly, and so does onlyOf). A row that does not build fails the
// read, as it fails the repository's fallback.
template <class Repository, class Link>
QCoro::Task<QList<BoardLink>> cachedLinksOfWindow(DatabaseHelper& db, BoardQuery query) {
    QString window;
    QVariantList windowArguments;
    EngagementRepository::offlineWindowQuery(query.companyId, query.start, query.end, window, windowArguments);
    const QString prefix = QLatin1String(Link::prefix);
    // Each link looks up its own engagement by its key: no list of the window's ids is built first, which took a
    // third of the query's time on a board of ten thousand.
    const QString where = prefix + QStringLiteral("_ID_CM01 = ? AND ") + prefix +
                          QStringLiteral("_ISDELETED = 0 AND EXISTS (SELECT 1 FROM EN01_ENGAGEMENTS WHERE EN01_ID = ") +
                          prefix + QStringLiteral("_ID_EN01 AND ") + window + u')';
    QVariantList arguments{query.companyId};
    arguments += windowArguments;
    auto read = db.records<LinkBooking<Link>>(Repository::resource, where, arguments);
    const CachedRecords<LinkBooking<Link>> cached = co_await read;
    if (!cached.unbuilt.empty())
        std::rethrow_exception(cached.unbuilt.front().second);
    co_return bookedLinks(cached.records);
}

QCoro::Task<QList<BoardLink>> cachedLinksOver(BoardKind kind, DatabaseHelper& db, BoardQuery query) {
    if (kind == BoardKind::vehicle)
        return cachedLinksOfWindow<LinkEngagementVehicleRepository, LinkEngagementVehicle>(db, std::move(query));
    return cachedLinksOfWindow<LinkEngagementEmployeeRepository, LinkEngagementEmployee>(db, std::move(query));
}

// The links of the engagements with those ids.
Settled<QList<BoardLink>> onlyOf(Settled<QList<BoardLink>> read, const QList<int>& ids) {
    if (!read.ok())
        return read;
    const QSet<int> shown(ids.cbegin(), ids.cend());
    read.value->removeIf([&shown](const BoardLink& link) { return !shown.contains(link.engagementId); });
    return read;
}

// The links' read started on the ids of the service's answer, while its records are made.
struct EarlyLinks {
    QList<int> ids;
    std::optional<QCoro::Task<Settled<QList<BoardLink>>>> read;
};

} // namespace

QCoro::Task<QList<BoardLink>> readLinks(BoardKind kind, const Repositories& repos, int companyId,
                                        QList<int> engagementIds) {
    return linksOver(kind, repos.database(), companyId, std::move(engagementIds));
}

QCoro::Task<ResourcesRead> readResources(BoardKind kind, const Repositories& repos, BoardQuery query) {
    ResourcesRead read;
    if (kind == BoardKind::vehicle) {
        auto repository = repos.make<VehicleRepository>();
        auto task = repository.getVehiclesByCompany(query.companyId, query.calendarId, query.onlyActive);
        read.vehicles = co_await task;
    } else {
        auto repository = repos.make<EmployeeRepository>();
        auto task = repository.getEmployeesByCompany(query.companyId, query.calendarId, query.onlyActive);
        read.employees = co_await task;
    }
    co_return read;
}

QCoro::Task<WindowRead> readWindow(BoardKind kind, const Repositories& repos, BoardQuery query) {
    WindowRead read;
    auto repository = repos.make<EngagementRepository>();
    const auto early = std::make_shared<EarlyLinks>();
    const int companyId = query.companyId;
    DatabaseHelper* db = &repos.database();
    const EngagementRepository::IdsAnswered answered = [early, kind, db, companyId](QList<int> ids) {
        early->ids = ids;
        early->read.emplace(settle(linksOver(kind, *db, companyId, std::move(ids))));
    };
    auto engagementsRead = repository.getEngagementsByCompany(companyId, query.start, query.end, answered);
    auto engagementsTask = settle(std::move(engagementsRead));
    // Offline the engagements come from the cache: the links' one query goes to the cache's queue right behind
    // theirs, and both come back together, instead of a read per chunk of ids, each refused and then answered there.
    std::optional<QCoro::Task<Settled<QList<BoardLink>>>> cachedRead;
    if (query.connectivity && query.connectivity->isOffline())
        cachedRead.emplace(settle(cachedLinksOver(kind, *db, query)));
    Settled<QList<Engagement>> engagements = co_await engagementsTask;
    std::optional<Settled<QList<BoardLink>>> cached;
    if (cachedRead) {
        auto cachedTask = std::move(*cachedRead);
        cached = co_await cachedTask;
    }
    rethrowFirst({engagements.failure});
    read.engagements = std::move(*engagements.value);
    const QList<int> ids = idsOf(read.engagements);
    if (early->read) {
        auto earlyRead = std::move(*early->read);
        Settled<QList<BoardLink>> links = co_await earlyRead;
        if (early->ids == ids) {
            read.links = std::move(links);
            co_return read;
        }
    }
    // No answer of the service's came: the engagements are the cache's, and so are the links read with them.
    if (!early->read && cached) {
        read.links = onlyOf(std::move(*cached), ids);
        co_return read;
    }
    auto linksTask = settle(linksOver(kind, *db, companyId, ids));
    read.links = co_await linksTask;
    co_return read;
}

QCoro::Task<BoardRead> readBoard(BoardKind kind, const Repositories& repos, BoardQuery query) {
    // The window's read goes first: the service answers one request after the other, and the window's answer is
    // the long one that the links' read waits for.
    auto windowTask = settle(readWindow(kind, repos, query));
    auto resourcesTask = settle(readResources(kind, repos, query));
    BoardRead read;
    read.resources = co_await resourcesTask;
    read.window = co_await windowTask;
    co_return read;
}

} // namespace BoardReads
