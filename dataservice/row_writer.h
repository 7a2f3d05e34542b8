#pragma once

#include "resource_info.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A list answer's body written from SQLite's values straight into its bytes, exactly as dumping the rows' JSON tree
// would write them: appends are a bounds check and a copy into a buffer reserved from the expected size (growing
// geometrically only past it), and the bytes end up in a QByteArray that the socket can take as it is.
class RowWriter {
public:
    // Rows get the columns' names as keys, in this order. expectedSize: what the body will likely take (the same
    // read's last answer), reserved at once so that a body of about that size is written in place, never moved.
    // leftOut, when given, names columns (by their names) to leave out: the rows are then what dumping the rows' tree
    // with those members erased would write.
    explicit RowWriter(const QList<ColumnInfo>& columns, qsizetype expectedSize = 0,
                       bool (*leftOut)(const QString& name) = nullptr);

    RowWriter& operator+=(char c);
    RowWriter& operator+=(const char* text);
    RowWriter& append(const char* bytes, qsizetype size);
    // The rows of a stepped statement as JSON objects separated by commas; gives the number of rows written.
    // Throws std::runtime_error when SQLite fails a step.
    size_t appendRows(sqlite3* connection, sqlite3_stmt* statement);
    QByteArray take();

private:
    void appendValue(sqlite3_stmt* statement, int column);
    void reserve(qsizetype size);

    std::vector<QByteArray> _keys; // "\"NAME\":" of each column, empty for a column left out
    QByteArray _bytes;
    char* _at = nullptr;
    char* _end = nullptr;
};
