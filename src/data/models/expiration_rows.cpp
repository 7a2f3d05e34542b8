/*
 * Reads and writes due-date rows, with one read and write pair for operators and one for vehicles,
 * each spelling out its owner's column keys. The keys that vary between views, the due date and
 * the lead time, come in as arguments. The macro at the end gives each concrete type its fromJson
 * and toJson on top of that pair, and a to_json function through which nlohmann::json can convert
 * the record directly.
 */
#include "data/models/expiration_rows.h"

using RecordJson::Json;

// Fills the record in place, field by field. If a read throws midway, the half-filled record is a
// local of fromJson and is dropped with it.
void EmployeeExpirationRow::read(const Json& json, const char* record, const char* dateKey, const char* daysKey) {
    RecordJson::requireObject(json, record);
    // The ids are plain ints and go through readInt; the other members are optionals and can stay
    // empty.
    id = RecordJson::readInt(json, "EM01_ID");
    companyId = RecordJson::readInt(json, "EM01_ID_CM01");
    name = RecordJson::readOptionalText(json, "EM01_NAME");
    surname = RecordJson::readOptionalText(json, "EM01_SURNAME");
    imageExtension = RecordJson::readOptionalText(json, "EM01_IMG_EXT");
    expirationDate = RecordJson::readOptionalDateTime(json, dateKey);
    alertDaysBefore = RecordJson::readOptionalInt(json, daysKey);
    daysRemaining = RecordJson::readOptionalInt(json, "DAYS_REMAINING");
}

// Emits the keys in the order read takes them; ordered_json keeps insertion order, so moving a
// line changes the output.
Json EmployeeExpirationRow::write(const char* dateKey, const char* daysKey) const {
    Json json = Json::object();
    json["EM01_ID"] = id;
    json["EM01_ID_CM01"] = companyId;
    json["EM01_NAME"] = RecordJson::writeOptionalText(name);
    json["EM01_SURNAME"] = RecordJson::writeOptionalText(surname);
    json["EM01_IMG_EXT"] = RecordJson::writeOptionalText(imageExtension);
    json[dateKey] = RecordJson::writeOptionalDateTime(expirationDate);
    json[daysKey] = RecordJson::writeOptionalInt(alertDaysBefore);
    json["DAYS_REMAINING"] = RecordJson::writeOptionalInt(daysRemaining);
    return json;
}

// Follows the same sequence as the operator's read, with VE01 keys and the plate in place of the
// surname. A column added to ExpirationRow must be handled in all four functions.
void VehicleExpirationRow::read(const Json& json, const char* record, const char* dateKey, const char* daysKey) {
    RecordJson::requireObject(json, record);
    id = RecordJson::readInt(json, "VE01_ID");
    companyId = RecordJson::readInt(json, "VE01_ID_CM01");
    name = RecordJson::readOptionalText(json, "VE01_NAME");
    plate = RecordJson::readOptionalText(json, "VE01_PLATE");
    imageExtension = RecordJson::readOptionalText(json, "VE01_IMG_EXT");
    expirationDate = RecordJson::readOptionalDateTime(json, dateKey);
    alertDaysBefore = RecordJson::readOptionalInt(json, daysKey);
    daysRemaining = RecordJson::readOptionalInt(json, "DAYS_REMAINING");
}

// dateKey and daysKey must be the pair given to read, or the due date and lead time would not be
// found again on reading; the macro passes the type's own constants to both.
Json VehicleExpirationRow::write(const char* dateKey, const char* daysKey) const {
    Json json = Json::object();
    json["VE01_ID"] = id;
    json["VE01_ID_CM01"] = companyId;
    json["VE01_NAME"] = RecordJson::writeOptionalText(name);
    json["VE01_PLATE"] = RecordJson::writeOptionalText(plate);
    json["VE01_IMG_EXT"] = RecordJson::writeOptionalText(imageExtension);
    json[dateKey] = RecordJson::writeOptionalDateTime(expirationDate);
    json[daysKey] = RecordJson::writeOptionalInt(alertDaysBefore);
    json["DAYS_REMAINING"] = RecordJson::writeOptionalInt(daysRemaining);
    return json;
}

// to_json has to be a free function in the record's namespace, since nlohmann::json finds it by
// argument-dependent lookup. It replaces whatever the target held before.
#define FLOTTAXIS_EXPIRATION_ROW(Type)                                                                                 \
    Type Type::fromJson(const Json& json) {                                                                            \
        Type record;                                                                                                   \
        record.read(json, #Type, dateKey, daysKey);                                                                    \
        return record;                                                                                                 \
    }                                                                                                                  \
    Json Type::toJson() const {                                                                                        \
        return write(dateKey, daysKey);                                                                                \
    }                                                                                                                  \
    void to_json(Json& json, const Type& record) {                                                                     \
        json = record.toJson();                                                                                        \
    }

FLOTTAXIS_EXPIRATION_ROW(EmployeeExpirationLicense)
FLOTTAXIS_EXPIRATION_ROW(EmployeeExpirationMedical)
FLOTTAXIS_EXPIRATION_ROW(VehicleExpiration)
FLOTTAXIS_EXPIRATION_ROW(VehicleExpirationIspesl)
FLOTTAXIS_EXPIRATION_ROW(VehicleExpirationBollo)
FLOTTAXIS_EXPIRATION_ROW(VehicleExpirationInsurance)

#undef FLOTTAXIS_EXPIRATION_ROW
