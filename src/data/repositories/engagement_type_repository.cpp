#include "data/repositories/engagement_type_repository.h"

#include "data/repositories/detail/repository_helper.h"

namespace {
const QString kResource = QStringLiteral("CM04_ENGAGEMENT_TYPES");
}

EngagementTypeRepository::EngagementTypeRepository(ApiClient& api) : _api(&api) {}

QCoro::Task<QList<EngagementType>> EngagementTypeRepository::getEngagementTypesByCompany(int companyId) {
    const QString endpoint = kResource + QStringLiteral("?CM04_ID_CM01=") + QString::number(companyId);
    co_return co_await RepositoryHelper::getList<EngagementType>(*_api, endpoint);
}

QCoro::Task<EngagementType> EngagementTypeRepository::createEngagementType(EngagementType record) {
    co_return co_await RepositoryHelper::create<EngagementType>(*_api, kResource, record.toJson());
}

QCoro::Task<EngagementType> EngagementTypeRepository::updateEngagementType(EngagementType record) {
    co_return co_await RepositoryHelper::update<EngagementType>(*_api, kResource, record.id, record.toJson());
}

QCoro::Task<> EngagementTypeRepository::deleteEngagementType(int id) {
    co_await RepositoryHelper::remove(*_api, kResource, id);
}
