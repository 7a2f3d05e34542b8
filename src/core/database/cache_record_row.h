#pragma once

#include "core/utils/text_share.h"

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

class CacheRowCopies;

// One row of a cache query, read column by column while its statement stands on it: what a record is made of
// straight from the file. Its values have the kinds the same row read as JSON has (DatabaseHelper::query): SQL
// integers are integers, reals reals, texts (and blobs) texts, NULL null.
class CacheRecordRow {
public:
    enum class Kind { Missing, Null, Integer, Real, Text };

    explicit CacheRecordRow(sqlite3_stmt* statement);
    // The rows copied out of the statement that row stands on, read the same way for a column of the reader's own
    // kind (where the statement would convert a value of another kind, a copy reads as 0 or empty); it stands on
    // the first of them until at() moves it.
    CacheRecordRow(const CacheRecordRow& row, const CacheRowCopies& copies);
    // Stands on the copied row at index.
    void at(std::size_t index);

    // The column of that name, -1 when the query has none. Records read their columns in the order a table has
    // them, so the search starts after the column found last.
    int column(std::string_view name) const;
    Kind kind(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    // The text as UTF-8, decoded as the JSON path decodes it.
    QString text(int column) const;
    // The same text's bytes as they stand, until the statement moves on (or the copies are cleared).
    std::optional<std::string_view> utf8(int column) const;
    // The column's value as JSON, of the kind above (null for a missing column).
    nlohmann::ordered_json value(int column) const;
    // The whole row as DatabaseHelper::query gives it.
    nlohmann::ordered_json json() const;

private:
    friend class CacheRowCopies;
    struct Cell;
    const Cell* _cell(int column) const;

    sqlite3_stmt* _statement;
    const CacheRowCopies* _copies = nullptr;
    std::size_t _row = 0;
    // Copied: the engine's own names go when it prepares the statement again (a schema change under it).
    std::vector<std::string> _names;
    mutable int _next = 0;
    mutable TextShare _share; // texts that repeat down a column, made once
};

// Rows of a statement copied as they stood, so that they are made into records after it has moved on (and on other
// threads): each value of the kind the row gives it, texts and blobs as their bytes. Cleared, it keeps its memory for
// the next rows.
class CacheRowCopies {
public:
    // A copy of the row the statement stands on, of its columns columns.
    void append(sqlite3_stmt* statement, int columns);
    std::size_t size() const { return _columns ? _cells.size() / std::size_t(_columns) : 0; }
    void clear();
    // The memory held, whether in use or kept.
    std::size_t capacityBytes() const;

private:
    friend class CacheRecordRow;
    std::vector<CacheRecordRow::Cell> _cells;
    std::string _bytes;
    int _columns = 0;
};

struct CacheRecordRow::Cell {
    Kind kind = Kind::Null;
    std::uint32_t length = 0; // of a text's bytes
    std::uint64_t bits = 0;   // an integer's or a real's, or where a text's bytes start
};
