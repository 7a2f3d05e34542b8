#pragma once

#include "core/api/app_exception.h"

// A row that cannot become a record: a required value is missing, a value has the wrong kind, or a
// date-time text does not parse. The message names the key and the kinds, never the value, since rows
// carry passwords and tokens (a date-time text that does not parse is quoted, being no secret).
class FormatException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("FormatException: ") + message(); }
};
