#pragma once

#include "resource_info.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstring>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A list answer's body written from SQLite's values straight into its bytes, exactly as dumping the rows' JSON tree
// would write them: appends are a bounds check and a copy into a buffer reserved from the expected size (growing
// geometrically only past it), and the bytes end up in a QByteArray that the socket can take as it is.
class RowWriter {
public:
    // The members' keys of a resource's rows, ",\"NAME\":" for each column in order (the first written goes without
    // its comma), empty for a column left out; made once per resource, as a read of one row would spend most of its
    // time making them.
    using Keys = std::vector<QByteArray>;
    // Rows get the columns' names as keys, in this order. leftOut, when given, names columns (by their names) to leave
    // out: the rows are then what dumping the rows' tree with those members erased would write.
    static Keys keysOf(const QList<ColumnInfo>& columns, bool (*leftOut)(const QString& name) = nullptr);

    // keys: of the statement's columns, held by the caller while the writer lives. expectedSize: what the body will
    // likely take (the same read's last answer), reserved at once so that a body of about that size is written in
    // place, never moved.
    explicit RowWriter(const Keys& keys, qsizetype expectedSize = 0);

    RowWriter& operator+=(char c) {
        if (_at == _end)
            grow(1);
        *_at++ = c;
        return *this;
    }
    RowWriter& operator+=(const char* text);
    RowWriter& append(const char* bytes, qsizetype size) {
        if (_end - _at < size)
            grow(size);
        std::memcpy(_at, bytes, size_t(size));
        _at += size;
        return *this;
    }
    // The rows of a stepped statement as JSON objects separated by commas; gives the number of rows written.
    // Throws std::runtime_error when SQLite fails a step.
    size_t appendRows(sqlite3* connection, sqlite3_stmt* statement);
    QByteArray take();

private:
    void appendValue(sqlite3_stmt* statement, int column);
    bool appendText(const char* text, size_t size);
    // Room for size more bytes: the first reservation is what was asked for, growth past it doubles.
    void grow(qsizetype size);

    const Keys& _keys;
    QByteArray _bytes;
    char* _at = nullptr;
    char* _end = nullptr;
};
