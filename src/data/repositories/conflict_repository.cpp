/*
 * Finds which of the asked employees and vehicles are already booked on engagements that overlap a
 * given span. Two reads fetch the company's candidate engagements, an exact test on instants keeps
 * the clashing ones, two more reads fetch their links, and the booked resources are then read by
 * id. RowScanner walks the large answers in place and hands out a few fields and pointers to each
 * row's text, so the candidate bodies must stay alive until the engagements are built. Each
 * answer's row count is checked against the limit.
 */
#include "data/repositories/conflict_repository.h"

#include "core/api/general_exception.h"
#include "core/utils/json_text.h"
#include "core/utils/task_group.h"
#include "data/models/record_json.h"
#include "data/repositories/detail/repository_helper.h"

#include <QHash>
#include <QSet>

#include <array>
#include <charconv>
#include <exception>
#include <string>
#include <string_view>

namespace {

// In seconds, the unit addSecs takes.
constexpr qint64 oneDay = 86400;

// Repeated ids are dropped and the first place of each is kept: 5, 3, 5 gives 5, 3.
QList<int> distinct(const QList<int>& ids) {
    QList<int> result;
    QSet<int> seen;
    for (int id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            result.append(id);
        }
    return result;
}

// Candidates and links are many and only a few of their fields matter: their answers are read straight from the
// bytes (no tree, no copy per row), each row's text kept so that only the engagements the result holds are built,
// by the records' own mapping.
const QString kMethod = QString::fromUtf8("checkResourceConflicts");

// Each request built here ends with this limit, and the rows of its answer are then counted
// against it by checkLimit.
QString limitText() {
    return QString::fromUtf8("&limit=") + QString::number(RepositoryHelper::rowLimit());
}

[[noreturn]] void invalid(const QString& what) {
    throw GeneralException(QString::fromUtf8("Risposta del server non valida: ") + what);
}

// Absent is the starting kind, so a key the row lacks can be told from one set to null. Other
// stands for true, false, objects and lists, whose text is checked but not kept.
struct Scalar {
    enum class Kind { Absent, Null, Number, Text, Other };
    Kind kind = Kind::Absent;
    double number = 0;
    std::string text;
};

// A row's own JSON text inside its body.
struct RowText {
    // Points from the opening brace to just past the closing one and owns nothing: it is valid
    // only while the body's bytes stay alive and unchanged.
    const char* begin = nullptr;
    const char* end = nullptr;
};

// Walks a JSON list of objects, checking the whole text as a JSON reader would, and hands on for each row the
// fields asked for (absent ones as such) and the row's text. The bytes are UTF-8 already checked by the client.
class RowScanner {
public:
    // Only pointers into the body are taken, so the body must outlive the scanner and each RowText
    // it hands out. The position moves forward only, so one scanner serves one call of rows.
    explicit RowScanner(const QByteArray& body)
        : _start(body.constData()), _at(body.constData()), _end(body.constData() + body.size()) {}

    // Calls visit once a row, with the fields in the order of names, and returns how many rows
    // there were, those the visitor ignores included. A break further on in the text throws after
    // the earlier rows were already visited, so what a visitor gathered counts only once this
    // returns.
    template <size_t N, class Visit> qsizetype rows(const std::array<std::string_view, N>& names, Visit visit) {
        _space();
        // A body that is not a list is still walked to its end, so that broken text is reported as
        // broken and a sound value such as {} as not being a list.
        if (_at == _end || *_at != '[') {
            _skipValue(0);
            _space();
            if (_at != _end)
                _fail();
            invalid(QString::fromUtf8("attesa una lista"));
        }
        ++_at;
        qsizetype count = 0;
        if (!_closes(']')) {
            std::string key;
            do {
                _space();
                if (_peek() != '{') {
                    _skipValue(0);
                    invalid(QString::fromUtf8("atteso un oggetto"));
                }
                // The start is taken before stepping over the brace, so that the row's text can
                // later be parsed as an object by itself.
                const char* rowBegin = _at++;
                // Made anew for each row: a key this row lacks stays Absent instead of keeping the
                // previous row's value.
                std::array<Scalar, N> fields;
                if (!_closes('}')) {
                    do {
                        _space();
                        // The key is decoded before it is compared, so one written with escapes
                        // still matches its plain name.
                        _string(&key);
                        _space();
                        _expect(':');
                        _space();
                        size_t found = N;
                        for (size_t i = 0; i < N; ++i)
                            if (names[i] == key) {
                                found = i;
                                break;
                            }
                        if (found < N)
                            fields[found] = _scalar(); // a repeated key: the last one counts
                        else
                            _skipValue(0);
                    } while (_another('}'));
                }
                // The closing brace has just been taken, so the position is the end of the row's
                // text.
                visit(fields, RowText{rowBegin, _at});
                ++count;
            } while (_another(']'));
        }
        // Only white space may follow the list; "[] x" fails at the x.
        _space();
        if (_at != _end)
            _fail();
        return count;
    }

private:
    // As the other reads word it: where the text broke off, never the text itself.
    [[noreturn]] void _fail() const {
        // Bytes are counted from 1: a fault at the very first byte is reported as byte 1.
        invalid(QString::fromUtf8("testo JSON non valido al byte %1").arg(_at - _start + 1));
    }
    // The end of the text reads as a zero byte, which matches no JSON character, so callers can
    // compare without testing for the end first.
    char _peek() const { return _at == _end ? '\0' : *_at; }
    void _space() {
        while (_at != _end && (*_at == ' ' || *_at == '\t' || *_at == '\n' || *_at == '\r'))
            ++_at;
    }
    void _expect(char c) {
        if (_peek() != c)
            _fail();
        ++_at;
    }
    // Just after an opening bracket: whether its close follows at once (and is taken).
    bool _closes(char close) {
        _space();
        if (_peek() != close)
            return false;
        ++_at;
        return true;
    }
    // After an item: true when a ',' brings another, false when the close ends them; anything else breaks the text.
    bool _another(char close) {
        _space();
        // Only the comma is taken, and the caller then reads an item. A comma before the close, as
        // in "[{},]", therefore fails there, because a bracket starts no value.
        if (_peek() == ',') {
            ++_at;
            return true;
        }
        _expect(close);
        return false;
    }
    void _literal(std::string_view word) {
        // The length is compared first so that the view never reaches past the end of the body.
        if (size_t(_end - _at) < word.size() || std::string_view(_at, word.size()) != word)
            _fail();
        _at += word.size();
    }
    int _hex4() {
        if (_end - _at < 4)
            _fail();
        int value = 0;
        for (int i = 0; i < 4; ++i, ++_at) {
            const char c = *_at;
            // Each digit shifts the earlier ones up by four bits: 00e9 gives 14 and then 14 * 16 +
            // 9 = 233.
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= c - '0';
            else if (c >= 'a' && c <= 'f')
                value |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value |= c - 'A' + 10;
            else
                _fail();
        }
        return value;
    }
    // A string, decoded into out when given.
    void _string(std::string* out) {
        _expect('"');
        if (out)
            out->clear();
        for (;;) {
            const char* run = _at;
            // Plain characters are taken as one run and appended together. The cast matters where
            // char is signed: bytes of multi-byte characters would be negative there and look like
            // control characters.
            while (_at != _end && *_at != '"' && *_at != '\\' && static_cast<unsigned char>(*_at) >= 0x20)
                ++_at;
            if (out)
                out->append(run, size_t(_at - run));
            if (_at == _end)
                _fail();
            const char c = *_at++;
            if (c == '"')
                return;
            // Besides the quote and the backslash only a control character below 0x20 ends a run,
            // and JSON allows that in a string only as an escape.
            if (c != '\\')
                _fail();
            if (_at == _end)
                _fail();
            const char escape = *_at++;
            char plain = 0;
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                plain = escape;
                break;
            case 'b':
                plain = '\b';
                break;
            case 'f':
                plain = '\f';
                break;
            case 'n':
                plain = '\n';
                break;
            case 'r':
                plain = '\r';
                break;
            case 't':
                plain = '\t';
                break;
            case 'u': {
                char32_t code = char32_t(_hex4());
                // The second half of a surrogate pair cannot come first; a first half must be
                // followed at once by an escaped second one.
                if (code >= 0xDC00 && code <= 0xDFFF)
                    _fail();
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (_end - _at < 2 || _at[0] != '\\' || _at[1] != 'u')
                        _fail();
                    _at += 2;
                    const char32_t low = char32_t(_hex4());
                    if (low < 0xDC00 || low > 0xDFFF)
                        _fail();
                    // Each half brings ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                if (out)
                    JsonText::appendUtf8(*out, code);
                // The character is already appended, so this goes on with the next run and passes
                // over the append of plain below the switch.
                continue;
            }
            default:
                _fail();
            }
            if (out)
                *out += plain;
        }
    }
    // The JSON grammar is walked by hand first, because from_chars alone would also take forms
    // JSON forbids, such as leading zeros.
    double _number() {
        const char* begin = _at;
        const auto digits = [&] {
            const char* from = _at;
            while (_at != _end && *_at >= '0' && *_at <= '9')
                ++_at;
            if (_at == from)
                _fail();
        };
        if (_peek() == '-')
            ++_at;
        // After a leading 0 no further digit is taken: 012 ends after the 0, and the caller then
        // fails on the 1, where it wants a comma or a close.
        if (_peek() == '0')
            ++_at;
        else
            digits();
        if (_peek() == '.') {
            ++_at;
            digits();
        }
        if (_peek() == 'e' || _peek() == 'E') {
            ++_at;
            if (_peek() == '+' || _peek() == '-')
                ++_at;
            digits();
        }
        double value = 0;
        // from_chars reads a decimal point whatever the locale is, and it must use up exactly the
        // characters walked above.
        const auto [end, error] = std::from_chars(begin, _at, value);
        if (end != _at || error != std::errc()) // beyond a double: no value to compare
            _fail();
        return value;
    }
    Scalar _scalar() {
        Scalar value;
        switch (_peek()) {
        case '"':
            value.kind = Scalar::Kind::Text;
            _string(&value.text);
            break;
        case 'n':
            _literal("null");
            value.kind = Scalar::Kind::Null;
            break;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            value.kind = Scalar::Kind::Number;
            value.number = _number();
            break;
        // Text that starts no value at all also lands here, and _skipValue fails on it.
        default:
            value.kind = Scalar::Kind::Other;
            _skipValue(0);
        }
        return value;
    }
    void _skipValue(int depth) {
        // Each nested level is one more recursion, so the bound keeps deeply nested text from
        // using up the stack. Depths up to 512 pass and 513 fails.
        if (depth > 512)
            _fail();
        switch (_peek()) {
        case '"':
            _string(nullptr);
            return;
        case 'n':
            _literal("null");
            return;
        case 't':
            _literal("true");
            return;
        case 'f':
            _literal("false");
            return;
        case '{':
        case '[': {
            // The closing bracket is chosen while the position is still on the opening one; it
            // also tells whether keys must be read before the values.
            const char close = *_at == '{' ? '}' : ']';
            const bool object = close == '}';
            ++_at;
            if (_closes(close))
                return;
            do {
                _space();
                if (object) {
                    _string(nullptr);
                    _space();
                    _expect(':');
                    _space();
                }
                _skipValue(depth + 1);
            } while (_another(close));
            return;
        }
        case '\0':
            _fail();
        default:
            if (_peek() == '-' || (_peek() >= '0' && _peek() <= '9')) {
                _number();
                return;
            }
            _fail();
        }
    }

    const char* _start;
    const char* _at;
    const char* _end;
};

// The key serves the error text only. A fraction is cut off, so 12.7 gives 12; an absent or null
// field throws.
int intOf(const Scalar& value, const char* key) {
    if (value.kind != Scalar::Kind::Number)
        invalid(QString::fromUtf8("%1 manca o non è un numero").arg(QLatin1String(key)));
    return int(value.number);
}

// Only the number 1 means deleted; an absent or null flag, or one sent as text, counts as live.
bool deletedOf(const Scalar& value) {
    return value.kind == Scalar::Kind::Number && value.number == 1.0;
}

// Local wall times as instants with one zone lookup per distinct day: a day without a clock change has one offset
// from its first to its last millisecond. Days with a change, and texts of other forms, go through the records'
// own reading, which has the rules for skipped and repeated times.
class LocalInstants {
public:
    // Milliseconds since the epoch; none for an absent or null field.
    std::optional<qint64> of(const Scalar& value, const char* key) {
        if (value.kind == Scalar::Kind::Absent || value.kind == Scalar::Kind::Null)
            return std::nullopt;
        if (value.kind != Scalar::Kind::Text)
            invalid(QString::fromUtf8("%1 non è una data").arg(QLatin1String(key)));
        // No value from the quick reading means that it does not apply, not that the text is
        // wrong: the slower reading below decides.
        if (const std::optional<qint64> quick = _stored(value.text))
            return quick;
        return RecordJson::dateTimeFromText(QString::fromStdString(value.text)).toMSecsSinceEpoch();
    }

private:
    // The form the service stores: "2024-05-10T10:00:00.000", local.
    std::optional<qint64> _stored(const std::string& text) {
        // The length is tested first, which keeps each fixed position below inside the text.
        if (text.size() != 23 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
            text[16] != ':' || text[19] != '.')
            return std::nullopt;
        bool ok = true;
        // A character that is no digit only clears ok and the reading goes on, so the numbers mean
        // something only after ok is tested.
        const auto number = [&](int from, int length) {
            int result = 0;
            for (int i = from; i < from + length; ++i) {
                const char c = text[size_t(i)];
                if (c < '0' || c > '9')
                    ok = false;
                result = result * 10 + (c - '0');
            }
            return result;
        };
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const int hours = number(11, 2), minutes = number(14, 2), seconds = number(17, 2), msec = number(20, 3);
        // Out-of-range values are not refused here: a time of 24:00:00.000 or a 30 February is
        // left to the records' own reading. The milliseconds need no test, since three digits
        // cannot exceed 999.
        if (!ok || !date.isValid() || hours > 23 || minutes > 59 || seconds > 59)
            return std::nullopt;
        const std::optional<int> offset = _offset(date);
        if (!offset)
            return std::nullopt;
        constexpr qint64 unixDay = 2440588; // 1970-01-01
        // The wall time is counted as if it were UTC and the offset is then taken away.
        // 1970-01-02T01:00:00.000 at an offset of 3600 seconds gives 86400000 + 3600000 - 3600000
        // = 86400000.
        return (date.toJulianDay() - unixDay) * 86400000 + ((hours * 60 + minutes) * 60 + seconds) * 1000 + msec -
               qint64(*offset) * 1000;
    }
    // The offset from UTC in seconds that holds for the whole local day, or none when the day has
    // no single one.
    std::optional<int> _offset(const QDate& date) {
        const auto known = _days.constFind(date.toJulianDay());
        if (known != _days.constEnd())
            return *known;
        const QTime first(0, 0);
        const QTime last(23, 59, 59, 999);
        const QDateTime from(date, first, Qt::LocalTime);
        const QDateTime to(date, last, Qt::LocalTime);
        std::optional<int> offset;
        // Both ends must exist as written, share one offset and lie a full day apart. On a day of
        // 23 hours the offsets differ and the distance is 82799999, so no offset is given.
        if (from.isValid() && to.isValid() && from.time() == first && to.time() == last &&
            from.offsetFromUtc() == to.offsetFromUtc() && to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch() == 86399999)
            offset = from.offsetFromUtc();
        // A day without a single offset is stored too, as none, so its zone lookup is not repeated
        // for the next text of that day.
        _days.insert(date.toJulianDay(), offset);
        return offset;
    }

    QHash<qint64, std::optional<int>> _days;
};

Engagement engagementOf(const RowText& text) {
    RepositoryHelper::Row row;
    try {
        row = RepositoryHelper::Row::parse(text.begin, text.end);
    } catch (const RepositoryHelper::Row::exception&) {
        invalid(QString::fromUtf8("testo JSON non valido")); // a number beyond range
    }
    return Engagement::fromJson(row);
}

// One live link, for employees and vehicles alike: the resource is booked on the engagement.
struct Booking {
    int engagementId = 0;
    int resourceId = 0;
};

// Asked for live links only; one that still says it is deleted books nothing.
QList<Booking> bookings(const QByteArray& body, const std::array<std::string_view, 3>& keys) {
    QList<Booking> list;
    // The keys must come in the order engagement id, resource id, deleted flag, since the fields
    // are read by place. The count includes the deleted links passed over, because the limit
    // applies to the rows of the answer.
    const qsizetype count = RowScanner(body).rows(keys, [&](const std::array<Scalar, 3>& fields, const RowText&) {
        if (deletedOf(fields[2]))
            return;
        // The keys are views of string literals, so data() ends in a zero byte, as the error text
        // of intOf needs.
        list.append(Booking{intOf(fields[0], keys[0].data()), intOf(fields[1], keys[1].data())});
    });
    // An answer cut at the row limit would hide clashes, so it fails instead.
    RepositoryHelper::checkLimit(kMethod, count);
    return list;
}

template <class Record> QList<Record> records(const QByteArray& body) {
    // These records go whole into the result, so the answer is decoded as a tree instead of being
    // scanned for a few fields.
    const RepositoryHelper::Row rows = RepositoryHelper::decodeList(body);
    RepositoryHelper::checkLimit(kMethod, qsizetype(rows.size()));
    QList<Record> list;
    list.reserve(qsizetype(rows.size()));
    for (const auto& row : rows)
        list.append(Record::fromJson(row));
    return list;
}

// Each busy resource once, where its first link puts it, with the engagement of its last link, so that only the
// engagements that end up in the result are built.
QList<Booking> picks(const QList<Booking>& links, const QSet<int>& busy, const QHash<int, RowText>& clashing) {
    QList<Booking> chosen;
    // Holds each resource's index in chosen, which stays right when an append moves the list's
    // items in memory.
    QHash<int, qsizetype> places;
    for (const Booking& link : links) {
        // The second test guarantees that each chosen engagement has its row text, without which
        // engagementOf would have nothing to parse.
        if (!busy.contains(link.resourceId) || !clashing.contains(link.engagementId))
            continue;
        const auto place = places.constFind(link.resourceId);
        if (place != places.constEnd()) {
            // Links of engagement 1 to resource 7, 1 to 8 and 2 to 7 give resource 7 with
            // engagement 2, then resource 8 with engagement 1.
            chosen[*place].engagementId = link.engagementId;
            continue;
        }
        places.insert(link.resourceId, chosen.size());
        chosen.append(link);
    }
    return chosen;
}

// The asked resources that a link books on a clashing engagement, read by id from `byId`, each with the
// engagement picks gives it.
template <class Record, class Conflict, class EngagementFor>
QCoro::Task<QList<Conflict>> conflicts(ApiClient& api, const char* byId, const QList<int>& asked,
                                       const QList<Booking>& links, const QHash<int, RowText>& clashingRows,
                                       const EngagementFor& engagementFor) {
    // The lists, the rows and engagementFor come in by reference and are used again after the
    // await below, so the caller must keep them alive until this task has ended.
    QSet<int> booked;
    for (const auto& link : links)
        booked.insert(link.resourceId);
    // Only asked resources that some link books are read, in the order they were asked for.
    QList<int> busyIds;
    for (int id : asked)
        if (booked.contains(id))
            busyIds.append(id);
    QList<Conflict> found;
    // Without this the request would go out with an empty id filter.
    if (busyIds.isEmpty())
        co_return found;
    const QSet<int> busy(busyIds.begin(), busyIds.end());
    QHash<int, Record> recordsById;
    const QString endpoint = QString::fromUtf8(byId) + RepositoryHelper::idList(busyIds) + limitText();
    auto read = api.getBytes(endpoint);
    const QByteArray body = co_await read;
    for (Record& record : records<Record>(body))
        recordsById.insert(record.id, std::move(record));
    // An id the service sent no record for drops out here, so the lookup below always finds a
    // record instead of making a default one.
    QSet<int> present;
    for (auto it = recordsById.cbegin(); it != recordsById.cend(); ++it)
        if (busy.contains(it.key()))
            present.insert(it.key());
    // The result follows the order of the links, not the order in which the resources were asked
    // for.
    for (const Booking& pick : picks(links, present, clashingRows))
        found.append({recordsById.value(pick.resourceId), engagementFor(pick.engagementId)});
    co_return found;
}

// Both end just before the filter's value: conflicts appends the id list and then the limit.
const char* const kEmployeesById = "EM01_EMPLOYEES?EM01_ID_in=";
const char* const kVehiclesById = "VE01_VEHICLES?VE01_ID_in=";

} // namespace

// For a span from 09:00 to 11:00 on 10 May, with no clock change near, the window is 9 to 11 May.
// The first read asks for starts within it; the second for starts from 1900-01-01 to 8 May whose
// end is later than 09:00 on 9 May.
QList<QString> ConflictRepository::candidateEndpoints(int companyId, const QDateTime& start, const QDateTime& end) {
    const QString company = QString::fromUtf8("EN01_ENGAGEMENTS?EN01_ID_CM01=") + QString::number(companyId) +
                            QString::fromUtf8("&EN01_ISDELETED=0");
    // A day of margin on every bound keeps the window sound whatever zone the stored texts were written in; the
    // exact test is made on the records.
    const QDate firstDay = start.addSecs(-oneDay).toLocalTime().date();
    const QDate lastDay = end.addSecs(oneDay).toLocalTime().date();
    const QString inWindow = company + QString::fromUtf8("&EN01_DATE_INI_between=") +
                             firstDay.toString(QString::fromUtf8("yyyy-MM-dd")) + QLatin1Char(',') +
                             lastDay.toString(QString::fromUtf8("yyyy-MM-dd")) + limitText();
    // Engagements that started before the window and may still run into the span. An end bound is needed for
    // them, so those without an end (which cannot reach back into the span) are left to the window read.
    const QString earlier =
        company + QString::fromUtf8("&EN01_DATE_INI_between=1900-01-01,") +
        firstDay.addDays(-1).toString(QString::fromUtf8("yyyy-MM-dd")) + QString::fromUtf8("&EN01_DATE_END_gt=") +
        start.addSecs(-oneDay).toLocalTime().toString(QString::fromUtf8("yyyy-MM-dd HH:mm:ss")) + limitText();
    return {inWindow, earlier};
}

QCoro::Task<ConflictCheckResult>
ConflictRepository::checkResourceConflicts(int companyId, std::optional<int> excludeEngagementId, QDateTime start,
                                           QDateTime end, QList<int> employeeIds, QList<int> vehicleIds) {
    const QList<int> askedEmployees = distinct(employeeIds);
    const QList<int> askedVehicles = distinct(vehicleIds);
    // With no resource asked for, the answer is empty before the dates are looked at, so invalid
    // dates raise only when there is something to check.
    if (askedEmployees.isEmpty() && askedVehicles.isEmpty())
        co_return ConflictCheckResult{};
    if (!start.isValid() || !end.isValid())
        throw GeneralException(QString::fromUtf8("Date dell'intervento non valide"));

    ApiClient& api = _api;
    const QList<QString> endpoints = candidateEndpoints(companyId, start, end);
    // Both requests are started before either is awaited, so they run side by side.
    std::vector<QCoro::Task<QByteArray>> reads;
    for (const QString& endpoint : endpoints)
        reads.push_back(api.getBytes(endpoint));
    auto allReads = awaitAll(std::move(reads));
    // These bodies must stay unchanged until the last engagement is built: clashingRows holds
    // pointers into their bytes, not copies.
    const std::vector<QByteArray> bodies = co_await allReads;

    // The visitor below reads the fields by place, so this order must match its indexes 0 to 3.
    const std::array<std::string_view, 4> candidateKeys{"EN01_ID", "EN01_DATE_INI", "EN01_DATE_END", "EN01_ISDELETED"};
    // The span is compared in milliseconds since the epoch, so the zone its date-times carry does
    // not matter.
    const qint64 startMs = start.toMSecsSinceEpoch();
    const qint64 endMs = end.toMSecsSinceEpoch();
    LocalInstants instants;
    QList<int> clashingIds;
    QHash<int, RowText> clashingRows;
    QSet<int> seen;
    for (const QByteArray& body : bodies) {
        const qsizetype count =
            RowScanner(body).rows(candidateKeys, [&](const std::array<Scalar, 4>& fields, const RowText& text) {
                const int id = intOf(fields[0], "EN01_ID");
                // An engagement can come in both answers; the first row with its id counts and
                // later ones are passed over.
                if (seen.contains(id))
                    return;
                seen.insert(id);
                // Lets an engagement that is already stored be checked without clashing with
                // itself.
                if (excludeEngagementId && id == *excludeEngagementId)
                    return;
                const std::optional<qint64> ini = instants.of(fields[1], "EN01_DATE_INI");
                // Without a start the engagement has no place in time and cannot clash.
                if (!ini || deletedOf(fields[3]))
                    return;
                // An engagement without an end is treated as a single moment at its start.
                const qint64 candidateEnd = instants.of(fields[2], "EN01_DATE_END").value_or(*ini);
                // Touching ends do not clash. Against 10:00 to 11:00, one from 09:00 to 10:00 is
                // free and one from 10:59 to 12:00 clashes; one without an end clashes when it
                // starts at 10:30 but not at 10:00.
                if (*ini < endMs && candidateEnd > startMs) {
                    clashingIds.append(id);
                    clashingRows.insert(id, text);
                }
            });
        RepositoryHelper::checkLimit(kMethod, count);
    }
    // No clashing engagement means no link can matter, so the link reads, whose id filter would be
    // empty, are not made.
    if (clashingIds.isEmpty())
        co_return ConflictCheckResult{};

    QHash<int, Engagement> engagementsById; // built when first needed
    // Shared by the employee and vehicle parts, so an engagement that books several resources is
    // parsed once. It is returned by value, since a later insert may move the hash's entries.
    const auto engagementFor = [&](int id) {
        auto built = engagementsById.constFind(id);
        if (built == engagementsById.constEnd())
            built = engagementsById.insert(id, engagementOf(clashingRows.value(id)));
        return *built;
    };

    const QString ids = RepositoryHelper::idList(clashingIds);
    QByteArray employeeLinksBody;
    QByteArray vehicleLinksBody;
    {
        const QString employeeLinksEndpoint = QString::fromUtf8("LK01_LINKS_EN01_EM01?LK01_ID_EN01_in=") + ids +
                                              QString::fromUtf8("&LK01_ISDELETED=0") + limitText();
        const QString vehicleLinksEndpoint = QString::fromUtf8("LK02_LINKS_EN01_VE01?LK02_ID_EN01_in=") + ids +
                                             QString::fromUtf8("&LK02_ISDELETED=0") + limitText();
        std::vector<QCoro::Task<QByteArray>> linkReads;
        // The order here fixes the places in the answer: employees at 0 and vehicles at 1, as they
        // are taken out below.
        linkReads.push_back(api.getBytes(employeeLinksEndpoint));
        linkReads.push_back(api.getBytes(vehicleLinksEndpoint));
        auto allLinkReads = awaitAll(std::move(linkReads));
        std::vector<QByteArray> linkBodies = co_await allLinkReads;
        employeeLinksBody = std::move(linkBodies[0]);
        vehicleLinksBody = std::move(linkBodies[1]);
    }
    const QList<Booking> employeeLinks =
        bookings(employeeLinksBody, {"LK01_ID_EN01", "LK01_ID_EM01", "LK01_ISDELETED"});
    const QList<Booking> vehicleLinks = bookings(vehicleLinksBody, {"LK02_ID_EN01", "LK02_ID_VE01", "LK02_ISDELETED"});

    // When no asked employee is booked this ends without a request and gives an empty list; the
    // same holds for the vehicles below.
    auto employeeRead = conflicts<Employee, ConflictCheckResult::EmployeeConflict>(
        api, kEmployeesById, askedEmployees, employeeLinks, clashingRows, engagementFor);
    QList<ConflictCheckResult::EmployeeConflict> employeeConflicts = co_await employeeRead;
    // Starts once the employee part has ended, and finds the engagements built for it already in
    // engagementsById.
    auto vehicleRead = conflicts<Vehicle, ConflictCheckResult::VehicleConflict>(
        api, kVehiclesById, askedVehicles, vehicleLinks, clashingRows, engagementFor);
    QList<ConflictCheckResult::VehicleConflict> vehicleConflicts = co_await vehicleRead;
    co_return ConflictCheckResult(std::move(employeeConflicts), std::move(vehicleConflicts));
}
