/*
 * Maps the version record to and from a JSON object with two text values, without parsing either
 * of them.
 */
#include "data/models/app_version.h"

using RecordJson::Json;

AppVersion AppVersion::fromJson(const Json& json) {
    // Comes first because the reads below look up keys, which needs an object.
    RecordJson::requireObject(json, "AppVersion");
    AppVersion record;
    record.versionDate = RecordJson::readText(json, "version_date");
    record.versionNumber = RecordJson::readText(json, "version_number");
    return record;
}

Json AppVersion::toJson() const {
    Json json = Json::object();
    json["version_date"] = RecordJson::writeText(versionDate);
    json["version_number"] = RecordJson::writeText(versionNumber);
    return json;
}
