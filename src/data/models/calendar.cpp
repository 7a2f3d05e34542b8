/*
 * Reads and writes a calendar record under its three column keys, and makes renamed copies of it.
 */
#include "data/models/calendar.h"

using RecordJson::Json;

Calendar Calendar::fromJson(const Json& json) {
    RecordJson::requireObject(json, "Calendar");
    Calendar record;
    record.id = RecordJson::readStrictInt(json, "CM02_ID");
    record.companyId = RecordJson::readStrictInt(json, "CM02_ID_CM01");
    record.name = RecordJson::readText(json, "CM02_NOME");
    return record;
}

Json Calendar::toJson() const {
    Json json = Json::object();
    json["CM02_ID"] = id;
    json["CM02_ID_CM01"] = companyId;
    json["CM02_NOME"] = RecordJson::writeText(name);
    return json;
}

Calendar Calendar::copyWith(const QString& newName) const {
    // Both ids carry over, yet the copy compares unequal to the original when the name differs,
    // because equality includes the name.
    return Calendar{.id = id, .companyId = companyId, .name = newName};
}
