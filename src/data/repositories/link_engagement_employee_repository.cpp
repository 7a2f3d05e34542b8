/*
 * Lists an operator's links through the cache-aware read and moves an engagement from one operator
 * to another. A move reads the engagement's links from the service, picks the old operator's, puts
 * it back with the new operator and then brings the cache in line. The cache is touched only after
 * the put has succeeded, so a failed request leaves it as it was.
 */
#include "data/repositories/link_engagement_employee_repository.h"

#include "core/api/general_exception.h"
#include "data/repositories/detail/repository_helper.h"

QCoro::Task<QList<LinkEngagementEmployee>> LinkEngagementEmployeeRepository::getLinksByEmployee(int employeeId,
                                                                                                int companyId) {
    CachedRead read = RepositoryHelper::companyLiveRead(
        QString::fromUtf8("LinkEmpl getLinksByEmployee"), resource, QString::fromUtf8("LK01"), companyId,
        QString::fromUtf8("LK01_ID_EM01"), employeeId, RepositoryHelper::rowLimit());
    auto list = RepositoryHelper::readList<LinkEngagementEmployee>(_api, _db, std::move(read));
    auto outcome = co_await list;
    co_return outcome;
}

QCoro::Task<> LinkEngagementEmployeeRepository::moveEngagement(int companyId, int engagementId, int newEmployeeId,
                                                               int oldEmployeeId) {
    if (newEmployeeId == oldEmployeeId)
        co_return;
    // The engagement's live links, so that a deleted one is never taken for the old operator's and the new operator
    // is seen when it already holds the engagement.
    const QString endpoint = resource + QString::fromUtf8("?LK01_ID_CM01=") + QString::number(companyId) +
                             QString::fromUtf8("&LK01_ID_EN01=") + QString::number(engagementId) +
                             QString::fromUtf8("&LK01_ISDELETED=0&limit=") +
                             QString::number(RepositoryHelper::rowLimit());
    auto read = RepositoryHelper::getList<LinkEngagementEmployee>(_api, endpoint);
    const QList<LinkEngagementEmployee> links = co_await read;
    RepositoryHelper::checkLimit(QString::fromUtf8("LinkEmpl moveEngagement"), links.size());
    const LinkEngagementEmployee* old = nullptr;
    for (const auto& link : links) {
        // Looked for over the whole list, even once the old link is found. With links of operators
        // 3 and 5, a move from 3 to 5 changes nothing, while one from 3 to 8 rewrites the link of
        // 3.
        if (link.employeeId == newEmployeeId)
            co_return;
        // The first match wins; further links of the same operator are left alone. The pointer
        // stays valid because links is a const local that lives until the coroutine ends.
        if (!old && link.employeeId == oldEmployeeId)
            old = &link;
    }
    if (!old)
        throw GeneralException(QString::fromUtf8("Nessun link trovato per l'intervento %1 e l'operatore %2.")
                                   .arg(engagementId)
                                   .arg(oldEmployeeId));
    nlohmann::ordered_json body = old->copyWith(newEmployeeId).toJson();
    const qint64 linkId = old->id;
    const QString target = resource + QLatin1Char('/') + QString::number(linkId);
    auto request = _api.put(target, body);
    const QString answer = co_await request;
    // The link is re-pointed, not replaced: the cached one moves with it, as answered when the answer is the link.
    RepositoryHelper::Row answered;
    // The service has already accepted the put, so an unreadable answer must not fail the move.
    // answered then stays null and the patch below is used.
    try {
        answered = RepositoryHelper::decodeRow(answer);
    } catch (const std::exception&) {
    }
    const CacheTable cache = table();
    // is_object has to come first, since value() throws on anything else. A missing id reads as
    // null, which never equals linkId.
    if (answered.is_object() && answered.value("LK01_ID", RepositoryHelper::Row()) == linkId) {
        CacheMirror::store(_db, cache, answered);
    } else {
        // Without a usable row only the operator's column of the cached link is changed.
        const RepositoryHelper::Row changes = {{"LK01_ID_EM01", newEmployeeId}};
        CacheMirror::patch(_db, cache, linkId, changes);
    }
}
