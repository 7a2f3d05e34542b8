#include "data/models/record_json.h"

#include "data/models/format_exception.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

QString kindName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::boolean:
        return QStringLiteral("boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("integer");
    case Json::value_t::number_float:
        return QStringLiteral("real");
    case Json::value_t::string:
        return QStringLiteral("text");
    case Json::value_t::array:
        return QStringLiteral("list");
    case Json::value_t::object:
        return QStringLiteral("object");
    default:
        return QStringLiteral("other");
    }
}

[[noreturn]] void wrongKind(const char* key, const char* expected, const Json& value) {
    throw FormatException(
        QStringLiteral("%1: expected %2, got %3").arg(QLatin1String(key), QLatin1String(expected), kindName(value)));
}

// Missing keys and nulls both read as nothing.
const Json* present(const Json& row, const char* key) {
    const auto it = row.find(key);
    if (it == row.end() || it->is_null())
        return nullptr;
    return &*it;
}

const Json& required(const Json& row, const char* key, const char* expected) {
    const auto it = row.find(key);
    if (it == row.end())
        throw FormatException(
            QStringLiteral("%1: missing, expected %2").arg(QLatin1String(key), QLatin1String(expected)));
    if (it->is_null())
        wrongKind(key, expected, *it);
    return *it;
}

int intFromNumber(const char* key, const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const auto v = value.get<std::int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return static_cast<int>(v);
    } else if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return static_cast<int>(v);
    } else if (value.is_number_float()) {
        const double v = std::trunc(value.get<double>());
        if (std::isfinite(v) && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return static_cast<int>(v);
    } else {
        wrongKind(key, "a number", value);
    }
    throw FormatException(QStringLiteral("%1: number out of range").arg(QLatin1String(key)));
}

QString textOf(const char* key, const Json& value) {
    if (!value.is_string())
        wrongKind(key, "a text", value);
    return QString::fromStdString(value.get_ref<const std::string&>());
}

} // namespace

std::optional<bool> boolFromInt(const nlohmann::ordered_json& value) {
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_integer())
        return value.is_number_unsigned() ? value.get<std::uint64_t>() == 1 : value.get<std::int64_t>() == 1;
    if (value.is_number_float())
        return value.get<double>() == 1.0;
    return false;
}

namespace RecordJson {

void requireObject(const Json& row, const char* record) {
    if (!row.is_object())
        throw FormatException(
            QStringLiteral("%1: expected an object, got %2").arg(QLatin1String(record), kindName(row)));
}

int readInt(const Json& row, const char* key) {
    return intFromNumber(key, required(row, key, "a number"));
}

std::optional<int> readOptionalInt(const Json& row, const char* key) {
    const Json* value = present(row, key);
    if (!value)
        return std::nullopt;
    return intFromNumber(key, *value);
}

int readStrictInt(const Json& row, const char* key) {
    const Json& value = required(row, key, "an integer");
    if (!value.is_number_integer())
        wrongKind(key, "an integer", value);
    return intFromNumber(key, value);
}

std::optional<double> readOptionalReal(const Json& row, const char* key) {
    const Json* value = present(row, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        wrongKind(key, "a number", *value);
    return value->get<double>();
}

QString readText(const Json& row, const char* key) {
    return textOf(key, required(row, key, "a text"));
}

std::optional<QString> readOptionalText(const Json& row, const char* key) {
    const Json* value = present(row, key);
    if (!value)
        return std::nullopt;
    return textOf(key, *value);
}

std::optional<bool> readFlag(const Json& row, const char* key) {
    const auto it = row.find(key);
    if (it == row.end())
        return std::nullopt;
    return boolFromInt(*it);
}

std::optional<QDateTime> readOptionalDateTime(const Json& row, const char* key) {
    const Json* value = present(row, key);
    if (!value)
        return std::nullopt;
    const QString text = textOf(key, *value);
    try {
        return dateTimeFromText(text);
    } catch (const FormatException& e) {
        throw FormatException(QLatin1String(key) + QStringLiteral(": ") + e.message());
    }
}

Json writeOptionalInt(const std::optional<int>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json writeOptionalReal(const std::optional<double>& value) {
    return value ? Json(static_cast<double>(*value)) : Json(nullptr);
}

Json writeText(const QString& value) {
    return Json(value.toStdString());
}

Json writeOptionalText(const std::optional<QString>& value) {
    return value ? writeText(*value) : Json(nullptr);
}

Json writeFlag(const std::optional<bool>& value) {
    return value ? Json(*value ? 1 : 0) : Json(nullptr);
}

Json writeOptionalDateTime(const std::optional<QDateTime>& value) {
    if (!value || !value->isValid())
        return Json(nullptr);
    return writeText(dateTimeToText(*value));
}

QString dateTimeToText(const QDateTime& value) {
    if (!value.isValid())
        return QString();
    const bool local = value.timeSpec() == Qt::LocalTime;
    const QDateTime v = local ? value : value.toUTC();
    const QDate d = v.date();
    const QTime t = v.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second(), t.msec(), local ? "" : "Z");
}

QDateTime dateTimeFromText(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-?(\d{2})-?(\d{2}))"
        R"((?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)?(?:([zZ])|([+-])(\d{2})(?::?(\d{2}))?)?)?$)"));
    const auto bad = [&text]() {
        // The text itself is not repeated: messages reach the console, and a value is not ours to print.
        return FormatException(QStringLiteral("invalid date-time text of %1 characters").arg(text.size()));
    };
    const auto m = form.match(text);
    if (!m.hasMatch())
        throw bad();
    const auto number = [&m](int group) { return m.captured(group).isEmpty() ? 0 : m.captured(group).toInt(); };

    const QDate date(number(1), number(2), number(3));
    // Only milliseconds are kept; further digits of the fraction are dropped.
    const int msec = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, u'0').toInt();
    QTime time;
    if (number(4) < 24 && number(5) < 60 && number(6) < 60)
        time = QTime(number(4), number(5), number(6), msec);
    if (!date.isValid() || !time.isValid())
        throw bad();

    const bool zoned = m.hasCaptured(8) || m.hasCaptured(9);
    if (!zoned) {
        QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid()) {
            // A wall time skipped by a clock change: read it with the offset in force before, as the clocks did.
            const int before = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
            local = QDateTime(date, time, Qt::UTC).addSecs(-before).toLocalTime();
        }
        return local;
    }
    int offsetSeconds = 0;
    if (m.hasCaptured(9)) {
        if (number(10) > 23 || number(11) > 59)
            throw bad();
        offsetSeconds = (number(10) * 3600 + number(11) * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

} // namespace RecordJson
