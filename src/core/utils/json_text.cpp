#include "core/utils/json_text.h"

#include "core/api/general_exception.h"
#include "core/utils/parallel_runs.h"
#include "core/utils/utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace JsonText {

namespace {

// Below this a list is read in one run: the threads would cost more than they save.
constexpr std::size_t kBytesPerRun = 512 * 1024;

using Json = nlohmann::ordered_json;

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hexadecimal digits at at (moved past them), or false.
bool codeUnit(const char*& at, const char* end, unsigned& unit) {
    if (end - at < 4)
        return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(at[i]);
        if (digit < 0)
            return false;
        unit = unit * 16 + unsigned(digit);
    }
    at += 4;
    return true;
}

// The last object key the parser read before it stopped. Only run once a parse has failed.
// Every value is discarded as it is read: only the key matters, and the library's parser, which looks for discarded
// items in a kept list after each of its objects, would otherwise take time that grows with the square of a list.
std::optional<std::string> lastKeyBefore(std::string_view bytes) {
    std::optional<std::string> key;
    const Json::parser_callback_t track = [&key](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::key && parsed.is_string())
            key = parsed.get<std::string>();
        return false;
    };
    try {
        [[maybe_unused]] const Json read = Json::parse(bytes, track);
    } catch (const Json::exception&) {
    }
    return key;
}

// A direct reader for well-formed text, which is every answer the service gives. It builds the same value the
// library's parser builds (same types, same key order, the last of repeated keys) and gives up on anything it does
// not read plainly: the library's parser then reads the text again and reports the fault.
class FastReader {
public:
    FastReader(const char* begin, const char* end) : _at(begin), _end(end) {}

    bool read(Json& out) {
        _skipSpace();
        if (!_value(out, nullptr, 0))
            return false;
        _skipSpace();
        return _at == _end;
    }

    // A run of list items as listRuns cut it: the items and the commas between them, without the brackets.
    bool readItems(Json& out) { return _items(out, 0, kRunEnd); }

private:
    static constexpr int maxDepth = 256;

    void _skipSpace() {
        while (_at != _end && (*_at == ' ' || *_at == '\n' || *_at == '\r' || *_at == '\t'))
            ++_at;
    }

    bool _literal(const char* word, std::size_t size) {
        if (std::size_t(_end - _at) < size || std::memcmp(_at, word, size) != 0)
            return false;
        _at += size;
        return true;
    }

    // `sibling` is the object read before this one in the same list, if any: while the keys repeat its keys in its
    // order, none of them can be a repeat within this object.
    bool _value(Json& out, const Json* sibling, int depth) {
        if (_at == _end || depth > maxDepth)
            return false;
        switch (*_at) {
        case '{':
            return _object(out, sibling, depth);
        case '[':
            return _array(out, depth);
        case '"': {
            std::string text;
            if (!_string(text))
                return false;
            out = std::move(text);
            return true;
        }
        case 't':
            out = true;
            return _literal("true", 4);
        case 'f':
            out = false;
            return _literal("false", 5);
        case 'n':
            out = nullptr;
            return _literal("null", 4);
        default:
            return _number(out);
        }
    }

    bool _object(Json& out, const Json* sibling, int depth) {
        ++_at;
        out = Json::object();
        auto& members = static_cast<Json::object_t::Container&>(out.get_ref<Json::object_t&>());
        const Json::object_t::Container* previous =
            sibling && sibling->is_object()
                ? &static_cast<const Json::object_t::Container&>(sibling->get_ref<const Json::object_t&>())
                : nullptr;
        bool sameKeys = previous != nullptr;
        if (previous)
            members.reserve(previous->size());
        if (_take('}'))
            return true;
        for (;;) {
            _skipSpace();
            if (_at == _end || *_at != '"')
                return false;
            std::string key;
            if (!_string(key))
                return false;
            if (!_take(':'))
                return false;
            _skipSpace();
            const std::size_t index = members.size();
            sameKeys = sameKeys && index < previous->size() && (*previous)[index].first == key;
            if (!sameKeys) {
                for (const auto& member : members)
                    if (member.first == key)
                        return false; // a repeated key: rare, left to the library
            }
            members.emplace_back(std::move(key), Json());
            if (!_value(members.back().second, nullptr, depth + 1))
                return false;
            const Next next = _afterItem('}');
            if (next != Next::more)
                return next == Next::closed;
        }
    }

    // Skips space and takes c when it comes next.
    bool _take(char c) {
        _skipSpace();
        if (_at == _end || *_at != c)
            return false;
        ++_at;
        return true;
    }

    enum class Next { more, closed, broken };

    // The close of a run of items, which is the end of its text.
    static constexpr char kRunEnd = '\0';

    // What follows an object member or array item: a comma, the close (the closing bracket, or the end of a run's
    // text), or anything else (broken).
    Next _afterItem(char close) {
        if (_take(','))
            return Next::more;
        if (close == kRunEnd) {
            _skipSpace();
            return _at == _end ? Next::closed : Next::broken;
        }
        return _take(close) ? Next::closed : Next::broken;
    }

    bool _array(Json& out, int depth) {
        ++_at;
        if (_take(']')) {
            out = Json::array();
            return true;
        }
        return _items(out, depth, ']');
    }

    // One item or more, each followed by a comma or the close.
    bool _items(Json& out, int depth, char close) {
        out = Json::array();
        auto& items = out.get_ref<Json::array_t&>();
        for (;;) {
            _skipSpace();
            const Json* sibling = items.empty() ? nullptr : &items.back();
            Json item;
            if (!_value(item, sibling, depth + 1))
                return false;
            items.push_back(std::move(item));
            const Next next = _afterItem(close);
            if (next != Next::more)
                return next == Next::closed;
        }
    }

    // One UTF-8 sequence past ASCII, checked as the library checks it (no overlong forms, no surrogates).
    bool _skipSequence() {
        const int length = Utf8::sequenceLength(reinterpret_cast<const unsigned char*>(_at),
                                                reinterpret_cast<const unsigned char*>(_end));
        _at += length;
        return length != 0;
    }

    bool _string(std::string& out) {
        ++_at;
        for (;;) {
            const char* run = _at;
            while (_at != _end && *_at != '"' && *_at != '\\') {
                const auto c = static_cast<unsigned char>(*_at);
                if (c < 0x20)
                    return false;
                if (c < 0x80)
                    ++_at;
                else if (!_skipSequence())
                    return false;
            }
            out.append(run, std::size_t(_at - run));
            if (_at == _end)
                return false;
            if (*_at == '"') {
                ++_at;
                return true;
            }
            ++_at; // the backslash
            if (!readEscape(_at, _end, out))
                return false;
        }
    }

    bool _number(Json& out) {
        const char* start = _at;
        bool whole = true;
        const char* p = numberEnd(_at, _end, whole);
        if (!p)
            return false;
        const bool negative = *start == '-';
        _at = p;
        if (whole) {
            if (negative) {
                std::int64_t value = 0;
                const auto [end, error] = std::from_chars(start, p, value);
                if (error == std::errc() && end == p) {
                    out = value;
                    return true;
                }
            } else {
                std::uint64_t value = 0;
                const auto [end, error] = std::from_chars(start, p, value);
                if (error == std::errc() && end == p) {
                    out = value;
                    return true;
                }
            }
        }
        double value = 0;
        const auto [end, error] = std::from_chars(start, p, value);
        if (error != std::errc() || end != p || !std::isfinite(value))
            return false;
        out = value;
        return true;
    }

    const char* _at;
    const char* _end;
};

// A long list read in runs at once, joined in order into what one run would have built; false (and out untouched)
// when the text is no long list or a run does not read plainly.
bool readInRuns(std::string_view bytes, Json& out) {
    const std::vector<std::string_view> runs = listRuns(bytes);
    if (runs.empty())
        return false;
    std::vector<Json> parts(runs.size());
    std::vector<char> read(runs.size(), 0);
    ParallelRuns::run(int(runs.size()), [&](int i) {
        const std::string_view run = runs[std::size_t(i)];
        FastReader reader(run.data(), run.data() + run.size());
        read[std::size_t(i)] = reader.readItems(parts[std::size_t(i)]);
    });
    if (std::find(read.begin(), read.end(), 0) != read.end())
        return false;
    std::size_t total = 0;
    for (const Json& part : parts)
        total += part.size();
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    items.reserve(total);
    for (Json& part : parts)
        for (Json& item : part.get_ref<Json::array_t&>())
            items.push_back(std::move(item));
    return true;
}

Json parseBytes(std::string_view bytes, const QString& prefix, bool inRuns = true) {
    if (inRuns) {
        Json read;
        if (readInRuns(bytes, read))
            return read;
    }
    {
        Json read;
        FastReader reader(bytes.data(), bytes.data() + bytes.size());
        if (reader.read(read))
            return read;
    }
    std::optional<std::size_t> position;
    try {
        return Json::parse(bytes);
    } catch (const Json::parse_error& error) {
        position = error.byte;
    } catch (const Json::exception&) {
        // A number out of range: no position of its own.
    }
    QString where = position ? QStringLiteral("testo JSON non valido al byte %1").arg(*position)
                             : QStringLiteral("testo JSON non valido");
    const std::optional<std::string> key = lastKeyBefore(bytes);
    // Keys are column names; a long one is no key of ours and is not repeated.
    if (key && key->size() <= 64)
        where += QStringLiteral(", dopo la chiave \"%1\"").arg(QString::fromStdString(*key));
    throw GeneralException(prefix + where);
}

} // namespace

const char* numberEnd(const char* at, const char* end, bool& whole) {
    const auto digits = [&at, end] {
        if (at == end || *at < '0' || *at > '9')
            return false;
        while (at != end && *at >= '0' && *at <= '9')
            ++at;
        return true;
    };
    if (at != end && *at == '-')
        ++at;
    // A whole part with more than one digit does not start with 0.
    if (at != end && *at == '0')
        ++at;
    else if (!digits())
        return nullptr;
    whole = true;
    if (at != end && *at == '.') {
        whole = false;
        ++at;
        if (!digits())
            return nullptr;
    }
    if (at != end && (*at == 'e' || *at == 'E')) {
        whole = false;
        ++at;
        if (at != end && (*at == '+' || *at == '-'))
            ++at;
        if (!digits())
            return nullptr;
    }
    return at;
}

bool readEscape(const char*& at, const char* end, std::string& out) {
    if (at == end)
        return false;
    const char escape = *at++;
    switch (escape) {
    case '"':
    case '\\':
    case '/':
        out += escape;
        return true;
    case 'b':
        out += '\b';
        return true;
    case 'f':
        out += '\f';
        return true;
    case 'n':
        out += '\n';
        return true;
    case 'r':
        out += '\r';
        return true;
    case 't':
        out += '\t';
        return true;
    case 'u': {
        unsigned unit = 0;
        if (!codeUnit(at, end, unit) || (unit >= 0xDC00 && unit <= 0xDFFF))
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned low = 0;
            if (end - at < 2 || at[0] != '\\' || at[1] != 'u')
                return false;
            at += 2;
            if (!codeUnit(at, end, low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, char32_t(unit));
        return true;
    }
    default:
        return false;
    }
}

std::vector<std::string_view> listRuns(std::string_view bytes) {
    const std::size_t open = bytes.find_first_not_of(" \n\r\t");
    const std::size_t close = bytes.find_last_not_of(" \n\r\t");
    if (open == std::string_view::npos || bytes[open] != '[' || bytes[close] != ']' || close <= open)
        return {};
    const std::string_view items = bytes.substr(open + 1, close - open - 1);
    const int runs = ParallelRuns::runsFor(items.size(), kBytesPerRun);
    if (runs < 2)
        return {};
    std::vector<std::string_view> cut;
    std::size_t start = 0;
    for (int i = 1; i < runs; ++i) {
        const std::size_t target = std::max(start, items.size() * std::size_t(i) / std::size_t(runs));
        const std::size_t seam = items.find("},{", target);
        if (seam == std::string_view::npos)
            break;
        cut.push_back(items.substr(start, seam + 1 - start));
        start = seam + 2;
    }
    if (cut.empty())
        return {};
    cut.push_back(items.substr(start));
    return cut;
}

Json parse(const QString& text, const QString& prefix) {
    const std::string bytes = text.toStdString();
    return parseBytes(bytes, prefix);
}

Json parse(const QByteArray& bytes, const QString& prefix) {
    return parseBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())), prefix);
}

Json parseOnThisThread(const QByteArray& bytes, const QString& prefix) {
    return parseBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())), prefix, false);
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

} // namespace JsonText
