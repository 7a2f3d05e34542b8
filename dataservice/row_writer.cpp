#include "row_writer.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Exactly the well-formed UTF-8 that the JSON writer accepts (no overlong forms, surrogates or code points past
// U+10FFFF).
bool isWellFormedUtf8(const unsigned char* s, size_t size) {
    size_t i = 0;
    while (i < size) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else
            return false;
        if (i + extra >= size)
            return false;
        if (s[i + 1] < low || s[i + 1] > high)
            return false;
        for (size_t k = 2; k <= extra; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return false;
        i += extra + 1;
    }
    return true;
}

// A JSON string as nlohmann's dump() writes it: control characters escaped (short forms where JSON has them, else
// \u00xx in lower case), everything else as it is.
template <class Out> void appendString(Out& out, const char* text, size_t size) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text + plain, qsizetype(i - plain));
        plain = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(text + plain, qsizetype(size - plain));
    out += '"';
}

// How many bytes from the start need neither escaping nor a UTF-8 check: ASCII other than the control characters,
// '"' and '\\'. Eight bytes at a time; a word that holds any other byte is looked at byte by byte.
size_t plainPrefix(const char* text, size_t size) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto hasZero = [](std::uint64_t w) { return (w - ones) & ~w & highs; };
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text + i, sizeof w);
        const std::uint64_t special =
            (w & highs) | ((w - 0x20 * ones) & ~w & highs) | hasZero(w ^ ('"' * ones)) | hasZero(w ^ ('\\' * ones));
        if (special)
            break;
    }
    for (; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
            break;
    }
    return i;
}

} // namespace

RowWriter::Keys RowWriter::keysOf(const QList<ColumnInfo>& columns, bool (*leftOut)(const QString& name)) {
    Keys keys;
    keys.reserve(size_t(columns.size()));
    for (const ColumnInfo& column : columns) {
        QByteArray key;
        if (leftOut && leftOut(column.name)) {
            keys.push_back(key);
            continue;
        }
        key += ',';
        appendString(key, column.jsonName.data(), column.jsonName.size());
        key += ':';
        keys.push_back(std::move(key));
    }
    return keys;
}

RowWriter::RowWriter(const Keys& keys, qsizetype expectedSize) : _keys(keys) {
    if (expectedSize > 0)
        grow(expectedSize);
}

RowWriter& RowWriter::operator+=(const char* text) {
    return append(text, qsizetype(std::strlen(text)));
}

QByteArray RowWriter::take() {
    _bytes.resize(_at ? _at - _bytes.data() : 0);
    // The answer may wait in a socket for long: it keeps no room from its growth (shrunk in place).
    if (_bytes.capacity() - _bytes.size() > _bytes.size() / 8)
        _bytes.squeeze();
    _at = _end = nullptr;
    return std::move(_bytes);
}

void RowWriter::grow(qsizetype size) {
    if (_end - _at >= size)
        return;
    const qsizetype used = _at ? _at - _bytes.data() : 0;
    // The first reservation is the size asked for (the expected size, when known); growth past it doubles.
    const qsizetype wanted = used == 0 && _bytes.isEmpty() ? qMax<qsizetype>(256, size) : (used + size) * 2;
    _bytes.reserve(wanted); // exactly this much (a resize alone would round it up once more)
    _bytes.resize(wanted);
    _at = _bytes.data() + used;
    _end = _bytes.data() + _bytes.size();
}

size_t RowWriter::appendRows(sqlite3* connection, sqlite3_stmt* statement) {
    size_t count = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (count++)
            *this += ',';
        *this += '{';
        qsizetype skip = 1; // the first member's comma
        for (int i = 0; i < int(_keys.size()); ++i) {
            const QByteArray& key = _keys[size_t(i)];
            if (key.isEmpty())
                continue;
            append(key.constData() + skip, key.size() - skip);
            skip = 0;
            appendValue(statement, i);
        }
        *this += '}';
    }
    if (rc != SQLITE_DONE)
        throw std::runtime_error(
            QStringLiteral("Cannot read rows: %1").arg(QString::fromUtf8(sqlite3_errmsg(connection))).toStdString());
    return count;
}

// One value of the current row, with the kind SQLite holds it in, written as the JSON tree of the same value would
// be dumped (texts that are not well-formed UTF-8 take the way they always took: through SQLite's UTF-16 reading).
void RowWriter::appendValue(sqlite3_stmt* statement, int i) {
    switch (sqlite3_column_type(statement, i)) {
    case SQLITE_NULL:
        append("null", 4);
        return;
    case SQLITE_INTEGER: {
        constexpr qsizetype longest = 20; // "-9223372036854775808"
        if (_end - _at < longest)
            grow(longest);
        _at = std::to_chars(_at, _at + longest, sqlite3_column_int64(statement, i)).ptr;
        return;
    }
    case SQLITE_FLOAT: {
        // The digits the tree's dump writes (its shortest round-trip form, null for what is not finite), without a
        // tree and a string around them.
        const double value = sqlite3_column_double(statement, i);
        if (!std::isfinite(value)) {
            append("null", 4);
            return;
        }
        constexpr qsizetype longest = 64; // the dump's own buffer
        if (_end - _at < longest)
            grow(longest);
        _at = nlohmann::detail::to_chars(_at, _at + longest, value);
        return;
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
        const int size = sqlite3_column_bytes(statement, i);
        const std::string text = nlohmann::json(std::string(bytes ? bytes : "", size_t(size))).dump();
        append(text.data(), qsizetype(text.size()));
        return;
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        const size_t size = size_t(sqlite3_column_bytes(statement, i));
        if (appendText(text, size))
            return;
        const auto* wide = static_cast<const QChar*>(sqlite3_column_text16(statement, i));
        const std::string utf8 = QString(wide, sqlite3_column_bytes16(statement, i) / 2).toStdString();
        appendString(*this, utf8.data(), utf8.size());
    }
    }
}

// A text that is well-formed UTF-8, as the tree would dump it; false (and nothing written) for any other.
bool RowWriter::appendText(const char* text, size_t size) {
    const size_t plain = plainPrefix(text, size);
    if (plain == size) {
        // The common case: copied whole between its quotes.
        if (_end - _at < qsizetype(size) + 2)
            grow(qsizetype(size) + 2);
        *_at++ = '"';
        std::memcpy(_at, text, size);
        _at += size;
        *_at++ = '"';
        return true;
    }
    // What precedes the first byte that is not plain is ASCII, which no UTF-8 sequence spans.
    if (!isWellFormedUtf8(reinterpret_cast<const unsigned char*>(text + plain), size - plain))
        return false;
    appendString(*this, text, size);
    return true;
}
