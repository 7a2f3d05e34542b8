#include "data/models/employee.h"

using RecordJson::Json;

Employee Employee::fromJson(const Json& json) {
    RecordJson::requireObject(json, "Employee");
    Employee record;
    record.id = RecordJson::readInt(json, "EM01_ID");
    record.companyId = RecordJson::readInt(json, "EM01_ID_CM01");
    record.mobilePhone = RecordJson::readOptionalText(json, "EM01_MOBILE_PHONE");
    record.password = RecordJson::readOptionalText(json, "EM01_PASSWORD");
    record.isActive = RecordJson::readFlag(json, "EM01_ISACTIVE");
    record.isAdmin = RecordJson::readFlag(json, "EM01_ISADMIN");
    record.surname = RecordJson::readOptionalText(json, "EM01_SURNAME");
    record.name = RecordJson::readOptionalText(json, "EM01_NAME");
    record.email = RecordJson::readOptionalText(json, "EM01_EMAIL");
    record.taxCode = RecordJson::readOptionalText(json, "EM01_TAXCODE");
    record.address = RecordJson::readOptionalText(json, "EM01_ADDRESS");
    record.zipCode = RecordJson::readOptionalText(json, "EM01_ZIPCODE");
    record.city = RecordJson::readOptionalText(json, "EM01_CITY");
    record.province = RecordJson::readOptionalText(json, "EM01_PROVINCE");
    record.country = RecordJson::readOptionalText(json, "EM01_COUNTRY");
    record.hidden = RecordJson::readFlag(json, "EM01_HIDDEN");
    record.creationDate = RecordJson::readOptionalDateTime(json, "EM01_CREATION_DATE");
    record.changeDate = RecordJson::readOptionalDateTime(json, "EM01_CHANGE_DATE");
    record.guid = RecordJson::readOptionalText(json, "EM01_GUID");
    record.isDeleted = RecordJson::readFlag(json, "EM01_ISDELETED");
    record.position = RecordJson::readOptionalReal(json, "EM01_POSITION");
    record.imageExtension = RecordJson::readOptionalText(json, "EM01_IMG_EXT");
    record.calendarId = RecordJson::readOptionalInt(json, "EM01_ID_CM02");
    record.companyCreator = RecordJson::readFlag(json, "EM01_COMPANY_CREATOR");
    record.lastOs = RecordJson::readOptionalText(json, "EM01_LAST_OS");
    record.lastAppVersion = RecordJson::readOptionalText(json, "EM01_LAST_APP_VERSION");
    record.lastLoginDate = RecordJson::readOptionalDateTime(json, "EM01_LAST_LOGIN_DATE");
    record.deviceModel = RecordJson::readOptionalText(json, "EM01_DEVICE_MODEL");
    record.lastIp = RecordJson::readOptionalText(json, "EM01_LAST_IP");
    record.licenseType = RecordJson::readOptionalText(json, "EM01_LICENSE_TYPE");
    record.licenseNum = RecordJson::readOptionalText(json, "EM01_LICENSE_NUM");
    record.dateNextLicense = RecordJson::readOptionalDateTime(json, "EM01_DATE_NEXT_LICENSE");
    record.alertNextLicense = RecordJson::readFlag(json, "EM01_ALERT_NEXT_LICENSE");
    record.alertDaysBeforeLicense = RecordJson::readOptionalInt(json, "EM01_ALERT_DAYS_BEF_LICENSE");
    record.dateLastMedical = RecordJson::readOptionalDateTime(json, "EM01_DATE_LAST_MEDICAL");
    record.dateNextMedical = RecordJson::readOptionalDateTime(json, "EM01_DATE_NEXT_MEDICAL");
    record.alertNextMedical = RecordJson::readFlag(json, "EM01_ALERT_NEXT_MEDICAL");
    record.alertDaysBeforeMedical = RecordJson::readOptionalInt(json, "EM01_ALERT_DAYS_BEF_MEDICAL");
    return record;
}

Json Employee::toJson() const {
    Json json = Json::object();
    json["EM01_ID"] = id;
    json["EM01_ID_CM01"] = companyId;
    json["EM01_MOBILE_PHONE"] = RecordJson::writeOptionalText(mobilePhone);
    json["EM01_PASSWORD"] = RecordJson::writeOptionalText(password);
    json["EM01_ISACTIVE"] = RecordJson::writeFlag(isActive);
    json["EM01_ISADMIN"] = RecordJson::writeFlag(isAdmin);
    json["EM01_SURNAME"] = RecordJson::writeOptionalText(surname);
    json["EM01_NAME"] = RecordJson::writeOptionalText(name);
    json["EM01_EMAIL"] = RecordJson::writeOptionalText(email);
    json["EM01_TAXCODE"] = RecordJson::writeOptionalText(taxCode);
    json["EM01_ADDRESS"] = RecordJson::writeOptionalText(address);
    json["EM01_ZIPCODE"] = RecordJson::writeOptionalText(zipCode);
    json["EM01_CITY"] = RecordJson::writeOptionalText(city);
    json["EM01_PROVINCE"] = RecordJson::writeOptionalText(province);
    json["EM01_COUNTRY"] = RecordJson::writeOptionalText(country);
    json["EM01_HIDDEN"] = RecordJson::writeFlag(hidden);
    json["EM01_CREATION_DATE"] = RecordJson::writeOptionalDateTime(creationDate);
    json["EM01_CHANGE_DATE"] = RecordJson::writeOptionalDateTime(changeDate);
    json["EM01_GUID"] = RecordJson::writeOptionalText(guid);
    json["EM01_ISDELETED"] = RecordJson::writeFlag(isDeleted);
    json["EM01_POSITION"] = RecordJson::writeOptionalReal(position);
    json["EM01_IMG_EXT"] = RecordJson::writeOptionalText(imageExtension);
    json["EM01_ID_CM02"] = RecordJson::writeOptionalInt(calendarId);
    json["EM01_COMPANY_CREATOR"] = RecordJson::writeFlag(companyCreator);
    json["EM01_LAST_OS"] = RecordJson::writeOptionalText(lastOs);
    json["EM01_LAST_APP_VERSION"] = RecordJson::writeOptionalText(lastAppVersion);
    json["EM01_LAST_LOGIN_DATE"] = RecordJson::writeOptionalDateTime(lastLoginDate);
    json["EM01_DEVICE_MODEL"] = RecordJson::writeOptionalText(deviceModel);
    json["EM01_LAST_IP"] = RecordJson::writeOptionalText(lastIp);
    json["EM01_LICENSE_TYPE"] = RecordJson::writeOptionalText(licenseType);
    json["EM01_LICENSE_NUM"] = RecordJson::writeOptionalText(licenseNum);
    json["EM01_DATE_NEXT_LICENSE"] = RecordJson::writeOptionalDateTime(dateNextLicense);
    json["EM01_ALERT_NEXT_LICENSE"] = RecordJson::writeFlag(alertNextLicense);
    json["EM01_ALERT_DAYS_BEF_LICENSE"] = RecordJson::writeOptionalInt(alertDaysBeforeLicense);
    json["EM01_DATE_LAST_MEDICAL"] = RecordJson::writeOptionalDateTime(dateLastMedical);
    json["EM01_DATE_NEXT_MEDICAL"] = RecordJson::writeOptionalDateTime(dateNextMedical);
    json["EM01_ALERT_NEXT_MEDICAL"] = RecordJson::writeFlag(alertNextMedical);
    json["EM01_ALERT_DAYS_BEF_MEDICAL"] = RecordJson::writeOptionalInt(alertDaysBeforeMedical);
    return json;
}

Employee Employee::copyWith(const Changes& changes) const {
    Employee copy = *this;
    if (changes.mobilePhone)
        copy.mobilePhone = changes.mobilePhone;
    if (changes.isActive)
        copy.isActive = changes.isActive;
    if (changes.isAdmin)
        copy.isAdmin = changes.isAdmin;
    if (changes.surname)
        copy.surname = changes.surname;
    if (changes.name)
        copy.name = changes.name;
    if (changes.email)
        copy.email = changes.email;
    if (changes.taxCode)
        copy.taxCode = changes.taxCode;
    if (changes.address)
        copy.address = changes.address;
    if (changes.zipCode)
        copy.zipCode = changes.zipCode;
    if (changes.city)
        copy.city = changes.city;
    if (changes.province)
        copy.province = changes.province;
    if (changes.country)
        copy.country = changes.country;
    if (changes.position)
        copy.position = changes.position;
    if (changes.imageExtension)
        copy.imageExtension = changes.imageExtension;
    if (changes.calendarId)
        copy.calendarId = changes.calendarId;
    if (changes.calendarIds)
        copy.calendarIds = changes.calendarIds;
    if (changes.licenseType)
        copy.licenseType = changes.licenseType;
    if (changes.licenseNum)
        copy.licenseNum = changes.licenseNum;
    if (changes.dateNextLicense && changes.dateNextLicense->isValid())
        copy.dateNextLicense = changes.dateNextLicense;
    if (changes.alertNextLicense)
        copy.alertNextLicense = changes.alertNextLicense;
    if (changes.alertDaysBeforeLicense)
        copy.alertDaysBeforeLicense = changes.alertDaysBeforeLicense;
    if (changes.dateLastMedical && changes.dateLastMedical->isValid())
        copy.dateLastMedical = changes.dateLastMedical;
    if (changes.dateNextMedical && changes.dateNextMedical->isValid())
        copy.dateNextMedical = changes.dateNextMedical;
    if (changes.alertNextMedical)
        copy.alertNextMedical = changes.alertNextMedical;
    if (changes.alertDaysBeforeMedical)
        copy.alertDaysBeforeMedical = changes.alertDaysBeforeMedical;
    return copy;
}

void to_json(Json& json, const Employee& record) {
    json = record.toJson();
}
