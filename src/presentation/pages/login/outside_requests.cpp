/*
 * Runs two network requests as coroutines and turns a missed time limit into a GeneralException.
 * The echo request leaves the timing to Qt's transfer timeout, while the image download is raced
 * against a timer through a shared Finish object. Both read the same limit, which setTimeLimit
 * changes for the whole process.
 */
#include "presentation/pages/login/outside_requests.h"

#include "core/api/app_exception.h"
#include "core/services/image_cache_service.h"
#include "core/utils/task_group.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {
std::chrono::milliseconds limit{5000};

// Tells a waiting task that the download ended or the limit passed, whichever is first.
class Finish : public QObject {
    Q_OBJECT
public:
    bool done = false;
    Settled<std::optional<QString>> outcome;
signals:
    void finished();
};

// Takes finish by value, so the object lives on in this coroutine even after the waiting side has
// given up.
QCoro::Task<> runInto(QCoro::Task<std::optional<QString>> task, std::shared_ptr<Finish> finish) {
    auto settled = settle(std::move(task));
    finish->outcome = co_await settled;
    // Set before the signal, because the waiter reads done as soon as it wakes.
    finish->done = true;
    emit finish->finished();
}
} // namespace

std::chrono::milliseconds OutsideRequests::timeLimit() {
    return limit;
}
void OutsideRequests::setTimeLimit(std::chrono::milliseconds value) {
    limit = value;
}

QCoro::Task<QString> OutsideRequests::publicIp(QString base) {
    QUrl url(base);
    // A base without a host is refused before any request is made.
    if (base.isEmpty() || !url.isValid() || url.host().isEmpty())
        throw GeneralException(QStringLiteral("indirizzo del servizio IP non impostato"));
    QUrlQuery query(url);
    // Added to the query the base already has, so its own parameters are kept.
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setTransferTimeout(int(limit.count()));
    auto http = std::make_shared<QNetworkAccessManager>();
    // Declared after the manager and so destroyed before it, which matters because the manager is
    // the reply's QObject parent.
    std::unique_ptr<QNetworkReply> reply(http->get(request));
    auto replied = qCoro(reply.get()).waitForFinished();
    co_await replied;
    // Tested before the general case, which would match these two codes as well and give Qt's text
    // instead of the limit.
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        throw GeneralException(QStringLiteral("nessuna risposta entro %1 ms").arg(limit.count()));
    if (reply->error() != QNetworkReply::NoError)
        throw GeneralException(reply->errorString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw GeneralException(QStringLiteral("risposta non leggibile"));
    QString ip = document.object().value(QStringLiteral("ip")).toString();
    co_return ip;
}

QCoro::Task<std::optional<QString>> OutsideRequests::cacheImage(ImageCacheService& cache, QString url,
                                                                QString fileName) {
    auto finish = std::make_shared<Finish>();
    auto download = cache.cacheImage(url, fileName);
    auto runner = runInto(std::move(download), finish);
    // The task starts at once and may end without suspending. Its signal has then already been
    // emitted, and waiting for it would last until the timer ran out.
    if (!finish->done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, finish.get(), &Finish::finished);
        timer.start(limit);
        auto ended = qCoro(finish.get(), &Finish::finished);
        co_await ended;
    }
    // Woken with done still false means that the timer fired first.
    if (!finish->done)
        throw GeneralException(QStringLiteral("nessuna risposta entro %1 ms").arg(limit.count()));
    std::optional<QString> value = finish->outcome.get();
    co_return value;
}

#include "outside_requests.moc"
