#pragma once

#include <QString>

#include <exception>
#include <string>

// A row that cannot become a record: a required value is missing, a value has the wrong kind, or a
// date-time text does not parse. The message names the key and the kinds, never the value, since rows
// carry passwords and tokens (a date-time text that does not parse is quoted, being no secret).
class FormatException : public std::exception {
public:
    explicit FormatException(QString message) : _message(std::move(message)), _what(toString().toStdString()) {}

    const QString& message() const { return _message; }
    QString toString() const { return QStringLiteral("FormatException: ") + _message; }
    const char* what() const noexcept override { return _what.c_str(); }

private:
    QString _message;
    std::string _what;
};
