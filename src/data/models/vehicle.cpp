/*
 * Maps a vehicle to and from its columns through one table, kVehicleFields, which pairs keys with
 * members. Reading from JSON, a cache row or an answer row, and writing to JSON, hand that same
 * table to the RecordFields templates, so a column is added in one place. copyWith stands apart:
 * it works from its own list of Changes members, and a new editable field has to be named there
 * too.
 */
#include "data/models/vehicle.h"
#include "data/models/record_fields.h"

using RecordJson::Json;

namespace {

// Dates, alert flags and alert days form four groups: revision, ISPESL, bollo and insurance. The
// revision group puts the last date before the next one, the other three do the reverse, so match
// key and member by name when editing: the compiler does not notice two swapped members of the
// same type.
constexpr auto kVehicleFields = std::tuple{
    RecordFields::Field{"VE01_ID", &Vehicle::id},
    RecordFields::Field{"VE01_ID_CM01", &Vehicle::companyId},
    RecordFields::Field{"VE01_NAME", &Vehicle::name},
    RecordFields::Field{"VE01_SERIAL", &Vehicle::serial},
    RecordFields::Field{"VE01_PLATE", &Vehicle::plate},
    RecordFields::Field{"VE01_TYPE", &Vehicle::type},
    RecordFields::Field{"VE01_DATE_LAST_REV", &Vehicle::dateLastRevision},
    RecordFields::Field{"VE01_DATE_NEXT_REV", &Vehicle::dateNextRevision},
    RecordFields::Field{"VE01_ALERT_NEXT_REV", &Vehicle::alertNextRevision},
    RecordFields::Field{"VE01_ALERT_DAYS_BEF_REV", &Vehicle::alertDaysBeforeRevision},
    RecordFields::Field{"VE01_CREATION_DATE", &Vehicle::creationDate},
    RecordFields::Field{"VE01_CHANGE_DATE", &Vehicle::changeDate},
    RecordFields::Field{"VE01_GUID", &Vehicle::guid},
    RecordFields::Field{"VE01_ISDELETED", &Vehicle::isDeleted},
    RecordFields::Field{"VE01_ISACTIVE", &Vehicle::isActive},
    RecordFields::Field{"VE01_POSITION", &Vehicle::position},
    RecordFields::Field{"VE01_DATE_NEXT_ISPESL", &Vehicle::dateNextIspesl},
    RecordFields::Field{"VE01_DATE_LAST_ISPESL", &Vehicle::dateLastIspesl},
    RecordFields::Field{"VE01_ALERT_NEXT_ISPESL", &Vehicle::alertNextIspesl},
    RecordFields::Field{"VE01_ALERT_DAYS_BEF_ISPESL", &Vehicle::alertDaysBeforeIspesl},
    RecordFields::Field{"VE01_DATE_NEXT_BOLLO", &Vehicle::dateNextBollo},
    RecordFields::Field{"VE01_DATE_LAST_BOLLO", &Vehicle::dateLastBollo},
    RecordFields::Field{"VE01_ALERT_NEXT_BOLLO", &Vehicle::alertNextBollo},
    RecordFields::Field{"VE01_ALERT_DAYS_BEF_BOLLO", &Vehicle::alertDaysBeforeBollo},
    RecordFields::Field{"VE01_DATE_NEXT_INSURANCE", &Vehicle::dateNextInsurance},
    RecordFields::Field{"VE01_DATE_LAST_INSURANCE", &Vehicle::dateLastInsurance},
    RecordFields::Field{"VE01_ALERT_NEXT_INSURANCE", &Vehicle::alertNextInsurance},
    RecordFields::Field{"VE01_ALERT_DAYS_BEF_INSURANCE", &Vehicle::alertDaysBeforeInsurance},
    RecordFields::Field{"VE01_IMG_EXT", &Vehicle::imageExtension},
    RecordFields::Field{"VE01_ID_CM02", &Vehicle::calendarId},
};

} // namespace

Vehicle Vehicle::fromJson(const Json& json) {
    return RecordFields::fromJson<Vehicle>(json, "Vehicle", kVehicleFields);
}

Vehicle Vehicle::fromRow(const CacheRecordRow& row) {
    return RecordFields::fromRow<Vehicle>(row, kVehicleFields);
}

Vehicle Vehicle::fromRow(const AnswerRow& row) {
    return RecordFields::fromRow<Vehicle>(row, kVehicleFields);
}

Json Vehicle::toJson() const {
    return RecordFields::written(*this, kVehicleFields);
}

// Gives a new vehicle and leaves this one unchanged. The ids, the creation and change dates, the
// guid, the deleted flag and the image extension are not in the list, so a change set does not
// reach them here. calendarIds is listed although kVehicleFields has no column for it, so that
// table neither reads nor writes it.
Vehicle Vehicle::copyWith(const Changes& changes) const {
    return RecordFields::copiedWith(
        *this, changes, &Changes::name, &Changes::serial, &Changes::plate, &Changes::type, &Changes::dateLastRevision,
        &Changes::dateNextRevision, &Changes::alertNextRevision, &Changes::alertDaysBeforeRevision, &Changes::isActive,
        &Changes::position, &Changes::dateNextIspesl, &Changes::dateLastIspesl, &Changes::alertNextIspesl,
        &Changes::alertDaysBeforeIspesl, &Changes::dateNextBollo, &Changes::dateLastBollo, &Changes::alertNextBollo,
        &Changes::alertDaysBeforeBollo, &Changes::dateNextInsurance, &Changes::dateLastInsurance,
        &Changes::alertNextInsurance, &Changes::alertDaysBeforeInsurance, &Changes::calendarId, &Changes::calendarIds);
}
