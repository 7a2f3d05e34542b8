#pragma once

#include <QString>

#include <exception>
#include <string>

// The failures the app reports. Pages and console lines show toString(), so the printed forms are fixed:
// "Exception: <message>" and "SocketException: <message>".
class AppException : public std::exception {
public:
    explicit AppException(QString message) : _message(std::move(message)) {}

    const QString& message() const { return _message; }
    virtual QString toString() const = 0;
    const char* what() const noexcept override;

    // The printed form of any caught failure, for notices and console lines.
    static QString describe(const std::exception_ptr& failure);

private:
    QString _message;
    mutable std::string _what;
};

class GeneralException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("Exception: ") + message(); }
};

// A failure to reach the other side; also the refusal to send anything while offline.
class SocketException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("SocketException: ") + message(); }
};

// A read that its owner cut short (the app's way out, a logout): nobody waits for its answer any more, so it is no
// failure to show and no reason to answer from the cache. Repositories pass it on unchanged; pages drop it silently.
class ReadCancelled : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("ReadCancelled: ") + message(); }

    // Whether the failure is one.
    static bool is(const std::exception_ptr& failure);
};

// The data service (or its image store) was reached over HTTPS but the secure connection was refused: its
// certificate did not pass the check against the system's trusted authorities (unknown issuer, another name,
// expired...) or no secure connection could be made. Nothing was sent, the access key included. It is not the
// network being down: the app does not go offline over it and no read answers it from the cache, since the user
// (and whoever runs the service) must see it.
class UntrustedServiceException : public GeneralException {
public:
    using GeneralException::GeneralException;

    // Whether the failure is one.
    static bool is(const std::exception_ptr& failure);
};

// The service answered with a status that is not a success. The message keeps the printed form (the request, the
// status and the service's own answer) for the console; status() is what pages word for the user.
class ServiceAnswerException : public GeneralException {
public:
    ServiceAnswerException(QString message, int status) : GeneralException(std::move(message)), _status(status) {}
    int status() const { return _status; }

private:
    int _status;
};
