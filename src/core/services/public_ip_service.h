#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

// The public-IP echo the login asks for its record of the last login: a host outside the data service, so under a
// short time limit that a silent host cannot make the login wait past. A limit reached counts as a failure.
class PublicIpService {
public:
    // The limit of the login's requests to hosts outside the data service (the echo and the logo's download).
    static std::chrono::milliseconds timeLimit();
    // Tests shorten it.
    static void setTimeLimit(std::chrono::milliseconds limit);

    // GET base?format=json and the text under "ip" (empty when missing). Fails with a GeneralException.
    static QCoro::Task<QString> publicIp(QString base);
};
