/*
 * Fetches the caller's public IP address from a JSON echo service over HTTP, and turns a bad base
 * address, a network error, a timeout or an unreadable body into a GeneralException.
 */
#include "core/services/public_ip_service.h"

#include "core/api/general_exception.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <memory>

namespace {
std::chrono::milliseconds limit{5000};
} // namespace

std::chrono::milliseconds PublicIpService::timeLimit() {
    return limit;
}

void PublicIpService::setTimeLimit(std::chrono::milliseconds value) {
    limit = value;
}

QCoro::Task<QString> PublicIpService::publicIp(QString base) {
    QUrl url(base);
    if (base.isEmpty() || !url.isValid() || url.host().isEmpty())
        throw GeneralException(QStringLiteral("indirizzo del servizio IP non impostato"));
    QUrlQuery query(url);
    // Parameters already in the base are kept: a base ending in ?a=1 is asked with
    // ?a=1&format=json.
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setTransferTimeout(int(limit.count()));
    auto http = std::make_shared<QNetworkAccessManager>();
    // Declared after the manager so that it is destroyed before it; the manager is the reply's
    // parent and would otherwise delete it first, leaving this pointer to delete it again.
    std::unique_ptr<QNetworkReply> reply(http->get(request));
    auto replied = qCoro(reply.get()).waitForFinished();
    co_await replied;
    // Qt aborts a request whose transfer timeout runs out, which can show up here as a cancelled
    // operation.
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        throw GeneralException(QStringLiteral("nessuna risposta entro %1 ms").arg(limit.count()));
    if (reply->error() != QNetworkReply::NoError)
        throw GeneralException(reply->errorString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw GeneralException(QStringLiteral("risposta non leggibile"));
    // A value that is not text, such as a number, also reads as an empty string.
    QString ip = document.object().value(QStringLiteral("ip")).toString();
    co_return ip;
}
