#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/models/link_engagement_employee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The operator links of engagements (LK01). Reads are cached (append) and answered from the cache table of the same
// name when the service cannot be asked; writes go to the service and, once acknowledged, to that table too (a new
// link is stored, a deleted one leaves it, a moved one is re-pointed). The client and the cache must outlive every
// operation started on the repository.
class LinkEngagementEmployeeRepository {
public:
    static inline const QString resource = QStringLiteral("LK01_LINKS_EN01_EM01");

    LinkEngagementEmployeeRepository(ApiClient& api, DatabaseHelper& db) : _api(api), _db(db) {}

    // The company's live links, narrowed to the engagements given (none or an empty list: all of them).
    QCoro::Task<QList<LinkEngagementEmployee>> getLinksByCompany(int companyId,
                                                                 std::optional<QList<int>> engagementIds = {});
    QCoro::Task<QList<LinkEngagementEmployee>> getLinksByEmployee(int employeeId, int companyId);

    // Posts the link without its id, marked live (flag 0) unless it says otherwise; the answer is not read.
    QCoro::Task<> createLink(LinkEngagementEmployee link);
    QCoro::Task<> deleteLink(int id);

    // Re-points the engagement's live link to the old operator at the new one. Nothing happens when the new operator
    // already holds the engagement (the old one included).
    QCoro::Task<> moveEngagement(int companyId, int engagementId, int newEmployeeId, int oldEmployeeId);

private:
    ApiClient& _api;
    DatabaseHelper& _db;
};
