#include "data/repositories/detail/expiration_reads.h"

#include "data/repositories/detail/cache_first_read.h"

namespace {

const QString kLimit = QStringLiteral("10");

// The operator views take their query written into the endpoint.
template <class Row> CachedRead employeeRead(const char* method, int companyId) {
    const QString order = QLatin1String(Row::dateKey) + QStringLiteral(" ASC");
    CachedRead read;
    read.method = QLatin1String(method);
    read.endpoint = QLatin1String(Row::view) + QStringLiteral("?EM01_ID_CM01=") + QString::number(companyId) +
                    QStringLiteral("&limit=") + kLimit + QStringLiteral("&order_by=") + order;
    read.flavour = CacheFlavour::Snapshot;
    read.table = QLatin1String(Row::cacheTable);
    read.snapshotColumn = QStringLiteral("EM01_ID_CM01");
    read.snapshotValue = companyId;
    read.where = QStringLiteral("EM01_ID_CM01 = ?");
    read.arguments = {companyId};
    read.orderBy = order;
    return read;
}

// The vehicle views take the bare view name and the query as parameters.
template <class Row> CachedRead vehicleRead(const char* method, int companyId) {
    const QString order = QLatin1String(Row::dateKey) + QStringLiteral(" ASC");
    CachedRead read;
    read.method = QLatin1String(method);
    read.endpoint = QLatin1String(Row::view);
    read.queryParameters = ApiClient::QueryParameters{{QStringLiteral("VE01_ID_CM01"), companyId},
                                                      {QStringLiteral("limit"), 10},
                                                      {QStringLiteral("order_by"), order}};
    read.flavour = CacheFlavour::Snapshot;
    read.table = QLatin1String(Row::cacheTable);
    read.snapshotColumn = QStringLiteral("VE01_ID_CM01");
    read.snapshotValue = companyId;
    read.where = QStringLiteral("VE01_ID_CM01 = ?");
    read.arguments = {companyId};
    read.orderBy = order;
    return read;
}

} // namespace

QCoro::Task<QList<EmployeeExpirationLicense>> ExpirationReads::getExpiringLicenses(ApiClient& api, DatabaseHelper& db,
                                                                                   int companyId) {
    return CacheFirstRead::readList<EmployeeExpirationLicense>(
        api, db, employeeRead<EmployeeExpirationLicense>("getExpiringLicenses", companyId));
}

QCoro::Task<QList<EmployeeExpirationMedical>>
ExpirationReads::getExpiringMedicalVisits(ApiClient& api, DatabaseHelper& db, int companyId) {
    return CacheFirstRead::readList<EmployeeExpirationMedical>(
        api, db, employeeRead<EmployeeExpirationMedical>("getExpiringMedicalVisits", companyId));
}

QCoro::Task<QList<VehicleExpiration>> ExpirationReads::getExpiringRevisions(ApiClient& api, DatabaseHelper& db,
                                                                            int companyId) {
    return CacheFirstRead::readList<VehicleExpiration>(
        api, db, vehicleRead<VehicleExpiration>("getExpiringRevisions", companyId));
}

QCoro::Task<QList<VehicleExpirationIspesl>> ExpirationReads::getExpiringIspesl(ApiClient& api, DatabaseHelper& db,
                                                                               int companyId) {
    return CacheFirstRead::readList<VehicleExpirationIspesl>(
        api, db, vehicleRead<VehicleExpirationIspesl>("getExpiringIspesl", companyId));
}

QCoro::Task<QList<VehicleExpirationBollo>> ExpirationReads::getExpiringBollo(ApiClient& api, DatabaseHelper& db,
                                                                             int companyId) {
    return CacheFirstRead::readList<VehicleExpirationBollo>(
        api, db, vehicleRead<VehicleExpirationBollo>("getExpiringBollo", companyId));
}

QCoro::Task<QList<VehicleExpirationInsurance>> ExpirationReads::getExpiringInsurance(ApiClient& api, DatabaseHelper& db,
                                                                                     int companyId) {
    return CacheFirstRead::readList<VehicleExpirationInsurance>(
        api, db, vehicleRead<VehicleExpirationInsurance>("getExpiringInsurance", companyId));
}
