#include "core/utils/answer_row.h"

#include "core/utils/json_text.h"
#include "core/utils/utf8.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <string.h> // memmem

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Whether none of the eight bytes at at ends a text's plain run: no quote, backslash, control character or byte past
// ASCII. (Each test is exact once no byte has its high bit set, which the first one asks.)
bool plainWord(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto zeroByte = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const std::uint64_t controls = (word - ones * 0x20) & ~word & highs;
    return ((word & highs) | controls | zeroByte(word ^ (ones * '"')) | zeroByte(word ^ (ones * '\\'))) == 0;
}

// Where the plain run of a text that goes on at at ends: the first quote, backslash, control character or byte past
// ASCII, or a point less than eight bytes before the end, from where the bytes are looked at one by one.
const char* plainRunEnd(const char* at, const char* end) {
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // As signed bytes, those past ASCII are below the space too.
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                           _mm_cmplt_epi8(bytes, space));
        if (const int mask = _mm_movemask_epi8(stops))
            return at + __builtin_ctz(unsigned(mask));
        at += 16;
    }
#endif
    while (end - at >= 8 && plainWord(at))
        at += 8;
    return at;
}

// A text's escapes undone; the text was checked when it was read.
std::string unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const char* at = text.data();
    const char* end = at + text.size();
    while (at != end) {
        const char* run = at;
        while (at != end && *at != '\\')
            ++at;
        out.append(run, std::size_t(at - run));
        if (at == end)
            break;
        ++at;
        JsonText::readEscape(at, end, out);
    }
    return out;
}

} // namespace

QString AnswerRow::text(int column) const {
    const Member& member = _members[std::size_t(column)];
    if (member.escaped)
        return QString::fromStdString(unescaped(member.text));
    return _share.text(std::size_t(column), member.key, member.text);
}

bool AnswerRowReader::_object() {
    if (!_take('{'))
        return false;
    std::vector<AnswerRow::Member>& members = _row._members;
    members.clear();
    _row._next = 0;
    _space();
    if (_take('}')) {
        _previousKeys.clear();
        return true;
    }
    // While the keys repeat the row before's in its order, none can be a repeat within this row.
    bool sameKeys = !_previousKeys.empty();
    for (;;) {
        _space();
        AnswerRow::Member member;
        const std::size_t index = members.size();
        // The key the row before had here, byte for byte between its quotes, is that key: it was read and checked
        // there, so its bytes need no second look.
        if (sameKeys && index < _previousKeys.size() && _repeats(_previousKeys[index])) {
            member.key = std::string_view(_at + 1, _previousKeys[index].size());
            _at += member.key.size() + 2;
        } else {
            bool escapedKey = false;
            if (!_string(member.key, escapedKey) || escapedKey)
                return false;
            sameKeys = sameKeys && index < _previousKeys.size() && _previousKeys[index] == member.key;
            if (!sameKeys)
                for (const AnswerRow::Member& before : members)
                    if (before.key == member.key)
                        return false;
        }
        _space();
        if (!_take(':'))
            return false;
        _space();
        if (_at == _end)
            return false;
        if (*_at == '"') {
            member.kind = AnswerRow::Kind::Text;
            if (!_string(member.text, member.escaped))
                return false;
        } else if (*_at == 'n') {
            if (_end - _at < 4 || std::memcmp(_at, "null", 4) != 0)
                return false;
            _at += 4;
            member.kind = AnswerRow::Kind::Null;
        } else if (!_number(member)) {
            return false;
        }
        members.push_back(member);
        _space();
        if (_take(','))
            continue;
        if (!_take('}'))
            return false;
        break;
    }
    if (!sameKeys || members.size() != _previousKeys.size()) {
        _previousKeys.clear();
        for (const AnswerRow::Member& member : members)
            _previousKeys.push_back(member.key);
    }
    return true;
}

bool AnswerRowReader::_repeats(std::string_view key) const {
    const std::size_t size = key.size();
    return std::size_t(_end - _at) >= size + 2 && _at[0] == '"' && _at[size + 1] == '"' &&
           AnswerBytes::same(_at + 1, key.data(), size);
}

// A text as the JSON library accepts it: no control character, well-formed UTF-8, known escapes, paired surrogates.
bool AnswerRowReader::_string(std::string_view& text, bool& escaped) {
    if (!_take('"'))
        return false;
    const char* start = _at;
    escaped = false;
    for (;;) {
        for (;;) {
            _at = plainRunEnd(_at, _end);
            if (_at == _end || *_at == '"' || *_at == '\\')
                break;
            const auto c = static_cast<unsigned char>(*_at);
            if (c < 0x20)
                return false;
            if (c < 0x80) {
                ++_at;
                continue;
            }
            const int length = Utf8::sequenceLength(reinterpret_cast<const unsigned char*>(_at),
                                                    reinterpret_cast<const unsigned char*>(_end));
            if (length == 0)
                return false;
            _at += length;
        }
        if (_at == _end)
            return false;
        if (*_at == '"') {
            text = std::string_view(start, std::size_t(_at - start));
            ++_at;
            return true;
        }
        escaped = true;
        ++_at; // the backslash
        _escape.clear();
        if (!JsonText::readEscape(_at, _end, _escape))
            return false;
    }
}

// The library's kinds: a whole number is an integer (one past 64 bits is given up on), anything with a fraction or
// an exponent a real.
bool AnswerRowReader::_number(AnswerRow::Member& member) {
    const char* start = _at;
    bool whole = true;
    const char* p = JsonText::numberEnd(_at, _end, whole);
    if (!p)
        return false;
    _at = p;
    if (whole) {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(start, p, value);
        if (error != std::errc() || end != p)
            return false;
        member.kind = AnswerRow::Kind::Integer;
        member.integer = value;
        return true;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(start, p, value);
    if (error != std::errc() || end != p || !std::isfinite(value))
        return false;
    member.kind = AnswerRow::Kind::Real;
    member.real = value;
    return true;
}

namespace {
// The first place of needle (two bytes at least) in [at, end), or null. The places where its first and its last
// byte both stand are found 16 at a time, and only those are compared whole: in a list answer a key's quote and
// colon, so far apart, seldom meet but at the key itself.
const char* findNeedle(const char* at, const char* end, const std::string& needle) {
#ifdef __SSE2__
    const std::size_t last = needle.size() - 1;
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i final = _mm_set1_epi8(needle.back());
    while (std::size_t(end - at) >= last + 16) {
        const __m128i heads = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), first);
        const __m128i tails = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + last)), final);
        for (unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(heads, tails))); mask; mask &= mask - 1) {
            const char* candidate = at + __builtin_ctz(mask);
            if (std::memcmp(candidate + 1, needle.data() + 1, last - 1) == 0)
                return candidate;
        }
        at += 16;
    }
#endif
    return static_cast<const char*>(memmem(at, std::size_t(end - at), needle.data(), needle.size()));
}
} // namespace

std::size_t AnswerRows::openingBraces(std::string_view bytes) {
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    std::size_t count = 0;
#ifdef __SSE2__
    const __m128i brace = _mm_set1_epi8('{');
    while (end - at >= 16) {
        // Each step adds 1 (as 0 - (-1)) in the lanes that hold a brace; a lane counts up to 255 before the sums of
        // the lanes are taken.
        __m128i lanes = _mm_setzero_si128();
        for (int step = 0; step < 255 && end - at >= 16; ++step, at += 16)
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), brace));
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += std::size_t(_mm_cvtsi128_si32(sums)) + std::size_t(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; at != end; ++at)
        count += *at == '{';
    return count;
}

std::optional<QList<int>> AnswerRows::integers(const QByteArray& bytes, std::string_view key) {
    // The key between its quotes and its colon: inside a text a quote is escaped, so this is only ever a key.
    const std::string needle = '"' + std::string(key) + "\":";
    QList<int> found;
    const char* at = bytes.constData();
    const char* end = at + bytes.size();
    for (;;) {
        at = findNeedle(at, end, needle);
        if (!at)
            return found;
        at += needle.size();
        while (at != end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r'))
            ++at;
        int value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || (next != end && (*next == '.' || *next == 'e' || *next == 'E')))
            return std::nullopt;
        found.append(value);
        at = next;
    }
}
