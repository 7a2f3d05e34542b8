#pragma once

#include "core/api/app_exception.h"

#include <QString>

// A failure to reach the other side; also the refusal to send anything while offline.
class SocketException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("SocketException: ") + message(); }
};
