#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QNetworkReply;

// The time limit of one network exchange: a reply that has not finished when it runs out is aborted, so a stalled
// peer cannot keep a caller waiting. The reply must outlive the wait.
class ReplyDeadline {
public:
    enum class Counting {
        FromStart,    // the whole exchange
        FromLastByte, // since the last byte that moved either way, so a long transfer that still moves goes on
    };

    // Completes once the reply has finished; true when the limit ran out first and aborted it. No limit: the reply
    // takes as long as it takes.
    static QCoro::Task<bool> finished(QNetworkReply* reply, std::optional<std::chrono::milliseconds> limit,
                                      Counting counting = Counting::FromStart);
};
