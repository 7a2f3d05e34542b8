/*
 * Turns JSON rows of employee and vehicle statistics, and of company totals, into records and
 * back. Both statistics rows run through the templates readRow and writeRow, which get the owner's
 * keys and a list of its own columns, so the two differ only in those tables. Unreadable numbers
 * there become 0, while TotalCounts uses the throwing readers. The per-period types call read and
 * write, then add a year or month where they have one.
 */
#include "data/models/stat_rows.h"
#include "data/models/record_fields.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

using RecordJson::Json;

namespace {

// A string gives its bare characters, since dump() would wrap it in quotes and no number pattern
// would match. Other values give their JSON spelling, so 12.0 stays "12.0".
QString textForm(const Json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(value.dump());
}

} // namespace

int intFromString(const Json& value) {
    if (value.is_null())
        return 0;
    // Group 1 is the sign, group 2 hexadecimal digits, group 3 decimal ones: "-0x1F" gives "-" and
    // "1F", hence -31. A leading zero stays decimal, so "010" is 10.
    static const QRegularExpression form(QStringLiteral(R"(^([+-]?)(?:0[xX]([0-9A-Fa-f]+)|([0-9]+))$)"));
    const auto match = form.match(textForm(value).trimmed());
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const bool hex = match.capturedLength(2) > 0;
    const qulonglong magnitude = hex ? match.captured(2).toULongLong(&ok, 16) : match.captured(3).toULongLong(&ok, 10);
    // The pattern lets only digits through, so this fails just when they exceed 64 bits.
    if (!ok)
        return 0;
    const bool negative = match.captured(1) == QLatin1String("-");
    // Out of the getters' range: as good as unreadable.
    if (negative ? magnitude > qulonglong(std::numeric_limits<int>::max()) + 1
                 : magnitude > qulonglong(std::numeric_limits<int>::max()))
        return 0;
    // Negated in 64 bits, because 2147483648, the magnitude of the lowest int, does not itself fit
    // an int.
    return negative ? int(-qlonglong(magnitude)) : int(magnitude);
}

double doubleFromString(const Json& value) {
    if (value.is_null())
        return 0.0;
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
    if (!form.match(text).hasMatch())
        return 0.0;
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    // "1e400" matches the pattern but overflows, so ok is false and the result is 0.0.
    return ok ? parsed : 0.0;
}

namespace {

// The owner's columns before its own ones; the totals follow them.
struct StatisticsKeys {
    // The two ids stay out of the own-column lists because they are read leniently, through
    // intFromString.
    const char* company;
    const char* id;
    const char* image;
};

const StatisticsKeys kEmployeeStatisticsKeys{"EM01_ID_CM01", "EM01_ID", "EM01_IMG_EXT"};
const StatisticsKeys kVehicleStatisticsKeys{"VE01_ID_CM01", "VE01_ID", "VE01_IMG_EXT"};

// The same list goes to readRow and writeRow, so a column added here is both read and written.
constexpr auto kEmployeeOwn = std::tuple{
    RecordFields::Field{"EM01_ISACTIVE", &StatEmployeeRow::isActive},
    RecordFields::Field{"EM01_SURNAME", &StatEmployeeRow::surname},
    RecordFields::Field{"EM01_NAME", &StatEmployeeRow::name},
    RecordFields::Field{"EM01_MOBILE_PHONE", &StatEmployeeRow::mobilePhone},
};
constexpr auto kVehicleOwn = std::tuple{
    RecordFields::Field{"VE01_NAME", &StatVehicleRow::name},
    RecordFields::Field{"VE01_PLATE", &StatVehicleRow::plate},
    RecordFields::Field{"VE01_SERIAL", &StatVehicleRow::serial},
};

// The object check comes first because json.value() throws its own error on anything but an
// object. For a missing key it returns the null default, which the lenient readers turn into 0.
// The image and own columns can still throw.
template <class Row, class Own>
void readRow(Row& row, const StatisticsKeys& keys, const Own& own, const Json& json, const char* record) {
    RecordJson::requireObject(json, record);
    row.companyId = intFromString(json.value(keys.company, Json()));
    row.id = intFromString(json.value(keys.id, Json()));
    row.imageExtension = RecordJson::readOptionalText(json, keys.image);
    RecordFields::readFields(row, json, own);
    row.totalEngagements = intFromString(json.value("TOT_INTERVENTI", Json()));
    row.totalHours = doubleFromString(json.value("TOT_ORE", Json()));
    row.totalMinutes = intFromString(json.value("TOT_MINUTI", Json()));
}

// ordered_json keeps insertion order: owner keys, own columns, totals, and then whatever year and
// month the caller appends.
template <class Row, class Own> Json writeRow(const Row& row, const StatisticsKeys& keys, const Own& own) {
    Json json = Json::object();
    json[keys.company] = row.companyId;
    json[keys.id] = row.id;
    json[keys.image] = RecordJson::writeOptionalText(row.imageExtension);
    RecordFields::writeFields(json, row, own);
    json["TOT_INTERVENTI"] = row.totalEngagements;
    json["TOT_ORE"] = row.totalHours;
    json["TOT_MINUTI"] = row.totalMinutes;
    return json;
}

} // namespace

void StatEmployeeRow::read(const Json& json, const char* record) {
    readRow(*this, kEmployeeStatisticsKeys, kEmployeeOwn, json, record);
}

Json StatEmployeeRow::write() const {
    return writeRow(*this, kEmployeeStatisticsKeys, kEmployeeOwn);
}

void StatVehicleRow::read(const Json& json, const char* record) {
    readRow(*this, kVehicleStatisticsKeys, kVehicleOwn, json, record);
}

Json StatVehicleRow::write() const {
    return writeRow(*this, kVehicleStatisticsKeys, kVehicleOwn);
}

// Strict, unlike the statistics rows: a bad count throws instead of passing as 0.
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
