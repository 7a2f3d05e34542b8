#pragma once

#include "core/database/cache_record_row.h"
#include "data/models/record_json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>
#include <tuple>

// A record's columns as one list of (key, member) pairs in the order its rows carry them, so that its reader and
// its writer cannot drift apart. The member's type picks the field kind: int (a number), text (required), and the
// optional int, real, text, 1/0 flag and date-time, read and written as RecordJson does.
namespace RecordFields {

using RecordJson::Json;

using RecordJson::ColumnRow;

// The key is a literal: its view ends where a NUL follows, so the JSON readers take its data() as the C text.
template <class Owner, class T> struct Field {
    std::string_view key;
    T Owner::*member;
};

inline void read(const Json& row, std::string_view key, int& value) {
    value = RecordJson::readInt(row, key.data());
}
inline void read(const Json& row, std::string_view key, QString& value) {
    value = RecordJson::readText(row, key.data());
}
inline void read(const Json& row, std::string_view key, std::optional<int>& value) {
    value = RecordJson::readOptionalInt(row, key.data());
}
inline void read(const Json& row, std::string_view key, std::optional<double>& value) {
    value = RecordJson::readOptionalReal(row, key.data());
}
inline void read(const Json& row, std::string_view key, std::optional<QString>& value) {
    value = RecordJson::readOptionalText(row, key.data());
}
inline void read(const Json& row, std::string_view key, std::optional<bool>& value) {
    value = RecordJson::readFlag(row, key.data());
}
inline void read(const Json& row, std::string_view key, std::optional<QDateTime>& value) {
    value = RecordJson::readOptionalDateTime(row, key.data());
}

// The same over a cache row's columns, or over an object of a list answer read in place.
template <ColumnRow Row> void read(const Row& row, std::string_view key, int& value) {
    value = RecordJson::readInt(row, key);
}
template <ColumnRow Row> void read(const Row& row, std::string_view key, QString& value) {
    value = RecordJson::readText(row, key);
}
template <ColumnRow Row> void read(const Row& row, std::string_view key, std::optional<int>& value) {
    value = RecordJson::readOptionalInt(row, key);
}
template <ColumnRow Row> void read(const Row& row, std::string_view key, std::optional<double>& value) {
    value = RecordJson::readOptionalReal(row, key);
}
template <ColumnRow Row> void read(const Row& row, std::string_view key, std::optional<QString>& value) {
    value = RecordJson::readOptionalText(row, key);
}
template <ColumnRow Row> void read(const Row& row, std::string_view key, std::optional<bool>& value) {
    value = RecordJson::readFlag(row, key);
}
template <ColumnRow Row> void read(const Row& row, std::string_view key, std::optional<QDateTime>& value) {
    value = RecordJson::readOptionalDateTime(row, key);
}

inline Json write(int value) {
    return Json(value);
}
inline Json write(const QString& value) {
    return RecordJson::writeText(value);
}
inline Json write(const std::optional<int>& value) {
    return RecordJson::writeOptionalInt(value);
}
inline Json write(const std::optional<double>& value) {
    return RecordJson::writeOptionalReal(value);
}
inline Json write(const std::optional<QString>& value) {
    return RecordJson::writeOptionalText(value);
}
inline Json write(const std::optional<bool>& value) {
    return RecordJson::writeFlag(value);
}
inline Json write(const std::optional<QDateTime>& value) {
    return RecordJson::writeOptionalDateTime(value);
}

template <class Record, class Row, class... Fields>
void readFields(Record& record, const Row& row, const std::tuple<Fields...>& fields) {
    std::apply([&](const auto&... field) { (read(row, field.key, record.*field.member), ...); }, fields);
}

template <class Record, class... Fields>
void writeFields(Json& json, const Record& record, const std::tuple<Fields...>& fields) {
    std::apply([&](const auto&... field) { ((json[field.key.data()] = write(record.*field.member)), ...); }, fields);
}

// `name` is the record's name in the message when the row is no object.
template <class Record, class... Fields>
Record fromJson(const Json& row, const char* name, const std::tuple<Fields...>& fields) {
    RecordJson::requireObject(row, name);
    Record record;
    readFields(record, row, fields);
    return record;
}

// The record straight from a row's columns, as fromJson makes it from the same row as JSON.
template <class Record, ColumnRow Row, class... Fields>
Record fromRow(const Row& row, const std::tuple<Fields...>& fields) {
    Record record;
    readFields(record, row, fields);
    return record;
}

template <class Record, class... Fields> Json written(const Record& record, const std::tuple<Fields...>& fields) {
    Json json = Json::object();
    writeFields(json, record, fields);
    return json;
}

// copyWith's rule: a change replaces the value only when it holds one, and for a date-time only a valid one.
template <class T> void take(std::optional<T>& value, const std::optional<T>& change) {
    if (change)
        value = change;
}
inline void take(std::optional<QDateTime>& value, const std::optional<QDateTime>& change) {
    if (change && change->isValid())
        value = change;
}

// The record's Changes is its base, so every member of the changes names the record's own field.
template <class Record, class Changes, class... T>
Record copiedWith(const Record& record, const Changes& changes, T Changes::*... members) {
    Record copy = record;
    (take(copy.*members, changes.*members), ...);
    return copy;
}

} // namespace RecordFields
