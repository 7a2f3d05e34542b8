#pragma once

#include "core/services/installation_settings.h"
#include "data_service.h"
#include "support/temp_store.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

// The stand-in data service started in-process on 127.0.0.1 (a free port) over a temporary folder, for tests
// that talk to it over real HTTP. The seed (table code -> rows) may use "{today+N}" placeholders (Clock's today).
class TestDataService {
public:
    explicit TestDataService(const nlohmann::ordered_json& seed = nlohmann::ordered_json::object());
    // So that TestDataService service({{"EN01", rows}}) reads as a seed.
    explicit TestDataService(nlohmann::ordered_json::initializer_list_t seed)
        : TestDataService(nlohmann::ordered_json(seed)) {}
    // With options of the test's own (limits, time-outs, hashing); the folder, address and port are the fixture's.
    explicit TestDataService(DataService::Options options,
                             const nlohmann::ordered_json& seed = nlohmann::ordered_json::object());
    ~TestDataService();
    TestDataService(const TestDataService&) = delete;
    // The options of the first constructor: quick password hashing, the rest the service's defaults.
    static DataService::Options quickOptions();
    // Those over TLS with the tests' certificate of that name (TestTls): "https://127.0.0.1:PORT".
    static DataService::Options tlsOptions(const QString& certificate = QStringLiteral("service"));
    TestDataService& operator=(const TestDataService&) = delete;

    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:PORT", or https:// over TLS
    QString accessKey() const;
    QString scramblerKey() const;
    QString dataDir() const { return _dir.path(); }

    // Settings pointing at this service (as the app would read them from its installation.ini).
    InstallationSettings installationSettings() const;
    // Makes them the process-wide InstallationSettings.
    void installSettings() const;

    DataService& service() { return *_service; }
    DataServiceFaults& faults() { return _service->faults(); }
    int requestCount(const QString& resource = {}) const { return _service->faults().requestCount(resource); }

    // Stops listening (clients then see the service unreachable); restart() listens again on the same port
    // over the same store.
    void stop();
    void restart();

    // Raw rows of a table or view straight from SQL, and statements run on the store, for checks.
    nlohmann::ordered_json rows(const QString& table);
    void exec(const QString& sql);

private:
    TempStore _dir;
    std::unique_ptr<DataService> _service;
};
