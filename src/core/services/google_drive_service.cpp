/*
 * Connects the application to a user's Google Drive and moves files to and from it. A login opens
 * the browser, waits on a loopback port for the redirect, trades the code for tokens and prepares
 * the folder tree; its result carries the root folder id and the refresh token. Each later file
 * operation starts from the refresh token, obtains a new access token and works through a
 * DriveClient made for that operation. The steps are coroutines chained by co_await. Failures
 * travel as exceptions, which file operations pass to the caller and a login turns into a
 * LoginOutcome.
 */
#include "core/services/google_drive_service.h"

#include "core/api/api_client.h"
#include "core/services/installation_settings.h"
#include "core/utils/reply_answer.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QHash>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QtDebug>

#include <nlohmann/json.hpp>

const QString GoogleDriveService::kFolderId = QStringLiteral("folderId");
const QString GoogleDriveService::kRefreshToken = QStringLiteral("refreshToken");

namespace {

using Json = nlohmann::ordered_json;
using LoginResult = GoogleDriveService::LoginResult;

const QString kScope = QStringLiteral("https://www.googleapis.com/auth/drive.file");
const QString kFolderType = QStringLiteral("application/vnd.google-apps.folder");
const QString kDefaultContentType = QStringLiteral("application/octet-stream");
const QString kRootFolderName = QStringLiteral("Flottaxis App");
const QString kNoRefreshToken = QStringLiteral("Nessun metodo di autenticazione configurato. Refresh Token mancante.");
const QString kNoDriveFile =
    QStringLiteral("Il documento non ha un file su Google Drive: il caricamento non è terminato. Eliminalo e caricalo "
                   "di nuovo.");

// --- HTTP helpers ---------------------------------------------------------------------------------------------

const QString kTimedOut = QStringLiteral("Google Drive non risponde: connessione lenta o assente. Riprova più tardi.");

// How long one request may take. A content transfer counts from the last byte that moved, so that a large file
// on a slow line still goes while a stalled one is given up; every other request counts from its start.
struct Limit {
    std::chrono::milliseconds wait{std::chrono::seconds(15)};
    bool fromLastByte = false;
};

// Every request made here ends in this function. It takes ownership of the reply and destroys it
// with the coroutine frame, so callers work only with the returned status and body. A reply that
// exceeds its limit fails with the kTimedOut text.
QCoro::Task<ReplyAnswer> finish(QNetworkReply* sent, Limit limit) {
    std::unique_ptr<QNetworkReply> reply(sent);
    const std::optional<std::chrono::milliseconds> wait = limit.wait;
    const ReplyDeadline::Counting counting =
        limit.fromLastByte ? ReplyDeadline::Counting::FromLastByte : ReplyDeadline::Counting::FromStart;
    auto answered = ReplyAnswer::awaited<GoogleDriveException>(reply.get(), wait, kTimedOut, counting);
    ReplyAnswer answer = co_await answered;
    co_return answer;
}

// The behaviour settings' time-out, read once per operation as the REST client reads it per request.
QCoro::Task<std::chrono::milliseconds> requestLimit() {
    auto read = ApiClient::requestTimeout();
    const std::chrono::seconds seconds = co_await read;
    const std::chrono::milliseconds limit = seconds;
    co_return limit;
}

QString encoded(const QString& value) {
    // Percent-encoding leaves only ASCII characters, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Builds an application/x-www-form-urlencoded body in the order of the fields. A code of "4/a b"
// followed by a grant type "x" gives code=4%2Fa%20b&grant_type=x. Keys and values are encoded
// separately so that an ampersand or equals sign inside a value cannot split the form.
QByteArray formBody(const QList<QPair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& [key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

// The vendor's own words on a refusal: the token endpoint's "error" (and "error_description"), or the drive's
// error object's "message". Never the rest of the answer.
QString vendorError(const QByteArray& body) {
    // With exceptions switched off, text that is not JSON parses to a discarded value. That is no
    // object either, so the next test covers it and the refusal is reported with its status alone.
    const Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (!json.is_object())
        return {};
    const auto error = json.find("error");
    if (error == json.end())
        return {};
    if (error->is_string()) {
        QString text = QString::fromStdString(error->get<std::string>());
        const auto description = json.find("error_description");
        // An "error" of invalid_grant with the description "Expired" reads as "invalid_grant
        // (Expired)". A description of another type is left out.
        if (description != json.end() && description->is_string())
            text += QStringLiteral(" (") + QString::fromStdString(description->get<std::string>()) + ')';
        return text;
    }
    if (error->is_object()) {
        const auto message = error->find("message");
        if (message != error->end() && message->is_string())
            return QString::fromStdString(message->get<std::string>());
    }
    return {};
}

// Builds the exception for an unwelcome status but does not throw it, so each caller writes the
// throw itself. With the drive prefix, a 404 whose message is "File not found" becomes "Errore
// Google Drive: 404 File not found"; without a vendor text the message ends at the number.
GoogleDriveException refusal(const QString& prefix, const ReplyAnswer& answer) {
    const QString vendor = vendorError(answer.body);
    return GoogleDriveException(prefix + QString::number(answer.status) +
                                (vendor.isEmpty() ? QString() : QStringLiteral(" ") + vendor));
}

// Parses an answer that has to be a JSON object. Broken text, an array or a bare value all fail
// with the caller's message, so no parser error reaches the user and later lookups can rely on
// having an object.
Json objectOf(const QByteArray& body, const QString& failure) {
    Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (!json.is_object())
        throw GoogleDriveException(failure);
    return json;
}

// Treats an absent key and a value of another type like an empty string, so callers need a single
// isEmpty() test to reject an answer without the field.
QString textOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

QByteArray bytesOf(const Json& json) {
    const std::string text = json.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

const QString kInvalidDriveAnswer = QStringLiteral("Risposta non valida di Google Drive.");
const QString kDrivePrefix = QStringLiteral("Errore Google Drive: ");

// The token endpoint's answer to a form; a refusal fails with the prefix, the status and the vendor's words.
QCoro::Task<Json> requestToken(QNetworkAccessManager* http, QString tokenBase, QList<QPair<QString, QString>> fields,
                               std::chrono::milliseconds limit, QString refused) {
    const QByteArray body = formBody(fields);
    QNetworkRequest request(QUrl(tokenBase + QStringLiteral("/token")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    // The manager is borrowed: it has to live until this task ends. Both callers hold it in their
    // own frame while they await the result.
    auto sent = finish(http->post(request, body), Limit{limit, false});
    const ReplyAnswer answer = co_await sent;
    // Only a 200 carries tokens. The status is tested before the body is parsed as a token, so a
    // refusal keeps the vendor's words instead of failing as an invalid answer.
    if (answer.status != 200)
        throw refusal(refused, answer);
    Json token = objectOf(answer.body, QStringLiteral("Risposta del token non valida."));
    co_return token;
}

// --- PKCE and state ---------------------------------------------------------------------------------------------

QString randomText(int length) {
    static const char kUnreserved[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    // sizeof counts the terminating zero, so 67 bytes give 66 characters and bounded() draws an
    // index from 0 to 65. Without the subtraction a zero character could end up in the text.
    const int count = int(sizeof(kUnreserved)) - 1;
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(kUnreserved[QRandomGenerator::system()->bounded(count)]);
    return text;
}

// Derives the value that goes to the browser from the verifier that stays here. The 32 bytes of a
// SHA-256 digest take 44 Base64 characters, the last one padding, so the result is 43 characters
// of the URL alphabet and can stand in a query as it is.
QString challengeOf(const QString& verifier) {
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// --- The drive's REST interface ----------------------------------------------------------------------------------

// Drive access with one access token, made anew for every operation.
struct DriveClient {
    // Shared because the drive coroutines take the client by value: each running step holds a
    // copy, and the manager lives until the last request that uses it has ended.
    std::shared_ptr<QNetworkAccessManager> http;
    // The complete header value, "Bearer " included, which request() sets unchanged.
    QByteArray authorization;
    QString apiBase;
    std::chrono::milliseconds limit;

    // For requests with small bodies, whose whole duration is limited.
    Limit call() const { return Limit{limit, false}; }
    // For content in either direction. With a limit of 15 seconds, an upload that takes a minute
    // goes through as long as no pause between bytes reaches 15 seconds.
    Limit transfer() const { return Limit{limit, true}; }

    QNetworkRequest request(const QString& pathAndQuery) const {
        QNetworkRequest request(QUrl(apiBase + pathAndQuery));
        request.setRawHeader("Authorization", authorization);
        return request;
    }
};

// Quotes a value for a search query: the parent id comes from the company record and may hold anything.
QString quoted(const QString& value) {
    QString text = value;
    // Backslashes go first. In the other order, the backslash just put before an apostrophe would
    // be doubled and the apostrophe would end the string early. The name l'auto becomes 'l\'auto',
    // and a\b becomes 'a\\b'.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The ids of the first page of files the query finds, in the drive's order.
QCoro::Task<QStringList> listFiles(DriveClient drive, QString query) {
    // The query holds spaces, quotes and equals signs, and names that may hold an ampersand, so it
    // is encoded as one value.
    const QNetworkRequest request = drive.request(QStringLiteral("/drive/v3/files?q=") + encoded(query));
    auto sent = finish(drive.http->get(request), drive.call());
    const ReplyAnswer answer = co_await sent;
    if (answer.status != 200)
        throw refusal(kDrivePrefix, answer);
    const Json json = objectOf(answer.body, kInvalidDriveAnswer);
    const auto files = json.find("files");
    // An empty array is a valid answer meaning that nothing was found. An answer without the array
    // must not pass for that, because folderNamed() would then create a folder that may already
    // exist.
    if (files == json.end() || !files->is_array())
        throw GoogleDriveException(kInvalidDriveAnswer);
    QStringList ids;
    for (const Json& file : *files) {
        const QString id = file.is_object() ? textOf(file, "id") : QString();
        // One entry without an id fails the whole list instead of being skipped, for the same
        // reason: a shortened list could look like an absent folder.
        if (id.isEmpty())
            throw GoogleDriveException(kInvalidDriveAnswer);
        ids << id;
    }
    co_return ids;
}

// Reads the answer to a creation, whether of a folder or of an uploaded file. The id is the only
// handle the caller gets on the new item, so a 200 without one counts as a failure.
QString idOfCreated(const ReplyAnswer& answer) {
    if (answer.status != 200)
        throw refusal(kDrivePrefix, answer);
    const QString id = textOf(objectOf(answer.body, kInvalidDriveAnswer), "id");
    if (id.isEmpty())
        throw GoogleDriveException(kInvalidDriveAnswer);
    return id;
}

QCoro::Task<QString> createFolder(DriveClient drive, QString name, std::optional<QString> parentId) {
    Json metadata = Json::object();
    metadata["name"] = name.toStdString();
    metadata["mimeType"] = kFolderType.toStdString();
    // Without a parent the key is left out altogether, and the drive puts the folder in the user's
    // top level.
    if (parentId)
        metadata["parents"] = Json::array({parentId->toStdString()});
    QNetworkRequest request = drive.request(QStringLiteral("/drive/v3/files"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json; charset=UTF-8"));
    const QByteArray body = bytesOf(metadata);
    auto sent = finish(drive.http->post(request, body), drive.call());
    const ReplyAnswer answer = co_await sent;
    QString id = idOfCreated(answer);
    co_return id;
}

// The id of the folder of that name (under the parent, or anywhere without one), made when there is none.
QCoro::Task<QString> folderNamed(DriveClient drive, std::optional<QString> parentId, QString name) {
    // For the parent abc and the name Tasks the query starts with 'abc' in parents and name =
    // 'Tasks', followed by the folder type and trashed = false. The type keeps out a plain file of
    // the same name, and the last condition a folder lying in the bin, where new files would be
    // out of sight.
    const QString query = (parentId ? quoted(*parentId) + QStringLiteral(" in parents and ") : QString()) +
                          QStringLiteral("name = ") + quoted(name) + QStringLiteral(" and mimeType = ") +
                          quoted(kFolderType) + QStringLiteral(" and trashed = false");
    auto listed = listFiles(drive, query);
    const QStringList found = co_await listed;
    // When several folders match, the first in the drive's order is taken and nothing is created.
    if (!found.isEmpty()) {
        QString id = found.first();
        co_return id;
    }
    auto created = createFolder(drive, name, parentId);
    QString id = co_await created;
    co_return id;
}

QCoro::Task<QString> uploadContent(DriveClient drive, QString name, QString folderId, QByteArray bytes,
                                   QString contentType) {
    Json metadata = Json::object();
    metadata["name"] = name.toStdString();
    metadata["parents"] = Json::array({folderId.toStdString()});

    auto* multipart = new QHttpMultiPart(QHttpMultiPart::RelatedType);
    QHttpPart metadataPart;
    metadataPart.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json; charset=UTF-8"));
    metadataPart.setBody(bytesOf(metadata));
    QHttpPart contentPart;
    contentPart.setHeader(QNetworkRequest::ContentTypeHeader, contentType.toUtf8());
    contentPart.setBody(bytes);
    // The order matters: in a multipart/related upload the drive reads the first part as the
    // metadata and the second as the content.
    multipart->append(metadataPart);
    multipart->append(contentPart);

    const QNetworkRequest request = drive.request(QStringLiteral("/upload/drive/v3/files?uploadType=multipart"));
    QNetworkReply* reply = drive.http->post(request, multipart);
    // The manager does not take over the multipart body, which has to exist until the transfer is
    // over. As a child of the reply it is destroyed with it, and finish() owns the reply.
    multipart->setParent(reply);
    auto sent = finish(reply, drive.transfer());
    const ReplyAnswer answer = co_await sent;
    QString id = idOfCreated(answer);
    co_return id;
}

QCoro::Task<QByteArray> downloadContent(DriveClient drive, QString fileId) {
    // alt=media asks for the content; without it the drive answers with the file's metadata. The
    // id is encoded so that a slash or question mark in it cannot change the path.
    const QNetworkRequest request =
        drive.request(QStringLiteral("/drive/v3/files/") + encoded(fileId) + QStringLiteral("?alt=media"));
    auto sent = finish(drive.http->get(request), drive.transfer());
    ReplyAnswer answer = co_await sent;
    if (answer.status != 200)
        throw refusal(kDrivePrefix, answer);
    co_return answer.body;
}

QCoro::Task<> removeFile(DriveClient drive, QString fileId) {
    const QNetworkRequest request = drive.request(QStringLiteral("/drive/v3/files/") + encoded(fileId));
    auto sent = finish(drive.http->deleteResource(request), drive.call());
    const ReplyAnswer answer = co_await sent;
    // A file that is already gone is as deleted as it gets.
    if (answer.status == 404 || answer.status == 410 || (answer.status >= 200 && answer.status < 300))
        co_return;
    throw refusal(kDrivePrefix, answer);
}

// A login that ended before connecting, and how: the caller tells the user why.
class LoginStopped : public GoogleDriveException {
public:
    LoginStopped(GoogleDriveService::LoginEnd end, const QString& message) : GoogleDriveException(message), end(end) {}
    GoogleDriveService::LoginEnd end;
};

const QString kNoCode = QStringLiteral("Nessun codice.");
const QString kCancelled = QStringLiteral("Login annullato dall'utente.");

} // namespace

// --- The loopback listener of the login ----------------------------------------------------------------------------

// Receives the browser's redirect on 127.0.0.1. Only a request that carries this login's state counts; it gets
// a redirect to the product's page and ends the wait. Other requests stay unanswered until the listener closes.
// Any local program can connect, so it holds only a few connections at once (a browser needs one or two, with its
// speculative ones) and drops the rest as they come: the descriptors and memory a login costs stay small.
class LoopbackListener : public QObject {
    Q_OBJECT
public:
    static constexpr int maxConnections = 8;

    LoopbackListener(QString state, QString productWebSite, std::chrono::milliseconds timeout)
        : _state(std::move(state)), _productWebSite(std::move(productWebSite)) {
        // Only prepares the timer. It starts in listen(), so the reading of the settings before
        // that does not use up the user's time.
        _timer.setSingleShot(true);
        _timer.setInterval(timeout);
        connect(&_timer, &QTimer::timeout, this, [this] {
            // The reason is recorded before close(), because close() emits finished() and the
            // waiting login reads these flags once it resumes. A listener that is already done
            // keeps its earlier result.
            _timedOut = !_done;
            close();
        });
        connect(&_server, &QTcpServer::newConnection, this, &LoopbackListener::_accept);
    }
    ~LoopbackListener() override { close(); }

    // Throws when the port cannot be had.
    void listen(quint16 port) {
        if (!_server.listen(QHostAddress::LocalHost, port)) {
            const auto end = _server.serverError() == QAbstractSocket::AddressInUseError
                                 ? GoogleDriveService::LoginEnd::portTaken
                                 : GoogleDriveService::LoginEnd::failed;
            throw LoginStopped(end, _server.errorString());
        }
        _timer.start();
    }
    // The user gave up waiting for the browser.
    void cancel() {
        // Has no effect on the flag once the browser has answered. Giving up after that point is
        // caught by Impl::cancelRequested instead.
        _cancelled = !_done;
        close();
    }
    quint16 port() const { return _server.serverPort(); }
    const QString& state() const { return _state; }

    bool isDone() const { return _done; }
    const std::optional<QString>& code() const { return _code; }
    bool timedOut() const { return _timedOut; }
    bool cancelled() const { return _cancelled; }
    // The browser came back with the drive's refusal instead of a code.
    bool refused() const { return _refused; }

    // Ends the wait from whatever side it comes: answer, time-out, cancel or destruction. It may
    // run several times, since _done lets finished() out only once, and it is set before the
    // signal so that a nested call emits nothing.
    void close() {
        _timer.stop();
        _server.close();
        // keys() is a copy, so the loop does not depend on the hash staying unchanged. The
        // listener's handlers are cut first, because abort() emits disconnected and the handler
        // would otherwise remove the entry and schedule the same deletion.
        for (QTcpSocket* socket : _buffers.keys()) {
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
        _buffers.clear();
        if (!_done) {
            _done = true;
            emit finished();
        }
    }

signals:
    void finished();

private:
    void _accept() {
        // Takes every waiting connection at once; the loop ends when the server has no more to
        // hand out.
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            // With eight connections held, a ninth is aborted on arrival. It never enters
            // _buffers, so it needs no handler and is deleted here. A place becomes free when a
            // held connection closes.
            if (_buffers.size() >= maxConnections) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            _buffers.insert(socket, {});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // remove() tells whether the socket was still held, so one that has been taken out
                // elsewhere is not scheduled for deletion here.
                if (_buffers.remove(socket))
                    socket->deleteLater();
            });
        }
    }

    void _read(QTcpSocket* socket) {
        // Data can still be signalled after the wait has ended or the socket has left the hash.
        // Without the second test, the operator[] below would insert a new entry for it.
        if (_done || !_buffers.contains(socket))
            return;
        QByteArray& buffer = _buffers[socket];
        buffer += socket->readAll();
        // Only the request line matters; a request is complete at the end of its head.
        qsizetype end;
        // A head may arrive in pieces, or several in one read, so text stays in the buffer until a
        // blank line ends it. _done has to be tested first: an accepted request removes the entry
        // that buffer refers to, and the reference must not be touched after that.
        while (!_done && (end = buffer.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = buffer.left(end);
            // Four is the length of the blank-line mark. What follows it is kept as the start of
            // the next request on the same connection.
            buffer.remove(0, end + 4);
            _handle(socket, head);
        }
        // An answered request takes the socket's buffer with it, and closing the listener takes them all.
        if (_done || !_buffers.contains(socket))
            return;
        // Past 65536 bytes without a complete head the text is dropped, but the connection stays
        // open and collects afresh.
        if (buffer.size() > 64 * 1024) // no browser sends such heads
            buffer.clear();
    }

    void _handle(QTcpSocket* socket, const QByteArray& head) {
        // A head without header fields has no line break, so the whole of it is then the request
        // line. For "GET /?state=s&code=c HTTP/1.1" the target is "/?state=s&code=c" and the query
        // starts after position 1. The method and the path are not looked at.
        const QByteArray requestLine = head.left(head.indexOf("\r\n") < 0 ? head.size() : head.indexOf("\r\n"));
        const QList<QByteArray> parts = requestLine.split(' ');
        // value() gives an empty array when the line has no second part, so a malformed line ends
        // at the question-mark test below.
        const QByteArray target = parts.value(1);
        const qsizetype mark = target.indexOf('?');
        if (mark < 0)
            return;
        const QUrlQuery query(QString::fromUtf8(target.mid(mark + 1)));
        // A request without this login's state, such as one for an icon or a redirect left from an
        // earlier attempt, returns with nothing changed, and the wait goes on. Asking for the item
        // first keeps an absent state apart from an empty one.
        if (!query.hasQueryItem(QStringLiteral("state")) ||
            query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != _state)
            return;
        QString location;
        if (query.hasQueryItem(QStringLiteral("code"))) {
            _code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
            location = _productWebSite + QStringLiteral("/login-drive-success/");
        } else if (query.hasQueryItem(QStringLiteral("error"))) {
            _refused = true;
            // The decoded values are encoded again before they enter the header: a line break in
            // them would otherwise end the Location line, and an ampersand would add a parameter
            // of its own.
            location = _productWebSite + QStringLiteral("/login-drive-failed/?error=") +
                       encoded(query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded));
            if (query.hasQueryItem(QStringLiteral("error_description")))
                location += QStringLiteral("&error_description=") +
                            encoded(query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded));
        } else {
            // The right state with neither a code nor an error decides nothing, so the listener
            // keeps waiting.
            return;
        }
        // The answered socket outlives the listener until its answer is out.
        _buffers.remove(socket);
        socket->disconnect(this);
        // QTcpServer is the parent of the sockets it hands out and would delete this one together
        // with the listener. From here on the socket belongs to itself and goes when its
        // connection closes.
        socket->setParent(nullptr);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + location.toUtf8() +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // Unlike abort(), this lets the bytes just written go out before the connection closes.
        socket->disconnectFromHost();
        // Comes last because it emits finished(): the code or the refusal has to be in place by
        // then, and the answered socket already out of _buffers so that it is not aborted with the
        // others.
        close();
    }

    QString _state;
    QString _productWebSite;
    QTcpServer _server;
    QTimer _timer;
    QHash<QTcpSocket*, QByteArray> _buffers;
    std::optional<QString> _code;
    bool _done = false;
    bool _timedOut = false;
    bool _cancelled = false;
    bool _refused = false;
};

// --- The service -----------------------------------------------------------------------------------------------------

struct GoogleDriveService::Impl {
    Config config;
    BrowserOpener opener;
    // The login under way: its listener while it waits for the browser, and whether the user gave it up.
    QPointer<LoopbackListener> listener;
    // Needed beside the listener's own flag, which covers only the wait for the browser. This one
    // also stops a login during the token exchange or the folder setup, when the listener is
    // already closed.
    bool cancelRequested = false;

    // After each step of a login: a login the user gave up goes no further.
    void checkNotCancelled() const {
        if (cancelRequested)
            throw LoginStopped(LoginEnd::cancelled, kCancelled);
    }

    // Static, with the Impl passed as a shared pointer: each frame holds its own reference, so the
    // configuration and the login state stay valid while the coroutine is suspended, even if the
    // service object goes away.
    static QCoro::Task<LoginOutcome> _loginAndSetupDriveWeb(std::shared_ptr<Impl> self);
    static QCoro::Task<LoginResult> _login(std::shared_ptr<Impl> self, LoopbackListener* listener);
    static QCoro::Task<Json> _exchangeCodeForToken(std::shared_ptr<Impl> self, QString code, QString redirectUri,
                                                   QString verifier, std::chrono::milliseconds limit);
    static QCoro::Task<LoginResult> _performSetupLogic(DriveClient drive);
    static QCoro::Task<QString> _getOrCreateRootFolder(DriveClient drive);
    static QCoro::Task<> _createInitialFolders(DriveClient drive, QString rootId);
    static QCoro::Task<QString> _getOrCreateSubfolder(DriveClient drive, QString parentId, QString name);
    static QCoro::Task<DriveClient> _getDriveApi(std::shared_ptr<Impl> self, std::optional<QString> refreshToken,
                                                 std::chrono::milliseconds limit);
    static QCoro::Task<QString> _upload(std::shared_ptr<Impl> self, std::optional<QString> refreshToken,
                                        QStringList folderPath, QByteArray bytes, QString fileName,
                                        std::optional<QString> contentType, QString rootFolderId);
};

QCoro::Task<GoogleDriveService::LoginOutcome>
GoogleDriveService::Impl::_loginAndSetupDriveWeb(std::shared_ptr<Impl> self) {
    const QString state = randomText(43);
    auto listener = std::make_unique<LoopbackListener>(state, self->config.productWebSite, self->config.loginTimeout);
    // Published before the first step so that cancelLogin() can reach this login from the start.
    // The flag is cleared next to it, so a cancel that came before this login does not stop it.
    self->listener = listener.get();
    self->cancelRequested = false;
    LoginOutcome outcome;
    outcome.port = self->config.loopbackPort;
    // Null means that no failure has happened; each handler below fills it, and the lines after
    // the try block test it with isNull().
    QString failure;
    try {
        auto login = _login(self, listener.get());
        outcome.result = co_await login;
        outcome.end = LoginEnd::connected;
    } catch (const LoginStopped& stopped) {
        outcome.end = stopped.end;
        failure = stopped.toString();
    } catch (const AppException& error) {
        failure = error.toString();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // port() is 0 unless the listener is still open. A port that could not be had therefore leaves
    // the configured number in the outcome, which is the one notice() shows to the user.
    if (listener->port() != 0)
        outcome.port = listener->port();
    listener->close();
    self->listener = nullptr;
    // Given up while the last step ran: whatever that step brought is dropped.
    if (failure.isNull() && self->cancelRequested) {
        outcome.end = LoginEnd::cancelled;
        failure = kCancelled;
    }
    if (!failure.isNull()) {
        qInfo().noquote() << QStringLiteral("Errore login web: ") + failure;
        outcome.result.reset();
        outcome.failure = failure;
        // The two general handlers set no end of their own, so a failure must not leave here with
        // the end still reading connected.
        if (outcome.end == LoginEnd::connected)
            outcome.end = LoginEnd::failed;
    }
    co_return outcome;
}

QCoro::Task<LoginResult> GoogleDriveService::Impl::_login(std::shared_ptr<Impl> self, LoopbackListener* listener) {
    if (self->config.clientId.isEmpty())
        throw GoogleDriveException(QStringLiteral("client OAuth non configurato (impostazione drive_client_id)"));
    auto limitRead = requestLimit();
    const std::chrono::milliseconds limit = co_await limitRead;
    // A cancel during the settings read has already closed the listener and marked it done.
    // Listening on it now would open a port for a login that is over.
    self->checkNotCancelled();
    // Has to come before the redirect address is built, because port() is the number really bound.
    // It differs from the configured one when that is 0 and the system picks a free port.
    listener->listen(self->config.loopbackPort);
    // By number: "localhost" may resolve to ::1 first, where another local program could be listening.
    const QString redirectUri = QStringLiteral("http://127.0.0.1:") + QString::number(listener->port());
    // Stays in this coroutine while the browser gets only its hash. The exchange sends the
    // verifier itself, which shows the token endpoint that the code is redeemed by the program
    // that asked for it.
    const QString verifier = randomText(64);

    QString address = self->config.authBase + QStringLiteral("/o/oauth2/v2/auth");
    address += QStringLiteral("?client_id=") + encoded(self->config.clientId);
    address += QStringLiteral("&redirect_uri=") + encoded(redirectUri);
    address += QStringLiteral("&response_type=code");
    address += QStringLiteral("&scope=") + encoded(kScope);
    // Offline access asks for a refresh token, and prompt=consent makes the vendor show the
    // consent page again, since a user who has agreed before may otherwise get none. The login
    // fails further down without that token.
    address += QStringLiteral("&access_type=offline&prompt=consent");
    address += QStringLiteral("&state=") + encoded(listener->state());
    address += QStringLiteral("&code_challenge=") + challengeOf(verifier);
    address += QStringLiteral("&code_challenge_method=S256");
    // The parts are already encoded, and strict parsing takes them as written instead of trying to
    // repair them.
    const QUrl url(address, QUrl::StrictMode);

    if (!self->opener || !self->opener(url))
        throw GoogleDriveException(QStringLiteral("Impossibile aprire browser"));

    // The redirect may already have been handled while the opener ran. finished() would then have
    // been emitted, and waiting for it again would never end.
    if (!listener->isDone()) {
        auto arrived = qCoro(listener, &LoopbackListener::finished);
        co_await arrived;
    }
    const std::optional<QString> code = listener->code();
    // The port is released before the exchange starts. If the listener is already done, this
    // changes none of its results.
    listener->close();
    // Tested before the code, because a cancelled wait has no code either and would otherwise be
    // reported as a failure.
    if (listener->cancelled())
        throw LoginStopped(LoginEnd::cancelled, kCancelled);
    if (!code) {
        const LoginEnd end = listener->timedOut()  ? LoginEnd::timedOut
                             : listener->refused() ? LoginEnd::refused
                                                   : LoginEnd::failed;
        throw LoginStopped(end, kNoCode);
    }

    // The redirect address must be the very one sent to the browser, since the token endpoint
    // compares the two.
    auto exchange = _exchangeCodeForToken(self, *code, redirectUri, verifier, limit);
    const Json token = co_await exchange;
    self->checkNotCancelled();
    const QString accessToken = textOf(token, "access_token");
    if (accessToken.isEmpty())
        throw GoogleDriveException(QStringLiteral("Risposta del token senza access_token."));
    // Without a refresh token no file operation could ever run: the drive is not connected.
    const QString refreshToken = textOf(token, "refresh_token");
    if (refreshToken.isEmpty())
        throw GoogleDriveException(QStringLiteral("Il login non ha concesso un refresh token."));

    DriveClient drive{std::make_shared<QNetworkAccessManager>(), "Bearer " + accessToken.toUtf8(), self->config.apiBase,
                      limit};
    auto setup = _performSetupLogic(drive);
    LoginResult result = co_await setup;
    self->checkNotCancelled();
    // Replaces the empty refresh token that _performSetupLogic() put in, as the setup knows only
    // the folder.
    result.insert(kRefreshToken, refreshToken);
    co_return result;
}

QCoro::Task<Json> GoogleDriveService::Impl::_exchangeCodeForToken(std::shared_ptr<Impl> self, QString code,
                                                                  QString redirectUri, QString verifier,
                                                                  std::chrono::milliseconds limit) {
    QList<QPair<QString, QString>> fields;
    fields.append({QStringLiteral("client_id"), self->config.clientId});
    fields.append({QStringLiteral("client_secret"), self->config.clientSecret});
    fields.append({QStringLiteral("code"), code});
    fields.append({QStringLiteral("grant_type"), QStringLiteral("authorization_code")});
    fields.append({QStringLiteral("redirect_uri"), redirectUri});
    fields.append({QStringLiteral("code_verifier"), verifier});
    // Lives in this frame, which ends only after the token request below has been awaited, so the
    // pointer passed on stays valid.
    QNetworkAccessManager http;
    const QString refused = QStringLiteral("Errore scambio token: ");
    auto answered = requestToken(&http, self->config.tokenBase, fields, limit, refused);
    Json token = co_await answered;
    co_return token;
}

QCoro::Task<LoginResult> GoogleDriveService::Impl::_performSetupLogic(DriveClient drive) {
    auto root = _getOrCreateRootFolder(drive);
    const QString rootId = co_await root;
    auto folders = _createInitialFolders(drive, rootId);
    co_await folders;
    LoginResult result;
    result.insert(kFolderId, rootId);
    result.insert(kRefreshToken, QString());
    co_return result;
}

// No coroutine itself: it hands on the task of folderNamed(), which keeps its own copies of the
// arguments. Without a parent the search covers whatever the token can see, so a root folder that
// the user has moved is still found.
QCoro::Task<QString> GoogleDriveService::Impl::_getOrCreateRootFolder(DriveClient drive) {
    const std::optional<QString> noParent;
    return folderNamed(std::move(drive), noParent, kRootFolderName);
}

QCoro::Task<> GoogleDriveService::Impl::_createInitialFolders(DriveClient drive, QString rootId) {
    const QStringList names{QStringLiteral("Company"), QStringLiteral("Employees"), QStringLiteral("Vehicles"),
                            QStringLiteral("Tasks")};
    // One after the other, each looked up before it is made. A setup that broke off after two
    // folders can be repeated: it finds those two and creates the rest.
    for (const QString& name : names) {
        auto folder = _getOrCreateSubfolder(drive, rootId, name);
        co_await folder;
    }
}

QCoro::Task<QString> GoogleDriveService::Impl::_getOrCreateSubfolder(DriveClient drive, QString parentId,
                                                                     QString name) {
    const std::optional<QString> parent = std::move(parentId);
    return folderNamed(std::move(drive), parent, std::move(name));
}

QCoro::Task<DriveClient> GoogleDriveService::Impl::_getDriveApi(std::shared_ptr<Impl> self,
                                                                std::optional<QString> refreshToken,
                                                                std::chrono::milliseconds limit) {
    // Checked before anything is sent, so an unconnected drive fails with a message that says so
    // instead of the vendor's refusal.
    if (!refreshToken || refreshToken->isEmpty())
        throw GoogleDriveException(kNoRefreshToken);
    QList<QPair<QString, QString>> fields;
    fields.append({QStringLiteral("client_id"), self->config.clientId});
    fields.append({QStringLiteral("client_secret"), self->config.clientSecret});
    fields.append({QStringLiteral("grant_type"), QStringLiteral("refresh_token")});
    fields.append({QStringLiteral("refresh_token"), *refreshToken});
    // Shared from the start, because the same manager serves the token request here and, inside
    // the returned client, the file requests after this frame has gone.
    auto http = std::make_shared<QNetworkAccessManager>();
    const QString refused = QStringLiteral("Errore aggiornamento token: ");
    auto answered = requestToken(http.get(), self->config.tokenBase, fields, limit, refused);
    const Json token = co_await answered;
    const QString accessToken = textOf(token, "access_token");
    if (accessToken.isEmpty())
        throw GoogleDriveException(QStringLiteral("Risposta del token senza access_token."));
    DriveClient drive{http, "Bearer " + accessToken.toUtf8(), self->config.apiBase, limit};
    co_return drive;
}

QCoro::Task<QString> GoogleDriveService::Impl::_upload(std::shared_ptr<Impl> self, std::optional<QString> refreshToken,
                                                       QStringList folderPath, QByteArray bytes, QString fileName,
                                                       std::optional<QString> contentType, QString rootFolderId) {
    // The limit is read once but applies to each request separately. An upload to Employees/12
    // with both folders present makes four requests: the token, two folder searches and the
    // transfer.
    auto limitRead = requestLimit();
    const std::chrono::milliseconds limit = co_await limitRead;
    auto access = _getDriveApi(self, refreshToken, limit);
    const DriveClient drive = co_await access;
    QString folderId = rootFolderId;
    // Walks down from the root, each folder found becoming the parent of the next. For Employees
    // and 12 it looks for Employees under the root, then for 12 under that, and creates what is
    // not there. An empty path would upload straight into the root folder.
    for (const QString& name : folderPath) {
        auto folder = _getOrCreateSubfolder(drive, folderId, name);
        folderId = co_await folder;
    }
    const QString type = contentType.value_or(kDefaultContentType);
    auto uploaded = uploadContent(drive, fileName, folderId, bytes, type);
    QString id = co_await uploaded;
    co_return id;
}

// --- Public interface ----------------------------------------------------------------------------------------------

GoogleDriveService::Config GoogleDriveService::Config::fromInstallation() {
    return from(InstallationSettings::instance());
}

GoogleDriveService::Config GoogleDriveService::Config::from(const InstallationSettings& settings) {
    // The port and the login time-out are not assigned here and keep the defaults of Config.
    Config config;
    config.clientId = settings.driveClientId;
    config.clientSecret = settings.driveClientSecret;
    config.authBase = settings.driveAuthBase;
    config.tokenBase = settings.driveTokenBase;
    config.apiBase = settings.driveApiBase;
    config.productWebSite = settings.productWebSite;
    // The listener appends paths that begin with a slash, so a base ending in "//" is cut back to
    // none.
    while (config.productWebSite.endsWith('/'))
        config.productWebSite.chop(1);
    return config;
}

GoogleDriveService::GoogleDriveService()
    : GoogleDriveService(Config::fromInstallation(), [](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

GoogleDriveService::GoogleDriveService(Config config, BrowserOpener opener) : _impl(std::make_shared<Impl>()) {
    _impl->config = std::move(config);
    _impl->opener = std::move(opener);
}

// Drops only the service's own reference to the Impl; a coroutine that holds another keeps it
// alive until it ends.
GoogleDriveService::~GoogleDriveService() = default;

QString GoogleDriveService::noRefreshTokenMessage() {
    return kNoRefreshToken;
}

QCoro::Task<std::optional<GoogleDriveService::LoginResult>> GoogleDriveService::loginAndSetupDrive() {
    auto login = Impl::_loginAndSetupDriveWeb(_impl);
    LoginOutcome outcome = co_await login;
    // Passes on the result without the reason: cancelled, timed out and refused all give an empty
    // optional. loginWithOutcome() keeps the difference.
    std::optional<LoginResult> result = std::move(outcome.result);
    co_return result;
}

QCoro::Task<GoogleDriveService::LoginOutcome> GoogleDriveService::loginWithOutcome() {
    auto login = Impl::_loginAndSetupDriveWeb(_impl);
    LoginOutcome outcome = co_await login;
    co_return outcome;
}

void GoogleDriveService::cancelLogin() {
    // Set before the listener is told, because its signal may resume the login within this very
    // call. With no login under way the flag has no effect, as the next login clears it.
    _impl->cancelRequested = true;
    if (_impl->listener)
        _impl->listener->cancel();
}

std::optional<QString> GoogleDriveService::LoginOutcome::notice() const {
    switch (end) {
    case LoginEnd::connected:
        return std::nullopt;
    case LoginEnd::cancelled:
        return QStringLiteral("Accesso a Google Drive annullato.");
    case LoginEnd::timedOut:
        return QStringLiteral("Accesso a Google Drive non completato: il browser non ha risposto in tempo.");
    case LoginEnd::portTaken:
        return QStringLiteral("Impossibile avviare l'accesso a Google Drive: la porta %1 è usata da un altro "
                              "programma. Chiudilo e riprova.")
            .arg(port);
    case LoginEnd::refused:
        return QStringLiteral("Accesso a Google Drive negato.");
    // Leaves the switch for the general text, the only notice that shows the recorded failure; the
    // other ends have fixed sentences.
    case LoginEnd::failed:
        break;
    }
    return QStringLiteral("Accesso a Google Drive non riuscito: ") + failure;
}

QCoro::Task<QString> GoogleDriveService::uploadFile(QByteArray bytes, QString fileName,
                                                    std::optional<QString> contentType, QString rootFolderId) {
    // The refresh token is copied when the upload is called, so a later change of it affects only
    // later operations. The file goes directly into Company, without a folder per record.
    return Impl::_upload(_impl, refreshToken, {QStringLiteral("Company")}, std::move(bytes), std::move(fileName),
                         std::move(contentType), std::move(rootFolderId));
}

QCoro::Task<QString> GoogleDriveService::uploadEmployeeFile(int employeeId, QByteArray bytes, QString fileName,
                                                            std::optional<QString> contentType, QString rootFolderId) {
    // Employee 12 gets the folder Employees/12 under the root, made on the first upload for that
    // employee.
    return Impl::_upload(_impl, refreshToken, {QStringLiteral("Employees"), QString::number(employeeId)},
                         std::move(bytes), std::move(fileName), std::move(contentType), std::move(rootFolderId));
}

QCoro::Task<QString> GoogleDriveService::uploadVehicleFile(int vehicleId, QByteArray bytes, QString fileName,
                                                           std::optional<QString> contentType, QString rootFolderId) {
    return Impl::_upload(_impl, refreshToken, {QStringLiteral("Vehicles"), QString::number(vehicleId)},
                         std::move(bytes), std::move(fileName), std::move(contentType), std::move(rootFolderId));
}

QCoro::Task<QString> GoogleDriveService::uploadEngagementFile(int engagementId, QByteArray bytes, QString fileName,
                                                              std::optional<QString> contentType,
                                                              QString rootFolderId) {
    // Engagement files go under Tasks, so engagement 7 has the folder Tasks/7.
    return Impl::_upload(_impl, refreshToken, {QStringLiteral("Tasks"), QString::number(engagementId)},
                         std::move(bytes), std::move(fileName), std::move(contentType), std::move(rootFolderId));
}

QCoro::Task<QByteArray> GoogleDriveService::downloadFile(QString fileId) {
    // Copied before the first suspension, so the token that was checked is also the one used, even
    // if the member changes in the meantime.
    const std::optional<QString> token = refreshToken;
    if (!token || token->isEmpty())
        throw GoogleDriveException(kNoRefreshToken);
    // An empty id would name the file list, not a file: a record whose upload never ended has nothing to open.
    if (fileId.trimmed().isEmpty())
        throw GoogleDriveException(kNoDriveFile);
    auto limitRead = requestLimit();
    const std::chrono::milliseconds limit = co_await limitRead;
    auto access = Impl::_getDriveApi(_impl, token, limit);
    const DriveClient drive = co_await access;
    auto download = downloadContent(drive, fileId);
    QByteArray bytes = co_await download;
    co_return bytes;
}

QCoro::Task<> GoogleDriveService::deleteFile(QString fileId) {
    const std::optional<QString> token = refreshToken;
    if (!token || token->isEmpty())
        throw GoogleDriveException(kNoRefreshToken);
    // Nothing was stored under an empty id, so the deletion counts as done without a request. The
    // token check stands before it, so a drive that is not connected fails even then.
    if (fileId.isEmpty())
        co_return;
    auto limitRead = requestLimit();
    const std::chrono::milliseconds limit = co_await limitRead;
    auto access = Impl::_getDriveApi(_impl, token, limit);
    const DriveClient drive = co_await access;
    auto removal = removeFile(drive, fileId);
    co_await removal;
}

#include "google_drive_service.moc"
