/*
 * Runs a DataService inside the test process over a temporary folder and passes the tests' calls
 * on to it. Both seed constructors end in the one taking options, which starts the service and
 * then fills it. Stopping and restarting keep the same service object and folder.
 */
#include "support/test_data_service.h"

#include "core/utils/clock.h"
#include "data_store.h"
#include "support/test_tls.h"

#include <stdexcept>

DataService::Options TestDataService::quickOptions() {
    DataService::Options options;
    options.passwordIterations = 1000; // the strong default would slow every login of the suite
    return options;
}

DataService::Options TestDataService::tlsOptions(const QString& certificate) {
    DataService::Options options = quickOptions();
    options.tls = TestTls::serverConfiguration(certificate);
    return options;
}

TestDataService::TestDataService(const nlohmann::ordered_json& seed) : TestDataService(quickOptions(), seed) {}

TestDataService::TestDataService(DataService::Options options, const nlohmann::ordered_json& seed) {
    if (!_dir.isValid())
        throw std::runtime_error("TestDataService: no temporary folder");
    // These three replace whatever the caller's options held. Port 0 lets the system pick a free
    // port, so tests must ask port() or baseUrl() for it.
    options.dataDir = _dir.path();
    options.address = QHostAddress(QHostAddress::LocalHost);
    options.port = 0;
    _service = std::make_unique<DataService>(options);
    _service->start();
    // Placeholders are resolved now, so a test that sets the Clock must do so before building the
    // fixture.
    if (seed.is_object() && !seed.empty())
        _service->seed(DataService::expandPlaceholders(seed, Clock::instance().today()));
}

// Members go in reverse order of declaration: the service first, then the folder it works in.
TestDataService::~TestDataService() = default;

quint16 TestDataService::port() const {
    return _service->port();
}

QString TestDataService::baseUrl() const {
    return _service->baseUrl();
}

QString TestDataService::accessKey() const {
    return _service->accessKey();
}

QString TestDataService::scramblerKey() const {
    return _service->scramblerKey();
}

InstallationSettings TestDataService::installationSettings() const {
    return InstallationSettings::loadFrom(_service->installationFilePath(), [](const QString&) { return QString(); });
}

// The destructor does not put the earlier settings back; these stay in force until others are set.
void TestDataService::installSettings() const {
    InstallationSettings::setInstance(installationSettings());
}

void TestDataService::stop() {
    _service->stop();
}

void TestDataService::restart() {
    _service->stop();
    _service->start();
}

nlohmann::ordered_json TestDataService::rows(const QString& table) {
    return _service->store().rows(table);
}

void TestDataService::exec(const QString& sql) {
    _service->store().exec(sql);
}
