/*
 * Splits a request into two halves: start() sends it and returns the reply, wait() blocks on that
 * reply, copies it into a Result and disposes of it. send() runs one after the other, while a
 * caller that wants several requests in flight calls the halves itself.
 */
#include "support/http_probe.h"

#include <QEventLoop>
#include <QNetworkRequest>
#include <QTimer>

HttpProbe::HttpProbe(QString baseUrl, QString accessKey)
    : _baseUrl(std::move(baseUrl)), _accessKey(std::move(accessKey)) {}

QNetworkReply* HttpProbe::start(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body,
                                std::optional<QByteArray> apiKey) {
    QNetworkRequest request(QUrl(_baseUrl + pathAndQuery, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=UTF-8"));
    // A key passed in wins over the probe's own, and an empty one sends no X-Api-Key at all;
    // nullopt falls back to _accessKey.
    const QByteArray key = apiKey.value_or(_accessKey.toLatin1());
    if (!key.isEmpty())
        request.setRawHeader("X-Api-Key", key);
    return _manager.sendCustomRequest(request, method, body);
}

HttpProbe::Result HttpProbe::wait(QNetworkReply* reply) {
    // A reply that has already finished emits no second finished signal, so a loop entered for it
    // would miss its end.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A safety net against a hung test only; no test relies on it.
        QTimer::singleShot(20000, reply, &QNetworkReply::abort);
        loop.exec();
    }
    Result result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.body = reply->readAll();
    result.contentType = reply->rawHeader("Content-Type");
    reply->deleteLater();
    return result;
}

HttpProbe::Result HttpProbe::send(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body,
                                  std::optional<QByteArray> apiKey) {
    return wait(start(method, pathAndQuery, body, std::move(apiKey)));
}
