/*
 * Decodes an answer in two parallel ways, to QString and to UTF-8 bytes, both steered by
 * charsetOf(). Latin-1 input cannot fail because each byte is a character; ASCII and UTF-8 bodies
 * are checked and throw when a byte does not fit. A change to one function's rules needs the same
 * change in the other, or callers would get different text from one answer.
 */
#include "core/api/http_text.h"

#include "core/api/general_exception.h"
#include "core/utils/utf8.h"

#include <QByteArrayList>
#include <QStringDecoder>

namespace {

enum class Charset { Utf8, Latin1, Ascii };

QByteArray unquoted(QByteArray value) {
    value = value.trimmed();
    // The size test keeps a lone quote, which both starts and ends with one, from being taken for
    // a quoted value.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return value.trimmed().toLower();
}

Charset charsetOf(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    QByteArray charset;
    bool named = false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        const qsizetype eq = parameter.indexOf('=');
        // The first charset parameter decides and later ones are ignored. In "text/html;
        // Charset="UTF-8"" the name is matched without regard to case and the value becomes utf-8.
        if (eq > 0 && parameter.left(eq).trimmed().toLower() == "charset") {
            charset = unquoted(parameter.mid(eq + 1));
            named = true;
            break;
        }
    }
    // The media type matters only when no charset is named: "application/json; charset=x" falls
    // through to Latin-1 at the end, not to UTF-8.
    if (!named)
        return mediaType == "application/json" ? Charset::Utf8 : Charset::Latin1;
    static const QByteArrayList utf8{"utf-8", "utf8"};
    static const QByteArrayList latin1{"iso-8859-1", "iso8859-1", "iso_8859-1", "iso_8859-1:1987",
                                       "latin1",     "latin-1",   "l1",         "iso-ir-100",
                                       "cp819",      "ibm819",    "csisolatin1"};
    static const QByteArrayList ascii{"us-ascii",       "ascii",    "iso646-us",      "us",
                                      "ansi_x3.4-1968", "iso-ir-6", "ansi_x3.4-1986", "iso_646.irv:1991",
                                      "cp367",          "ibm367",   "csascii"};
    if (utf8.contains(charset))
        return Charset::Utf8;
    if (ascii.contains(charset))
        return Charset::Ascii;
    return Charset::Latin1;
}

[[noreturn]] void malformedUtf8() {
    throw GeneralException(QStringLiteral("Risposta non valida: testo UTF-8 malformato"));
}

[[noreturn]] void notAscii() {
    throw GeneralException(QStringLiteral("Risposta non valida: byte non ASCII nel testo"));
}

// Whether the bytes are UTF-8 as the decoder accepts it: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(const QByteArray& bytes) {
    return Utf8::isWellFormed(bytes.constData(), std::size_t(bytes.size()));
}

void requireAscii(const QByteArray& body) {
    for (const char c : body) {
        // Where char is signed, a byte such as 0xE9 is negative and would pass the comparison
        // without the cast.
        if (static_cast<unsigned char>(c) > 0x7f)
            notAscii();
    }
}

} // namespace

QString HttpText::decode(const QByteArray& body, const QByteArray& contentType) {
    switch (charsetOf(contentType)) {
    case Charset::Latin1:
        return QString::fromLatin1(body);
    case Charset::Ascii:
        requireAscii(body);
        return QString::fromLatin1(body);
    case Charset::Utf8:
        break;
    }
    // Stateless makes a sequence cut off at the end of the body an error; otherwise the decoder
    // would hold it back for a next call that does not come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        malformedUtf8();
    return text;
}

QByteArray HttpText::utf8(const QByteArray& body, const QByteArray& contentType) {
    switch (charsetOf(contentType)) {
    case Charset::Latin1:
        // Bytes above 0x7F grow here: 0xE9 becomes the two bytes C3 A9.
        return QString::fromLatin1(body).toUtf8();
    case Charset::Ascii:
        requireAscii(body);
        return body;
    case Charset::Utf8:
        break;
    }
    if (!isUtf8(body))
        malformedUtf8();
    // The decoder drops a leading byte-order mark too.
    if (body.startsWith("\xEF\xBB\xBF"))
        return body.mid(3);
    return body;
}
