#include "data/models/record_json.h"

#include "core/database/cache_record_row.h"
#include "core/utils/answer_row.h"
#include "data/models/format_exception.h"

#include <QStringView>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

QString kindName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::boolean:
        return QStringLiteral("boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("integer");
    case Json::value_t::number_float:
        return QStringLiteral("real");
    case Json::value_t::string:
        return QStringLiteral("text");
    case Json::value_t::array:
        return QStringLiteral("list");
    case Json::value_t::object:
        return QStringLiteral("object");
    default:
        return QStringLiteral("other");
    }
}

[[noreturn]] void wrongKind(const char* key, const char* expected, const Json& value) {
    throw FormatException(
        QStringLiteral("%1: expected %2, got %3").arg(QLatin1String(key), QLatin1String(expected), kindName(value)));
}

// The member under key, or null. A record reads its keys in the order the service writes them, and an ordered
// object is searched from its start: so the search starts after the member found last in the same object, which
// makes a whole record's read linear instead of quadratic in its column count. The hint is only where to begin.
const Json* member(const Json& row, const char* key) {
    if (!row.is_object())
        return nullptr;
    const auto& members = row.get_ref<const Json::object_t&>();
    const std::size_t count = members.size();
    thread_local const void* lastObject = nullptr;
    thread_local std::size_t next = 0;
    const std::string_view wanted(key);
    const std::size_t start = lastObject == &members && next < count ? next : 0;
    const auto first = members.begin();
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t at = start + step < count ? start + step : start + step - count;
        const auto& entry = *(first + std::ptrdiff_t(at));
        if (entry.first == wanted) {
            lastObject = &members;
            next = at + 1;
            return &entry.second;
        }
    }
    return nullptr;
}

// Missing keys and nulls both read as nothing; any other value as `read` takes a required one.
template <class Read>
auto whenPresent(const Json& row, const char* key, Read read)
    -> std::optional<std::invoke_result_t<Read, const Json&>> {
    const Json* value = member(row, key);
    if (!value || value->is_null())
        return std::nullopt;
    return read(*value);
}

const Json& required(const Json& row, const char* key, const char* expected) {
    const Json* value = member(row, key);
    if (!value)
        throw FormatException(
            QStringLiteral("%1: missing, expected %2").arg(QLatin1String(key), QLatin1String(expected)));
    if (value->is_null())
        wrongKind(key, expected, *value);
    return *value;
}

int intFromNumber(const char* key, const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const auto v = value.get<std::int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return static_cast<int>(v);
    } else if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return static_cast<int>(v);
    } else if (value.is_number_float()) {
        const double v = std::trunc(value.get<double>());
        if (std::isfinite(v) && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return static_cast<int>(v);
    } else {
        wrongKind(key, "a number", value);
    }
    throw FormatException(QStringLiteral("%1: number out of range").arg(QLatin1String(key)));
}

QString textOf(const char* key, const Json& value) {
    if (!value.is_string())
        wrongKind(key, "a text", value);
    return QString::fromStdString(value.get_ref<const std::string&>());
}

} // namespace

std::optional<bool> boolFromInt(const nlohmann::ordered_json& value) {
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_integer())
        return value.is_number_unsigned() ? value.get<std::uint64_t>() == 1 : value.get<std::int64_t>() == 1;
    if (value.is_number_float())
        return value.get<double>() == 1.0;
    return false;
}

namespace RecordJson {

void requireObject(const Json& row, const char* record) {
    if (!row.is_object())
        throw FormatException(
            QStringLiteral("%1: expected an object, got %2").arg(QLatin1String(record), kindName(row)));
}

int readInt(const Json& row, const char* key) {
    return intFromNumber(key, required(row, key, "a number"));
}

std::optional<int> readOptionalInt(const Json& row, const char* key) {
    return whenPresent(row, key, [key](const Json& value) { return intFromNumber(key, value); });
}

int readStrictInt(const Json& row, const char* key) {
    const Json& value = required(row, key, "an integer");
    if (!value.is_number_integer())
        wrongKind(key, "an integer", value);
    return intFromNumber(key, value);
}

std::optional<double> readOptionalReal(const Json& row, const char* key) {
    return whenPresent(row, key, [key](const Json& value) {
        if (!value.is_number())
            wrongKind(key, "a number", value);
        return value.get<double>();
    });
}

QString readText(const Json& row, const char* key) {
    return textOf(key, required(row, key, "a text"));
}

std::optional<QString> readOptionalText(const Json& row, const char* key) {
    return whenPresent(row, key, [key](const Json& value) { return textOf(key, value); });
}

std::optional<bool> readFlag(const Json& row, const char* key) {
    const Json* value = member(row, key);
    if (!value)
        return std::nullopt;
    return boolFromInt(*value);
}

std::optional<QDateTime> readOptionalDateTime(const Json& row, const char* key) {
    return whenPresent(row, key, [key](const Json& value) {
        const QString text = textOf(key, value);
        try {
            return dateTimeFromText(text);
        } catch (const FormatException& e) {
            throw FormatException(QLatin1String(key) + QStringLiteral(": ") + e.message());
        }
    });
}

Json writeOptionalInt(const std::optional<int>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json writeOptionalReal(const std::optional<double>& value) {
    return value ? Json(static_cast<double>(*value)) : Json(nullptr);
}

Json writeText(const QString& value) {
    return Json(value.toStdString());
}

Json writeOptionalText(const std::optional<QString>& value) {
    return value ? writeText(*value) : Json(nullptr);
}

Json writeFlag(const std::optional<bool>& value) {
    return value ? Json(*value ? 1 : 0) : Json(nullptr);
}

Json writeOptionalDateTime(const std::optional<QDateTime>& value) {
    if (!value || !value->isValid())
        return Json(nullptr);
    return writeText(dateTimeToText(*value));
}

QString dateTimeToText(const QDateTime& value) {
    if (!value.isValid())
        return QString();
    const bool local = value.timeSpec() == Qt::LocalTime;
    const QDateTime v = local ? value : value.toUTC();
    const QDate d = v.date();
    const QTime t = v.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second(), t.msec(), local ? "" : "Z");
}

namespace {

// Reads the service's fixed forms by hand: a regex per value was most of a board load's decoding.
// Over UTF-16 or UTF-8: only ASCII is accepted, so both read the same text alike.
template <class Char> class DateTimeScanner {
public:
    explicit DateTimeScanner(std::basic_string_view<Char> text) : _text(text) {}

    // The old pattern's end also allowed one final line feed.
    bool atEnd() const { return _at == _text.size() || (_at == _text.size() - 1 && _text[_at] == u'\n'); }
    bool take(char16_t c) {
        if (_at < _text.size() && _text[_at] == c) {
            ++_at;
            return true;
        }
        return false;
    }
    bool takeOneOf(char16_t a, char16_t b, char16_t* which = nullptr) {
        if (_at < _text.size() && (_text[_at] == a || _text[_at] == b)) {
            if (which)
                *which = char16_t(_text[_at]);
            ++_at;
            return true;
        }
        return false;
    }
    bool isDigit() const { return _at < _text.size() && _text[_at] >= u'0' && _text[_at] <= u'9'; }
    // Exactly count ASCII digits.
    bool digits(int count, int* value) {
        int v = 0;
        for (int i = 0; i < count; ++i) {
            if (!isDigit())
                return false;
            v = v * 10 + (_text[_at++] - u'0');
        }
        *value = v;
        return true;
    }
    enum class Part { None, Read, Bad };
    // An optional two-digit part after an optional ':' (the minutes, the seconds, the offset's minutes): none when
    // no digit follows, bad when the ':' has no digits after it or the digits are not two.
    Part colonPart(int* value) {
        const bool colon = take(u':');
        if (isDigit())
            return digits(2, value) ? Part::Read : Part::Bad;
        return colon ? Part::Bad : Part::None;
    }
    // One or more digits, of which only the first three count (as milliseconds).
    bool fraction(int* msec) {
        if (!isDigit())
            return false;
        int v = 0;
        int kept = 0;
        while (isDigit()) {
            if (kept < 3) {
                v = v * 10 + (_text[_at] - u'0');
                ++kept;
            }
            ++_at;
        }
        for (; kept < 3; ++kept)
            v *= 10;
        *msec = v;
        return true;
    }

private:
    std::basic_string_view<Char> _text;
    std::size_t _at = 0;
};

// A wall time's fields as one number, digit for digit (yyyy MM dd hh mm ss zzz): two wall times have the same key
// only when their fields are the same.
constexpr qint64 wallKey(int year, int month, int day, int hours, int minutes, int seconds, int msec) {
    return ((((((qint64(year) * 100 + month) * 100 + day) * 100 + hours) * 100 + minutes) * 100 + seconds) * 1000) +
           msec;
}

// Local values by their wall time's key: Qt asks the C library for the zone on every local value it makes, and glibc
// then works the wall time out from the zone's rules each time, while board rows repeat the same starts and ends.
// Open addressing over a table twice the most it keeps, so that a look-up is a step or two in one place; full, it
// starts again empty.
class KnownLocalTimes {
public:
    // size: the slots, a power of two.
    explicit KnownLocalTimes(std::size_t size) : _mask(size - 1), _most(size / 2) {}

    static std::uint64_t hash(qint64 key) { return std::uint64_t(key) * 0x9E3779B97F4A7C15ULL; }

    const QDateTime* find(qint64 key, std::uint64_t hash) const {
        if (_slots.empty())
            return nullptr;
        for (std::size_t at = _place(hash);; at = (at + 1) & _mask) {
            const Slot& slot = _slots[at];
            if (slot.key == key)
                return &slot.value;
            if (slot.key == kEmpty)
                return nullptr;
        }
    }
    void insert(qint64 key, std::uint64_t hash, const QDateTime& value) {
        if (_slots.empty())
            _slots.resize(_mask + 1);
        if (_count == _most) {
            for (Slot& slot : _slots)
                slot.key = kEmpty;
            _count = 0;
        }
        std::size_t at = _place(hash);
        while (_slots[at].key != kEmpty && _slots[at].key != key)
            at = (at + 1) & _mask;
        if (_slots[at].key == kEmpty)
            ++_count;
        _slots[at] = Slot{key, value};
    }

private:
    static constexpr qint64 kEmpty = -1; // no key is negative
    struct Slot {
        qint64 key = kEmpty;
        QDateTime value;
    };
    // The product's high bits mix all of the key's; the top four pick a shared table's part.
    std::size_t _place(std::uint64_t hash) const { return std::size_t(hash >> 24) & _mask; }

    std::size_t _mask;
    std::size_t _most;
    std::vector<Slot> _slots; // made on the first insert
    std::size_t _count = 0;
};

// Each thread's own, looked at first without a lock.
KnownLocalTimes& knownLocalTimes() {
    thread_local KnownLocalTimes known(16384);
    return known;
}

// The values every thread has made, behind it: an answer's runs go to whichever threads are free, so a thread often
// reads rows another one read the time before. In sixteen parts, each with its own lock, so that threads seldom wait
// for each other.
class SharedLocalTimes {
public:
    std::optional<QDateTime> find(qint64 key, std::uint64_t hash) {
        Part& part = _parts[hash >> 60];
        const std::lock_guard lock(part.mutex);
        if (const QDateTime* found = part.known.find(key, hash))
            return *found;
        return std::nullopt;
    }
    void insert(qint64 key, std::uint64_t hash, const QDateTime& value) {
        Part& part = _parts[hash >> 60];
        const std::lock_guard lock(part.mutex);
        part.known.insert(key, hash, value);
    }

private:
    struct Part {
        std::mutex mutex;
        KnownLocalTimes known{4096};
    };
    std::array<Part, 16> _parts;
};

SharedLocalTimes& sharedLocalTimes() {
    static SharedLocalTimes shared;
    return shared;
}

// The local value of a wall time, made once per distinct wall time; key is wallKey of the same fields.
QDateTime localDateTime(qint64 key, const QDate& date, const QTime& time) {
    KnownLocalTimes& known = knownLocalTimes();
    const std::uint64_t hash = KnownLocalTimes::hash(key);
    if (const QDateTime* found = known.find(key, hash))
        return *found;
    SharedLocalTimes& shared = sharedLocalTimes();
    if (const std::optional<QDateTime> found = shared.find(key, hash)) {
        known.insert(key, hash, *found);
        return *found;
    }
    QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid()) {
        // A wall time skipped by a clock change: read it with the offset in force before, as the clocks did.
        const int before = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
        local = QDateTime(date, time, Qt::UTC).addSecs(-before).toLocalTime();
    }
    shared.insert(key, hash, local);
    known.insert(key, hash, local);
    return local;
}

// The key of a text in the form the service and the cache write, "yyyy-MM-ddThh:mm:ss" with or without ".zzz",
// read at fixed places: its digits in their order are wallKey's. None for any other text, which the scanner reads.
template <class Char> std::optional<qint64> plainWallKey(std::basic_string_view<Char> text) {
    const std::size_t size = text.size();
    if (size != 19 && size != 23)
        return std::nullopt;
    if (text[4] != Char('-') || text[7] != Char('-') || text[10] != Char('T') || text[13] != Char(':') ||
        text[16] != Char(':') || (size == 23 && text[19] != Char('.')))
        return std::nullopt;
    static constexpr std::size_t digitPlaces[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22};
    const std::size_t digits = size == 23 ? 17 : 14;
    qint64 key = 0;
    bool bad = false;
    for (std::size_t i = 0; i < digits; ++i) {
        const auto digit = unsigned(text[digitPlaces[i]]) - unsigned('0'); // a byte past '9' or below '0' is over 9
        bad |= digit > 9;
        key = key * 10 + digit;
    }
    if (bad)
        return std::nullopt;
    return size == 23 ? key : key * 1000;
}

// The date-time the text writes, none when it is no such text.
template <class Char> std::optional<QDateTime> scanDateTime(std::basic_string_view<Char> text) {
    if (const std::optional<qint64> key = plainWallKey(text))
        if (const QDateTime* found = knownLocalTimes().find(*key, KnownLocalTimes::hash(*key)))
            return *found;
    DateTimeScanner<Char> scan(text);
    int year = 0, month = 0, day = 0;
    if (!scan.digits(4, &year))
        return std::nullopt;
    scan.take(u'-');
    if (!scan.digits(2, &month))
        return std::nullopt;
    scan.take(u'-');
    if (!scan.digits(2, &day))
        return std::nullopt;

    int hours = 0, minutes = 0, seconds = 0, msec = 0;
    bool zoned = false;
    int offsetSeconds = 0;
    if (scan.takeOneOf(u'T', u' ')) {
        if (!scan.digits(2, &hours))
            return std::nullopt;
        // Minutes, seconds and the fraction each need the one before; a separator without its digits is refused.
        using Part = typename DateTimeScanner<Char>::Part;
        const Part minutePart = scan.colonPart(&minutes);
        if (minutePart == Part::Bad)
            return std::nullopt;
        if (minutePart == Part::Read) {
            const Part secondPart = scan.colonPart(&seconds);
            if (secondPart == Part::Bad)
                return std::nullopt;
            if (secondPart == Part::Read && scan.takeOneOf(u'.', u',') && !scan.fraction(&msec))
                return std::nullopt;
        }
        char16_t sign = 0;
        if (scan.takeOneOf(u'Z', u'z')) {
            zoned = true;
        } else if (scan.takeOneOf(u'+', u'-', &sign)) {
            zoned = true;
            int offsetHours = 0, offsetMinutes = 0;
            if (!scan.digits(2, &offsetHours))
                return std::nullopt;
            if (scan.colonPart(&offsetMinutes) == Part::Bad)
                return std::nullopt;
            if (offsetHours > 23 || offsetMinutes > 59)
                return std::nullopt;
            offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (sign == u'-' ? -1 : 1);
        }
    }
    if (!scan.atEnd())
        return std::nullopt;

    const QDate date(year, month, day);
    QTime time;
    if (hours < 24 && minutes < 60 && seconds < 60)
        time = QTime(hours, minutes, seconds, msec);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (!zoned)
        return localDateTime(wallKey(year, month, day, hours, minutes, seconds, msec), date, time);
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

FormatException badDateTime(const QString& text) {
    // The text itself is not repeated: messages reach the console, and a value is not ours to print.
    return FormatException(QStringLiteral("invalid date-time text of %1 characters").arg(text.size()));
}

// The same from UTF-8 bytes, with no QString made on the way.
QDateTime dateTimeFromUtf8(std::string_view text) {
    if (std::optional<QDateTime> value = scanDateTime(text))
        return *value;
    throw badDateTime(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

} // namespace

QDateTime dateTimeFromText(const QString& text) {
    if (std::optional<QDateTime> value = scanDateTime(
            std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()))))
        return *value;
    throw badDateTime(text);
}

} // namespace RecordJson

namespace {

using RowKind = CacheRecordRow::Kind;

QLatin1String keyName(std::string_view key) {
    return QLatin1String(key.data(), qsizetype(key.size()));
}

QString kindName(RowKind kind) {
    switch (kind) {
    case RowKind::Integer:
        return QStringLiteral("integer");
    case RowKind::Real:
        return QStringLiteral("real");
    case RowKind::Text:
        return QStringLiteral("text");
    default:
        return QStringLiteral("null");
    }
}

[[noreturn]] void wrongKind(std::string_view key, const char* expected, RowKind kind) {
    throw FormatException(
        QStringLiteral("%1: expected %2, got %3").arg(keyName(key), QLatin1String(expected), kindName(kind)));
}

// A column found and its kind, looked up once for both.
struct Cell {
    int column = -1;
    RowKind kind = RowKind::Missing;
};

template <class Row> Cell cellOf(const Row& row, std::string_view key) {
    const int column = row.column(key);
    return Cell{column, row.kind(column)};
}

// The column under key, present and not NULL.
template <class Row> Cell requiredColumn(const Row& row, std::string_view key, const char* expected) {
    const Cell cell = cellOf(row, key);
    if (cell.kind == RowKind::Missing)
        throw FormatException(QStringLiteral("%1: missing, expected %2").arg(keyName(key), QLatin1String(expected)));
    if (cell.kind == RowKind::Null)
        wrongKind(key, expected, cell.kind);
    return cell;
}

// The column under key, none when it is missing or NULL.
template <class Row> std::optional<Cell> presentColumn(const Row& row, std::string_view key) {
    const Cell cell = cellOf(row, key);
    if (cell.kind == RowKind::Missing || cell.kind == RowKind::Null)
        return std::nullopt;
    return cell;
}

template <class Row> int intFromColumn(std::string_view key, const Row& row, Cell cell) {
    if (cell.kind == RowKind::Integer) {
        const qint64 v = row.integer(cell.column);
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return static_cast<int>(v);
    } else if (cell.kind == RowKind::Real) {
        const double v = std::trunc(row.real(cell.column));
        if (std::isfinite(v) && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return static_cast<int>(v);
    } else {
        wrongKind(key, "a number", cell.kind);
    }
    throw FormatException(QStringLiteral("%1: number out of range").arg(keyName(key)));
}

void requireText(std::string_view key, Cell cell) {
    if (cell.kind != RowKind::Text)
        wrongKind(key, "a text", cell.kind);
}

template <class Row> QString textOf(std::string_view key, const Row& row, Cell cell) {
    requireText(key, cell);
    return row.text(cell.column);
}

} // namespace

namespace RecordJson {

template <ColumnRow Row> int readInt(const Row& row, std::string_view key) {
    return intFromColumn(key, row, requiredColumn(row, key, "a number"));
}

template <ColumnRow Row> std::optional<int> readOptionalInt(const Row& row, std::string_view key) {
    const std::optional<Cell> cell = presentColumn(row, key);
    if (!cell)
        return std::nullopt;
    return intFromColumn(key, row, *cell);
}

template <ColumnRow Row> int readStrictInt(const Row& row, std::string_view key) {
    const Cell cell = requiredColumn(row, key, "an integer");
    if (cell.kind != RowKind::Integer)
        wrongKind(key, "an integer", cell.kind);
    return intFromColumn(key, row, cell);
}

template <ColumnRow Row> std::optional<double> readOptionalReal(const Row& row, std::string_view key) {
    const std::optional<Cell> cell = presentColumn(row, key);
    if (!cell)
        return std::nullopt;
    if (cell->kind == RowKind::Integer)
        return double(row.integer(cell->column));
    if (cell->kind != RowKind::Real)
        wrongKind(key, "a number", cell->kind);
    return row.real(cell->column);
}

template <ColumnRow Row> QString readText(const Row& row, std::string_view key) {
    return textOf(key, row, requiredColumn(row, key, "a text"));
}

template <ColumnRow Row> std::optional<QString> readOptionalText(const Row& row, std::string_view key) {
    const std::optional<Cell> cell = presentColumn(row, key);
    if (!cell)
        return std::nullopt;
    return textOf(key, row, *cell);
}

template <ColumnRow Row> std::optional<bool> readFlag(const Row& row, std::string_view key) {
    const Cell cell = cellOf(row, key);
    switch (cell.kind) {
    case RowKind::Missing:
    case RowKind::Null:
        return std::nullopt;
    case RowKind::Integer:
        return row.integer(cell.column) == 1;
    case RowKind::Real:
        return row.real(cell.column) == 1.0;
    default:
        return false;
    }
}

template <ColumnRow Row> std::optional<QDateTime> readOptionalDateTime(const Row& row, std::string_view key) {
    const std::optional<Cell> cell = presentColumn(row, key);
    if (!cell)
        return std::nullopt;
    requireText(key, *cell);
    try {
        // Read off the bytes where they need no unescaping: a board's rows carry four dates each.
        if (const std::optional<std::string_view> bytes = row.utf8(cell->column))
            return dateTimeFromUtf8(*bytes);
        return dateTimeFromText(row.text(cell->column));
    } catch (const FormatException& e) {
        throw FormatException(keyName(key) + QStringLiteral(": ") + e.message());
    }
}

// Both kinds of rows are read by these.
template int readInt(const CacheRecordRow& row, std::string_view key);
template int readInt(const AnswerRow& row, std::string_view key);
template std::optional<int> readOptionalInt(const CacheRecordRow& row, std::string_view key);
template std::optional<int> readOptionalInt(const AnswerRow& row, std::string_view key);
template int readStrictInt(const CacheRecordRow& row, std::string_view key);
template int readStrictInt(const AnswerRow& row, std::string_view key);
template std::optional<double> readOptionalReal(const CacheRecordRow& row, std::string_view key);
template std::optional<double> readOptionalReal(const AnswerRow& row, std::string_view key);
template QString readText(const CacheRecordRow& row, std::string_view key);
template QString readText(const AnswerRow& row, std::string_view key);
template std::optional<QString> readOptionalText(const CacheRecordRow& row, std::string_view key);
template std::optional<QString> readOptionalText(const AnswerRow& row, std::string_view key);
template std::optional<bool> readFlag(const CacheRecordRow& row, std::string_view key);
template std::optional<bool> readFlag(const AnswerRow& row, std::string_view key);
template std::optional<QDateTime> readOptionalDateTime(const CacheRecordRow& row, std::string_view key);
template std::optional<QDateTime> readOptionalDateTime(const AnswerRow& row, std::string_view key);

} // namespace RecordJson
