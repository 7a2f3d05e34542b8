#pragma once

#include "core/utils/reply_deadline.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <chrono>
#include <optional>

// What a finished reply answered over HTTP, before the caller judges its status. Failure is the caller's exception
// kind, made from a message.
struct ReplyAnswer {
    int status = 0;
    QByteArray body;
    QByteArray contentType;

    // A reply that brought no HTTP status (refused, reset, aborted) fails with the reply's own error text.
    template <class Failure> static ReplyAnswer of(QNetworkReply& reply) {
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            throw Failure(reply.errorString());
        return {status.toInt(), reply.readAll(), reply.rawHeader("Content-Type")};
    }

    // Waits for the reply under its deadline; when the limit runs out first the failure says timedOut.
    template <class Failure>
    static QCoro::Task<ReplyAnswer> awaited(QNetworkReply* reply, std::optional<std::chrono::milliseconds> limit,
                                            QString timedOut,
                                            ReplyDeadline::Counting counting = ReplyDeadline::Counting::FromStart) {
        auto finished = ReplyDeadline::finished(reply, limit, counting);
        const bool ranOut = co_await finished;
        if (ranOut)
            throw Failure(timedOut);
        ReplyAnswer answer = of<Failure>(*reply);
        co_return answer;
    }
};
