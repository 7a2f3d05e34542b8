#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/models/link_engagement_employee.h"
#include "data/models/link_engagement_vehicle.h"
#include "data/repositories/detail/cache_mirror.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// What the operator and vehicle link repositories share; their tables differ only in the column prefix and the
// booked record. Reads are cached (append) and answered from the cache table of the resource's name when the
// service cannot be asked; writes go to the service and, once acknowledged, to that table too (a new link is
// stored, a deleted one leaves it). The client and the cache must outlive every operation started on the
// repository.
template <class Link> class EngagementLinkRepository {
public:
    static inline const QString resource =
        QLatin1String(Link::prefix) + QLatin1String("_LINKS_EN01_") + QLatin1String(Link::booked);

    // The company's live links, narrowed to the engagements given (none or an empty list: all of them).
    QCoro::Task<QList<Link>> getLinksByCompany(int companyId, std::optional<QList<int>> engagementIds = {});
    // The same reads (and the same cache), giving only what a board places of each link.
    QCoro::Task<QList<LinkBooking<Link>>> getBookingsByCompany(int companyId,
                                                               std::optional<QList<int>> engagementIds = {});

    // Posts the link without its id, marked live (flag 0) unless it says otherwise; the answer is not read.
    QCoro::Task<> createLink(Link link, CreateKeys keys = CreateKeys());
    // As createLink, answering the id the service gave the new link; empty when its answer does not say.
    QCoro::Task<std::optional<int>> postLink(Link link, CreateKeys keys = CreateKeys());
    QCoro::Task<> deleteLink(int id);

protected:
    // logName starts the method names of the console lines ("LinkEmpl").
    EngagementLinkRepository(ApiClient& api, DatabaseHelper& db, QString logName)
        : _api(api), _db(db), _logName(std::move(logName)) {}

    static CacheTable table();

    ApiClient& _api;
    DatabaseHelper& _db;

private:
    template <class Record>
    QCoro::Task<QList<Record>> _readByCompany(int companyId, std::optional<QList<int>> engagementIds);

    QString _logName;
};

extern template class EngagementLinkRepository<LinkEngagementEmployee>;
extern template class EngagementLinkRepository<LinkEngagementVehicle>;
