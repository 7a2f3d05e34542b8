#pragma once

#include <QByteArray>
#include <QString>

// Turns the bytes of an HTTP answer into text by its Content-Type: UTF-8 for JSON without a charset, the named
// charset when it is UTF-8, ISO-8859-1 or US-ASCII, ISO-8859-1 otherwise. Bytes that are not valid in that
// encoding throw GeneralException, so a damaged answer is never read as text.
namespace HttpText {
QString decode(const QByteArray& body, const QByteArray& contentType);
// The same text as UTF-8 bytes, by the same rules: a UTF-8 answer is checked and handed on as it came (without a
// leading byte-order mark), the others are converted.
QByteArray utf8(const QByteArray& body, const QByteArray& contentType);
} // namespace HttpText
