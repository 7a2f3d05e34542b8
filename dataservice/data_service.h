#pragma once

#include "data_service_faults.h"
#include "password_vault.h"

#include <QDate>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

class DataStore;
struct ResourceInfo;
class QThread;
class ImageStore;
class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

// The stand-in data service: the REST resources /api-new/v1/<RES>[/<id>] over the SQL store, the IMAGES
// resource and the image store /images/..., listening on one TCP address. Runs on the thread that owns it.
class DataService : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString dataDir;
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        quint16 port = 8787;                                       // 0: any free port
        qint64 maxBodyBytes = 1 << 20;                             // table writes
        qint64 maxImageBodyBytes = 32 << 20;                       // IMAGES uploads carry a Base64 picture
        int passwordIterations = PasswordVault::defaultIterations; // PBKDF2 rounds of a newly stored password
        // The APPVERSION answer when installation.ini has no app_version_number / app_version_date.
        QString appVersionNumber = QStringLiteral("0.1.0");
        QString appVersionDate = QStringLiteral("2024-01-01");
    };

    explicit DataService(Options options, QObject* parent = nullptr);
    ~DataService() override;

    // Opens the store (creating it, the keys and installation.ini on a first start) and starts listening.
    // Throws std::runtime_error when the store cannot be opened or the address cannot be bound.
    void start();
    // Stops listening and drops open connections; the store stays as it is.
    void stop();
    bool isRunning() const;

    quint16 port() const { return _port; }
    QString baseUrl() const;
    QString accessKey() const { return _accessKey; }
    QString scramblerKey() const { return _scramblerKey; }
    QString installationFilePath() const { return _installationFile; }
    const PasswordVault& passwordVault() const { return _vault; }
    const Options& options() const { return _options; }

    DataServiceFaults& faults() { return _faults; }
    DataStore& store();

    // Loads {table code: [rows]} into the empty store (placeholders such as "{today+1}" already expanded).
    void seed(const nlohmann::ordered_json& seed);
    // Replaces "{today}", "{today+N}" and "{today-N}" in every text of the seed with that day as yyyy-MM-dd.
    static nlohmann::ordered_json expandPlaceholders(const nlohmann::ordered_json& seed, const QDate& today);

private:
    struct ApiRequest;
    void setUpRoutes();
    void receive(ApiRequest request, QHttpServerResponder&& responder);
    void respond(const ApiRequest& request, QHttpServerResponder& responder);
    void servePicture(const QString& folder, const QString& fileName, QHttpServerResponder& responder);
    bool keyMatches(const QByteArray& sent) const;
    void answerVerified(const ResourceInfo& resource, const PasswordVault::SplitQuery& query,
                        QHttpServerResponder& responder);
    void readAppVersion();

    Options _options;
    DataServiceFaults _faults;
    std::unique_ptr<DataStore> _store;
    std::unique_ptr<ImageStore> _images;
    QHttpServer* _server = nullptr;
    quint16 _port = 0;
    QString _accessKey;
    QString _scramblerKey;
    QString _installationFile;
    PasswordVault _vault;
    QString _versionNumber;
    QString _versionDate;
    QList<QThread*> _verifiers; // password checks under way, off the serving thread
};
