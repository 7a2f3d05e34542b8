#pragma once

#include "core/api/app_exception.h"

// A failure of the local cache database, with the engine's own text.
class DatabaseException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("DatabaseException: ") + message(); }
};
