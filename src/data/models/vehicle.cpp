#include "data/models/vehicle.h"

using RecordJson::Json;

Vehicle Vehicle::fromJson(const Json& json) {
    RecordJson::requireObject(json, "Vehicle");
    Vehicle record;
    record.id = RecordJson::readInt(json, "VE01_ID");
    record.companyId = RecordJson::readInt(json, "VE01_ID_CM01");
    record.name = RecordJson::readOptionalText(json, "VE01_NAME");
    record.serial = RecordJson::readOptionalText(json, "VE01_SERIAL");
    record.plate = RecordJson::readOptionalText(json, "VE01_PLATE");
    record.type = RecordJson::readOptionalText(json, "VE01_TYPE");
    record.dateLastRevision = RecordJson::readOptionalDateTime(json, "VE01_DATE_LAST_REV");
    record.dateNextRevision = RecordJson::readOptionalDateTime(json, "VE01_DATE_NEXT_REV");
    record.alertNextRevision = RecordJson::readFlag(json, "VE01_ALERT_NEXT_REV");
    record.alertDaysBeforeRevision = RecordJson::readOptionalInt(json, "VE01_ALERT_DAYS_BEF_REV");
    record.creationDate = RecordJson::readOptionalDateTime(json, "VE01_CREATION_DATE");
    record.changeDate = RecordJson::readOptionalDateTime(json, "VE01_CHANGE_DATE");
    record.guid = RecordJson::readOptionalText(json, "VE01_GUID");
    record.isDeleted = RecordJson::readFlag(json, "VE01_ISDELETED");
    record.isActive = RecordJson::readFlag(json, "VE01_ISACTIVE");
    record.position = RecordJson::readOptionalReal(json, "VE01_POSITION");
    record.dateNextIspesl = RecordJson::readOptionalDateTime(json, "VE01_DATE_NEXT_ISPESL");
    record.dateLastIspesl = RecordJson::readOptionalDateTime(json, "VE01_DATE_LAST_ISPESL");
    record.alertNextIspesl = RecordJson::readFlag(json, "VE01_ALERT_NEXT_ISPESL");
    record.alertDaysBeforeIspesl = RecordJson::readOptionalInt(json, "VE01_ALERT_DAYS_BEF_ISPESL");
    record.dateNextBollo = RecordJson::readOptionalDateTime(json, "VE01_DATE_NEXT_BOLLO");
    record.dateLastBollo = RecordJson::readOptionalDateTime(json, "VE01_DATE_LAST_BOLLO");
    record.alertNextBollo = RecordJson::readFlag(json, "VE01_ALERT_NEXT_BOLLO");
    record.alertDaysBeforeBollo = RecordJson::readOptionalInt(json, "VE01_ALERT_DAYS_BEF_BOLLO");
    record.dateNextInsurance = RecordJson::readOptionalDateTime(json, "VE01_DATE_NEXT_INSURANCE");
    record.dateLastInsurance = RecordJson::readOptionalDateTime(json, "VE01_DATE_LAST_INSURANCE");
    record.alertNextInsurance = RecordJson::readFlag(json, "VE01_ALERT_NEXT_INSURANCE");
    record.alertDaysBeforeInsurance = RecordJson::readOptionalInt(json, "VE01_ALERT_DAYS_BEF_INSURANCE");
    record.imageExtension = RecordJson::readOptionalText(json, "VE01_IMG_EXT");
    record.calendarId = RecordJson::readOptionalInt(json, "VE01_ID_CM02");
    return record;
}

Json Vehicle::toJson() const {
    Json json = Json::object();
    json["VE01_ID"] = id;
    json["VE01_ID_CM01"] = companyId;
    json["VE01_NAME"] = RecordJson::writeOptionalText(name);
    json["VE01_SERIAL"] = RecordJson::writeOptionalText(serial);
    json["VE01_PLATE"] = RecordJson::writeOptionalText(plate);
    json["VE01_TYPE"] = RecordJson::writeOptionalText(type);
    json["VE01_DATE_LAST_REV"] = RecordJson::writeOptionalDateTime(dateLastRevision);
    json["VE01_DATE_NEXT_REV"] = RecordJson::writeOptionalDateTime(dateNextRevision);
    json["VE01_ALERT_NEXT_REV"] = RecordJson::writeFlag(alertNextRevision);
    json["VE01_ALERT_DAYS_BEF_REV"] = RecordJson::writeOptionalInt(alertDaysBeforeRevision);
    json["VE01_CREATION_DATE"] = RecordJson::writeOptionalDateTime(creationDate);
    json["VE01_CHANGE_DATE"] = RecordJson::writeOptionalDateTime(changeDate);
    json["VE01_GUID"] = RecordJson::writeOptionalText(guid);
    json["VE01_ISDELETED"] = RecordJson::writeFlag(isDeleted);
    json["VE01_ISACTIVE"] = RecordJson::writeFlag(isActive);
    json["VE01_POSITION"] = RecordJson::writeOptionalReal(position);
    json["VE01_DATE_NEXT_ISPESL"] = RecordJson::writeOptionalDateTime(dateNextIspesl);
    json["VE01_DATE_LAST_ISPESL"] = RecordJson::writeOptionalDateTime(dateLastIspesl);
    json["VE01_ALERT_NEXT_ISPESL"] = RecordJson::writeFlag(alertNextIspesl);
    json["VE01_ALERT_DAYS_BEF_ISPESL"] = RecordJson::writeOptionalInt(alertDaysBeforeIspesl);
    json["VE01_DATE_NEXT_BOLLO"] = RecordJson::writeOptionalDateTime(dateNextBollo);
    json["VE01_DATE_LAST_BOLLO"] = RecordJson::writeOptionalDateTime(dateLastBollo);
    json["VE01_ALERT_NEXT_BOLLO"] = RecordJson::writeFlag(alertNextBollo);
    json["VE01_ALERT_DAYS_BEF_BOLLO"] = RecordJson::writeOptionalInt(alertDaysBeforeBollo);
    json["VE01_DATE_NEXT_INSURANCE"] = RecordJson::writeOptionalDateTime(dateNextInsurance);
    json["VE01_DATE_LAST_INSURANCE"] = RecordJson::writeOptionalDateTime(dateLastInsurance);
    json["VE01_ALERT_NEXT_INSURANCE"] = RecordJson::writeFlag(alertNextInsurance);
    json["VE01_ALERT_DAYS_BEF_INSURANCE"] = RecordJson::writeOptionalInt(alertDaysBeforeInsurance);
    json["VE01_IMG_EXT"] = RecordJson::writeOptionalText(imageExtension);
    json["VE01_ID_CM02"] = RecordJson::writeOptionalInt(calendarId);
    return json;
}

Vehicle Vehicle::copyWith(const Changes& changes) const {
    Vehicle copy = *this;
    if (changes.name)
        copy.name = changes.name;
    if (changes.serial)
        copy.serial = changes.serial;
    if (changes.plate)
        copy.plate = changes.plate;
    if (changes.type)
        copy.type = changes.type;
    if (changes.dateLastRevision && changes.dateLastRevision->isValid())
        copy.dateLastRevision = changes.dateLastRevision;
    if (changes.dateNextRevision && changes.dateNextRevision->isValid())
        copy.dateNextRevision = changes.dateNextRevision;
    if (changes.alertNextRevision)
        copy.alertNextRevision = changes.alertNextRevision;
    if (changes.alertDaysBeforeRevision)
        copy.alertDaysBeforeRevision = changes.alertDaysBeforeRevision;
    if (changes.isActive)
        copy.isActive = changes.isActive;
    if (changes.position)
        copy.position = changes.position;
    if (changes.dateNextIspesl && changes.dateNextIspesl->isValid())
        copy.dateNextIspesl = changes.dateNextIspesl;
    if (changes.dateLastIspesl && changes.dateLastIspesl->isValid())
        copy.dateLastIspesl = changes.dateLastIspesl;
    if (changes.alertNextIspesl)
        copy.alertNextIspesl = changes.alertNextIspesl;
    if (changes.alertDaysBeforeIspesl)
        copy.alertDaysBeforeIspesl = changes.alertDaysBeforeIspesl;
    if (changes.dateNextBollo && changes.dateNextBollo->isValid())
        copy.dateNextBollo = changes.dateNextBollo;
    if (changes.dateLastBollo && changes.dateLastBollo->isValid())
        copy.dateLastBollo = changes.dateLastBollo;
    if (changes.alertNextBollo)
        copy.alertNextBollo = changes.alertNextBollo;
    if (changes.alertDaysBeforeBollo)
        copy.alertDaysBeforeBollo = changes.alertDaysBeforeBollo;
    if (changes.dateNextInsurance && changes.dateNextInsurance->isValid())
        copy.dateNextInsurance = changes.dateNextInsurance;
    if (changes.dateLastInsurance && changes.dateLastInsurance->isValid())
        copy.dateLastInsurance = changes.dateLastInsurance;
    if (changes.alertNextInsurance)
        copy.alertNextInsurance = changes.alertNextInsurance;
    if (changes.alertDaysBeforeInsurance)
        copy.alertDaysBeforeInsurance = changes.alertDaysBeforeInsurance;
    if (changes.calendarId)
        copy.calendarId = changes.calendarId;
    if (changes.calendarIds)
        copy.calendarIds = changes.calendarIds;
    return copy;
}

void to_json(Json& json, const Vehicle& record) {
    json = record.toJson();
}
