#pragma once

#include "core/api/app_exception.h"

#include <QString>

// A failure whose message is already the app's words for the user; it prints as it reads.
class UserFacingException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return message(); }
};
