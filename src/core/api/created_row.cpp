/*
 * Judges whether a success answer proves that a create made its row. isRowOf() takes the table
 * code from the resource, requires a positive integer id, then compares the sent columns with the
 * echoed ones through sameValue(), which allows for values written in another form.
 * isStoredPicture() asks only for a non-empty path.
 */
#include "core/api/created_row.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Columns whose value is the service's, whatever was sent.
bool isServiceOwned(const std::string& column, const std::string& code) {
    return column == code + "_CREATION_DATE" || column == code + "_CHANGE_DATE" || column == code + "_GUID" ||
           endsWith(column, "_PASSWORD");
}

QString textOf(const Json& value) {
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<double> numberOf(const Json& value) {
    if (value.is_boolean())
        return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double number = textOf(value).toDouble(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

std::optional<QDateTime> dateTimeOf(const QString& text) {
    QString iso = text.trimmed();
    // Both spellings, "2024-05-01 10:00:00" and "2024-05-01T10:00:00", reach the parser in one
    // form.
    iso.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(iso, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QString phoneDigits(const QString& text) {
    static const QRegularExpression noise(QStringLiteral("[\\s\\-\\(\\)]"));
    return QString(text).remove(noise);
}

bool sameValue(const std::string& column, const Json& sent, const Json& echoed) {
    if (sent == echoed)
        return true;
    const bool sentNumeric = sent.is_number() || sent.is_boolean();
    const bool echoedNumeric = echoed.is_number() || echoed.is_boolean();
    if (sentNumeric || echoedNumeric) {
        const std::optional<double> a = numberOf(sent);
        const std::optional<double> b = numberOf(echoed);
        // The tolerance grows with the values: 1e-9 for values up to 1, 0.001 at 1,000,000. If
        // either side has no numeric reading, the pair differs.
        return a && b && std::fabs(*a - *b) <= 1e-9 * std::max({1.0, std::fabs(*a), std::fabs(*b)});
    }
    if (!sent.is_string())
        return false;
    if (echoed.is_null())
        return sent.get_ref<const std::string&>().empty(); // an emptied date is kept as none
    if (!echoed.is_string())
        return false;
    const QString a = textOf(sent);
    const QString b = textOf(echoed);
    // "+39 (02) 123-456" and "+3902123456" both reduce to the second form; the plus sign is kept
    // and compared.
    if (column.find("PHONE") != std::string::npos && phoneDigits(a) == phoneDigits(b))
        return true;
    if (column.find("DATE") != std::string::npos) {
        const std::optional<QDateTime> at = dateTimeOf(a);
        const std::optional<QDateTime> bt = dateTimeOf(b);
        // QDateTime compares instants, so 10:00Z equals 12:00+02:00. Text that does not parse
        // counts as different, since identical text was already accepted at the top.
        return at && bt && *at == *bt;
    }
    return false;
}

} // namespace

bool CreatedRow::isRowOf(const Json& answer, const QString& resource, const Json& sent) {
    // "VE01_VEHICLES/12" gives "VE01_VEHICLES", and so the code VE01 and the id column VE01_ID.
    const QString table = resource.section(QLatin1Char('/'), 0, 0);
    if (table.size() < 4 || !answer.is_object())
        return false;
    const std::string code = table.left(4).toStdString();
    const std::string idColumn = code + "_ID";
    const auto id = answer.find(idColumn);
    if (id == answer.end() || !id->is_number_integer() || id->get<std::int64_t>() < 1)
        return false;
    if (!sent.is_object())
        return true;
    for (const auto& [column, value] : sent.items()) {
        if (column == idColumn) {
            // An id of 0 asks the service for a new one.
            const std::optional<double> given = numberOf(value);
            // A null id counts as not given, so whatever positive id the service chose is
            // accepted; a sent 7 accepts only 7.
            if (given && *given != 0.0 && !sameValue(column, value, *id))
                return false;
            continue;
        }
        if (isServiceOwned(column, code))
            continue;
        // A column missing from the answer does not count against it; only an echoed value that
        // differs does.
        const auto echoed = answer.find(column);
        if (echoed != answer.end() && !sameValue(column, value, *echoed))
            return false;
    }
    return true;
}

bool CreatedRow::isStoredPicture(const Json& answer) {
    if (!answer.is_object())
        return false;
    const auto path = answer.find("filePath");
    return path != answer.end() && path->is_string() && !path->get_ref<const std::string&>().empty();
}
