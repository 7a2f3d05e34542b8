#pragma once

// The floor of an offline board: a C read of the resource, window and link rows from the app's cache file (the
// sqlite3 C API, each row into a plain struct of board_load_floor.h, dates read by hand) and the sorted cell map built.
#include "board_load_floor.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace OfflineBoardFloor {

// Each row of a statement handed to a sink of the floor's (board_load_floor.h), column by column.
template <class Sink>
inline void stepInto(sqlite3* db, const std::string& sql, const std::vector<qint64>& integers,
                     const std::vector<std::string>& texts, Sink& sink) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db));
        return;
    }
    int at = 1;
    for (qint64 value : integers)
        sqlite3_bind_int64(statement, at++, value);
    for (const std::string& value : texts)
        sqlite3_bind_text(statement, at++, value.c_str(), int(value.size()), SQLITE_STATIC);
    const int columns = sqlite3_column_count(statement);
    std::vector<std::string> keys;
    for (int i = 0; i < columns; ++i)
        keys.emplace_back(sqlite3_column_name(statement, i));
    std::string text;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        sink.begin();
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                sink.integer(keys[size_t(i)], sqlite3_column_int64(statement, i));
                break;
            case SQLITE_FLOAT:
                sink.real(keys[size_t(i)], sqlite3_column_double(statement, i));
                break;
            default:
                text.assign(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                            size_t(sqlite3_column_bytes(statement, i)));
                sink.text(keys[size_t(i)], text);
            }
        }
        sink.end();
    }
    sqlite3_finalize(statement);
}

// The floor: the resources, the window's engagements and the links of those engagements from the cache file.
// It keeps its connection from round to round with the page cache the app's cache keeps, as the app does.
inline sqlite3* floorConnection(const QString& path) {
    static QHash<QString, sqlite3*> connections;
    sqlite3*& db = connections[path];
    if (!db) {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    }
    return db;
}

inline size_t floorRead(const QString& path, bool vehicle, const QString& where, const QVariantList& arguments) {
    sqlite3* db = floorConnection(path);
    BoardLoadFloor::Result result;
    BoardLoadFloor::Instants instants;
    const std::string r = vehicle ? "VE01" : "EM01";
    BoardLoadFloor::ResourceSink resources{result.resources, r + "_ID", r + "_NAME", r + "_ISACTIVE"};
    stepInto(db,
             "SELECT * FROM " + std::string(vehicle ? "VE01_VEHICLES" : "EM01_EMPLOYEES") + " WHERE " + r +
                 "_ID_CM01 = ? AND " + r + "_ISDELETED = 0 ORDER BY " + r + "_POSITION ASC",
             {1}, {}, resources);
    std::vector<qint64> integers;
    std::vector<std::string> texts;
    for (const QVariant& argument : arguments) {
        if (argument.typeId() == QMetaType::Int || argument.typeId() == QMetaType::LongLong)
            integers.push_back(argument.toLongLong());
        else
            texts.push_back(argument.toString().toStdString());
    }
    BoardLoadFloor::EngagementSink engagements{result.engagements, instants};
    stepInto(db, "SELECT * FROM EN01_ENGAGEMENTS WHERE " + where.toStdString() + " ORDER BY EN01_DATE_INI ASC",
             integers, texts, engagements);
    std::string ids;
    for (const BoardLoadFloor::Engagement& engagement : result.engagements)
        ids += (ids.empty() ? "" : ",") + std::to_string(engagement.id);
    const std::string p = vehicle ? "LK02" : "LK01";
    BoardLoadFloor::LinkSink links{result.links, p + "_ID_EN01", p + (vehicle ? "_ID_VE01" : "_ID_EM01")};
    stepInto(db,
             "SELECT * FROM " + std::string(vehicle ? "LK02_LINKS_EN01_VE01" : "LK01_LINKS_EN01_EM01") + " WHERE " + p +
                 "_ID_CM01 = ? AND " + p + "_ISDELETED = 0 AND " + p + "_ID_EN01 IN (" + ids + ")",
             {1}, {}, links);
    result.cells = BoardLoadFloor::cellsOf(result.engagements, result.links);
    return result.cells.placed;
}

} // namespace OfflineBoardFloor
