#pragma once

#include "http_request.h"
#include "http_responder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

class LocalHttpServer;

// The cloud drive as the app sees it, on 127.0.0.1 port 0, one server for all of it: the authorization endpoint
// (a 302 back to the redirect address with a code and the state, or an error), the token endpoint (checks the
// client, the code, the redirect address and the PKCE verifier; refreshes; refuses revoked tokens), the drive's
// files (the subset of the search syntax the app uses, folder creation, multipart upload, media download, delete)
// with the bearer token checked, and the product's two login pages. It keeps every request it got.
class FakeDriveServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query exactly as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
        QString path() const;
        QUrlQuery query() const;
        // The fields of a form-encoded body, decoded.
        QUrlQuery form() const;
    };
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json; charset=UTF-8";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    struct File {
        QString id;
        QString name;
        QString mimeType;
        QStringList parents;
        bool trashed = false;
        QByteArray content;
    };

    explicit FakeDriveServer(QObject* parent = nullptr);
    ~FakeDriveServer() override;

    QString baseUrl() const;

    // The OAuth client the endpoints accept.
    QString clientId = QStringLiteral("test-client.apps");
    QString clientSecret = QStringLiteral("test-secret");

    // What the authorization endpoint sends back: a code (when grantCode) and/or an error.
    bool grantCode = true;
    QString authorizationError;
    std::optional<QString> authorizationErrorDescription;
    // Whether the code exchange grants a refresh token.
    bool grantRefreshToken = true;

    // A refresh token the token endpoint accepts, as if granted by an earlier login.
    QString issueRefreshToken();
    void revoke(const QString& refreshToken) { _refreshTokens.remove(refreshToken); }
    const QSet<QString>& refreshTokens() const { return _refreshTokens; }

    // Seeds the drive; gives the file's id (made when empty).
    QString addFile(File file);
    const QList<File>& files() const { return _files; }
    QList<File> filesNamed(const QString& name) const;
    // The id of the folder at the path of names under the folder parent; empty when one is missing.
    QString folderAt(QString parent, const QStringList& path) const;
    std::optional<File> file(const QString& id) const;

    // Asked first for every request; an answer given replaces the fake's own.
    std::function<std::optional<Answer>(const Request&)> fault;
    // Asked before that: a request it holds is never answered, its connection left open (a stalled drive).
    std::function<bool(const Request&)> stall;

    const QList<Request>& requests() const { return _requests; }
    // Requests whose path starts with the prefix (and, when given, of that method).
    QList<Request> requestsTo(const QString& pathPrefix, const QByteArray& method = {}) const;
    void clearRequests() { _requests.clear(); }
    // Token requests with grant_type=refresh_token.
    int refreshCount() const;

private:
    void _serve(const HttpRequest& request, const HttpResponder& responder);
    Answer _answer(const Request& request);
    Answer _authorize(const Request& request);
    Answer _token(const Request& request);
    Answer _fileRequest(const Request& request);
    Answer _list(const Request& request);
    Answer _create(const Request& request);
    Answer _upload(const Request& request);

    struct PendingCode {
        QString redirectUri;
        QString challenge;
        QString method;
    };

    QList<Request> _requests;
    QList<File> _files;
    QHash<QString, PendingCode> _codes;
    QSet<QString> _refreshTokens;
    QSet<QString> _accessTokens;
    int _counter = 0;
    std::unique_ptr<LocalHttpServer> _server; // last: gone before what its handler uses
};
