#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/models/expiration_row.h"
#include "data/repositories/detail/repository_helper.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <type_traits>

// The dashboard's six due-date reads: a company's first ten rows of each due-date view in date order, the last
// answer kept per company in a cache table of its own and given back while offline (an empty list when nothing
// is cached). EmployeeRepository offers the two operator reads and VehicleRepository the four vehicle reads by
// handing their ApiClient and DatabaseHelper to these.
class ExpirationReads {
public:
    // Row is one of the due-date rows, which names its view and cache table; `method` names the read in the
    // console lines. The operator views take their query written into the endpoint, the vehicle views the bare
    // view name and the query as parameters.
    template <class Row>
    static QCoro::Task<QList<Row>> dueDates(ApiClient& api, DatabaseHelper& db, const char* method, int companyId) {
        constexpr bool operatorView = std::is_base_of_v<EmployeeExpirationRow, Row>;
        CachedRead read = dueDateRead(method, Row::view, Row::cacheTable, Row::dateKey, operatorView, companyId);
        return RepositoryHelper::readList<Row>(api, db, std::move(read));
    }

private:
    static CachedRead dueDateRead(const char* method, const char* view, const char* cacheTable, const char* dateKey,
                                  bool operatorView, int companyId);
};
