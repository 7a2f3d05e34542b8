/*
 * Reads the operator and vehicle statistics and a company's total counts, online or from the
 * cache, through RepositoryHelper::readList. Six of the reads differ only in view, company column,
 * cache table and period, so each has a StatView constant that statRead turns into a CachedRead.
 * The company totals build their read from a snapshot instead. The request and the cache condition
 * are built side by side and must keep filtering alike, or an offline answer would differ from the
 * online one.
 */
#include "data/repositories/statistics_repository.h"

#include "data/repositories/detail/repository_helper.h"

namespace {

// What sets one statistic apart. The strings are literals, so the bare pointers stay valid for the
// whole run.
struct StatView {
    const char* method;
    const char* view;
    // Used both in the request and in the cache's where text, so the view and the cache table must
    // both have a column of this name.
    const char* companyColumn;
    // Each view has a cache table of its own, which keeps totals, yearly and monthly rows from
    // mixing.
    const char* table;
};

const StatView kEmployeeTotal{"getEmployeeTotalStats", "VSTAT_EMPL_ENG_TOTALI", "EM01_ID_CM01",
                              "CACHE_STAT_EMPL_TOTAL"};
const StatView kVehicleTotal{"getVehicleTotalStats", "VSTAT_VEHIC_ENG_TOTALI", "VE01_ID_CM01",
                             "CACHE_STAT_VEHIC_TOTAL"};
const StatView kEmployeeYearly{"getEmployeeYearlyStats", "VSTAT_EMPL_ENG_ANNO", "EM01_ID_CM01",
                               "CACHE_STAT_EMPL_YEARLY"};
const StatView kVehicleYearly{"getVehicleYearlyStats", "VSTAT_VEHIC_ENG_ANNO", "VE01_ID_CM01",
                              "CACHE_STAT_VEHIC_YEARLY"};
const StatView kEmployeeMonthly{"getEmployeeMonthlyStats", "VSTAT_EMPL_ENG_ANNO_MESE", "EM01_ID_CM01",
                                "CACHE_STAT_EMPL_MONTHLY"};
const StatView kVehicleMonthly{"getVehicleMonthlyStats", "VSTAT_VEHIC_ENG_ANNO_MESE", "VE01_ID_CM01",
                               "CACHE_STAT_VEHIC_MONTHLY"};

// The year always goes before the month, in the request as in the cache's where text.
CachedRead statRead(const StatView& stat, int companyId, std::optional<int> year = {}, std::optional<int> month = {}) {
    CachedRead read;
    read.method = QLatin1String(stat.method);
    // For company 7, kEmployeeTotal starts with "VSTAT_EMPL_ENG_TOTALI?EM01_ID_CM01=7", followed
    // by the order and the limit.
    read.endpoint = QLatin1String(stat.view) + u'?' + QLatin1String(stat.companyColumn) + u'=' +
                    QString::number(companyId) + QStringLiteral("&order_by=TOT_INTERVENTI DESC&limit=") +
                    QString::number(RepositoryHelper::rowLimit());
    // The same limit as in the endpoint; the two must change together.
    read.limit = RepositoryHelper::rowLimit();
    read.flavour = CacheFlavour::Append;
    read.table = QLatin1String(stat.table);
    read.where = QLatin1String(stat.companyColumn) + QStringLiteral(" = ?");
    read.arguments = {companyId};
    // Each filter adds three things at once: a request parameter, a condition and its argument.
    // Year 2024 and month 5 add "&ANNO=2024&MESE=5" to the request and " AND ANNO = ? AND MESE =
    // ?" to the condition, with the arguments companyId, 2024, 5. The arguments must follow the
    // order of the question marks.
    if (year) {
        read.endpoint += QStringLiteral("&ANNO=") + QString::number(*year);
        read.where += QStringLiteral(" AND ANNO = ?");
        read.arguments << *year;
    }
    // Does not depend on the year: a month alone filters on MESE and leaves the year open.
    if (month) {
        read.endpoint += QStringLiteral("&MESE=") + QString::number(*month);
        read.where += QStringLiteral(" AND MESE = ?");
        read.arguments << *month;
    }
    // The order the endpoint asks for, so that cached rows come in the same sequence as the
    // service's, busiest first.
    read.orderBy = QStringLiteral("TOT_INTERVENTI DESC");
    read.writeUnbuildableAnswer = true;
    return read;
}

} // namespace

StatisticsRepository::StatisticsRepository(ApiClient& apiClient, DatabaseHelper& databaseHelper)
    : _apiClient(apiClient), _databaseHelper(databaseHelper) {}

// No period is passed, so the company is the only filter.
QCoro::Task<QList<StatEmployeeTotal>> StatisticsRepository::getEmployeeTotalStats(int companyId) {
    return RepositoryHelper::readList<StatEmployeeTotal>(_apiClient, _databaseHelper,
                                                         statRead(kEmployeeTotal, companyId));
}

QCoro::Task<QList<StatVehicleTotal>> StatisticsRepository::getVehicleTotalStats(int companyId) {
    return RepositoryHelper::readList<StatVehicleTotal>(_apiClient, _databaseHelper,
                                                        statRead(kVehicleTotal, companyId));
}

QCoro::Task<QList<StatEmployeeYearly>> StatisticsRepository::getEmployeeYearlyStats(int companyId,
                                                                                    std::optional<int> year) {
    // An absent year asks for the company's rows of every year.
    return RepositoryHelper::readList<StatEmployeeYearly>(_apiClient, _databaseHelper,
                                                          statRead(kEmployeeYearly, companyId, year));
}

QCoro::Task<QList<StatVehicleYearly>> StatisticsRepository::getVehicleYearlyStats(int companyId,
                                                                                  std::optional<int> year) {
    return RepositoryHelper::readList<StatVehicleYearly>(_apiClient, _databaseHelper,
                                                         statRead(kVehicleYearly, companyId, year));
}

QCoro::Task<QList<StatEmployeeMonthly>>
StatisticsRepository::getEmployeeMonthlyStats(int companyId, std::optional<int> month, std::optional<int> year) {
    // The public methods take month before year, statRead year before month. Both are optional
    // ints, so a swap would compile and quietly filter on the wrong columns.
    return RepositoryHelper::readList<StatEmployeeMonthly>(_apiClient, _databaseHelper,
                                                           statRead(kEmployeeMonthly, companyId, year, month));
}

QCoro::Task<QList<StatVehicleMonthly>>
StatisticsRepository::getVehicleMonthlyStats(int companyId, std::optional<int> month, std::optional<int> year) {
    // Year and month change places here as well.
    return RepositoryHelper::readList<StatVehicleMonthly>(_apiClient, _databaseHelper,
                                                          statRead(kVehicleMonthly, companyId, year, month));
}

QCoro::Task<QList<TotalCounts>> StatisticsRepository::getCompanyTotals(int companyId) {
    CachedRead read =
        RepositoryHelper::companySnapshot(QStringLiteral("getCompanyTotals"), QStringLiteral("CACHE_TOTAL_COUNTS"),
                                          QStringLiteral("COMPANY_ID"), companyId);
    // companySnapshot is given the cache table and its company column but not the view to ask, so
    // the endpoint is filled in here. Company 7 asks for "VIEW_TOTAL_COUNTS?COMPANY_ID=7".
    read.endpoint = QStringLiteral("VIEW_TOTAL_COUNTS?COMPANY_ID=") + QString::number(companyId);
    read.writeUnbuildableAnswer = true;
    return RepositoryHelper::readList<TotalCounts>(_apiClient, _databaseHelper, std::move(read));
}
