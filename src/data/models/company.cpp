/*
 * Converts a company between its JSON form and the record, and makes changed copies of it. A
 * single table pairs each JSON key with a member, and both reading and writing hand that table to
 * the shared RecordFields helpers, so the two directions use the same keys.
 */
#include "data/models/company.h"
#include "data/models/record_fields.h"

using RecordJson::Json;

namespace {

// A tuple rather than an array, since members of different types give entries of different types.
// A new column needs a member in Company and an entry here; without the entry, neither fromJson
// nor toJson passes it on.
constexpr auto kCompanyFields = std::tuple{
    RecordFields::Field{"CM01_ID", &Company::id},
    RecordFields::Field{"CM01_ALIAS", &Company::alias},
    RecordFields::Field{"CM01_COMPANY_NAME", &Company::companyName},
    RecordFields::Field{"CM01_COMPANY_EXT", &Company::companyExt},
    RecordFields::Field{"CM01_ADDRESS", &Company::address},
    RecordFields::Field{"CM01_ADDRESS_EXT", &Company::addressExt},
    RecordFields::Field{"CM01_ZIPCODE", &Company::zipcode},
    RecordFields::Field{"CM01_CITY", &Company::city},
    RecordFields::Field{"CM01_COUNTRY", &Company::country},
    RecordFields::Field{"CM01_COUNTRY_ISO", &Company::countryIso},
    RecordFields::Field{"CM01_PROVINCE", &Company::province},
    RecordFields::Field{"CM01_PROVINCE_CODE", &Company::provinceCode},
    RecordFields::Field{"CM01_VAT", &Company::vat},
    RecordFields::Field{"CM01_SURNAME", &Company::surname},
    RecordFields::Field{"CM01_NAME", &Company::name},
    RecordFields::Field{"CM01_TAXCODE", &Company::taxCode},
    RecordFields::Field{"CM01_PHONE1", &Company::phone1},
    RecordFields::Field{"CM01_PHONE2", &Company::phone2},
    RecordFields::Field{"CM01_MOBILE1", &Company::mobile1},
    RecordFields::Field{"CM01_MOBILE2", &Company::mobile2},
    RecordFields::Field{"CM01_FAX1", &Company::fax1},
    RecordFields::Field{"CM01_EMAIL1", &Company::email1},
    RecordFields::Field{"CM01_EMAIL2", &Company::email2},
    RecordFields::Field{"CM01_EMAIL_INVOICE", &Company::emailInvoice},
    RecordFields::Field{"CM01_EMAIL_PEC", &Company::emailPec},
    RecordFields::Field{"CM01_SDI", &Company::sdi},
    RecordFields::Field{"CM01_GOOGLEDRIVE_ID", &Company::googleDriveId},
    RecordFields::Field{"CM01_GOOGLEDRIVE_TOKEN", &Company::googleDriveToken},
    RecordFields::Field{"CM01_GOOGLEDRIVE_ACTIVE", &Company::isGoogleDriveActive},
    RecordFields::Field{"CM01_CREATION_DATE", &Company::creationDate},
    RecordFields::Field{"CM01_CHANGE_DATE", &Company::changeDate},
    RecordFields::Field{"CM01_GUID", &Company::guid},
    RecordFields::Field{"CM01_ISDELETED", &Company::isDeleted},
    RecordFields::Field{"CM01_IMG_EXT", &Company::imageExtension},
    RecordFields::Field{"CM01_STORAGE_SERVICE", &Company::storageService},
};

} // namespace

Company Company::fromJson(const Json& json) {
    return RecordFields::fromJson<Company>(json, "Company", kCompanyFields);
}

// The whole table is handed over, including the Google Drive token, which matters wherever the
// resulting object is logged or passed on.
Json Company::toJson() const {
    return RecordFields::written(*this, kCompanyFields);
}

// Works from an explicit list of the Changes members, separate from the table above. A member
// added to Changes must be named here as well, or copiedWith is not told of it. Fields such as the
// alias, the guid and the creation date are not in the list, so this call offers no way to change
// them.
Company Company::copyWith(const Changes& changes) const {
    return RecordFields::copiedWith(
        *this, changes, &Changes::companyName, &Changes::address, &Changes::zipcode, &Changes::city, &Changes::country,
        &Changes::province, &Changes::vat, &Changes::taxCode, &Changes::phone1, &Changes::mobile1, &Changes::email1,
        &Changes::emailPec, &Changes::sdi, &Changes::googleDriveId, &Changes::googleDriveToken,
        &Changes::isGoogleDriveActive, &Changes::storageService);
}
