#include "data/models/company.h"

using RecordJson::Json;

Company Company::fromJson(const Json& json) {
    RecordJson::requireObject(json, "Company");
    Company record;
    record.id = RecordJson::readInt(json, "CM01_ID");
    record.alias = RecordJson::readOptionalText(json, "CM01_ALIAS");
    record.companyName = RecordJson::readOptionalText(json, "CM01_COMPANY_NAME");
    record.companyExt = RecordJson::readOptionalText(json, "CM01_COMPANY_EXT");
    record.address = RecordJson::readOptionalText(json, "CM01_ADDRESS");
    record.addressExt = RecordJson::readOptionalText(json, "CM01_ADDRESS_EXT");
    record.zipcode = RecordJson::readOptionalText(json, "CM01_ZIPCODE");
    record.city = RecordJson::readOptionalText(json, "CM01_CITY");
    record.country = RecordJson::readOptionalText(json, "CM01_COUNTRY");
    record.countryIso = RecordJson::readOptionalText(json, "CM01_COUNTRY_ISO");
    record.province = RecordJson::readOptionalText(json, "CM01_PROVINCE");
    record.provinceCode = RecordJson::readOptionalText(json, "CM01_PROVINCE_CODE");
    record.vat = RecordJson::readOptionalText(json, "CM01_VAT");
    record.surname = RecordJson::readOptionalText(json, "CM01_SURNAME");
    record.name = RecordJson::readOptionalText(json, "CM01_NAME");
    record.taxCode = RecordJson::readOptionalText(json, "CM01_TAXCODE");
    record.phone1 = RecordJson::readOptionalText(json, "CM01_PHONE1");
    record.phone2 = RecordJson::readOptionalText(json, "CM01_PHONE2");
    record.mobile1 = RecordJson::readOptionalText(json, "CM01_MOBILE1");
    record.mobile2 = RecordJson::readOptionalText(json, "CM01_MOBILE2");
    record.fax1 = RecordJson::readOptionalText(json, "CM01_FAX1");
    record.email1 = RecordJson::readOptionalText(json, "CM01_EMAIL1");
    record.email2 = RecordJson::readOptionalText(json, "CM01_EMAIL2");
    record.emailInvoice = RecordJson::readOptionalText(json, "CM01_EMAIL_INVOICE");
    record.emailPec = RecordJson::readOptionalText(json, "CM01_EMAIL_PEC");
    record.sdi = RecordJson::readOptionalText(json, "CM01_SDI");
    record.googleDriveId = RecordJson::readOptionalText(json, "CM01_GOOGLEDRIVE_ID");
    record.googleDriveToken = RecordJson::readOptionalText(json, "CM01_GOOGLEDRIVE_TOKEN");
    record.isGoogleDriveActive = RecordJson::readFlag(json, "CM01_GOOGLEDRIVE_ACTIVE");
    record.creationDate = RecordJson::readOptionalDateTime(json, "CM01_CREATION_DATE");
    record.changeDate = RecordJson::readOptionalDateTime(json, "CM01_CHANGE_DATE");
    record.guid = RecordJson::readOptionalText(json, "CM01_GUID");
    record.isDeleted = RecordJson::readFlag(json, "CM01_ISDELETED");
    record.imageExtension = RecordJson::readOptionalText(json, "CM01_IMG_EXT");
    record.storageService = RecordJson::readOptionalInt(json, "CM01_STORAGE_SERVICE");
    return record;
}

Json Company::toJson() const {
    Json json = Json::object();
    json["CM01_ID"] = id;
    json["CM01_ALIAS"] = RecordJson::writeOptionalText(alias);
    json["CM01_COMPANY_NAME"] = RecordJson::writeOptionalText(companyName);
    json["CM01_COMPANY_EXT"] = RecordJson::writeOptionalText(companyExt);
    json["CM01_ADDRESS"] = RecordJson::writeOptionalText(address);
    json["CM01_ADDRESS_EXT"] = RecordJson::writeOptionalText(addressExt);
    json["CM01_ZIPCODE"] = RecordJson::writeOptionalText(zipcode);
    json["CM01_CITY"] = RecordJson::writeOptionalText(city);
    json["CM01_COUNTRY"] = RecordJson::writeOptionalText(country);
    json["CM01_COUNTRY_ISO"] = RecordJson::writeOptionalText(countryIso);
    json["CM01_PROVINCE"] = RecordJson::writeOptionalText(province);
    json["CM01_PROVINCE_CODE"] = RecordJson::writeOptionalText(provinceCode);
    json["CM01_VAT"] = RecordJson::writeOptionalText(vat);
    json["CM01_SURNAME"] = RecordJson::writeOptionalText(surname);
    json["CM01_NAME"] = RecordJson::writeOptionalText(name);
    json["CM01_TAXCODE"] = RecordJson::writeOptionalText(taxCode);
    json["CM01_PHONE1"] = RecordJson::writeOptionalText(phone1);
    json["CM01_PHONE2"] = RecordJson::writeOptionalText(phone2);
    json["CM01_MOBILE1"] = RecordJson::writeOptionalText(mobile1);
    json["CM01_MOBILE2"] = RecordJson::writeOptionalText(mobile2);
    json["CM01_FAX1"] = RecordJson::writeOptionalText(fax1);
    json["CM01_EMAIL1"] = RecordJson::writeOptionalText(email1);
    json["CM01_EMAIL2"] = RecordJson::writeOptionalText(email2);
    json["CM01_EMAIL_INVOICE"] = RecordJson::writeOptionalText(emailInvoice);
    json["CM01_EMAIL_PEC"] = RecordJson::writeOptionalText(emailPec);
    json["CM01_SDI"] = RecordJson::writeOptionalText(sdi);
    json["CM01_GOOGLEDRIVE_ID"] = RecordJson::writeOptionalText(googleDriveId);
    json["CM01_GOOGLEDRIVE_TOKEN"] = RecordJson::writeOptionalText(googleDriveToken);
    json["CM01_GOOGLEDRIVE_ACTIVE"] = RecordJson::writeFlag(isGoogleDriveActive);
    json["CM01_CREATION_DATE"] = RecordJson::writeOptionalDateTime(creationDate);
    json["CM01_CHANGE_DATE"] = RecordJson::writeOptionalDateTime(changeDate);
    json["CM01_GUID"] = RecordJson::writeOptionalText(guid);
    json["CM01_ISDELETED"] = RecordJson::writeFlag(isDeleted);
    json["CM01_IMG_EXT"] = RecordJson::writeOptionalText(imageExtension);
    json["CM01_STORAGE_SERVICE"] = RecordJson::writeOptionalInt(storageService);
    return json;
}

Company Company::copyWith(const Changes& changes) const {
    Company copy = *this;
    if (changes.companyName)
        copy.companyName = changes.companyName;
    if (changes.address)
        copy.address = changes.address;
    if (changes.zipcode)
        copy.zipcode = changes.zipcode;
    if (changes.city)
        copy.city = changes.city;
    if (changes.country)
        copy.country = changes.country;
    if (changes.province)
        copy.province = changes.province;
    if (changes.vat)
        copy.vat = changes.vat;
    if (changes.taxCode)
        copy.taxCode = changes.taxCode;
    if (changes.phone1)
        copy.phone1 = changes.phone1;
    if (changes.mobile1)
        copy.mobile1 = changes.mobile1;
    if (changes.email1)
        copy.email1 = changes.email1;
    if (changes.emailPec)
        copy.emailPec = changes.emailPec;
    if (changes.sdi)
        copy.sdi = changes.sdi;
    if (changes.googleDriveId)
        copy.googleDriveId = changes.googleDriveId;
    if (changes.googleDriveToken)
        copy.googleDriveToken = changes.googleDriveToken;
    if (changes.isGoogleDriveActive)
        copy.isGoogleDriveActive = changes.isGoogleDriveActive;
    if (changes.storageService)
        copy.storageService = changes.storageService;
    return copy;
}

void to_json(Json& json, const Company& record) {
    json = record.toJson();
}
