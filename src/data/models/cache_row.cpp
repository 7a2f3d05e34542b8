/*
 * Converts a database row, given as a map or as a query record, into a JSON object with one key
 * per column. Both forms pass each value through jsonOf, which picks the JSON kind from the type
 * held in the variant.
 */
#include "data/models/cache_row.h"

#include "data/models/format_exception.h"
#include "data/models/record_json.h"

#include <QDateTime>

namespace {

using Json = nlohmann::ordered_json;

Json jsonOf(const QString& column, const QVariant& value) {
    // Must precede the switch: a null that still carries an integer type would otherwise come out
    // as 0.
    if (!value.isValid() || value.isNull())
        return Json(nullptr);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return Json(value.toBool());
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Json(static_cast<std::int64_t>(value.toLongLong()));
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Kept apart from the signed kinds because values above the signed 64-bit maximum would
        // turn negative there.
        return Json(static_cast<std::uint64_t>(value.toULongLong()));
    case QMetaType::Float:
    case QMetaType::Double:
        return Json(value.toDouble());
    case QMetaType::QString:
        return Json(value.toString().toStdString());
    case QMetaType::QByteArray:
        return Json(value.toByteArray().toStdString());
    case QMetaType::QDateTime:
        return Json(RecordJson::dateTimeToText(value.toDateTime()).toStdString());
    default:
        // An unlisted type, such as a plain QDate, stops the conversion and names its column
        // instead of being guessed at.
        throw FormatException(QStringLiteral("%1: a cache value of kind %2 has no JSON form")
                                  .arg(column, QLatin1String(value.metaType().name())));
    }
}

} // namespace

nlohmann::ordered_json cacheRowToJson(const QVariantMap& row) {
    Json json = Json::object();
    // A QVariantMap iterates in key order, so the columns come out sorted by name.
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        json[it.key().toStdString()] = jsonOf(it.key(), it.value());
    return json;
}

nlohmann::ordered_json cacheRowToJson(const QSqlRecord& row) {
    Json json = Json::object();
    for (int i = 0; i < row.count(); ++i) {
        const QString column = row.fieldName(i);
        // If two columns of a query share a name, the later one overwrites the earlier.
        json[column.toStdString()] = row.isNull(i) ? Json(nullptr) : jsonOf(column, row.value(i));
    }
    return json;
}
