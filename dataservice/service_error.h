#pragma once

#include <QString>

#include <stdexcept>

// A request the service refuses: the status and the message of the JSON error it answers with.
class ServiceError : public std::runtime_error {
public:
    ServiceError(int status, const QString& message)
        : std::runtime_error(message.toStdString()), _status(status), _message(message) {}
    int status() const { return _status; }
    QString message() const { return _message; }

private:
    int _status;
    QString _message;
};
