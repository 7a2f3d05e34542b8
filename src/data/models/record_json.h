#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include "core/database/cache_record_row.h"
#include "core/utils/answer_row.h"

#include <concepts>
#include <optional>
#include <string_view>

// The field kinds every record shares: how a value is taken from a service or cache row, and how it is
// written back. Readers throw FormatException; writers cannot fail and give null for an absent value.

// A 1/0 flag: true only for the number 1 (1 or 1.0); a JSON true, 2 or the text "1" are false.
std::optional<bool> boolFromInt(const nlohmann::ordered_json& value);

namespace RecordJson {

using Json = nlohmann::ordered_json;

// The row must be a JSON object; `record` names it in the message.
void requireObject(const Json& row, const char* record);

// Numbers, integer or real; a real is truncated toward zero.
int readInt(const Json& row, const char* key);
std::optional<int> readOptionalInt(const Json& row, const char* key);
// JSON integers only: a real such as 3.0 fails.
int readStrictInt(const Json& row, const char* key);
std::optional<double> readOptionalReal(const Json& row, const char* key);
QString readText(const Json& row, const char* key);
std::optional<QString> readOptionalText(const Json& row, const char* key);
std::optional<bool> readFlag(const Json& row, const char* key);
std::optional<QDateTime> readOptionalDateTime(const Json& row, const char* key);

// A row read column by column: a cache row, or an object of a list answer read in place.
template <class Row>
concept ColumnRow = std::same_as<Row, CacheRecordRow> || std::same_as<Row, AnswerRow>;

// The same readers over a row's columns: the same values and the same failures as over that row read as JSON.
template <ColumnRow Row> int readInt(const Row& row, std::string_view key);
template <ColumnRow Row> std::optional<int> readOptionalInt(const Row& row, std::string_view key);
template <ColumnRow Row> int readStrictInt(const Row& row, std::string_view key);
template <ColumnRow Row> std::optional<double> readOptionalReal(const Row& row, std::string_view key);
template <ColumnRow Row> QString readText(const Row& row, std::string_view key);
template <ColumnRow Row> std::optional<QString> readOptionalText(const Row& row, std::string_view key);
template <ColumnRow Row> std::optional<bool> readFlag(const Row& row, std::string_view key);
template <ColumnRow Row> std::optional<QDateTime> readOptionalDateTime(const Row& row, std::string_view key);

Json writeOptionalInt(const std::optional<int>& value);
// Always a JSON real, so 10 is written as 10.0.
Json writeOptionalReal(const std::optional<double>& value);
Json writeText(const QString& value);
Json writeOptionalText(const std::optional<QString>& value);
// true as 1, false as 0.
Json writeFlag(const std::optional<bool>& value);
Json writeOptionalDateTime(const std::optional<QDateTime>& value);

// "2024-03-05T08:30:00.000" for a local value, "2024-03-05T08:30:00.000Z" for any other (converted to UTC).
QString dateTimeToText(const QDateTime& value);
// ISO-8601: date with or without dashes, optional "T"/blank and time with optional minutes, seconds and a
// fraction after "." or ",", optional zone "Z"/"z" or +hh[[:]mm]. No zone gives a local value, a zone a
// UTC one. Throws FormatException on anything else or on a field out of range.
QDateTime dateTimeFromText(const QString& text);

} // namespace RecordJson

namespace RecordJson {
template <class Record>
concept WritesJson = requires(const Record& record) {
    { record.toJson() } -> std::same_as<Json>;
};
} // namespace RecordJson

// Lets a record, or a list of them, be assigned to a Json. nlohmann finds it by argument-dependent lookup, and so
// only for the records, which all live in the global namespace.
template <RecordJson::WritesJson Record> void to_json(nlohmann::ordered_json& json, const Record& record) {
    json = record.toJson();
}
