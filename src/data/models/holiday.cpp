/*
 * Converts company holidays to and from JSON through one shared table of keys and members, and
 * makes edited copies.
 */
#include "data/models/holiday.h"
#include "data/models/record_fields.h"

using RecordJson::Json;

namespace {

constexpr auto kHolidayFields = std::tuple{
    RecordFields::Field{"CM03_ID", &Holiday::id},
    RecordFields::Field{"CM03_GUID", &Holiday::guid},
    RecordFields::Field{"CM03_CREATION_DATE", &Holiday::creationDate},
    RecordFields::Field{"CM03_CHANGE_DATE", &Holiday::changeDate},
    RecordFields::Field{"CM03_ID_CM01", &Holiday::companyId},
    RecordFields::Field{"CM03_NAME", &Holiday::name},
    RecordFields::Field{"CM03_DAY", &Holiday::day},
    RecordFields::Field{"CM03_MONTH", &Holiday::month},
};

} // namespace

Holiday Holiday::fromJson(const Json& json) {
    return RecordFields::fromJson<Holiday>(json, "Holiday", kHolidayFields);
}

Json Holiday::toJson() const {
    return RecordFields::written(*this, kHolidayFields);
}

// The name is replaced even when the new one is empty.
Holiday Holiday::copyWith(const Changes& changes) const {
    Holiday copy = *this;
    copy.name = changes.name;
    // Tests presence, not value: with day 25 given and month absent, 24/12 becomes 25/12, while a
    // given 0 would be stored.
    if (changes.day)
        copy.day = *changes.day;
    if (changes.month)
        copy.month = *changes.month;
    return copy;
}
