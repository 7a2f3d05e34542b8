/*
 * Reads a row of an SQLite result by column, either live from the statement standing on it or from
 * cells copied out earlier. The readers test for copies first and touch the statement only when
 * there are none. CacheRowCopies::append must run while the statement stands on a row; it flattens
 * values into one cell array and one byte buffer, which a row built over the copies then indexes
 * after at(). The JSON readers go through kind(), so both sources share one mapping.
 */
#include "core/database/cache_record_row.h"

#include <sqlite3.h>

#include <bit>
#include <string>

CacheRecordRow::CacheRecordRow(sqlite3_stmt* statement) : _statement(statement) {
    const int count = sqlite3_column_count(statement);
    _names.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        _names.push_back(name ? name : "");
    }
}

// Searches circularly from the column after the last hit, so reading in table order costs about
// one comparison each. With 3 columns, finding column 2 sets the next start to 0; a miss leaves it
// unchanged. This const call changes the row object, so threads need a row each.
int CacheRecordRow::column(std::string_view name) const {
    const int count = int(_names.size());
    for (int step = 0; step < count; ++step) {
        const int at = (_next + step) % count;
        if (_names[std::size_t(at)] == name) {
            _next = at + 1 < count ? at + 1 : 0;
            return at;
        }
    }
    return -1;
}

CacheRecordRow::Kind CacheRecordRow::kind(int column) const {
    if (column < 0 || column >= int(_names.size()))
        return Kind::Missing;
    if (_copies)
        return _cell(column)->kind;
    switch (sqlite3_column_type(_statement, column)) {
    case SQLITE_INTEGER:
        return Kind::Integer;
    case SQLITE_FLOAT:
        return Kind::Real;
    case SQLITE_NULL:
        return Kind::Null;
    default:
        return Kind::Text;
    }
}

qint64 CacheRecordRow::integer(int column) const {
    if (_copies) {
        const Cell* cell = _cell(column);
        return cell->kind == Kind::Integer ? std::bit_cast<qint64>(cell->bits) : 0;
    }
    return sqlite3_column_int64(_statement, column);
}

double CacheRecordRow::real(int column) const {
    if (_copies) {
        const Cell* cell = _cell(column);
        return cell->kind == Kind::Real ? std::bit_cast<double>(cell->bits) : 0;
    }
    return sqlite3_column_double(_statement, column);
}

QString CacheRecordRow::text(int column) const {
    std::string_view bytes(""); // an empty text, not a null one, as the engine gives no pointer for it
    if (_copies) {
        bytes = *utf8(column);
    } else if (const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column))) {
        // The byte count is asked for after the text, since fetching the text may convert the
        // value and change its length.
        bytes = std::string_view(text, std::size_t(sqlite3_column_bytes(_statement, column)));
    }
    return _share.text(std::size_t(column), _names[std::size_t(column)], bytes);
}

std::optional<std::string_view> CacheRecordRow::utf8(int column) const {
    if (_copies) {
        const Cell* cell = _cell(column);
        // A copy of another kind gives an empty view, never nullopt: text() and value()
        // dereference the result unchecked.
        if (cell->kind != Kind::Text)
            return std::string_view();
        return std::string_view(_copies->_bytes).substr(std::size_t(cell->bits), cell->length);
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
    return std::string_view(text ? text : "", std::size_t(sqlite3_column_bytes(_statement, column)));
}

nlohmann::ordered_json CacheRecordRow::value(int column) const {
    switch (kind(column)) {
    case Kind::Integer:
        return std::int64_t(integer(column));
    case Kind::Real:
        return real(column);
    case Kind::Text: {
        const std::string_view bytes = *utf8(column);
        return std::string(bytes);
    }
    default:
        return nullptr;
    }
}

nlohmann::ordered_json CacheRecordRow::json() const {
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    // A result's names are distinct: appended without the per-key search of operator[].
    auto& fields = static_cast<std::vector<std::pair<const std::string, nlohmann::ordered_json>>&>(
        row.get_ref<nlohmann::ordered_json::object_t&>());
    fields.reserve(_names.size());
    for (int i = 0; i < int(_names.size()); ++i)
        fields.emplace_back(_names[std::size_t(i)], value(i));
    return row;
}

// Keeps only a pointer to the copies, which must outlive this row.
CacheRecordRow::CacheRecordRow(const CacheRecordRow& row, const CacheRowCopies& copies)
    : _statement(nullptr), _copies(&copies), _names(row._names) {}

// The index is not checked here; it must be below the copies' size() before a value is read.
void CacheRecordRow::at(std::size_t index) {
    _row = index;
}

const CacheRecordRow::Cell* CacheRecordRow::_cell(int column) const {
    static const Cell missing;
    if (column < 0 || column >= _copies->_columns)
        return &missing;
    // Cells lie row after row: with 3 columns, row 2, column 1 is cell 7.
    return &_copies->_cells[_row * std::size_t(_copies->_columns) + std::size_t(column)];
}

// Every row appended between two clears must have the same column count, because one count divides
// all the cells into rows.
void CacheRowCopies::append(sqlite3_stmt* statement, int columns) {
    _columns = columns;
    for (int i = 0; i < columns; ++i) {
        CacheRecordRow::Cell cell;
        switch (sqlite3_column_type(statement, i)) {
        case SQLITE_INTEGER:
            cell.kind = CacheRecordRow::Kind::Integer;
            // The bits are kept unchanged, so -1 comes back from integer() as -1.
            cell.bits = std::bit_cast<std::uint64_t>(sqlite3_column_int64(statement, i));
            break;
        case SQLITE_FLOAT:
            cell.kind = CacheRecordRow::Kind::Real;
            cell.bits = std::bit_cast<std::uint64_t>(sqlite3_column_double(statement, i));
            break;
        case SQLITE_NULL:
            cell.kind = CacheRecordRow::Kind::Null;
            break;
        default: {
            // As the statement's row reads it: the bytes of the value as text (a blob's as they are).
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            const int length = sqlite3_column_bytes(statement, i);
            cell.kind = CacheRecordRow::Kind::Text;
            // An offset rather than a pointer, as the buffer may move when it grows: "ab" then
            // "cde" start at 0 and 2.
            cell.bits = _bytes.size();
            cell.length = std::uint32_t(length);
            if (text)
                _bytes.append(text, std::size_t(length));
        }
        }
        _cells.push_back(cell);
    }
}

void CacheRowCopies::clear() {
    _cells.clear();
    _bytes.clear();
}

std::size_t CacheRowCopies::capacityBytes() const {
    return _cells.capacity() * sizeof(CacheRecordRow::Cell) + _bytes.capacity();
}
