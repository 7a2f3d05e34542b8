/*
 * Writes one link query twice, as the service's URL and as the cache's SQL condition, so both
 * select the company's undeleted links under the same engagement filter.
 */
#include "data/repositories/detail/link_engagement_reads.h"

#include <QStringList>

namespace {

// An empty each writes the ids themselves, any other text is repeated once per id: 4 and 9 give
// "4,9", or "?,?" when each is "?".
QString joined(const QList<int>& ids, const QString& each) {
    QStringList parts;
    for (int id : ids)
        parts << (each.isEmpty() ? QString::number(id) : each);
    return parts.join(QLatin1Char(','));
}

} // namespace

CachedRead LinkEngagementReads::byCompany(const QString& method, const QString& resource, const QString& prefix,
                                          int companyId, const std::optional<QList<int>>& engagementIds) {
    // An empty list counts as no filter, which also keeps an empty IN () out of the SQL.
    const bool narrowed = engagementIds && !engagementIds->isEmpty();
    CachedRead read;
    read.method = method;
    read.endpoint = resource + QLatin1Char('?') + prefix + QString::fromUtf8("_ID_CM01=") + QString::number(companyId) +
                    QLatin1Char('&') + prefix + QString::fromUtf8("_ISDELETED=0&limit=") + QString::number(limit());
    read.limit = limit();
    read.flavour = CacheFlavour::Append;
    read.table = resource;
    read.where = prefix + QString::fromUtf8("_ID_CM01 = ? AND ") + prefix + QString::fromUtf8("_ISDELETED = 0");
    read.arguments << companyId;
    if (narrowed) {
        read.endpoint += QLatin1Char('&') + prefix + QString::fromUtf8("_ID_EN01_in=") + joined(*engagementIds, {});
        read.where += QString::fromUtf8(" AND ") + prefix + QString::fromUtf8("_ID_EN01 IN (") +
                      joined(*engagementIds, QString::fromUtf8("?")) + QLatin1Char(')');
        // Bound after the company id because the placeholders are positional.
        for (int id : *engagementIds)
            read.arguments << id;
    }
    return read;
}
