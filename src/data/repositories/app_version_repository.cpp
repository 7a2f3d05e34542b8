/*
 * Asks the service for the newest published application version as one object on each call, and
 * hands it on without touching a cache.
 */
#include "data/repositories/app_version_repository.h"

#include "data/repositories/detail/repository_helper.h"

AppVersionRepository::AppVersionRepository(ApiClient& api) : _api(&api) {}

QCoro::Task<AppVersion> AppVersionRepository::getLatestVersion() {
    const QString endpoint = QStringLiteral("APPVERSION");
    auto request = RepositoryHelper::getOne<AppVersion>(*_api, endpoint);
    AppVersion latest = co_await request;
    co_return latest;
}
