#pragma once

#include "http_request.h"
#include "http_responder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class LocalHttpServer;

// A small HTTP/1.1 server on 127.0.0.1 for tests that must see the exact bytes a client sends, or that stand in
// for an outside service (the public-holiday service): it keeps every request as received and answers each path
// (without its query) with the answer set for it, or 404.
class RawHttpServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        bool omitContentType = false;
    };
    struct Request {
        QByteArray method;
        QByteArray target; // path and query exactly as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
        QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
    };

    explicit RawHttpServer(QObject* parent = nullptr);
    ~RawHttpServer() override;

    QString baseUrl() const;
    void answer(const QByteArray& path, Answer answer) { _answers.insert(path, std::move(answer)); }
    // Answers every path not set otherwise.
    void answerAll(Answer answer) { _fallback = std::move(answer); }

    const QList<Request>& requests() const { return _requests; }
    void clearRequests() { _requests.clear(); }

private:
    void _serve(const HttpRequest& request, const HttpResponder& responder);

    QHash<QByteArray, Answer> _answers;
    std::optional<Answer> _fallback;
    QList<Request> _requests;
    std::unique_ptr<LocalHttpServer> _server; // last: gone before what its handler uses
};
