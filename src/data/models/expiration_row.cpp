/*
 * Converts due-date rows of operators and vehicles to and from JSON. Two templates do the work for
 * both owners: they take the owner's fixed keys as a table, and the due-date and lead-time keys as
 * arguments from the row type. Each concrete type's fromJson fills a local record through its
 * base's read, and toJson goes through write, so the conversions differ between types of one owner
 * just in their key constants and name.
 */
#include "data/models/expiration_row.h"

using RecordJson::Json;

namespace {

// The owner's columns of a due-date row, in the order they are written; `second` is the surname or the plate.
struct OwnerKeys {
    const char* id;
    const char* company;
    const char* name;
    const char* second;
    const char* image;
};

// Filled by position, so the order must follow the fields of OwnerKeys; a swap of two keys would
// still compile.
const OwnerKeys kEmployeeKeys{"EM01_ID", "EM01_ID_CM01", "EM01_NAME", "EM01_SURNAME", "EM01_IMG_EXT"};
const OwnerKeys kVehicleKeys{"VE01_ID", "VE01_ID_CM01", "VE01_NAME", "VE01_PLATE", "VE01_IMG_EXT"};

// `second` points to the one member the two owners do not share: surname for an operator, plate
// for a vehicle. Row is deduced from both `row` and `second`, so the two must name the same
// struct.
template <class Row>
void readRow(Row& row, std::optional<QString> Row::*second, const OwnerKeys& keys, const Json& json, const char* record,
             const char* dateKey, const char* daysKey) {
    RecordJson::requireObject(json, record);
    row.id = RecordJson::readInt(json, keys.id);
    row.companyId = RecordJson::readInt(json, keys.company);
    row.name = RecordJson::readOptionalText(json, keys.name);
    row.*second = RecordJson::readOptionalText(json, keys.second);
    row.imageExtension = RecordJson::readOptionalText(json, keys.image);
    row.expirationDate = RecordJson::readOptionalDateTime(json, dateKey);
    row.alertDaysBefore = RecordJson::readOptionalInt(json, daysKey);
    // The one key without an owner prefix, the same for operators and vehicles.
    row.daysRemaining = RecordJson::readOptionalInt(json, "DAYS_REMAINING");
}

// The keys go in as the reader takes them, and ordered_json keeps that order of insertion in the
// output.
template <class Row>
Json writeRow(const Row& row, std::optional<QString> Row::*second, const OwnerKeys& keys, const char* dateKey,
              const char* daysKey) {
    Json json = Json::object();
    json[keys.id] = row.id;
    json[keys.company] = row.companyId;
    json[keys.name] = RecordJson::writeOptionalText(row.name);
    json[keys.second] = RecordJson::writeOptionalText(row.*second);
    json[keys.image] = RecordJson::writeOptionalText(row.imageExtension);
    json[dateKey] = RecordJson::writeOptionalDateTime(row.expirationDate);
    json[daysKey] = RecordJson::writeOptionalInt(row.alertDaysBefore);
    json["DAYS_REMAINING"] = RecordJson::writeOptionalInt(row.daysRemaining);
    return json;
}

} // namespace

void EmployeeExpirationRow::read(const Json& json, const char* record, const char* dateKey, const char* daysKey) {
    readRow(*this, &EmployeeExpirationRow::surname, kEmployeeKeys, json, record, dateKey, daysKey);
}

Json EmployeeExpirationRow::write(const char* dateKey, const char* daysKey) const {
    return writeRow(*this, &EmployeeExpirationRow::surname, kEmployeeKeys, dateKey, daysKey);
}

void VehicleExpirationRow::read(const Json& json, const char* record, const char* dateKey, const char* daysKey) {
    readRow(*this, &VehicleExpirationRow::plate, kVehicleKeys, json, record, dateKey, daysKey);
}

Json VehicleExpirationRow::write(const char* dateKey, const char* daysKey) const {
    return writeRow(*this, &VehicleExpirationRow::plate, kVehicleKeys, dateKey, daysKey);
}

// #Type passes the type's own name as text for requireObject, while dateKey and daysKey resolve to
// the constants of that type: EmployeeExpirationLicense reads its date from
// "EM01_DATE_NEXT_LICENSE".
#define FLOTTAXIS_EXPIRATION_ROW(Type)                                                                                 \
    Type Type::fromJson(const Json& json) {                                                                            \
        Type record;                                                                                                   \
        record.read(json, #Type, dateKey, daysKey);                                                                    \
        return record;                                                                                                 \
    }                                                                                                                  \
    Json Type::toJson() const {                                                                                        \
        return write(dateKey, daysKey);                                                                                \
    }

FLOTTAXIS_EXPIRATION_ROW(EmployeeExpirationLicense)
FLOTTAXIS_EXPIRATION_ROW(EmployeeExpirationMedical)
FLOTTAXIS_EXPIRATION_ROW(VehicleExpiration)
FLOTTAXIS_EXPIRATION_ROW(VehicleExpirationIspesl)
FLOTTAXIS_EXPIRATION_ROW(VehicleExpirationBollo)
FLOTTAXIS_EXPIRATION_ROW(VehicleExpirationInsurance)

#undef FLOTTAXIS_EXPIRATION_ROW
