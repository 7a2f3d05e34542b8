#include "core/api/api_client.h"

#include "core/api/app_exception.h"
#include "core/api/created_row.h"
#include "core/api/general_exception.h"
#include "core/api/http_text.h"
#include "core/api/read_cancelled.h"
#include "core/api/service_answer_exception.h"
#include "core/api/socket_exception.h"
#include "core/api/tls_refusal.h"
#include "core/api/untrusted_service_exception.h"
#include "core/services/connectivity_service.h"
#include "core/services/installation_settings.h"
#include "core/services/settings_service.h"
#include "core/utils/reply_answer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <functional>
#include <initializer_list>

namespace {

const QString offlineMessage = QStringLiteral("App is in Offline Mode");
const QString timeoutMessage = QStringLiteral("Connessione lenta o assente. Riprova più tardi.");
const QString unreachableMessage =
    QStringLiteral("Impossibile raggiungere il server. Verifica la connessione internet.");

QString restRoot() {
    return InstallationSettings::instance().dataServiceBase + QStringLiteral("/api-new/v1");
}

struct DeleteLater {
    void operator()(QNetworkReply* reply) const {
        if (reply)
            reply->deleteLater();
    }
};

// Failures below HTTP: the request never got a whole answer from the server.
bool isNetworkLayerError(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

// Form encoding: unreserved characters stay, a blank is "+", every other UTF-8 byte is %XX.
QByteArray formEncoded(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char ch : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    return out;
}

QString textOf(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

QByteArray jsonBytes(const nlohmann::ordered_json& body) {
    return QByteArray::fromStdString(body.dump());
}

void removeNulls(nlohmann::ordered_json& body) {
    if (!body.is_object())
        return;
    for (auto it = body.begin(); it != body.end();) {
        if (it->is_null())
            it = body.erase(it);
        else
            ++it;
    }
}

QNetworkReply* send(QNetworkAccessManager& http, const QNetworkRequest& request, const ApiClient::Outgoing& outgoing) {
    if (outgoing.verb == "GET")
        return http.get(request);
    if (outgoing.verb == "POST")
        return http.post(request, outgoing.body);
    if (outgoing.verb == "PUT")
        return http.put(request, outgoing.body);
    if (outgoing.verb == "DELETE" && !outgoing.hasBody)
        return http.deleteResource(request);
    // DELETE with a JSON body (IMAGES).
    return http.sendCustomRequest(request, outgoing.verb, outgoing.body);
}

QString answerText(const ApiClient::Answer& answer) {
    return HttpText::decode(answer.body, answer.contentType);
}

enum class WithText { No, Yes };

// A status outside the accepted ones fails with the prefix, the status and, for the writes, the answer's text.
void requireStatus(const ApiClient::Answer& answer, std::initializer_list<int> accepted, const QString& prefix,
                   WithText withText) {
    if (std::find(accepted.begin(), accepted.end(), answer.status) != accepted.end())
        return;
    QString message = prefix + QString::number(answer.status);
    if (withText == WithText::Yes)
        message += QLatin1Char(' ') + answerText(answer);
    throw ServiceAnswerException(message, answer.status);
}

const QString unreadableCreateMessage =
    QStringLiteral("Non è stato possibile leggere la risposta del servizio dati: i dati potrebbero essere stati "
                   "salvati. Puoi ripetere il salvataggio, non verrà creato un doppione.");

// The body of a success as JSON; none when it is not JSON (a relay's page, a cut or undecodable body, nothing).
std::optional<nlohmann::ordered_json> jsonOf(const ApiClient::Answer& answer) {
    QByteArray bytes;
    try {
        bytes = HttpText::utf8(answer.body, answer.contentType);
    } catch (const AppException&) {
        return std::nullopt;
    }
    auto parsed = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

bool isSuccess(const ApiClient::Answer& answer) {
    return answer.status >= 200 && answer.status <= 299;
}

// A create's answer once it came: a refusal (4xx) settles its key and fails with the status; a success settles it
// only with the created row in its body (isRow). Any other success, a 5xx or another status leaves the outcome
// unknown: the service may have stored the row, so the key stays for the action's retry, which the service answers
// with its row.
void judgeCreate(const ApiClient::Answer& answer, const CreateKeys& keys, const QString& url, const QByteArray& data,
                 const QByteArray& key, const std::function<bool(const nlohmann::ordered_json&)>& isRow,
                 const QString& prefix) {
    if (isSuccess(answer)) {
        const std::optional<nlohmann::ordered_json> body = jsonOf(answer);
        if (body && isRow(*body)) {
            keys.settle(key);
            return;
        }
        keys.keep(url, data, key);
        // Only its form: a body that is not the row may still be another record, secrets and all.
        qInfo().noquote() << prefix + QString::number(answer.status) + QStringLiteral(" senza la riga creata (") +
                                 QString::number(answer.body.size()) + QStringLiteral(" byte, ") +
                                 QString::fromLatin1(answer.contentType) + QLatin1Char(')');
        throw GeneralException(unreadableCreateMessage);
    }
    if (answer.status >= 400 && answer.status < 500)
        keys.settle(key);
    else
        keys.keep(url, data, key);
    requireStatus(answer, {}, prefix, WithText::Yes);
}

} // namespace

namespace {

// The access manager of the clients made on the application's thread: one for all of them, so that the connections
// to the service stay open from one operation to the next and its HTTP thread is started once. It belongs to the
// application object and goes with it; a client of another thread has one of its own.
std::shared_ptr<QNetworkAccessManager> accessManager() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return std::make_shared<QNetworkAccessManager>();
    static QPointer<QNetworkAccessManager> shared;
    if (!shared)
        shared = new QNetworkAccessManager(application);
    return std::shared_ptr<QNetworkAccessManager>(shared.data(), [](QNetworkAccessManager*) {});
}

} // namespace

ApiClient::ApiClient() : _http(accessManager()) {}

ApiClient::~ApiClient() = default;

void ApiClient::_checkOfflineMode() {
    if (ConnectivityService::instance().isOffline())
        throw SocketException(offlineMessage);
}

QList<QPair<QByteArray, QByteArray>> ApiClient::_headers() {
    return {{"Content-Type", "application/json; charset=UTF-8"},
            {"X-Api-Key", InstallationSettings::instance().accessKey.toUtf8()}};
}

QCoro::Task<std::chrono::seconds> ApiClient::requestTimeout() {
    qint64 seconds = SettingsService::defaultApiTimeout;
    try {
        auto read = SettingsService::getApiTimeout();
        seconds = co_await read;
    } catch (...) {
        seconds = SettingsService::defaultApiTimeout;
    }
    if (seconds < 1)
        seconds = SettingsService::defaultApiTimeout;
    else if (seconds > 60)
        seconds = 60;
    co_return std::chrono::seconds(seconds);
}

// Temporaries never share a full-expression with co_await here: g++ 12 can destroy them twice.
namespace {
// Atomic: the way out's watch reads them from a thread of its own.
std::atomic<int> g_exchangesInFlight = 0;
std::atomic<int> g_writesInFlight = 0;
std::atomic<int> g_writesUnconfirmed = 0;

struct InFlight {
    InFlight() { ++g_exchangesInFlight; }
    ~InFlight() { --g_exchangesInFlight; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

// A write from the moment it is sure to go out; unconfirmed unless a success status came back.
struct WriteInFlight {
    WriteInFlight() { ++g_writesInFlight; }
    ~WriteInFlight() {
        if (!confirmed)
            ++g_writesUnconfirmed;
        --g_writesInFlight;
    }
    WriteInFlight(const WriteInFlight&) = delete;
    WriteInFlight& operator=(const WriteInFlight&) = delete;
    bool confirmed = false;
};
} // namespace

int ApiClient::exchangesInFlight() {
    return g_exchangesInFlight;
}

int ApiClient::writesInFlight() {
    return g_writesInFlight;
}

int ApiClient::writesUnconfirmed() {
    return g_writesUnconfirmed;
}

namespace {
const QString cancelledMessage = QStringLiteral("Lettura annullata");

// Reads are stamped in the order they start; those up to g_cancelledUpTo were cancelled. The UI thread's only.
quint64 g_readsStarted = 0;
quint64 g_cancelledUpTo = 0;
int g_readCancellations = 0;
QList<QPointer<QNetworkReply>> g_readsInFlight;

void abortReadsInFlight() {
    // Queued: an abort finishes its reply at once, and the reply's reader must not resume inside this loop.
    for (const QPointer<QNetworkReply>& reply : std::as_const(g_readsInFlight))
        if (reply)
            QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
}

bool cancelled(quint64 stamp) {
    return g_readCancellations > 0 || stamp <= g_cancelledUpTo;
}

// A read's reply, listed while it runs so that a cancellation can reach it.
struct ReadInFlight {
    explicit ReadInFlight(QNetworkReply* reply) : reply(reply) {
        if (reply)
            g_readsInFlight.append(reply);
    }
    ~ReadInFlight() {
        if (reply)
            g_readsInFlight.removeAll(reply);
    }
    ReadInFlight(const ReadInFlight&) = delete;
    ReadInFlight& operator=(const ReadInFlight&) = delete;
    QPointer<QNetworkReply> reply;
};
} // namespace

void ApiClient::cancelReadsInFlight() {
    g_cancelledUpTo = g_readsStarted;
    abortReadsInFlight();
}

ApiClient::ReadCancellation::ReadCancellation() {
    ++g_readCancellations;
    cancelReadsInFlight();
}

ApiClient::ReadCancellation::~ReadCancellation() {
    --g_readCancellations;
}

ApiClient::Outgoing ApiClient::_outgoing(QString url, QByteArray verb, std::optional<QByteArray> body) const {
    Outgoing outgoing;
    outgoing.url = std::move(url);
    outgoing.verb = std::move(verb);
    if (body) {
        outgoing.body = std::move(*body);
        outgoing.hasBody = true;
    }
    outgoing.timeout = _timeout;
    return outgoing;
}

QCoro::Task<ApiClient::Answer> ApiClient::_execute(std::shared_ptr<QNetworkAccessManager> http, Outgoing outgoing) {
    const InFlight inFlight;
    const bool isRead = outgoing.verb == "GET";
    const quint64 stamp = isRead ? ++g_readsStarted : 0;
    // Before the offline refusal: a cancelled read must not look like one that the cache answers.
    if (isRead && cancelled(stamp))
        throw ReadCancelled(cancelledMessage);
    _checkOfflineMode();
    std::optional<WriteInFlight> writing;
    if (!isRead)
        writing.emplace();
    std::chrono::milliseconds timeout{};
    if (outgoing.timeout) {
        timeout = *outgoing.timeout;
    } else {
        auto timeoutTask = requestTimeout();
        timeout = co_await timeoutTask;
    }

    // The endpoint's written query goes out as written, with only what a query cannot hold percent-encoded;
    // a query built from parameters is already encoded and must not be touched again.
    QUrl target(outgoing.url, outgoing.encodeQuery ? QUrl::TolerantMode : QUrl::StrictMode);
    QNetworkRequest request(target);
    for (const auto& [name, value] : _headers())
        request.setRawHeader(name, value);
    if (!outgoing.idempotencyKey.isEmpty())
        request.setRawHeader(idempotencyHeader, outgoing.idempotencyKey);

    // Cancelled while it waited for its time-out setting: nothing has gone out.
    if (isRead && cancelled(stamp))
        throw ReadCancelled(cancelledMessage);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(send(*http, request, outgoing));
    const TlsRefusal tls(reply.get());
    const ReadInFlight listed(isRead ? reply.get() : nullptr);
    ArrivingBody body(reply.get());
    auto finished = ReplyDeadline::finished(reply.get(), timeout);
    const bool timedOut = co_await finished;
    // An answer that came whole before the cancellation reached it stands.
    if (isRead && cancelled(stamp) && reply->error() != QNetworkReply::NoError)
        throw ReadCancelled(cancelledMessage);
    if (timedOut) {
        ConnectivityService::instance().setLogicalOffline(true);
        qInfo().noquote() << "API Timeout: switching to Logical Offline Mode";
        throw GeneralException(timeoutMessage);
    }
    // Not offline: the service is there, but not the one the system trusts (or not over a secure connection), and
    // the user must see that rather than the cache's rows.
    if (TlsRefusal::refused(*reply)) {
        qInfo().noquote() << QStringLiteral("Connessione sicura rifiutata da ") +
                                 reply->url().toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveUserInfo) +
                                 QStringLiteral(": ") + tls.details(*reply);
        throw UntrustedServiceException(tls.message(*reply, TlsRefusal::Peer::DataService));
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (isNetworkLayerError(error)) {
        ConnectivityService::instance().setLogicalOffline(true);
        throw GeneralException(unreachableMessage);
    }
    Answer answer = ReplyAnswer::of<GeneralException>(*reply, &body);
    // Cut on its way with no error said: as unreachable as a connection closed early that the network layer tells.
    if (ReplyAnswer::cutShort(*reply, answer.body.size())) {
        ConnectivityService::instance().setLogicalOffline(true);
        throw GeneralException(unreachableMessage);
    }
    if (writing)
        writing->confirmed = answer.status >= 200 && answer.status <= 299;
    co_return answer;
}

QCoro::Task<ApiClient::Answer> ApiClient::_get(QString endpoint, std::optional<QueryParameters> queryParameters) {
    QString url = restRoot() + QLatin1Char('/') + endpoint;
    bool encodeQuery = true;
    if (queryParameters) {
        // The parameters replace whatever query the endpoint carried.
        QUrl parsed(url, QUrl::TolerantMode);
        QByteArray query;
        for (const auto& [key, value] : *queryParameters) {
            if (!query.isEmpty())
                query += '&';
            query += formEncoded(key) + '=' + formEncoded(textOf(value));
        }
        url = QString::fromUtf8(parsed.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment));
        if (!query.isEmpty())
            url += QLatin1Char('?') + QString::fromLatin1(query);
        encodeQuery = false;
    }
    Outgoing outgoing = _outgoing(url, "GET");
    outgoing.encodeQuery = encodeQuery;
    auto task = _execute(_http, std::move(outgoing));
    const Answer answer = co_await task;
    requireStatus(answer, {200}, QStringLiteral("Errore nel caricare i dati da ") + endpoint + QStringLiteral(": "),
                  WithText::No);
    co_return answer;
}

QCoro::Task<QString> ApiClient::get(QString endpoint, std::optional<QueryParameters> queryParameters) {
    auto task = _get(std::move(endpoint), std::move(queryParameters));
    const Answer answer = co_await task;
    co_return answerText(answer);
}

QCoro::Task<QByteArray> ApiClient::getBytes(QString endpoint, std::optional<QueryParameters> queryParameters) {
    auto task = _get(std::move(endpoint), std::move(queryParameters));
    const Answer answer = co_await task;
    QByteArray bytes = HttpText::utf8(answer.body, answer.contentType);
    co_return bytes;
}

QCoro::Task<ApiClient::Answer> ApiClient::_create(QString url, QByteArray data, CreateKeys keys, QString prefix,
                                                  std::function<bool(const nlohmann::ordered_json&)> isRow) {
    const QByteArray key = keys.keyFor(url, data);
    Outgoing outgoing = _outgoing(url, "POST", data);
    outgoing.idempotencyKey = key;
    Answer answer;
    std::exception_ptr failure;
    try {
        auto task = _execute(_http, std::move(outgoing));
        answer = co_await task;
    } catch (const SocketException&) {
        // Refused while offline: nothing was sent.
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
        keys.keep(url, data, key);
    }
    if (failure)
        std::rethrow_exception(failure);
    judgeCreate(answer, keys, url, data, key, isRow, prefix);
    co_return answer;
}

QCoro::Task<QString> ApiClient::post(QString endpoint, nlohmann::ordered_json& body, CreateKeys keys) {
    removeNulls(body);
    QByteArray data = jsonBytes(body);
    QString url = restRoot() + QLatin1Char('/') + endpoint;
    QString prefix = QStringLiteral("Errore nell'inviare i dati a ") + endpoint + QStringLiteral(": ");
    std::function<bool(const nlohmann::ordered_json&)> isRow = [endpoint, sent = body](const auto& answer) {
        return CreatedRow::isRowOf(answer, endpoint, sent);
    };
    auto task = _create(std::move(url), std::move(data), std::move(keys), std::move(prefix), std::move(isRow));
    const Answer answer = co_await task;
    co_return answerText(answer);
}

QCoro::Task<QString> ApiClient::put(QString endpoint, nlohmann::ordered_json& body) {
    removeNulls(body);
    const QByteArray data = jsonBytes(body);
    Outgoing outgoing = _outgoing(restRoot() + QLatin1Char('/') + endpoint, "PUT", data);
    auto task = _execute(_http, std::move(outgoing));
    const Answer answer = co_await task;
    requireStatus(answer, {200}, QStringLiteral("Errore nell'aggiornare i dati su ") + endpoint + QStringLiteral(": "),
                  WithText::Yes);
    co_return answerText(answer);
}

QCoro::Task<> ApiClient::delete_(QString endpoint) {
    Outgoing outgoing = _outgoing(restRoot() + QLatin1Char('/') + endpoint, "DELETE");
    auto task = _execute(_http, std::move(outgoing));
    const Answer answer = co_await task;
    requireStatus(answer, {200, 204},
                  QStringLiteral("Errore nell'eliminare i dati da ") + endpoint + QStringLiteral(": "), WithText::No);
}

QCoro::Task<> ApiClient::postImage(nlohmann::ordered_json& body, CreateKeys keys) {
    removeNulls(body);
    QByteArray data = jsonBytes(body);
    QString url = restRoot() + QStringLiteral("/IMAGES");
    QString prefix = QStringLiteral("Errore durante l'upload dell'immagine: ");
    std::function<bool(const nlohmann::ordered_json&)> isRow = &CreatedRow::isStoredPicture;
    auto task = _create(std::move(url), std::move(data), std::move(keys), std::move(prefix), std::move(isRow));
    co_await task;
}

QCoro::Task<> ApiClient::deleteImage(nlohmann::ordered_json body) {
    const QByteArray data = jsonBytes(body);
    Outgoing outgoing = _outgoing(restRoot() + QStringLiteral("/IMAGES"), "DELETE", data);
    auto task = _execute(_http, std::move(outgoing));
    const Answer answer = co_await task;
    requireStatus(answer, {200, 204}, QStringLiteral("Errore durante l'eliminazione dell'immagine: "), WithText::Yes);
}

QString ApiClient::getImageUrl(const QString& path, const std::optional<QString>& extension,
                               const std::optional<QDateTime>& updatedAt) {
    if (!extension || extension->isEmpty())
        return {};
    QString url = InstallationSettings::instance().imageStoreBase + QStringLiteral("/images/") + path +
                  QLatin1Char('.') + *extension;
    if (updatedAt)
        url += QStringLiteral("?v=") + QString::number(updatedAt->toMSecsSinceEpoch());
    return url;
}
