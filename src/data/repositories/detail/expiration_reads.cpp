#include "data/repositories/detail/expiration_reads.h"

#include "data/repositories/detail/repository_helper.h"

#include <type_traits>

namespace {

const QString kLimit = QStringLiteral("10");

// A company's first rows of a due-date view, kept per company. The operator views take their query written into the
// endpoint, the vehicle views the bare view name and the query as parameters.
template <class Row>
QCoro::Task<QList<Row>> dueDates(ApiClient& api, DatabaseHelper& db, const char* method, int companyId) {
    constexpr bool operatorView = std::is_base_of_v<EmployeeExpirationRow, Row>;
    const QString companyColumn = operatorView ? QStringLiteral("EM01_ID_CM01") : QStringLiteral("VE01_ID_CM01");
    const QString order = QLatin1String(Row::dateKey) + QStringLiteral(" ASC");
    CachedRead read = RepositoryHelper::companySnapshot(QLatin1String(method), QLatin1String(Row::cacheTable),
                                                        companyColumn, companyId);
    read.endpoint = QLatin1String(Row::view);
    if (operatorView)
        read.endpoint += u'?' + companyColumn + u'=' + QString::number(companyId) + QStringLiteral("&limit=") + kLimit +
                         QStringLiteral("&order_by=") + order;
    else
        read.queryParameters = ApiClient::QueryParameters{
            {companyColumn, companyId}, {QStringLiteral("limit"), 10}, {QStringLiteral("order_by"), order}};
    read.orderBy = order;
    read.writeUnbuildableAnswer = true;
    return RepositoryHelper::readList<Row>(api, db, std::move(read));
}

} // namespace

QCoro::Task<QList<EmployeeExpirationLicense>> ExpirationReads::getExpiringLicenses(ApiClient& api, DatabaseHelper& db,
                                                                                   int companyId) {
    return dueDates<EmployeeExpirationLicense>(api, db, "getExpiringLicenses", companyId);
}

QCoro::Task<QList<EmployeeExpirationMedical>>
ExpirationReads::getExpiringMedicalVisits(ApiClient& api, DatabaseHelper& db, int companyId) {
    return dueDates<EmployeeExpirationMedical>(api, db, "getExpiringMedicalVisits", companyId);
}

QCoro::Task<QList<VehicleExpiration>> ExpirationReads::getExpiringRevisions(ApiClient& api, DatabaseHelper& db,
                                                                            int companyId) {
    return dueDates<VehicleExpiration>(api, db, "getExpiringRevisions", companyId);
}

QCoro::Task<QList<VehicleExpirationIspesl>> ExpirationReads::getExpiringIspesl(ApiClient& api, DatabaseHelper& db,
                                                                               int companyId) {
    return dueDates<VehicleExpirationIspesl>(api, db, "getExpiringIspesl", companyId);
}

QCoro::Task<QList<VehicleExpirationBollo>> ExpirationReads::getExpiringBollo(ApiClient& api, DatabaseHelper& db,
                                                                             int companyId) {
    return dueDates<VehicleExpirationBollo>(api, db, "getExpiringBollo", companyId);
}

QCoro::Task<QList<VehicleExpirationInsurance>> ExpirationReads::getExpiringInsurance(ApiClient& api, DatabaseHelper& db,
                                                                                     int companyId) {
    return dueDates<VehicleExpirationInsurance>(api, db, "getExpiringInsurance", companyId);
}
