#pragma once

#include "core/api/app_exception.h"

#include <QString>

#include <exception>

// A read that its owner cut short (the app's way out, a logout): nobody waits for its answer any more, so it is no
// failure to show and no reason to answer from the cache. Repositories pass it on unchanged; pages drop it silently.
class ReadCancelled : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("ReadCancelled: ") + message(); }

    // Whether the failure is one.
    static bool is(const std::exception_ptr& failure) { return holds<ReadCancelled>(failure); }
};
