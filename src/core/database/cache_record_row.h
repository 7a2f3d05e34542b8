#pragma once

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

// One row of a cache query, read column by column while its statement stands on it: what a record is made of
// straight from the file. Its values have the kinds the same row read as JSON has (DatabaseHelper::query): SQL
// integers are integers, reals reals, texts (and blobs) texts, NULL null.
class CacheRecordRow {
public:
    enum class Kind { Missing, Null, Integer, Real, Text };

    explicit CacheRecordRow(sqlite3_stmt* statement);

    // The column of that name, -1 when the query has none. Records read their columns in the order a table has
    // them, so the search starts after the column found last.
    int column(const char* name) const;
    Kind kind(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    // The text as UTF-8, decoded as the JSON path decodes it.
    QString text(int column) const;
    // The same text's bytes as they stand, until the statement moves on.
    std::optional<std::string_view> utf8(int column) const;
    // The column's value as JSON, of the kind above (null for a missing column).
    nlohmann::ordered_json value(int column) const;
    // The whole row as DatabaseHelper::query gives it.
    nlohmann::ordered_json json() const;

private:
    sqlite3_stmt* _statement;
    // Copied: the engine's own names go when it prepares the statement again (a schema change under it).
    std::vector<std::string> _names;
    mutable int _next = 0;
};
