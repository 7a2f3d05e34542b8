#include "data/models/holiday.h"

using RecordJson::Json;

Holiday Holiday::fromJson(const Json& json) {
    RecordJson::requireObject(json, "Holiday");
    Holiday record;
    record.id = RecordJson::readInt(json, "CM03_ID");
    record.guid = RecordJson::readOptionalText(json, "CM03_GUID");
    record.creationDate = RecordJson::readOptionalDateTime(json, "CM03_CREATION_DATE");
    record.changeDate = RecordJson::readOptionalDateTime(json, "CM03_CHANGE_DATE");
    record.companyId = RecordJson::readInt(json, "CM03_ID_CM01");
    record.name = RecordJson::readText(json, "CM03_NAME");
    record.day = RecordJson::readInt(json, "CM03_DAY");
    record.month = RecordJson::readInt(json, "CM03_MONTH");
    return record;
}

Json Holiday::toJson() const {
    Json json = Json::object();
    json["CM03_ID"] = id;
    json["CM03_GUID"] = RecordJson::writeOptionalText(guid);
    json["CM03_CREATION_DATE"] = RecordJson::writeOptionalDateTime(creationDate);
    json["CM03_CHANGE_DATE"] = RecordJson::writeOptionalDateTime(changeDate);
    json["CM03_ID_CM01"] = companyId;
    json["CM03_NAME"] = RecordJson::writeText(name);
    json["CM03_DAY"] = day;
    json["CM03_MONTH"] = month;
    return json;
}

Holiday Holiday::copyWith(const Changes& changes) const {
    Holiday copy = *this;
    copy.name = changes.name;
    if (changes.day)
        copy.day = *changes.day;
    if (changes.month)
        copy.month = *changes.month;
    return copy;
}

void to_json(Json& json, const Holiday& record) {
    json = record.toJson();
}
