#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QVariantList>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Timing, medians and data rows that every benchmark uses.
namespace BenchCommon {

// The middle timing (the upper one of an even count).
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Only warnings and worse reach the terminal: the app's own debug lines would bury the figures.
inline void printWarningsOnly() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtInfoMsg && type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
}

inline double elapsedMs(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// A full two-hour engagement of 2024; the id spreads the start over the year.
inline nlohmann::ordered_json engagementRow(int id, int company) {
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    const QDateTime begin = start.addSecs(qint64(id % 997) * 3600 * 7);
    return {{"EN01_ID", id},
            {"EN01_ID_CM01", company},
            {"EN01_TITLE", "Intervento " + std::to_string(id)},
            {"EN01_DATE_INI", begin.toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString()},
            {"EN01_DATE_END", begin.addSecs(7200).toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString()},
            {"EN01_DEST_NAME", "Cliente " + std::to_string(id % 50)},
            {"EN01_DEST_PHONE", "02 1234567"},
            {"EN01_ADDRESS", "Via Roma " + std::to_string(id) + ", Milano"},
            {"EN01_MAPS", "https://maps.example.com/?q=" + std::to_string(id)},
            {"EN01_NOTE", "Portare il carrello e i documenti di trasporto"},
            {"EN01_ISDELETED", 0},
            {"EN01_COLOR_ENG", "&h001e88e5"},
            {"EN01_ID_DUPLICA", 0}};
}

// A JSON string of the text as the service writes it: quote and backslash escaped, control characters as their
// short escapes where JSON has one, else as \u00XX.
inline void appendString(std::string& out, const unsigned char* text, int size) {
    out += '"';
    for (int i = 0; i < size; ++i) {
        const unsigned char c = text[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            static const char* names[] = {"u0000", "u0001", "u0002", "u0003", "u0004", "u0005", "u0006", "u0007",
                                          "b",     "t",     "n",     "u000b", "f",     "r",     "u000e", "u000f",
                                          "u0010", "u0011", "u0012", "u0013", "u0014", "u0015", "u0016", "u0017",
                                          "u0018", "u0019", "u001a", "u001b", "u001c", "u001d", "u001e", "u001f"};
            out += '\\';
            out += names[c];
        } else {
            out += char(c);
        }
    }
    out += '"';
}

// The floor of a service read: prepare, bind (64-bit integers as such, the rest as text), step and write the rows'
// JSON text into out, nothing else; gives the number of rows. firstColumn, when given, gathers the rows' first
// column, comma-separated.
inline size_t floorRead(sqlite3* db, const std::string& sql, const QVariantList& values, std::string& out,
                        QByteArray* firstColumn = nullptr) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    for (int i = 0; i < int(values.size()); ++i) {
        if (values[i].typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(statement, i + 1, values[i].toLongLong());
        else {
            const QByteArray text = values[i].toString().toUtf8();
            sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    const int columns = sqlite3_column_count(statement);
    std::vector<std::string> keys;
    for (int i = 0; i < columns; ++i)
        keys.push_back('"' + std::string(sqlite3_column_name(statement, i)) + "\":");
    out = "[";
    size_t rows = 0;
    char number[24];
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (firstColumn)
            *firstColumn += (rows ? "," : "") + QByteArray::number(sqlite3_column_int64(statement, 0));
        out += rows++ ? ",{" : "{";
        for (int i = 0; i < columns; ++i) {
            if (i)
                out += ',';
            out += keys[size_t(i)];
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_NULL:
                out += "null";
                break;
            case SQLITE_INTEGER:
                out.append(number, size_t(std::snprintf(number, sizeof number, "%lld",
                                                        (long long)sqlite3_column_int64(statement, i))));
                break;
            default:
                appendString(out, sqlite3_column_text(statement, i), sqlite3_column_bytes(statement, i));
            }
        }
        out += '}';
    }
    out += ']';
    sqlite3_finalize(statement);
    return rows;
}

} // namespace BenchCommon
