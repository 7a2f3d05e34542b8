#include "core/database/cache_record_row.h"

#include <sqlite3.h>

#include <string>

CacheRecordRow::CacheRecordRow(sqlite3_stmt* statement) : _statement(statement) {
    const int count = sqlite3_column_count(statement);
    _names.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        _names.push_back(name ? name : "");
    }
}

int CacheRecordRow::column(const char* name) const {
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
    return sqlite3_column_int64(_statement, column);
}

double CacheRecordRow::real(int column) const {
    return sqlite3_column_double(_statement, column);
}

QString CacheRecordRow::text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
    return QString::fromUtf8(text ? text : "", sqlite3_column_bytes(_statement, column));
}

std::optional<std::string_view> CacheRecordRow::utf8(int column) const {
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
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
        return std::string(text ? text : "", std::size_t(sqlite3_column_bytes(_statement, column)));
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
