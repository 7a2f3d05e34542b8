/*
 * Reads and writes colour presets through one table of JSON keys and members, shared by fromJson
 * and toJson. Edits are made on a copy, so the record that copyWith is called on stays as it was.
 */
#include "data/models/engagement_type.h"
#include "data/models/record_fields.h"

using RecordJson::Json;

namespace {

constexpr auto kEngagementTypeFields = std::tuple{
    RecordFields::Field{"CM04_ID", &EngagementType::id},
    RecordFields::Field{"CM04_GUID", &EngagementType::guid},
    RecordFields::Field{"CM04_ID_CM01", &EngagementType::companyId},
    RecordFields::Field{"CM04_DESCRIPTION", &EngagementType::description},
    RecordFields::Field{"CM04_COLOR", &EngagementType::color},
    RecordFields::Field{"CM04_CREATION_DATE", &EngagementType::creationDate},
    RecordFields::Field{"CM04_CHANGE_DATE", &EngagementType::changeDate},
};

} // namespace

EngagementType EngagementType::fromJson(const Json& json) {
    return RecordFields::fromJson<EngagementType>(json, "EngagementType", kEngagementTypeFields);
}

Json EngagementType::toJson() const {
    return RecordFields::written(*this, kEngagementTypeFields);
}

// The three values are assigned without a check, so an empty description or colour in the changes
// overwrites the old text.
EngagementType EngagementType::copyWith(const Changes& changes) const {
    EngagementType copy = *this;
    copy.changeDate = changes.changeDate;
    copy.color = changes.color;
    copy.description = changes.description;
    return copy;
}
