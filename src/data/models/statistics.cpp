/*
 * Reads and writes the employee and vehicle statistics rows and the company totals, with the keys
 * spelled out once for reading and again for writing, so a column change has to be made in both
 * places. Both read methods check for an object, then take numbers through intFromString and
 * doubleFromString, which share textForm and fall back to 0. Texts and flags go through the
 * RecordJson readers, which can throw. The protected read and write serve the derived total,
 * yearly and monthly types.
 */
#include "data/models/statistics.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

using RecordJson::Json;

namespace {

QString textForm(const Json& value) {
    // Taken without dump(), which would add quotes and escapes: the text "12" has to reach the
    // patterns as two digits.
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(value.dump());
}

} // namespace

int intFromString(const Json& value) {
    if (value.is_null())
        return 0;
    static const QRegularExpression form(QStringLiteral(R"(^([+-]?)(?:0[xX]([0-9A-Fa-f]+)|([0-9]+))$)"));
    // A JSON true arrives as "true" and the array [12] as "[12]"; neither matches, so both give 0.
    const auto match = form.match(textForm(value).trimmed());
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    // Group 2 needs at least one digit, so its length alone tells which alternative matched and
    // which base applies.
    const bool hex = match.capturedLength(2) > 0;
    const qulonglong magnitude = hex ? match.captured(2).toULongLong(&ok, 16) : match.captured(3).toULongLong(&ok, 10);
    if (!ok)
        return 0;
    // The negative side reaches one further: "-2147483648" is kept, while "2147483648" gives 0.
    const bool negative = match.captured(1) == QLatin1String("-");
    // Out of the getters' range: as good as unreadable.
    if (negative ? magnitude > qulonglong(std::numeric_limits<int>::max()) + 1
                 : magnitude > qulonglong(std::numeric_limits<int>::max()))
        return 0;
    return negative ? int(-qlonglong(magnitude)) : int(magnitude);
}

double doubleFromString(const Json& value) {
    if (value.is_null())
        return 0.0;
    // Converted directly, so a JSON integer 7 becomes 7.0 without passing through the text rules
    // below.
    if (value.is_number())
        return value.get<double>();
    const QString text = textForm(value).trimmed();
    if (text == QLatin1String("NaN"))
        return std::numeric_limits<double>::quiet_NaN();
    if (text == QLatin1String("Infinity") || text == QLatin1String("+Infinity"))
        return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    // Checked first so that no locale's group separators or spelled-out forms slip through.
    static const QRegularExpression form(QStringLiteral(R"(^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$)"));
    // "1,234.5" stops here and gives 0.0, while "5.", ".5" and "1e3" pass.
    if (!form.match(text).hasMatch())
        return 0.0;
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    return ok ? parsed : 0.0;
}

// The members are filled one by one, so a throw from a text or flag reader leaves the earlier ones
// already set. The object check must stay ahead of json.value(), which throws a different error on
// a non-object.
void StatEmployeeRow::read(const Json& json, const char* record) {
    RecordJson::requireObject(json, record);
    companyId = intFromString(json.value("EM01_ID_CM01", Json()));
    id = intFromString(json.value("EM01_ID", Json()));
    imageExtension = RecordJson::readOptionalText(json, "EM01_IMG_EXT");
    isActive = RecordJson::readFlag(json, "EM01_ISACTIVE");
    surname = RecordJson::readOptionalText(json, "EM01_SURNAME");
    name = RecordJson::readOptionalText(json, "EM01_NAME");
    mobilePhone = RecordJson::readOptionalText(json, "EM01_MOBILE_PHONE");
    // A missing key yields the null default and so a total of 0, the same as a total sent as null.
    totalEngagements = intFromString(json.value("TOT_INTERVENTI", Json()));
    totalHours = doubleFromString(json.value("TOT_ORE", Json()));
    totalMinutes = intFromString(json.value("TOT_MINUTI", Json()));
}

// Absent optional values are written as null under their key, not left out, so the row has the
// same ten keys whatever it holds.
Json StatEmployeeRow::write() const {
    Json json = Json::object();
    json["EM01_ID_CM01"] = companyId;
    json["EM01_ID"] = id;
    json["EM01_IMG_EXT"] = RecordJson::writeOptionalText(imageExtension);
    json["EM01_ISACTIVE"] = RecordJson::writeFlag(isActive);
    json["EM01_SURNAME"] = RecordJson::writeOptionalText(surname);
    json["EM01_NAME"] = RecordJson::writeOptionalText(name);
    json["EM01_MOBILE_PHONE"] = RecordJson::writeOptionalText(mobilePhone);
    json["TOT_INTERVENTI"] = totalEngagements;
    // Stored as a double, so whole hours stay real: 7 hours are dumped as 7.0.
    json["TOT_ORE"] = totalHours;
    json["TOT_MINUTI"] = totalMinutes;
    return json;
}

// Follows the employee row's steps with the vehicle's own keys; the three total keys are the same
// in both views.
void StatVehicleRow::read(const Json& json, const char* record) {
    RecordJson::requireObject(json, record);
    companyId = intFromString(json.value("VE01_ID_CM01", Json()));
    id = intFromString(json.value("VE01_ID", Json()));
    imageExtension = RecordJson::readOptionalText(json, "VE01_IMG_EXT");
    name = RecordJson::readOptionalText(json, "VE01_NAME");
    plate = RecordJson::readOptionalText(json, "VE01_PLATE");
    serial = RecordJson::readOptionalText(json, "VE01_SERIAL");
    totalEngagements = intFromString(json.value("TOT_INTERVENTI", Json()));
    totalHours = doubleFromString(json.value("TOT_ORE", Json()));
    totalMinutes = intFromString(json.value("TOT_MINUTI", Json()));
}

// Insertion order is kept, so keys that a derived type adds to the returned object come after the
// totals.
Json StatVehicleRow::write() const {
    Json json = Json::object();
    json["VE01_ID_CM01"] = companyId;
    json["VE01_ID"] = id;
    json["VE01_IMG_EXT"] = RecordJson::writeOptionalText(imageExtension);
    json["VE01_NAME"] = RecordJson::writeOptionalText(name);
    json["VE01_PLATE"] = RecordJson::writeOptionalText(plate);
    json["VE01_SERIAL"] = RecordJson::writeOptionalText(serial);
    json["TOT_INTERVENTI"] = totalEngagements;
    json["TOT_ORE"] = totalHours;
    json["TOT_MINUTI"] = totalMinutes;
    return json;
}

// These numbers are not read leniently: readInt throws on a value it cannot take, and truncates a
// real, so 3.7 gives 3.
TotalCounts TotalCounts::fromJson(const Json& json) {
    RecordJson::requireObject(json, "TotalCounts");
    TotalCounts record;
    record.companyId = RecordJson::readInt(json, "COMPANY_ID");
    record.recordType = RecordJson::readText(json, "RECORD_TYPE");
    record.totalCount = RecordJson::readInt(json, "TOTAL_COUNT");
    return record;
}

Json TotalCounts::toJson() const {
    Json json = Json::object();
    json["COMPANY_ID"] = companyId;
    json["RECORD_TYPE"] = RecordJson::writeText(recordType);
    json["TOTAL_COUNT"] = totalCount;
    return json;
}
