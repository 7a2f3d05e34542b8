/*
 * Converts the booking of a vehicle on an engagement to and from JSON, with the LK02 keys written
 * out in both directions. Reader and writer must keep the same keys, and to_json lets
 * nlohmann::json use the writer when a link is converted directly.
 */
#include "data/models/link_engagement_vehicle.h"

using RecordJson::Json;

LinkEngagementVehicle LinkEngagementVehicle::fromJson(const Json& json) {
    RecordJson::requireObject(json, "LinkEngagementVehicle");
    LinkEngagementVehicle record;
    // The four ids are plain ints; the dates and the GUID go through the optional readers.
    record.id = RecordJson::readInt(json, "LK02_ID");
    record.companyId = RecordJson::readInt(json, "LK02_ID_CM01");
    record.engagementId = RecordJson::readInt(json, "LK02_ID_EN01");
    record.vehicleId = RecordJson::readInt(json, "LK02_ID_VE01");
    record.creationDate = RecordJson::readOptionalDateTime(json, "LK02_CREATION_DATE");
    record.changeDate = RecordJson::readOptionalDateTime(json, "LK02_CHANGE_DATE");
    record.guid = RecordJson::readOptionalText(json, "LK02_GUID");
    record.isDeleted = RecordJson::readFlag(json, "LK02_ISDELETED");
    return record;
}

Json LinkEngagementVehicle::toJson() const {
    // Insertion order is output order in ordered_json: ids first, then stamps.
    Json json = Json::object();
    json["LK02_ID"] = id;
    json["LK02_ID_CM01"] = companyId;
    json["LK02_ID_EN01"] = engagementId;
    json["LK02_ID_VE01"] = vehicleId;
    json["LK02_CREATION_DATE"] = RecordJson::writeOptionalDateTime(creationDate);
    json["LK02_CHANGE_DATE"] = RecordJson::writeOptionalDateTime(changeDate);
    json["LK02_GUID"] = RecordJson::writeOptionalText(guid);
    json["LK02_ISDELETED"] = RecordJson::writeFlag(isDeleted);
    return json;
}

void to_json(Json& json, const LinkEngagementVehicle& record) {
    json = record.toJson();
}
