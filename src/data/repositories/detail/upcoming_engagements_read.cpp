/*
 * Fills in a CachedRead for one company's engagements and hands it to RepositoryHelper::readList,
 * which carries it out.
 */
#include "data/repositories/detail/upcoming_engagements_read.h"

#include "data/repositories/detail/repository_helper.h"

QCoro::Task<QList<Engagement>> UpcomingEngagementsRead::getUpcomingEngagements(ApiClient& api, DatabaseHelper& db,
                                                                               int companyId) {
    CachedRead read = RepositoryHelper::companySnapshot(QStringLiteral("getUpcomingEngagements"),
                                                        QStringLiteral("CACHE_UPCOMING_ENGAGEMENTS"),
                                                        QStringLiteral("EN01_ID_CM01"), companyId);
    read.endpoint = QStringLiteral("VIEW_UPCOMING_ENGAGEMENTS");
    // Sorting and limit belong together: the ten rows are the soonest only because the list is
    // ordered by start date before it is cut.
    read.queryParameters =
        ApiClient::QueryParameters{{QStringLiteral("EN01_ID_CM01"), companyId},
                                   {QStringLiteral("limit"), 10},
                                   {QStringLiteral("order_by"), QStringLiteral("EN01_DATE_INI ASC")}};
    // The same order as in the query parameters; change both together.
    read.orderBy = QStringLiteral("EN01_DATE_INI ASC");
    read.writeUnbuildableAnswer = true;
    return RepositoryHelper::readList<Engagement>(api, db, std::move(read));
}
