/*
 * Fetches one board over HTTP in two rounds: engagements, resources and side tables first, then
 * links in batches built from the engagement ids, so the second round cannot start before the
 * first is parsed. Each body goes through RowReader, which pushes keys and scalars into a sink,
 * and the sink picks by key the struct field or SQLite parameter that takes the value. The struct
 * sinks append to vectors held by one Result. The finished cells hold indexes into its engagement
 * vector, so that vector must keep its order. With a database handle, some bodies are read a
 * second time for writing.
 */
#pragma once

// The floor of a board's load: the same GETs the board sends, over plain QNetworkAccessManager requests, each answer
// read by a SAX parser straight into plain structs (a date-time read by hand, one zone lookup per distinct day), and
// the resource x day cell map built and sorted. Optionally the same rows written into a SQLite file through the C
// API, one transaction per answer, as the app's cache write-through does.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace BoardLoadFloor {

// A row that carries no active flag, or a null one, keeps the default and counts as active,
// because the reader passes nothing to the sink for a null.
struct Resource {
    int id = 0;
    std::string name;
    bool active = true;
};

// The instants mean something only when their flag is set: 0 is itself a valid epoch time, so a
// missing date could not be told from 1 January 1970 by the number alone.
struct Engagement {
    int id = 0;
    std::string title, destination, note, color;
    qint64 startMs = 0, endMs = 0;
    qint64 startDay = 0; // Julian day of the start's wall date
    bool hasStart = false, hasEnd = false;
};

struct Link {
    int engagement = 0, resource = 0;
};

// Epoch milliseconds of a wall time, one zone lookup per distinct day (a clock-change day asks Qt each time).
class Instants {
public:
    // Adds the milliseconds of the day to the day's cached start. That sum is right only when the
    // day has 24 hours, so a day of another length is cached as -1 and goes through QDateTime. A
    // day of 23 hours spans 82800000 ms, not 86400000, and takes that slower way. Days before 1970
    // start below zero and take it too.
    qint64 at(qint64 julian, int msOfDay) {
        auto it = _days.find(julian);
        if (it == _days.end()) {
            const QDate date = QDate::fromJulianDay(julian);
            const qint64 start = date.startOfDay().toMSecsSinceEpoch();
            const qint64 next = date.addDays(1).startOfDay().toMSecsSinceEpoch();
            it = _days.insert(julian, next - start == 86400000 ? start : -1);
        }
        if (*it >= 0)
            return *it + msOfDay;
        return QDateTime(QDate::fromJulianDay(julian), QTime::fromMSecsSinceStartOfDay(msOfDay)).toMSecsSinceEpoch();
    }

private:
    QHash<qint64, qint64> _days;
};

// "yyyy-MM-ddTHH:mm:ss.zzz" into a Julian day and milliseconds of the day.
inline bool wallTime(const std::string& text, qint64& julian, int& msOfDay) {
    // 19 characters reach to the end of the seconds. A shorter text is refused before the outputs
    // are touched, and the caller then leaves its flag unset.
    if (text.size() < 19)
        return false;
    // Reads count digits from a fixed position, so the separators between the fields are never
    // looked at.
    const auto n = [&](size_t at, size_t count) {
        int v = 0;
        for (size_t i = 0; i < count; ++i)
            v = v * 10 + (text[at + i] - '0');
        return v;
    };
    julian = QDate(n(0, 4), n(5, 2), n(8, 2)).toJulianDay();
    // For "2025-03-03T06:15:00.000" this gives (6 * 60 + 15) * 60 * 1000 = 22500000. Milliseconds
    // count only when all three digits are there, at 23 characters or more.
    msOfDay = ((n(11, 2) * 60 + n(14, 2)) * 60 + n(17, 2)) * 1000 + (text.size() >= 23 ? n(20, 3) : 0);
    return true;
}

// A reader for a list of flat objects, the service's answer form: every scalar of a row goes to the sink with its
// key, texts unescaped. It reads only that form (a nested value or anything malformed stops it, and it says so).
template <class Sink> class RowReader {
public:
    // Keeps pointers into the caller's bytes and a reference to the sink, so both must outlive the
    // reader.
    RowReader(const char* at, const char* end, Sink& sink) : _at(at), _end(end), _sink(sink) {}

    // Walks the list once and stops at the first thing it cannot read. Rows already handed to the
    // sink stay there, so false means a partial result, not an empty one. An empty list is a
    // success with no rows.
    bool read() {
        _space();
        if (!_take('['))
            return false;
        _space();
        if (_take(']'))
            return true;
        for (;;) {
            _space();
            if (!_row())
                return false;
            _space();
            if (_take(','))
                continue;
            return _take(']');
        }
    }

private:
    void _space() {
        while (_at != _end && (*_at == ' ' || *_at == '\n' || *_at == '\r' || *_at == '\t'))
            ++_at;
    }
    bool _take(char c) {
        if (_at != _end && *_at == c) {
            ++_at;
            return true;
        }
        return false;
    }
    // Leaves the unescaped text in out and the position after the closing quote. Runs without a
    // backslash are appended in one piece. Clearing out first also makes it fit for reuse after a
    // sink has moved its content away.
    bool _string(std::string& out) {
        if (!_take('"'))
            return false;
        out.clear();
        for (;;) {
            const char* run = _at;
            while (_at != _end && *_at != '"' && *_at != '\\')
                ++_at;
            out.append(run, size_t(_at - run));
            if (_at == _end)
                return false;
            if (*_at++ == '"')
                return true;
            if (_at == _end)
                return false;
            const char e = *_at++;
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                if (_end - _at < 4)
                    return false;
                unsigned code = 0;
                std::from_chars(_at, _at + 4, code, 16);
                _at += 4;
                if (code < 0x80) {
                    out += char(code);
                } else if (code < 0x800) {
                    out += char(0xC0 | (code >> 6));
                    out += char(0x80 | (code & 0x3F));
                } else {
                    out += char(0xE0 | (code >> 12));
                    out += char(0x80 | ((code >> 6) & 0x3F));
                    out += char(0x80 | (code & 0x3F));
                }
                break;
            }
            default:
                out += e;
            }
        }
    }
    // Calls begin before the first key and end after the closing brace. A row that breaks off gets
    // no end, so a sink that works in end, such as InsertSink, does not store it.
    bool _row() {
        if (!_take('{'))
            return false;
        _sink.begin();
        _space();
        if (_take('}')) {
            _sink.end();
            return true;
        }
        for (;;) {
            _space();
            if (!_string(_key))
                return false;
            _space();
            if (!_take(':'))
                return false;
            _space();
            if (_at == _end)
                return false;
            if (*_at == '"') {
                if (!_string(_text))
                    return false;
                _sink.text(_key, _text);
            } else if (*_at == 'n') {
                _at += 4;
            } else if (*_at == 't' || *_at == 'f') {
                _sink.integer(_key, *_at == 't' ? 1 : 0);
                _at += *_at == 't' ? 4 : 5;
            } else {
                // A nested value has no number characters, so nothing is consumed here and the
                // check for ',' or '}' below ends the read. A point or an exponent sends the value
                // to real, even when it is whole: 12 goes to integer, 12.0 to real.
                const char* start = _at;
                bool whole = true;
                while (_at != _end && (std::isdigit(static_cast<unsigned char>(*_at)) || *_at == '-' || *_at == '+' ||
                                       *_at == '.' || *_at == 'e' || *_at == 'E')) {
                    whole = whole && *_at != '.' && *_at != 'e' && *_at != 'E';
                    ++_at;
                }
                if (whole) {
                    std::int64_t v = 0;
                    std::from_chars(start, _at, v);
                    _sink.integer(_key, v);
                } else {
                    double v = 0;
                    std::from_chars(start, _at, v);
                    _sink.real(_key, v);
                }
            }
            _space();
            if (_take(','))
                continue;
            if (!_take('}'))
                return false;
            _sink.end();
            return true;
        }
    }

    const char* _at;
    const char* _end;
    Sink& _sink;
    std::string _key, _text;
};

// Builds a reader over the body for one pass. The body is used in place, without a copy, and a
// failure is reported on stderr as well as returned.
template <class Sink> bool readRows(const QByteArray& body, Sink& sink) {
    RowReader<Sink> reader(body.constData(), body.constData() + body.size(), sink);
    const bool read = reader.read();
    if (!read)
        std::fprintf(stderr, "floor: an answer is not a list of flat rows\n");
    return read;
}

// Shared by vehicles and employees: the key names come from the caller, so one sink serves both
// tables. Each begin appends a row, and the value calls then fill the last one. Text arrives as a
// non-const reference so that it can be moved out.
struct ResourceSink {
    std::vector<Resource>& out;
    std::string idKey, nameKey, activeKey;
    void begin() { out.emplace_back(); }
    void end() {}
    void integer(const std::string& key, std::int64_t value) {
        if (key == idKey)
            out.back().id = int(value);
        else if (key == activeKey)
            out.back().active = value == 1;
    }
    void real(const std::string&, double) {}
    void text(const std::string& key, std::string& value) {
        if (key == nameKey)
            out.back().name = std::move(value);
    }
};

// Converts dates while reading, through the Instants of the whole load, so that rows on the same
// day share one zone lookup. A date that wallTime refuses leaves its flag false, and cellsOf then
// skips the engagement.
struct EngagementSink {
    std::vector<Engagement>& out;
    Instants& instants;
    void begin() { out.emplace_back(); }
    void end() {}
    void integer(const std::string& key, std::int64_t value) {
        if (key == "EN01_ID")
            out.back().id = int(value);
    }
    void real(const std::string&, double) {}
    void text(const std::string& key, std::string& value) {
        Engagement& e = out.back();
        if (key == "EN01_DATE_INI" || key == "EN01_DATE_END") {
            qint64 julian = 0;
            int ms = 0;
            if (!wallTime(value, julian, ms))
                return;
            const qint64 instant = instants.at(julian, ms);
            if (key == "EN01_DATE_INI") {
                e.startMs = instant;
                // The wall day is kept beside the instant because the cells are keyed by local
                // day, which would need another zone lookup to get back from the milliseconds.
                e.startDay = julian;
                e.hasStart = true;
            } else {
                e.endMs = instant;
                e.hasEnd = true;
            }
        } else if (key == "EN01_TITLE") {
            e.title = std::move(value);
        } else if (key == "EN01_DEST_NAME") {
            e.destination = std::move(value);
        } else if (key == "EN01_NOTE") {
            e.note = std::move(value);
        } else if (key == "EN01_COLOR_ENG") {
            e.color = std::move(value);
        }
    }
};

// The keys are given by the caller because the vehicle and employee link tables differ in their
// prefix. An id that never arrives stays 0.
struct LinkSink {
    std::vector<Link>& out;
    std::string engagementKey, resourceKey;
    void begin() { out.emplace_back(); }
    void end() {}
    void integer(const std::string& key, std::int64_t value) {
        if (key == engagementKey)
            out.back().engagement = int(value);
        else if (key == resourceKey)
            out.back().resource = int(value);
    }
    void real(const std::string&, double) {}
    void text(const std::string&, std::string&) {}
};

// Binds each row's values to one INSERT OR REPLACE of the columns the table has (others are dropped, as the app's
// cache drops them). Rows repeat the first row's keys in its order; a null leaves its slot unbound.
struct InsertSink {
    sqlite3* db = nullptr;
    std::string table;
    std::vector<std::string> keys; // the first row's
    std::vector<int> parameter;    // per key: its parameter, or 0 when the table has no such column
    sqlite3_stmt* statement = nullptr;
    bool firstRow = true;
    size_t column = 0;
    struct Held {
        int kind; // 0 text, 1 integer, 2 real
        std::string text;
        std::int64_t integer;
        double real;
    };
    std::vector<Held> held; // the first row's values, bound once its keys are known

    void begin() { column = 0; }
    // Runs once, at the end of the first row, when its keys are known. For keys A, X, B and a
    // table without X, parameter becomes 1, 0, 2 and the text ends in (A,B) VALUES (?,?). When no
    // key is known the text is not valid SQL and statement stays null.
    void prepare() {
        std::vector<std::string> names;
        sqlite3_stmt* info = nullptr;
        sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &info, nullptr);
        while (sqlite3_step(info) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
        sqlite3_finalize(info);
        std::string sql = "INSERT OR REPLACE INTO " + table + " (", marks;
        int count = 0;
        for (const std::string& key : keys) {
            const bool known = std::find(names.begin(), names.end(), key) != names.end();
            parameter.push_back(known ? ++count : 0);
            if (known) {
                sql += (count > 1 ? "," : "") + key;
                marks += count > 1 ? ",?" : "?";
            }
        }
        sql += ") VALUES (" + marks + ")";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    }
    // Parameters count from 1, so 0 can stand for a column the table lacks. SQLITE_TRANSIENT makes
    // SQLite copy the text, which is needed because the value passed in may be a temporary gone
    // before the step.
    void bind(int at, const Held& value) {
        if (at <= 0)
            return;
        if (value.kind == 1)
            sqlite3_bind_int64(statement, at, value.integer);
        else if (value.kind == 2)
            sqlite3_bind_double(statement, at, value.real);
        else
            sqlite3_bind_text(statement, at, value.text.data(), int(value.text.size()), SQLITE_TRANSIENT);
    }
    void end() {
        if (firstRow) {
            prepare();
            for (size_t i = 0; i < held.size(); ++i)
                bind(parameter[i], held[i]);
            firstRow = false;
        }
        if (!statement)
            return;
        sqlite3_step(statement);
        sqlite3_reset(statement);
        // Reset alone keeps the old bindings. Clearing them makes a null in the next row go in as
        // NULL instead of repeating this row's value.
        sqlite3_clear_bindings(statement);
    }
    void value(const std::string& key, Held v) {
        // The first row cannot be bound as it arrives, because the INSERT text depends on all its
        // keys. It is held until end has prepared the statement.
        if (firstRow) {
            keys.push_back(key);
            held.push_back(std::move(v));
            return;
        }
        while (column < keys.size() && keys[column] != key)
            ++column;
        if (column < keys.size())
            bind(parameter[column++], v);
    }
    void integer(const std::string& key, std::int64_t v) { value(key, Held{1, {}, v, 0}); }
    void real(const std::string& key, double v) { value(key, Held{2, {}, 0, v}); }
    void text(const std::string& key, std::string& v) { value(key, Held{0, std::move(v), 0, 0}); }
    ~InsertSink() { sqlite3_finalize(statement); }
};

// One cached table of the floor's own: the columns the answers carry, all untyped.
inline void writeRows(sqlite3* db, const std::string& table, const QByteArray& body) {
    // One transaction around all the rows spares SQLite a commit, with its file sync, for each
    // row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    InsertSink sink;
    sink.db = db;
    sink.table = table;
    readRows(body, sink);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

struct Cells {
    QHash<qint64, std::vector<int>> byPlace; // (resource << 32 | Julian day) -> engagement indexes, by start
    size_t placed = 0;
};

struct Result {
    std::vector<Resource> resources;
    std::vector<Engagement> engagements;
    std::vector<Link> links;
    Cells cells;
    int requests = 0;
};

// The cell map: each link's engagement on its start day and each further whole 24 hours, each cell by start.
inline Cells cellsOf(const std::vector<Engagement>& engagements, const std::vector<Link>& links) {
    // Maps an engagement id to its index, so that each link finds its engagement without a search.
    // If an id occurs twice, the later row wins.
    QHash<int, int> byId;
    byId.reserve(qsizetype(engagements.size()));
    for (size_t i = 0; i < engagements.size(); ++i)
        byId.insert(engagements[i].id, int(i));
    Cells cells;
    cells.byPlace.reserve(qsizetype(links.size() * 2));
    for (const Link& link : links) {
        const auto found = byId.constFind(link.engagement);
        if (found == byId.constEnd())
            continue;
        const Engagement& e = engagements[size_t(*found)];
        if (!e.hasStart || !e.hasEnd)
            continue;
        // Whole days past the start: 30 hours are 108000000 ms, which divides to 1 and fills two
        // cells, while 2 hours give 0 and fill one. An end that lies a day or more before the
        // start gives a negative count and no cell.
        const qint64 last = (e.endMs - e.startMs) / 86400000;
        for (qint64 i = 0; i <= last; ++i) {
            std::vector<int>& cell = cells.byPlace[(qint64(link.resource) << 32) | (e.startDay + i)];
            // An engagement linked twice to the same resource appears once in the cell, and placed
            // counts it once.
            if (std::find(cell.begin(), cell.end(), *found) == cell.end()) {
                cell.push_back(*found);
                ++cells.placed;
            }
        }
    }
    // Sorted after all links are in, since links come in no promised order. Engagements with the
    // same start may stand in either order.
    for (auto it = cells.byPlace.begin(); it != cells.byPlace.end(); ++it)
        std::sort(it->begin(), it->end(),
                  [&](int a, int b) { return engagements[size_t(a)].startMs < engagements[size_t(b)].startMs; });
    return cells;
}

// The requests of one board's load, as the repositories write them and in the order the board sends them.
struct Requests {
    QString root, key;
    bool vehicle = true;
    int company = 1;
    QString windowFirst, windowLast; // yyyy-MM-dd

    // The positions matter: load reads engagements at 0, resources at 1 and holidays at 4. Both
    // branches add two requests, so the holidays keep their place for vehicles and employees
    // alike.
    QStringList first() const {
        const QString c = QString::number(company);
        QStringList list;
        list << "EN01_ENGAGEMENTS?EN01_ID_CM01=" + c + "&EN01_ISDELETED=0&EN01_DATE_INI_between=" + windowFirst + "," +
                    windowLast;
        if (vehicle)
            list << "VE01_VEHICLES?VE01_ID_CM01=" + c + "&VE01_ISDELETED=0&order_by=VE01_POSITION+ASC&limit=9999"
                 << "LK04_LINKS_VE01_CM02?LK04_ID_CM01=" + c;
        else
            list << "EM01_EMPLOYEES?EM01_ID_CM01=" + c +
                        "&EM01_ISDELETED=0&EM01_HIDDEN=0&EM01_ISADMIN_in=0,1&order_by=EM01_POSITION ASC&limit=9999"
                 << "LK03_LINKS_EM01_CM02?LK03_ID_CM01=" + c;
        list << "CM01_COMPANY/" + c
             << "CM03_HOLIDAYS?CM03_ID_CM01=" + c + "&order_by=CM03_MONTH ASC, CM03_DAY ASC&limit=999";
        return list;
    }
    QStringList links(const std::vector<Engagement>& engagements) const {
        const QString p = vehicle ? "LK02" : "LK01";
        const QString table = vehicle ? "LK02_LINKS_EN01_VE01" : "LK01_LINKS_EN01_EM01";
        QStringList list;
        // Asks for the links of at most 500 engagements per request, which bounds the URL length.
        // 1203 engagements give batches of 500, 500 and 203, and none give no request.
        for (size_t from = 0; from < engagements.size(); from += 500) {
            QString ids;
            for (size_t i = from; i < std::min(engagements.size(), from + 500); ++i)
                ids += (i > from ? "," : "") + QString::number(engagements[i].id);
            list << table + "?" + p + "_ID_CM01=" + QString::number(company) + "&" + p + "_ISDELETED=0&limit=9999&" +
                        p + "_ID_EN01_in=" + ids;
        }
        return list;
    }
};

// Sends the GETs at once and gives their bodies in order.
inline std::vector<QByteArray> getAll(QNetworkAccessManager& http, const Requests& r, const QStringList& endpoints) {
    std::vector<QNetworkReply*> replies;
    for (const QString& endpoint : endpoints) {
        // TolerantMode encodes the blanks that the order_by parts carry.
        QNetworkRequest request(QUrl(r.root + "/" + endpoint, QUrl::TolerantMode));
        request.setRawHeader("Content-Type", "application/json; charset=UTF-8");
        request.setRawHeader("X-Api-Key", r.key.toUtf8());
        replies.push_back(http.get(request));
    }
    std::vector<QByteArray> bodies;
    for (QNetworkReply* reply : replies) {
        // A reply may have finished while the loop waited for an earlier one. Its finished signal
        // has then already gone out, and waiting for it would never end.
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        bodies.push_back(reply->readAll());
        reply->deleteLater();
    }
    return bodies;
}

// The caller owns http and cache, and a null cache skips the writing. With 10,000 engagements it
// sends 5 requests and then 20 for links, so requests becomes 25.
inline Result load(QNetworkAccessManager& http, const Requests& r, sqlite3* cache = nullptr) {
    Result result;
    Instants instants;
    const QStringList first = r.first();
    const std::vector<QByteArray> bodies = getAll(http, r, first);
    result.requests = int(first.size());
    ResourceSink resources{result.resources, r.vehicle ? "VE01_ID" : "EM01_ID", r.vehicle ? "VE01_NAME" : "EM01_NAME",
                           r.vehicle ? "VE01_ISACTIVE" : "EM01_ISACTIVE"};
    readRows(bodies[1], resources);
    EngagementSink engagements{result.engagements, instants};
    readRows(bodies[0], engagements);
    if (cache) {
        writeRows(cache, r.vehicle ? "VE01_VEHICLES" : "EM01_EMPLOYEES", bodies[1]);
        writeRows(cache, "EN01_ENGAGEMENTS", bodies[0]);
        writeRows(cache, "CM03_HOLIDAYS", bodies[4]);
    }

    const QStringList linkRequests = r.links(result.engagements);
    const std::vector<QByteArray> linkBodies = getAll(http, r, linkRequests);
    result.requests += int(linkRequests.size());
    const std::string p = r.vehicle ? "LK02" : "LK01";
    LinkSink links{result.links, p + "_ID_EN01", p + (r.vehicle ? "_ID_VE01" : "_ID_EM01")};
    for (const QByteArray& body : linkBodies) {
        readRows(body, links);
        if (cache)
            writeRows(cache, r.vehicle ? "LK02_LINKS_EN01_VE01" : "LK01_LINKS_EN01_EM01", body);
    }

    result.cells = cellsOf(result.engagements, result.links);
    return result;
}

} // namespace BoardLoadFloor
