/*
 * Binds the shared engagement link repository to the vehicle link model and names it "LinkVeh".
 */
#pragma once

#include "data/repositories/engagement_link_repository.h"

// The vehicle links of engagements (LK02).
class LinkEngagementVehicleRepository : public EngagementLinkRepository<LinkEngagementVehicle> {
public:
    LinkEngagementVehicleRepository(ApiClient& api, DatabaseHelper& db)
        : EngagementLinkRepository(api, db, QStringLiteral("LinkVeh")) {}
};
