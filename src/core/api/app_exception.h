#pragma once

#include <QString>

#include <exception>
#include <string>

// The root of the failures the app reports. Pages and console lines show toString(), so the printed forms are fixed
// by each kind: "Exception: <message>" (GeneralException) and "SocketException: <message>" (SocketException).
class AppException : public std::exception {
public:
    explicit AppException(QString message) : _message(std::move(message)) {}

    const QString& message() const { return _message; }
    virtual QString toString() const = 0;
    const char* what() const noexcept override;

    // The printed form of any caught failure, for notices and console lines.
    static QString describe(const std::exception_ptr& failure);
    // Whether the failure is a Kind.
    template <class Kind> static bool holds(const std::exception_ptr& failure) {
        if (!failure)
            return false;
        try {
            std::rethrow_exception(failure);
        } catch (const Kind&) {
            return true;
        } catch (...) {
            return false;
        }
    }

private:
    QString _message;
    mutable std::string _what;
};
