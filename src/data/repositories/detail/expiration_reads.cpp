/*
 * Builds the description of one due-date read, which the header's dueDates hands to
 * RepositoryHelper::readList, with the same company filter, row limit and order for operator and
 * vehicle views.
 */
#include "data/repositories/detail/expiration_reads.h"

namespace {

// Text form for the operator query; the vehicle branch carries its own integer 10, so the two must
// change together.
const QString kLimit = QStringLiteral("10");

} // namespace

CachedRead ExpirationReads::dueDateRead(const char* method, const char* view, const char* cacheTable,
                                        const char* dateKey, bool operatorView, int companyId) {
    const QString companyColumn = operatorView ? QStringLiteral("EM01_ID_CM01") : QStringLiteral("VE01_ID_CM01");
    const QString order = QLatin1String(dateKey) + QStringLiteral(" ASC");
    CachedRead read =
        RepositoryHelper::companySnapshot(QLatin1String(method), QLatin1String(cacheTable), companyColumn, companyId);
    // For company 7 an operator endpoint ends in ?EM01_ID_CM01=7&limit=10 and the order, while a
    // vehicle view sends the same kind of values as parameters.
    read.endpoint = QLatin1String(view);
    if (operatorView)
        read.endpoint += u'?' + companyColumn + u'=' + QString::number(companyId) + QStringLiteral("&limit=") + kLimit +
                         QStringLiteral("&order_by=") + order;
    else
        read.queryParameters = ApiClient::QueryParameters{
            {companyColumn, companyId}, {QStringLiteral("limit"), 10}, {QStringLiteral("order_by"), order}};
    read.orderBy = order;
    read.writeUnbuildableAnswer = true;
    return read;
}
