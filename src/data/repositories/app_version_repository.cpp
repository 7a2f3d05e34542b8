#include "data/repositories/app_version_repository.h"

#include "data/repositories/detail/repository_helper.h"

AppVersionRepository::AppVersionRepository(ApiClient& api) : _api(&api) {}

QCoro::Task<AppVersion> AppVersionRepository::getLatestVersion() {
    const QString endpoint = QStringLiteral("APPVERSION");
    co_return co_await RepositoryHelper::getOne<AppVersion>(*_api, endpoint);
}
