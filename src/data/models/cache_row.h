#pragma once

#include <QSqlRecord>
#include <QVariantMap>

#include <nlohmann/json.hpp>

// A cache row as the same JSON object the service would have sent, so one fromJson serves both:
// SQL integers stay JSON integers, reals stay reals (4.0 is not 4), texts stay texts, NULL becomes null.
nlohmann::ordered_json cacheRowToJson(const QVariantMap& row);
// Keeps the column order of the query.
nlohmann::ordered_json cacheRowToJson(const QSqlRecord& row);
