#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/models/stat_rows.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

// The engagement statistics per operator and per vehicle, and the company's record counts. The statistics are
// appended to their caches (rows the service stops sending stay and come back offline); the counts keep the last
// answer per company. While the service cannot answer, every read gives what the cache holds, or the empty list.
class StatisticsRepository {
public:
    // The ApiClient and the DatabaseHelper must outlive the reads.
    StatisticsRepository(ApiClient& apiClient, DatabaseHelper& databaseHelper);

    QCoro::Task<QList<StatEmployeeTotal>> getEmployeeTotalStats(int companyId);
    QCoro::Task<QList<StatVehicleTotal>> getVehicleTotalStats(int companyId);
    QCoro::Task<QList<StatEmployeeYearly>> getEmployeeYearlyStats(int companyId, std::optional<int> year = {});
    QCoro::Task<QList<StatVehicleYearly>> getVehicleYearlyStats(int companyId, std::optional<int> year = {});
    QCoro::Task<QList<StatEmployeeMonthly>> getEmployeeMonthlyStats(int companyId, std::optional<int> month = {},
                                                                    std::optional<int> year = {});
    QCoro::Task<QList<StatVehicleMonthly>> getVehicleMonthlyStats(int companyId, std::optional<int> month = {},
                                                                  std::optional<int> year = {});
    QCoro::Task<QList<TotalCounts>> getCompanyTotals(int companyId);

private:
    ApiClient& _apiClient;
    DatabaseHelper& _databaseHelper;
};
