#pragma once

#include "core/utils/reply_deadline.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>

// A reply's body read as it arrives, from the reply's readyRead on the thread it lives on. Otherwise the network
// thread's pieces of a long answer are all held until its end, each in memory of their own; read as they come, that
// thread reuses the same few. The body is taken once at the length the reply announces (up to kMostReserved).
class ArrivingBody {
public:
    static constexpr qint64 kMostReserved = qint64(64) << 20;

    explicit ArrivingBody(QNetworkReply* reply) : _reply(reply) {
        _connection = QObject::connect(reply, &QIODevice::readyRead, [this] { _take(); });
    }
    ~ArrivingBody() { QObject::disconnect(_connection); }
    ArrivingBody(const ArrivingBody&) = delete;
    ArrivingBody& operator=(const ArrivingBody&) = delete;

    // Everything the reply brought, once it has finished; std::bad_alloc when it did not fit in memory.
    QByteArray taken() {
        _take();
        if (_outOfMemory)
            throw std::bad_alloc();
        return std::move(_body);
    }

private:
    // From the reply's signal, where no exception may pass: a body that does not fit ends the reply.
    void _take() {
        if (_outOfMemory)
            return;
        try {
            if (_body.isEmpty()) {
                bool known = false;
                const qint64 length = _reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
                if (known && length > 0)
                    _body.reserve(qsizetype(std::min(length, kMostReserved)));
            }
            // Read straight into the body: through readAll() each piece would be copied twice.
            const qint64 available = _reply->bytesAvailable();
            if (available <= 0)
                return;
            const qsizetype at = _body.size();
            _body.resize(at + qsizetype(available));
            const qint64 read = _reply->read(_body.data() + at, available);
            _body.resize(at + qsizetype(std::max<qint64>(read, 0)));
        } catch (const std::bad_alloc&) {
            _outOfMemory = true;
            _body = QByteArray();
            _reply->abort();
        }
    }

    QNetworkReply* _reply;
    QByteArray _body;
    bool _outOfMemory = false;
    QMetaObject::Connection _connection;
};

// What a finished reply answered over HTTP, before the caller judges its status. Failure is the caller's exception
// kind, made from a message.
struct ReplyAnswer {
    int status = 0;
    QByteArray body;
    QByteArray contentType;

    // What a failure says of an answer cut on its way (see cutShort).
    static inline const QString kCutShort =
        QStringLiteral("La connessione si è interrotta prima della fine della risposta. Riprova più tardi.");

    // Whether a finished reply's body did not arrive whole: the connection failed after the head came, or the body is
    // shorter than the length the head announced. The network layer does not always say the second: a connection
    // closed early can end a reply with no error at all. A length of an encoded (compressed) body is not compared,
    // since the body is the decoded one, nor one of an answer that has no body (HEAD, 1xx, 204, 304).
    static bool cutShort(const QNetworkReply& reply, qsizetype received) {
        switch (reply.error()) {
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyTimeoutError:
            return true;
        default:
            break;
        }
        // No body comes with these, whatever length the head names.
        const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status == 204 || status == 304 || reply.operation() == QNetworkAccessManager::HeadOperation)
            return false;
        const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
        if (!encoding.isEmpty() && encoding != "identity")
            return false;
        bool known = false;
        const qint64 announced = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        return known && qint64(received) < announced;
    }

    // A reply that brought no HTTP status (refused, reset, aborted) fails with the reply's own error text. The body
    // is the one read as it arrived when given, else whatever the reply still holds.
    template <class Failure> static ReplyAnswer of(QNetworkReply& reply, ArrivingBody* arrived = nullptr) {
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            throw Failure(reply.errorString());
        return {status.toInt(), arrived ? arrived->taken() : reply.readAll(), reply.rawHeader("Content-Type")};
    }

    // Waits for the reply under its deadline; when the limit runs out first the failure says timedOut, and when the
    // answer was cut on its way, kCutShort.
    template <class Failure>
    static QCoro::Task<ReplyAnswer> awaited(QNetworkReply* reply, std::optional<std::chrono::milliseconds> limit,
                                            QString timedOut,
                                            ReplyDeadline::Counting counting = ReplyDeadline::Counting::FromStart) {
        auto finished = ReplyDeadline::finished(reply, limit, counting);
        const bool ranOut = co_await finished;
        if (ranOut)
            throw Failure(timedOut);
        ReplyAnswer answer = of<Failure>(*reply);
        if (cutShort(*reply, answer.body.size()))
            throw Failure(kCutShort);
        co_return answer;
    }
};
