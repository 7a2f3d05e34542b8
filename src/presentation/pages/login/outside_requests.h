#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

class ImageCacheService;

// The login's requests to hosts outside the data service, each under a short time limit so that a silent host
// cannot hold the login: the public-IP echo and the company logo's download. A limit reached counts as a failure.
namespace OutsideRequests {

std::chrono::milliseconds timeLimit();
// Tests shorten it.
void setTimeLimit(std::chrono::milliseconds limit);

// GET base?format=json and the text under "ip" (empty when missing). Fails with a GeneralException.
QCoro::Task<QString> publicIp(QString base);

// ImageCacheService::cacheImage within the limit; fails with a GeneralException when the limit is reached.
QCoro::Task<std::optional<QString>> cacheImage(ImageCacheService& cache, QString url, QString fileName);

} // namespace OutsideRequests
