#pragma once

#include "core/api/general_exception.h"

#include <QString>

// The service answered with a status that is not a success. The message keeps the printed form (the request, the
// status and the service's own answer) for the console; status() is what pages word for the user.
class ServiceAnswerException : public GeneralException {
public:
    ServiceAnswerException(QString message, int status) : GeneralException(std::move(message)), _status(status) {}
    int status() const { return _status; }

private:
    int _status;
};
