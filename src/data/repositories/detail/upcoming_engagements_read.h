#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/models/engagement.h"

#include <QCoro/QCoroTask>
#include <QList>

// The dashboard's read of a company's next ten engagements, soonest first. The last answer is kept per company
// and given back while offline; the cache holds only the columns the dashboard shows, so an engagement read back
// from it has the others null. EngagementRepository offers it as getUpcomingEngagements.
class UpcomingEngagementsRead {
public:
    static QCoro::Task<QList<Engagement>> getUpcomingEngagements(ApiClient& api, DatabaseHelper& db, int companyId);
};
