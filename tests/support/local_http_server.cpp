/*
 * Sets up the HTTP server with default limits, one body limit for every request and plain-text
 * refusals, and binds it in the constructor, so a constructed object has a port.
 */
#include "support/local_http_server.h"

#include "http_answer.h"
#include "http_limits.h"
#include "http_request.h"

#include <QHostAddress>

#include <stdexcept>

namespace {

// 64 << 20 is 67,108,864 bytes.
constexpr qint64 kMaxBodyBytes = 64 << 20;

HttpServer::HeadVerdict anyBody(const HttpRequest&) {
    HttpServer::HeadVerdict verdict;
    verdict.bodyLimit = kMaxBodyBytes;
    return verdict;
}

HttpAnswer plainText(int status, const QString& message) {
    HttpAnswer answer;
    answer.status = status;
    answer.contentType = "text/plain; charset=utf-8";
    answer.body = message.toUtf8();
    return answer;
}

} // namespace

LocalHttpServer::LocalHttpServer(Handler handler, QObject* parent)
    : HttpServer(HttpLimits(), anyBody, std::move(handler), plainText, parent) {
    // Port 0 lets the system pick a free port; a result of 0 means that listening failed.
    _port = listen(QHostAddress::LocalHost, 0);
    if (!_port)
        throw std::runtime_error("LocalHttpServer: cannot listen on 127.0.0.1");
}

QString LocalHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}
