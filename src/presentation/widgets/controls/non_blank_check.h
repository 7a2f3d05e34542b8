#pragma once

#include <QString>

#include <optional>

// The check of a field that must hold more than blanks; otherwise it gives its message.
class NonBlankCheck {
public:
    explicit NonBlankCheck(QString message) : _message(std::move(message)) {}

    std::optional<QString> operator()(const QString& text) const {
        if (text.trimmed().isEmpty())
            return _message;
        return std::nullopt;
    }

private:
    QString _message;
};
