#pragma once

#include "core/api/create_keys.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
struct ReplyAnswer;

// The app's only road to the data service (REST root: data-service base + "/api-new/v1").
//
// Every request is refused with SocketException("App is in Offline Mode") while ConnectivityService is offline,
// before anything is sent. Otherwise it runs under one whole-exchange time-out ("api_timeout_seconds", clamped to
// 1..60, 15 when unset, unreadable or below 1). A time-out or a network-level failure turns logical offline on and
// fails with a GeneralException; a refused status fails with the operation's GeneralException. An https:// base is
// reached only with a certificate that the system's trusted authorities vouch for, for its host: a refused one (or
// no secure connection) fails with UntrustedServiceException, nothing sent and logical offline left as it is. Other
// failures (protocol, undecodable answer) pass through. A read that its owner cancelled (cancelReadsInFlight,
// ReadCancellation) fails with ReadCancelled, offline or not.
//
// Operations are tasks on the UI thread; several may be in flight on one client. A task keeps the HTTP client alive
// until it ends, so dropping the ApiClient while a request runs is safe.
class ApiClient {
public:
    // Replaces the endpoint's own query; written in this order as key=value, form-encoded.
    using QueryParameters = QList<QPair<QString, QVariant>>;

    ApiClient();
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    // Endpoints are a resource ("VE01_VEHICLES"), a resource and id ("VE01_VEHICLES/12"), or a resource with a
    // query written into it; error messages quote the endpoint as given.
    QCoro::Task<QString> get(QString endpoint, std::optional<QueryParameters> queryParameters = std::nullopt);
    // The same read with the body as UTF-8 bytes, for callers that decode JSON: a UTF-8 answer is only checked,
    // never widened to text and back.
    QCoro::Task<QByteArray> getBytes(QString endpoint, std::optional<QueryParameters> queryParameters = std::nullopt);
    // post, put and postImage drop the null entries of the caller's body (the caller's object is changed), so an
    // update never clears a field.
    //
    // post is how every create is sent, and each carries an Idempotency-Key: the service answers a key it has seen
    // with the row it made then, so a POST that Qt's network layer sends again after a dropped connection makes one
    // row. The key belongs to the user action that keys stands for: while the create's outcome is unknown (no
    // answer, a cut or unreadable one, a 5xx, a 2xx without the row) the action keeps it, and the action's retry
    // of the same create goes out under it and so gives the row the first one made, if it made one. The row of the
    // table written (CreatedRow::isRowOf) or a 4xx settles it. A 2xx without that row fails with a GeneralException
    // that says the answer could not be read and the save may be repeated. Without keys the create is an action of
    // its own.
    QCoro::Task<QString> post(QString endpoint, nlohmann::ordered_json& body, CreateKeys keys = CreateKeys());
    QCoro::Task<QString> put(QString endpoint, nlohmann::ordered_json& body);
    // DELETE of the endpoint ("delete" is a C++ keyword).
    QCoro::Task<> delete_(QString endpoint);
    // A picture upload is a create like post's, under the action's keys; its row is {"filePath": "..."}.
    QCoro::Task<> postImage(nlohmann::ordered_json& body, CreateKeys keys = CreateKeys());
    // Sends the whole body, nulls included, with DELETE to IMAGES.
    QCoro::Task<> deleteImage(nlohmann::ordered_json body);

    // Image-store base + "/images/" + path + "." + extension [+ "?v=" + ms since the epoch]; empty without an
    // extension. path is "companies/<id>", "employees/<id>" or "vehicles/<id>".
    static QString getImageUrl(const QString& path, const std::optional<QString>& extension,
                               const std::optional<QDateTime>& updatedAt = std::nullopt);

    // The time-out the next request will run under, from the behaviour settings.
    static QCoro::Task<std::chrono::seconds> requestTimeout();
    // Replaces the behaviour setting for this client's requests (tests of time-outs, which need one far below the
    // setting's one second); none goes back to the setting.
    void setRequestTimeout(std::optional<std::chrono::milliseconds> timeout) { _timeout = timeout; }
    // The header that carries a create's key.
    static inline const QByteArray idempotencyHeader = QByteArrayLiteral("Idempotency-Key");
    // How many HTTP exchanges of any client are under way (tests wait for none before tearing down), and how many of
    // them are writes (every method but GET): what the app's way out waits for with its window up. Both may be read
    // from any thread.
    static int exchangesInFlight();
    static int writesInFlight();
    // Writes so far that went out and ended without a success status (no answer, a time-out, a refusal): whether
    // the writes the way out waited for were confirmed.
    static int writesUnconfirmed();

    // Every read (GET) of any client under way now, at whatever step, fails with ReadCancelled (one already sent is
    // aborted); reads started later go on. How a logout ends its session's reads: a cancelled read is not a failed
    // one, so no repository answers it from the cache and no page shows it.
    static void cancelReadsInFlight();

    // While one lives, the reads under way are cancelled as by cancelReadsInFlight() and every new read fails with
    // ReadCancelled before anything is sent: how the owner of the services ends the reads still under way before the
    // services go. Writes are left to end on their own: cutting one could leave half a change.
    class ReadCancellation {
    public:
        ReadCancellation();
        ~ReadCancellation();
        ReadCancellation(const ReadCancellation&) = delete;
        ReadCancellation& operator=(const ReadCancellation&) = delete;
    };

    // What came back from the service before the operation judged its status.
    using Answer = ReplyAnswer;

    // One request as it will go out.
    struct Outgoing {
        QString url;
        bool encodeQuery = true; // false: the query is already form-encoded
        QByteArray verb;
        QByteArray body;
        bool hasBody = false;
        QByteArray idempotencyKey;                        // creates only
        std::optional<std::chrono::milliseconds> timeout; // none: the behaviour setting
    };

private:
    // A request under this client's time limit; a body, when given, goes with it.
    Outgoing _outgoing(QString url, QByteArray verb, std::optional<QByteArray> body = std::nullopt) const;
    static QCoro::Task<Answer> _execute(std::shared_ptr<QNetworkAccessManager> http, Outgoing outgoing);
    // A create's POST under the action's key for it, judged by isRow (see post).
    QCoro::Task<Answer> _create(QString url, QByteArray data, CreateKeys keys, QString prefix,
                                std::function<bool(const nlohmann::ordered_json&)> isRow);
    // A GET whose status was accepted.
    QCoro::Task<Answer> _get(QString endpoint, std::optional<QueryParameters> queryParameters);
    static void _checkOfflineMode();
    static QList<QPair<QByteArray, QByteArray>> _headers();

    std::shared_ptr<QNetworkAccessManager> _http;
    std::optional<std::chrono::milliseconds> _timeout;
};
