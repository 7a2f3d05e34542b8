#pragma once

#include "resource_info.h"

#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

class QSqlField;

// Between the JSON a client sends or reads and the values SQL stores: what kind a column takes, how a sent value
// becomes that kind (or is refused) and how a stored value reads back.
class ColumnConversion {
public:
    // A sent value as the column's kind, converted only when no information is lost; a null takes the column's
    // default. Throws ServiceError 400 naming the column and the value otherwise.
    static QVariant toStored(const ColumnInfo& column, const nlohmann::ordered_json& value);
    // A stored value with the JSON kind it is held in.
    static nlohmann::ordered_json toJson(const QVariant& value);
    // The kind of a column as the driver reports its field.
    static ColumnInfo::Kind kindOf(const QSqlField& field);
    // A declared numeric default as the column's kind; other defaults are not used by the schema.
    static QVariant defaultOf(ColumnInfo::Kind kind, const QString& sql);
};
