/*
 * Maps the operator record to its columns through tables that pair each column name with a member
 * of Employee. The RecordFields helpers walk such a table to read JSON, a cache row or an answer
 * row, and to write JSON, so the methods here only choose the table. Two tables are joined from
 * the same parts, one with the password column and one without it.
 */
#include "data/models/employee.h"

#include "data/models/record_fields.h"

using RecordJson::Json;

namespace {

// The columns in their order, the hash apart: the service's answers are read without it.
constexpr auto kFieldsBeforePassword = std::tuple{
    RecordFields::Field{"EM01_ID", &Employee::id},
    RecordFields::Field{"EM01_ID_CM01", &Employee::companyId},
    RecordFields::Field{"EM01_MOBILE_PHONE", &Employee::mobilePhone},
};
// A tuple of one element, because tuple_cat joins tuples and not bare fields.
constexpr auto kPasswordField = std::tuple{RecordFields::Field{"EM01_PASSWORD", &Employee::password}};
// calendarIds has no entry, so reading leaves it absent and writing leaves it out. A new column
// added here reaches both joined tables, and so reading and writing alike.
constexpr auto kFieldsAfterPassword = std::tuple{
    RecordFields::Field{"EM01_ISACTIVE", &Employee::isActive},
    RecordFields::Field{"EM01_ISADMIN", &Employee::isAdmin},
    RecordFields::Field{"EM01_SURNAME", &Employee::surname},
    RecordFields::Field{"EM01_NAME", &Employee::name},
    RecordFields::Field{"EM01_EMAIL", &Employee::email},
    RecordFields::Field{"EM01_TAXCODE", &Employee::taxCode},
    RecordFields::Field{"EM01_ADDRESS", &Employee::address},
    RecordFields::Field{"EM01_ZIPCODE", &Employee::zipCode},
    RecordFields::Field{"EM01_CITY", &Employee::city},
    RecordFields::Field{"EM01_PROVINCE", &Employee::province},
    RecordFields::Field{"EM01_COUNTRY", &Employee::country},
    RecordFields::Field{"EM01_HIDDEN", &Employee::hidden},
    RecordFields::Field{"EM01_CREATION_DATE", &Employee::creationDate},
    RecordFields::Field{"EM01_CHANGE_DATE", &Employee::changeDate},
    RecordFields::Field{"EM01_GUID", &Employee::guid},
    RecordFields::Field{"EM01_ISDELETED", &Employee::isDeleted},
    RecordFields::Field{"EM01_POSITION", &Employee::position},
    RecordFields::Field{"EM01_IMG_EXT", &Employee::imageExtension},
    RecordFields::Field{"EM01_ID_CM02", &Employee::calendarId},
    RecordFields::Field{"EM01_COMPANY_CREATOR", &Employee::companyCreator},
    RecordFields::Field{"EM01_LAST_OS", &Employee::lastOs},
    RecordFields::Field{"EM01_LAST_APP_VERSION", &Employee::lastAppVersion},
    RecordFields::Field{"EM01_LAST_LOGIN_DATE", &Employee::lastLoginDate},
    RecordFields::Field{"EM01_DEVICE_MODEL", &Employee::deviceModel},
    RecordFields::Field{"EM01_LAST_IP", &Employee::lastIp},
    RecordFields::Field{"EM01_LICENSE_TYPE", &Employee::licenseType},
    RecordFields::Field{"EM01_LICENSE_NUM", &Employee::licenseNum},
    RecordFields::Field{"EM01_DATE_NEXT_LICENSE", &Employee::dateNextLicense},
    RecordFields::Field{"EM01_ALERT_NEXT_LICENSE", &Employee::alertNextLicense},
    RecordFields::Field{"EM01_ALERT_DAYS_BEF_LICENSE", &Employee::alertDaysBeforeLicense},
    RecordFields::Field{"EM01_DATE_LAST_MEDICAL", &Employee::dateLastMedical},
    RecordFields::Field{"EM01_DATE_NEXT_MEDICAL", &Employee::dateNextMedical},
    RecordFields::Field{"EM01_ALERT_NEXT_MEDICAL", &Employee::alertNextMedical},
    RecordFields::Field{"EM01_ALERT_DAYS_BEF_MEDICAL", &Employee::alertDaysBeforeMedical},
};
// The password goes back between the mobile phone and the active flag, its place in the column
// order. The joining is done at compile time.
constexpr auto kEmployeeFields = std::tuple_cat(kFieldsBeforePassword, kPasswordField, kFieldsAfterPassword);
constexpr auto kFieldsWithoutPassword = std::tuple_cat(kFieldsBeforePassword, kFieldsAfterPassword);

} // namespace

Employee Employee::fromJson(const Json& json) {
    return RecordFields::fromJson<Employee>(json, "Employee", kEmployeeFields);
}

// Uses the full table although the cache lacks the later columns; the fields from lastOs on,
// except those the cache does keep, rely on being optional to stay absent.
Employee Employee::fromRow(const CacheRecordRow& row) {
    return RecordFields::fromRow<Employee>(row, kEmployeeFields);
}

// The type of the row picks the overload; the table is the same, so both sources fill the same
// members.
Employee Employee::fromRow(const AnswerRow& row) {
    return RecordFields::fromRow<Employee>(row, kEmployeeFields);
}

// The password column is not in the table, so it is never looked up and the member keeps its
// initial nullopt.
Employee Employee::fromRowWithoutPassword(const AnswerRow& row) {
    return RecordFields::fromRow<Employee>(row, kFieldsWithoutPassword);
}

// Writes from the full table, password column included, even for a record that was read without
// it.
Json Employee::toJson() const {
    return RecordFields::written(*this, kEmployeeFields);
}

// The members to copy are listed by hand, so a field added to EmployeeChanges has no effect on
// copies until it is named here too. Employee derives from EmployeeChanges, so one member pointer
// serves for both the changes and the record. calendarIds is listed although it has no column. The
// id, company, password and login details are not part of Changes and come from the source record.
Employee Employee::copyWith(const Changes& changes) const {
    return RecordFields::copiedWith(
        *this, changes, &Changes::mobilePhone, &Changes::isActive, &Changes::isAdmin, &Changes::surname, &Changes::name,
        &Changes::email, &Changes::taxCode, &Changes::address, &Changes::zipCode, &Changes::city, &Changes::province,
        &Changes::country, &Changes::position, &Changes::imageExtension, &Changes::calendarId, &Changes::calendarIds,
        &Changes::licenseType, &Changes::licenseNum, &Changes::dateNextLicense, &Changes::alertNextLicense,
        &Changes::alertDaysBeforeLicense, &Changes::dateLastMedical, &Changes::dateNextMedical,
        &Changes::alertNextMedical, &Changes::alertDaysBeforeMedical);
}
