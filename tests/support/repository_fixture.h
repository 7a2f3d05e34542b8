#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "core/services/preferences_store.h"
#include "core/utils/task_registry.h"
#include "support/fake_connectivity_monitor.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <nlohmann/json.hpp>

#include <string>

// One test's world for the repository tests: the stand-in service over real HTTP with
// the given seed, a cache file and preferences in a temporary folder, a connectivity the test can switch off, and
// one client pointing at the service. Requests run under a time-out far above what a loaded machine or a sanitizer
// needs; a test of time-outs sets a short one on its client (ApiClient::setRequestTimeout).
struct RepositoryFixture {
    explicit RepositoryFixture(const nlohmann::ordered_json& seed = nlohmann::ordered_json::object())
        : RepositoryFixture(TestDataService::quickOptions(), seed) {}
    // With the service's options of the test's own (over TLS, for one).
    RepositoryFixture(DataService::Options options, const nlohmann::ordered_json& seed)
        : prefs(dir.filePath("prefs.json")), service(std::move(options), seed),
          db(dir.filePath("cache/flottaxis_cache.db")) {
        PreferencesStore::setInstance(&prefs);
        prefs.setInt("api_timeout_seconds", 30);
        service.installSettings();
    }
    explicit RepositoryFixture(nlohmann::ordered_json::initializer_list_t seed)
        : RepositoryFixture(nlohmann::ordered_json(seed)) {}
    // Work a test left running ends first (its reads cut short), while the cache and the client still exist.
    ~RepositoryFixture() {
        {
            const ApiClient::ReadCancellation cancelled;
            tasks.waitForAll([this] { return db.idle() && ApiClient::exchangesInFlight() == 0; });
        }
        PreferencesStore::setInstance(nullptr);
    }
    RepositoryFixture(const RepositoryFixture&) = delete;
    RepositoryFixture& operator=(const RepositoryFixture&) = delete;

    void goOffline() { connectivity.service().setLogicalOffline(true); }
    void goOnline() { connectivity.service().resetLogicalOffline(); }

    TempStore dir;
    PreferencesStore prefs;
    FakeConnectivity connectivity;
    TestDataService service;
    DatabaseHelper db;
    ApiClient api;
    // Tasks of the test's that no step awaits.
    TaskRegistry tasks;
};

// A row of the operator (table "LK01") or vehicle ("LK02") link table.
inline nlohmann::ordered_json linkRow(const char* table, int id, int company, int engagement, int resource,
                                      int deleted = 0) {
    const std::string p = table;
    return {{p + "_ID", id},
            {p + "_ID_CM01", company},
            {p + "_ID_EN01", engagement},
            {p + (p == "LK01" ? "_ID_EM01" : "_ID_VE01"), resource},
            {p + "_ISDELETED", deleted}};
}
