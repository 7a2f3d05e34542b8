#pragma once

#include "core/database/cache_record_row.h"
#include "core/utils/text_share.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One object of a list answer, read in place: its keys and values point into the answer's bytes, and a text is
// made a QString only when a record asks for it. It answers as a cache row does (CacheRecordRow), with the kinds
// the same object has as JSON: so a record is built from either by one fromRow.
class AnswerRow {
public:
    using Kind = CacheRecordRow::Kind;

    // The member of that name, -1 when the object has none. Records read their keys in the order the service writes
    // them, so the search starts after the member found last.
    int column(std::string_view name) const;
    Kind kind(int column) const {
        if (column < 0 || column >= int(_members.size()))
            return Kind::Missing;
        return _members[std::size_t(column)].kind;
    }
    qint64 integer(int column) const { return _members[std::size_t(column)].integer; }
    double real(int column) const { return _members[std::size_t(column)].real; }
    // The text unescaped, as the JSON library gives it.
    QString text(int column) const;
    // The text's bytes as they stand in the answer, when they hold no escape.
    std::optional<std::string_view> utf8(int column) const {
        const Member& member = _members[std::size_t(column)];
        if (member.escaped)
            return std::nullopt;
        return member.text;
    }

private:
    friend class AnswerRowReader;
    struct Member {
        std::string_view key;
        Kind kind = Kind::Null;
        qint64 integer = 0;
        double real = 0;
        std::string_view text; // as written, between its quotes
        bool escaped = false;
    };
    std::vector<Member> _members;
    mutable int _next = 0;
    mutable TextShare _share; // texts that repeat down a column, made once per read
};

namespace AnswerBytes {
// Whether the size bytes at a and b are the same: keys are short, and a call to memcmp costs more than comparing
// them eight bytes at a time here.
inline bool same(const char* a, const char* b, std::size_t size) {
    if (size < 8) {
        for (std::size_t i = 0; i < size; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    const auto word = [](const char* at) {
        std::uint64_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    };
    for (std::size_t i = 0; i + 8 < size; i += 8)
        if (word(a + i) != word(b + i))
            return false;
    return word(a + size - 8) == word(b + size - 8); // the last eight, over the word before where they overlap
}
} // namespace AnswerBytes

inline int AnswerRow::column(std::string_view name) const {
    const int count = int(_members.size());
    for (int step = 0; step < count; ++step) {
        const int at = _next + step < count ? _next + step : _next + step - count;
        const std::string_view key = _members[std::size_t(at)].key;
        if (key.size() == name.size() && AnswerBytes::same(key.data(), name.data(), key.size())) {
            _next = at + 1 < count ? at + 1 : 0;
            return at;
        }
    }
    return -1;
}

// Lists of flat objects, the form of every list the service answers: each object's members are texts, numbers and
// nulls. Anything else (a nested value, true or false, a repeated key, a number past 64 bits, text the JSON library
// would refuse) makes the read give up, so that the caller reads the answer the general way and reports what it
// reports there.
namespace AnswerRows {

// Calls take(row) for each object of the list, in order, then gives true; false as soon as the text is not such a
// list (take may have been called for the rows before).
template <class Take> bool read(std::string_view bytes, Take&& take);
// The same for a run of the list's items as JsonText::listRuns cuts them.
template <class Take> bool readItems(std::string_view run, Take&& take);

// The whole numbers written under the key ("EN01_ID") in the list's rows, in their order, found by a scan for the
// key alone: a quick look ahead of the read, which says nothing of the rest of the text. None when a value under the
// key is no whole number of an int.
std::optional<QList<int>> integers(const QByteArray& bytes, std::string_view key);

// How many '{' the text holds, looked at 16 bytes at a time: no fewer than its objects (a brace inside a text adds
// one), and so what a list of its rows reserves.
std::size_t openingBraces(std::string_view bytes);

} // namespace AnswerRows

class AnswerRowReader {
public:
    AnswerRowReader(const char* begin, const char* end) : _at(begin), _end(end) {}

    // '[' items ']' and nothing else but space.
    template <class Take> bool list(Take& take) {
        _space();
        if (!_take('['))
            return false;
        _space();
        if (_take(']')) {
            _space();
            return _at == _end;
        }
        if (!_items(take))
            return false;
        if (!_take(']'))
            return false;
        _space();
        return _at == _end;
    }
    // Items up to the end of the text.
    template <class Take> bool run(Take& take) {
        if (!_items(take))
            return false;
        _space();
        return _at == _end;
    }

private:
    template <class Take> bool _items(Take& take) {
        for (;;) {
            _space();
            if (!_object())
                return false;
            take(static_cast<const AnswerRow&>(_row));
            _space();
            if (!_take(','))
                return true;
        }
    }
    bool _object();
    bool _string(std::string_view& text, bool& escaped);
    // The text ahead is key, quotes and all.
    bool _repeats(std::string_view key) const;
    bool _number(AnswerRow::Member& member);
    void _space() {
        while (_at != _end && (*_at == ' ' || *_at == '\n' || *_at == '\r' || *_at == '\t'))
            ++_at;
    }
    bool _take(char c) {
        if (_at == _end || *_at != c)
            return false;
        ++_at;
        return true;
    }

    const char* _at;
    const char* _end;
    AnswerRow _row;
    std::vector<std::string_view> _previousKeys;
    std::string _escape; // where an escape is checked
};

template <class Take> bool AnswerRows::read(std::string_view bytes, Take&& take) {
    AnswerRowReader reader(bytes.data(), bytes.data() + bytes.size());
    return reader.list(take);
}

template <class Take> bool AnswerRows::readItems(std::string_view run, Take&& take) {
    AnswerRowReader reader(run.data(), run.data() + run.size());
    return reader.run(take);
}
