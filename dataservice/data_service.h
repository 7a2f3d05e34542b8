#pragma once

#include "data_service_faults.h"
#include "data_store.h"
#include "http_answer.h"
#include "http_limits.h"
#include "http_request.h"
#include "http_responder.h"
#include "http_server.h"
#include "password_vault.h"
#include "service_error.h"

#include <QDate>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct ResourceInfo;
class DataFolderLock;
class ImageStore;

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
        HttpLimits limits; // connection cap, time-outs, sizes of request lines and heads
        // The certificate and key to serve HTTPS with (TlsFiles::load); none: plain HTTP.
        std::optional<QSslConfiguration> tls;
        int hashThreads = 0;     // threads hashing and verifying passwords; 0: up to 4, by the machine
        int hashQueueLimit = 32; // password hashes waiting or running; past it 503 with Retry-After
        int retryAfterSeconds = 2;
        // The APPVERSION answer when installation.ini has no app_version_number / app_version_date.
        QString appVersionNumber = QStringLiteral("0.1.0");
        QString appVersionDate = QStringLiteral("2024-01-01");
    };

    explicit DataService(Options options, QObject* parent = nullptr);
    ~DataService() override;

    // Opens the store (creating it, the keys and installation.ini on a first start) and starts listening.
    // Throws std::runtime_error when the store cannot be opened or the address cannot be bound.
    void start();
    // Stops listening and drops open connections; the store stays as it is, the data folder's lock is released.
    void stop();
    // Stops listening, lets the requests under way finish (for at most graceMs), then stops, moves the journal
    // into the store's file and emits stopped().
    void stopGracefully(int graceMs = 10000);
    bool isRunning() const;
    int openConnections() const;
    // Connections held back until their client reads the answers already sent to it.
    int heldBackConnections() const;
    // Unsent answers and bodies held across all connections (what the memory budget bounds).
    qint64 bufferedBytes() const { return _server ? _server->bufferedBytes() : 0; }
    qint64 peakBufferedBytes() const { return _server ? _server->peakBufferedBytes() : 0; }
    // Connections whose next request waits for the memory budget to free.
    int parkedConnections() const { return _server ? _server->parkedCount() : 0; }

    quint16 port() const { return _port; }
    // "https://ADDR:PORT" over TLS, else "http://ADDR:PORT": what installation.ini names as both bases.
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

signals:
    void stopped();

private:
    struct ApiRequest;
    // Where a request goes, from its raw path: segments are split before they are decoded, so an escaped slash
    // stays inside its segment.
    struct Route {
        enum class Kind { Status, Api, Picture, Missing };
        Kind kind = Kind::Missing;
        QString first;  // the resource, or the picture folder
        QString second; // the id (empty for the whole resource), or the picture's file name
    };
    static Route route(const QByteArray& rawPath);
    // route(), kept for the last path asked.
    const Route& routeOf(const QByteArray& rawPath) const;
    // The refusal of a method the route does not take (405 with the route's Allow field), or of a route that leads
    // nowhere (404); none when the route takes the method.
    std::optional<ServiceError> methodRefusal(const Route& route, const QByteArray& method) const;
    HttpServer::HeadVerdict checkHead(const HttpRequest& request) const;
    void handle(HttpRequest&& request, const HttpResponder& responder);
    void receive(ApiRequest request, const HttpResponder& responder);
    void respond(const ApiRequest& request, const HttpResponder& responder);
    void write(const ApiRequest& request, nlohmann::ordered_json body, const HttpResponder& responder);
    void servePicture(const QString& folder, const QString& fileName, const HttpResponder& responder);
    bool keyMatches(const QByteArray& sent) const;
    // The request's Idempotency-Key (a create's), or none; ServiceError 400 when it is malformed or sent twice.
    static std::optional<IdempotencyKey> idempotencyKey(const ApiRequest& request);
    void answerVerified(const ResourceInfo& resource, const PasswordVault::SplitQuery& query,
                        const HttpResponder& responder);
    // Runs work on the hashing pool, then `then` on this thread; false when the pool's queue is full.
    bool runHashing(std::function<void()> work, std::function<void()> then);
    void answerBusy(const HttpResponder& responder) const;
    void stopServing();
    // Writes of one pass of the event loop share a commit; their answers go out once it is durable.
    void openGroup();
    void acknowledge(const HttpResponder& responder, const HttpAnswer& answer);
    void commitWrites();
    void finishStop();
    void readAppVersion();

    Options _options;
    DataServiceFaults _faults;
    std::unique_ptr<DataFolderLock> _lock; // taken before anything in the folder is read or written
    std::unique_ptr<DataStore> _store;
    std::unique_ptr<ImageStore> _images;
    HttpServer* _server = nullptr;
    quint16 _port = 0;
    QString _accessKey;
    QByteArray _accessKeyBytes; // as a request's field carries it
    QString _scramblerKey;
    QString _installationFile;
    PasswordVault _vault;
    QString _versionNumber;
    QString _versionDate;
    QThreadPool _hashPool; // password hashing and checks, off the serving thread
    int _hashJobs = 0;     // queued or running on the pool
    std::vector<std::pair<HttpResponder, HttpAnswer>> _awaitingCommit;
    bool _stopping = false;
    mutable std::optional<std::pair<QByteArray, Route>> _lastRoute;
};
