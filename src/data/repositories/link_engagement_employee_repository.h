#pragma once

#include "data/repositories/engagement_link_repository.h"

// The operator links of engagements (LK01); a moved link is re-pointed in the cache too.
class LinkEngagementEmployeeRepository : public EngagementLinkRepository<LinkEngagementEmployee> {
public:
    LinkEngagementEmployeeRepository(ApiClient& api, DatabaseHelper& db)
        : EngagementLinkRepository(api, db, QStringLiteral("LinkEmpl")) {}

    QCoro::Task<QList<LinkEngagementEmployee>> getLinksByEmployee(int employeeId, int companyId);

    // Re-points the engagement's live link to the old operator at the new one. Nothing happens when the new operator
    // already holds the engagement (the old one included).
    QCoro::Task<> moveEngagement(int companyId, int engagementId, int newEmployeeId, int oldEmployeeId);
};
