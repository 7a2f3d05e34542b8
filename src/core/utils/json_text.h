#pragma once

#include <QByteArray>
#include <QString>

#include <string>

#include <nlohmann/json.hpp>

// Decodes a body of JSON text. A failure is a GeneralException of `prefix` followed by where the text broke off:
// the byte position and the last key read before it. It never quotes the text itself, which may hold secrets
// (a truncated company answer ends inside its cloud-drive token).
namespace JsonText {

nlohmann::ordered_json parse(const QString& text, const QString& prefix);
// The same for UTF-8 bytes as they came from the socket.
nlohmann::ordered_json parse(const QByteArray& bytes, const QString& prefix);
// Appends one code point (a \u escape read back) as UTF-8.
void appendUtf8(std::string& out, char32_t code);

} // namespace JsonText
