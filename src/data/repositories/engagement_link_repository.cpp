#include "data/repositories/engagement_link_repository.h"

#include "data/repositories/detail/repository_helper.h"

#include <vector>

namespace {

// The company's live links in the table whose columns start with prefix ("LK01"), narrowed to the engagements
// given (none or an empty list: all of them); cached as append.
CachedRead byCompany(const QString& method, const QString& resource, const QString& prefix, int companyId,
                     const std::optional<QList<int>>& engagementIds) {
    const bool narrowed = engagementIds && !engagementIds->isEmpty();
    const qsizetype limit = RepositoryHelper::rowLimit();
    CachedRead read;
    read.method = method;
    read.endpoint = resource + QLatin1Char('?') + prefix + QString::fromUtf8("_ID_CM01=") + QString::number(companyId) +
                    QLatin1Char('&') + prefix + QString::fromUtf8("_ISDELETED=0&limit=") + QString::number(limit);
    read.limit = limit;
    read.flavour = CacheFlavour::Append;
    read.table = resource;
    read.where = prefix + QString::fromUtf8("_ID_CM01 = ? AND ") + prefix + QString::fromUtf8("_ISDELETED = 0");
    read.arguments << companyId;
    if (narrowed) {
        read.endpoint +=
            QLatin1Char('&') + prefix + QString::fromUtf8("_ID_EN01_in=") + RepositoryHelper::idList(*engagementIds);
        read.where += QString::fromUtf8(" AND ") + prefix + QString::fromUtf8("_ID_EN01 IN (") +
                      RepositoryHelper::placeholders(engagementIds->size()) + QLatin1Char(')');
        for (int id : *engagementIds)
            read.arguments << id;
    }
    return read;
}

} // namespace

template <class Link> CacheTable EngagementLinkRepository<Link>::table() {
    return CacheTable{resource, QLatin1String(Link::prefix) + QLatin1String("_ID")};
}

template <class Link>
QCoro::Task<QList<Link>> EngagementLinkRepository<Link>::getLinksByCompany(int companyId,
                                                                           std::optional<QList<int>> engagementIds) {
    return _readByCompany<Link>(companyId, std::move(engagementIds));
}

template <class Link>
QCoro::Task<QList<LinkBooking<Link>>>
EngagementLinkRepository<Link>::getBookingsByCompany(int companyId, std::optional<QList<int>> engagementIds) {
    return _readByCompany<LinkBooking<Link>>(companyId, std::move(engagementIds));
}

// Read in chunks of ids when ids are given; each chunk is a read of its own (with its own fallback), all started
// before the first is awaited, and the records come chunk after chunk.
template <class Link>
template <class Record>
QCoro::Task<QList<Record>> EngagementLinkRepository<Link>::_readByCompany(int companyId,
                                                                          std::optional<QList<int>> engagementIds) {
    const QString method = _logName + QString::fromUtf8(" getLinksByCompany");
    const QString prefix = QLatin1String(Link::prefix);
    std::vector<CachedRead> reads;
    if (!engagementIds || engagementIds->isEmpty()) {
        reads.push_back(byCompany(method, resource, prefix, companyId, engagementIds));
    } else {
        const QList<QList<int>> parts = RepositoryHelper::idChunks(*engagementIds);
        reads.reserve(size_t(parts.size()));
        for (const QList<int>& part : parts) {
            const std::optional<QList<int>> ids = part;
            reads.push_back(byCompany(method, resource, prefix, companyId, ids));
        }
    }
    auto joined = RepositoryHelper::readJoined<Record>(_api, _db, std::move(reads));
    QList<Record> records = co_await joined;
    co_return records;
}

template <class Link> QCoro::Task<> EngagementLinkRepository<Link>::createLink(Link link, CreateKeys keys) {
    auto post = postLink(std::move(link), keys);
    co_await post;
}

template <class Link>
QCoro::Task<std::optional<int>> EngagementLinkRepository<Link>::postLink(Link link, CreateKeys keys) {
    // The service keeps an absent flag as none, and every read asks for links whose flag is 0: a new link without it
    // would never be seen.
    if (!link.isDeleted)
        link.isDeleted = false;
    const CacheTable cache = table();
    nlohmann::ordered_json body = link.toJson();
    body.erase(cache.idColumn.toStdString());
    auto request = _api.post(resource, body, keys);
    const QString answer = co_await request;
    RepositoryHelper::Row row;
    std::optional<int> id;
    try {
        row = RepositoryHelper::decodeRow(answer);
        id = Link::fromJson(row).id;
    } catch (const std::exception&) {
    }
    // Without an id in the answer the next read brings the link.
    CacheMirror::store(_db, cache, row);
    co_return id;
}

template <class Link> QCoro::Task<> EngagementLinkRepository<Link>::deleteLink(int id) {
    const CacheTable cache = table();
    auto request = RepositoryHelper::remove(_api, _db, cache, id);
    co_await request;
}

template class EngagementLinkRepository<LinkEngagementEmployee>;
template class EngagementLinkRepository<LinkEngagementVehicle>;
