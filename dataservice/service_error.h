#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// A request the service refuses: the status and the message of the JSON error it answers with, and for a 405 the
// methods the route takes (its Allow field).
class ServiceError : public std::runtime_error {
public:
    ServiceError(int status, const QString& message, QByteArray allow = {})
        : std::runtime_error(message.toStdString()), _status(status), _message(message), _allow(std::move(allow)) {}
    int status() const { return _status; }
    QString message() const { return _message; }
    const QByteArray& allow() const { return _allow; }

private:
    int _status;
    QString _message;
    QByteArray _allow;
};
