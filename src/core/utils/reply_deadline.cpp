/*
 * Races the reply against a single-shot timer kept in the coroutine's frame; either way the
 * coroutine goes on through the reply's own end, because running out of time aborts it.
 */
#include "core/utils/reply_deadline.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QTimer>

QCoro::Task<bool> ReplyDeadline::finished(QNetworkReply* reply, std::optional<std::chrono::milliseconds> limit,
                                          Counting counting) {
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, [&timedOut, reply] {
        // Set before abort(), which can emit finished and resume the coroutine before it returns.
        timedOut = true;
        reply->abort();
    });
    if (limit) {
        timer.setInterval(*limit);
        if (counting == Counting::FromLastByte) {
            // Starting a running timer begins its interval again.
            QObject::connect(reply, &QNetworkReply::uploadProgress, &timer, [&timer] { timer.start(); });
            QObject::connect(reply, &QNetworkReply::downloadProgress, &timer, [&timer] { timer.start(); });
        }
        timer.start();
    }
    if (!reply->isFinished()) {
        auto replyWaiter = qCoro(reply);
        auto done = replyWaiter.waitForFinished();
        co_await done;
    }
    timer.stop();
    co_return timedOut;
}
