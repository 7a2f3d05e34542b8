#include "data/repositories/engagement_type_repository.h"

#include "data/repositories/detail/repository_helper.h"

namespace {
const QString kResource = QStringLiteral("CM04_ENGAGEMENT_TYPES");
}

EngagementTypeRepository::EngagementTypeRepository(ApiClient& api) : _api(&api) {}

QCoro::Task<QList<EngagementType>> EngagementTypeRepository::getEngagementTypesByCompany(int companyId) {
    const QString endpoint = kResource + QStringLiteral("?CM04_ID_CM01=") + QString::number(companyId);
    auto request = RepositoryHelper::getList<EngagementType>(*_api, endpoint);
    QList<EngagementType> types = co_await request;
    co_return types;
}

QCoro::Task<EngagementType> EngagementTypeRepository::createEngagementType(EngagementType record) {
    const nlohmann::ordered_json body = record.toJson();
    auto request = RepositoryHelper::create<EngagementType>(*_api, kResource, body);
    EngagementType created = co_await request;
    co_return created;
}

QCoro::Task<EngagementType> EngagementTypeRepository::updateEngagementType(EngagementType record) {
    const nlohmann::ordered_json body = record.toJson();
    auto request = RepositoryHelper::update<EngagementType>(*_api, kResource, record.id, body);
    EngagementType updated = co_await request;
    co_return updated;
}

QCoro::Task<> EngagementTypeRepository::deleteEngagementType(int id) {
    auto request = RepositoryHelper::remove(*_api, kResource, id);
    co_await request;
}
