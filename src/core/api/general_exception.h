#pragma once

#include "core/api/app_exception.h"

#include <QString>

// The failure the app reports as "Exception: <message>".
class GeneralException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("Exception: ") + message(); }
};
