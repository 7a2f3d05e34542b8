/*
 * Converts values between JSON and the QVariants that SQL stores, in both directions. On the way
 * in, nulls and emptied values are settled first; then the column's kind decides which JSON types
 * are taken, and a value it does not take is thrown as a ServiceError 400 naming the column and
 * the value. On the way out, the type held in the QVariant decides the JSON type. Nothing is kept
 * between calls, so their order does not matter.
 */
#include "column_conversion.h"

#include "service_error.h"

#include <QSqlField>

#include <cmath>
#include <cstdint>

using nlohmann::ordered_json;

namespace {

// The null still carries a type, so an empty value tells its column's kind; Any shares the text
// null.
QVariant typedNull(ColumnInfo::Kind kind) {
    switch (kind) {
    case ColumnInfo::Kind::Integer:
        return QVariant(QMetaType::fromType<qlonglong>());
    case ColumnInfo::Kind::Real:
        return QVariant(QMetaType::fromType<double>());
    case ColumnInfo::Kind::Text:
    case ColumnInfo::Kind::Any:
        break;
    }
    return QVariant(QMetaType::fromType<QString>());
}

// A sent value as an error message shows it: numbers and short texts as sent, anything else by its kind only.
QString described(const ordered_json& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // The 60 counts the UTF-8 bytes of the text itself; dump() then adds quotes and escapes,
        // so the shown form can be longer.
        return text.size() <= 60 ? QString::fromStdString(value.dump()) : QStringLiteral("a long text");
    }
    if (value.is_array())
        return QStringLiteral("a list");
    if (value.is_object())
        return QStringLiteral("an object");
    return QString::fromStdString(value.dump());
}

} // namespace

// Empty text is settled before the switch because Integer and Real refuse strings; in a Text
// column that is no date, "" passes through and is stored as it is.
QVariant ColumnConversion::toStored(const ColumnInfo& column, const ordered_json& value) {
    if (value.is_null())
        return column.defaultValue.isValid() ? column.defaultValue : typedNull(column.kind);
    // A client that empties a date sends the empty text (its null would be dropped from the body); no date is
    // stored as "".
    if (column.isDateTime && value.is_string() && value.get_ref<const std::string&>().empty())
        return typedNull(column.kind);
    // A number is emptied the same way, and then reads as a null would.
    const bool number = column.kind == ColumnInfo::Kind::Integer || column.kind == ColumnInfo::Kind::Real;
    if (number && value.is_string() && value.get_ref<const std::string&>().empty())
        return column.defaultValue.isValid() ? column.defaultValue : typedNull(column.kind);
    const auto refuse = [&](const char* expected) {
        return ServiceError(
            400, QStringLiteral("%1 expects %2, got %3").arg(column.name, QLatin1String(expected), described(value)));
    };
    // A JSON boolean is neither number nor string to nlohmann, so it is refused under each kind,
    // as lists and objects are.
    switch (column.kind) {
    case ColumnInfo::Kind::Integer:
        if (value.is_number_integer()) {
            // The parser holds non-negative integers as unsigned, so 9223372036854775808 has to be
            // stopped here, before the signed read would turn it negative.
            if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
                throw refuse("an integer");
            return qlonglong(value.get<std::int64_t>());
        }
        if (value.is_number_float()) {
            const double d = value.get<double>();
            // 3.0 becomes 3 and 3.5 is refused. The bound stays below 2^53, up to which a double
            // holds each whole number exactly.
            if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15)
                return qlonglong(d);
        }
        throw refuse("an integer");
    case ColumnInfo::Kind::Real:
        if (value.is_number_float())
            return value.get<double>();
        if (value.is_number_integer()) {
            const auto i =
                value.is_number_unsigned() ? double(value.get<std::uint64_t>()) : double(value.get<std::int64_t>());
            if (std::fabs(i) <= 9007199254740992.0)
                return i;
        }
        throw refuse("a number");
    case ColumnInfo::Kind::Text:
        if (value.is_string())
            return QString::fromStdString(value.get<std::string>());
        throw refuse("a text");
    case ColumnInfo::Kind::Any:
        if (value.is_string())
            return QString::fromStdString(value.get<std::string>());
        if (value.is_number_integer() && !value.is_number_unsigned())
            return qlonglong(value.get<std::int64_t>());
        if (value.is_number())
            return value.get<double>();
        throw refuse("a text or a number");
    }
    return {};
}

// The held type counts, not the column's kind: a text "12" stays the string "12", and a Bool reads
// back as 0 or 1.
ordered_json ColumnConversion::toJson(const QVariant& value) {
    if (value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Bool:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QByteArray:
        return value.toByteArray().toStdString();
    default:
        return value.toString().toStdString();
    }
}

// Any is never the result: types outside the listed ones, such as dates and byte arrays, count as
// Text.
ColumnInfo::Kind ColumnConversion::kindOf(const QSqlField& field) {
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
        return ColumnInfo::Kind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ColumnInfo::Kind::Real;
    default:
        return ColumnInfo::Kind::Text;
    }
}

// An invalid QVariant means no default, which is what toStored tests for. For Integer, "0" gives
// 0, while "1.5" does not parse and gives none.
QVariant ColumnConversion::defaultOf(ColumnInfo::Kind kind, const QString& sql) {
    bool ok = false;
    if (kind == ColumnInfo::Kind::Integer) {
        const qlonglong value = sql.toLongLong(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    if (kind == ColumnInfo::Kind::Real) {
        const double value = sql.toDouble(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    return {};
}
