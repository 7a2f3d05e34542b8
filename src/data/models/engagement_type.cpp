#include "data/models/engagement_type.h"

using RecordJson::Json;

EngagementType EngagementType::fromJson(const Json& json) {
    RecordJson::requireObject(json, "EngagementType");
    EngagementType record;
    record.id = RecordJson::readInt(json, "CM04_ID");
    record.guid = RecordJson::readOptionalText(json, "CM04_GUID");
    record.companyId = RecordJson::readInt(json, "CM04_ID_CM01");
    record.description = RecordJson::readText(json, "CM04_DESCRIPTION");
    record.color = RecordJson::readText(json, "CM04_COLOR");
    record.creationDate = RecordJson::readOptionalDateTime(json, "CM04_CREATION_DATE");
    record.changeDate = RecordJson::readOptionalDateTime(json, "CM04_CHANGE_DATE");
    return record;
}

Json EngagementType::toJson() const {
    Json json = Json::object();
    json["CM04_ID"] = id;
    json["CM04_GUID"] = RecordJson::writeOptionalText(guid);
    json["CM04_ID_CM01"] = companyId;
    json["CM04_DESCRIPTION"] = RecordJson::writeText(description);
    json["CM04_COLOR"] = RecordJson::writeText(color);
    json["CM04_CREATION_DATE"] = RecordJson::writeOptionalDateTime(creationDate);
    json["CM04_CHANGE_DATE"] = RecordJson::writeOptionalDateTime(changeDate);
    return json;
}

EngagementType EngagementType::copyWith(const Changes& changes) const {
    EngagementType copy = *this;
    copy.changeDate = changes.changeDate;
    copy.color = changes.color;
    copy.description = changes.description;
    return copy;
}

void to_json(Json& json, const EngagementType& record) {
    json = record.toJson();
}
