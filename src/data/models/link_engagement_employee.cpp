#include "data/models/link_engagement_employee.h"

using RecordJson::Json;

LinkEngagementEmployee LinkEngagementEmployee::fromJson(const Json& json) {
    RecordJson::requireObject(json, "LinkEngagementEmployee");
    LinkEngagementEmployee record;
    record.id = RecordJson::readInt(json, "LK01_ID");
    record.companyId = RecordJson::readInt(json, "LK01_ID_CM01");
    record.engagementId = RecordJson::readInt(json, "LK01_ID_EN01");
    record.employeeId = RecordJson::readInt(json, "LK01_ID_EM01");
    record.creationDate = RecordJson::readOptionalDateTime(json, "LK01_CREATION_DATE");
    record.changeDate = RecordJson::readOptionalDateTime(json, "LK01_CHANGE_DATE");
    record.guid = RecordJson::readOptionalText(json, "LK01_GUID");
    record.isDeleted = RecordJson::readFlag(json, "LK01_ISDELETED");
    return record;
}

Json LinkEngagementEmployee::toJson() const {
    Json json = Json::object();
    json["LK01_ID"] = id;
    json["LK01_ID_CM01"] = companyId;
    json["LK01_ID_EN01"] = engagementId;
    json["LK01_ID_EM01"] = employeeId;
    json["LK01_CREATION_DATE"] = RecordJson::writeOptionalDateTime(creationDate);
    json["LK01_CHANGE_DATE"] = RecordJson::writeOptionalDateTime(changeDate);
    json["LK01_GUID"] = RecordJson::writeOptionalText(guid);
    json["LK01_ISDELETED"] = RecordJson::writeFlag(isDeleted);
    return json;
}

LinkEngagementEmployee LinkEngagementEmployee::copyWith(int newEmployeeId) const {
    return LinkEngagementEmployee{
        .id = id, .companyId = companyId, .engagementId = engagementId, .employeeId = newEmployeeId};
}

void to_json(Json& json, const LinkEngagementEmployee& record) {
    json = record.toJson();
}
