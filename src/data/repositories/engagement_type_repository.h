#pragma once

#include "core/api/api_client.h"
#include "data/models/engagement_type.h"

#include <QCoro/QCoroTask>
#include <QList>

// The engagement types of a company (CM04); never cached, so every operation fails while offline. The repository
// and its ApiClient must outlive the tasks it gives.
class EngagementTypeRepository {
public:
    explicit EngagementTypeRepository(ApiClient& api);

    QCoro::Task<QList<EngagementType>> getEngagementTypesByCompany(int companyId);
    // Sends CM04_ID as the caller set it (0 for a new type).
    QCoro::Task<EngagementType> createEngagementType(EngagementType record, CreateKeys keys = CreateKeys());
    QCoro::Task<EngagementType> updateEngagementType(EngagementType record);
    QCoro::Task<> deleteEngagementType(int id);

private:
    ApiClient* _api;
};
