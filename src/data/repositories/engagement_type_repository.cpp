/*
 * Turns the operations on engagement types into requests on one service resource and hands each to
 * RepositoryHelper, whose task is returned as it is. None of the methods is a coroutine, so
 * endpoint and body are built during the call itself, before the caller awaits.
 */
#include "data/repositories/engagement_type_repository.h"

#include "data/repositories/detail/repository_helper.h"

namespace {
const QString kEngagementTypeResource = QStringLiteral("CM04_ENGAGEMENT_TYPES");
}

EngagementTypeRepository::EngagementTypeRepository(ApiClient& api) : _api(&api) {}

QCoro::Task<QList<EngagementType>> EngagementTypeRepository::getEngagementTypesByCompany(int companyId) {
    // Company 7 asks for "CM04_ENGAGEMENT_TYPES?CM04_ID_CM01=7".
    const QString endpoint = kEngagementTypeResource + QStringLiteral("?CM04_ID_CM01=") + QString::number(companyId);
    return RepositoryHelper::getList<EngagementType>(*_api, endpoint);
}

QCoro::Task<EngagementType> EngagementTypeRepository::createEngagementType(EngagementType record, CreateKeys keys) {
    const nlohmann::ordered_json body = record.toJson();
    return RepositoryHelper::create<EngagementType>(*_api, kEngagementTypeResource, body, keys);
}

QCoro::Task<EngagementType> EngagementTypeRepository::updateEngagementType(EngagementType record) {
    const nlohmann::ordered_json body = record.toJson();
    // record.id chooses the row to update, so it must be the id of a stored type.
    return RepositoryHelper::update<EngagementType>(*_api, kEngagementTypeResource, record.id, body);
}

QCoro::Task<> EngagementTypeRepository::deleteEngagementType(int id) {
    return RepositoryHelper::remove(*_api, kEngagementTypeResource, id);
}
