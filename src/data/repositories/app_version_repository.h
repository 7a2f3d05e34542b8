#pragma once

#include "core/api/api_client.h"
#include "data/models/app_version.h"

#include <QCoro/QCoroTask>

// The latest published version of the application (APPVERSION); never cached. The repository and its ApiClient
// must outlive the tasks it gives.
class AppVersionRepository {
public:
    explicit AppVersionRepository(ApiClient& api);

    // The answer must be one JSON object.
    QCoro::Task<AppVersion> getLatestVersion();

private:
    ApiClient* _api;
};
