#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/models/expiration_rows.h"

#include <QCoro/QCoroTask>
#include <QList>

// The dashboard's six due-date reads: a company's first ten rows of each due-date view in date order, the last
// answer kept per company in a cache table of its own and given back while offline (an empty list when nothing
// is cached). EmployeeRepository offers the two operator reads and VehicleRepository the four vehicle reads by
// handing their ApiClient and DatabaseHelper to these.
class ExpirationReads {
public:
    static QCoro::Task<QList<EmployeeExpirationLicense>> getExpiringLicenses(ApiClient& api, DatabaseHelper& db,
                                                                             int companyId);
    static QCoro::Task<QList<EmployeeExpirationMedical>> getExpiringMedicalVisits(ApiClient& api, DatabaseHelper& db,
                                                                                  int companyId);
    static QCoro::Task<QList<VehicleExpiration>> getExpiringRevisions(ApiClient& api, DatabaseHelper& db,
                                                                      int companyId);
    static QCoro::Task<QList<VehicleExpirationIspesl>> getExpiringIspesl(ApiClient& api, DatabaseHelper& db,
                                                                         int companyId);
    static QCoro::Task<QList<VehicleExpirationBollo>> getExpiringBollo(ApiClient& api, DatabaseHelper& db,
                                                                       int companyId);
    static QCoro::Task<QList<VehicleExpirationInsurance>> getExpiringInsurance(ApiClient& api, DatabaseHelper& db,
                                                                               int companyId);
};
