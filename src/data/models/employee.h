#pragma once

#include "data/models/record_json.h"
#include "data/models/record_stamp.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What Employee::copyWith may change, and so the record's editable fields: an absent value (or an invalid
// date-time) in the changes keeps the old one, so no field can be cleared.
struct EmployeeChanges {
    std::optional<QString> mobilePhone = std::nullopt;
    std::optional<bool> isActive = std::nullopt;
    std::optional<bool> isAdmin = std::nullopt;
    std::optional<QString> surname = std::nullopt;
    std::optional<QString> name = std::nullopt;
    std::optional<QString> email = std::nullopt;
    std::optional<QString> taxCode = std::nullopt;
    std::optional<QString> address = std::nullopt;
    std::optional<QString> zipCode = std::nullopt;
    std::optional<QString> city = std::nullopt;
    std::optional<QString> province = std::nullopt;
    std::optional<QString> country = std::nullopt;
    std::optional<double> position = std::nullopt;
    std::optional<QString> imageExtension = std::nullopt;
    // Main calendar; 0 is the built-in "Default".
    std::optional<int> calendarId = std::nullopt;
    // Every calendar the operator belongs to; filled by the repository, never in JSON.
    std::optional<QList<int>> calendarIds = std::nullopt;
    std::optional<QString> licenseType = std::nullopt;
    std::optional<QString> licenseNum = std::nullopt;
    std::optional<QDateTime> dateNextLicense = std::nullopt;
    std::optional<bool> alertNextLicense = std::nullopt;
    std::optional<int> alertDaysBeforeLicense = std::nullopt;
    std::optional<QDateTime> dateLastMedical = std::nullopt;
    std::optional<QDateTime> dateNextMedical = std::nullopt;
    std::optional<bool> alertNextMedical = std::nullopt;
    std::optional<int> alertDaysBeforeMedical = std::nullopt;
};

// An operator of a company (EM01), also a user: the mobile phone and the password are the login.
// The cache keeps fields up to companyCreator only, so the last-login, licence and medical fields read from it
// are absent.
struct Employee : EmployeeChanges, RecordStamp {
    using Changes = EmployeeChanges;

    int id = 0;
    int companyId = 0;
    // Scrambled, as the service stores it.
    std::optional<QString> password = std::nullopt;
    std::optional<bool> hidden = std::nullopt;
    std::optional<bool> companyCreator = std::nullopt;
    std::optional<QString> lastOs = std::nullopt;
    std::optional<QString> lastAppVersion = std::nullopt;
    std::optional<QDateTime> lastLoginDate = std::nullopt;
    std::optional<QString> deviceModel = std::nullopt;
    std::optional<QString> lastIp = std::nullopt;

    static Employee fromJson(const nlohmann::ordered_json& json);
    // The same record straight from a cache row's columns, or from an object of a list answer read in place.
    static Employee fromRow(const CacheRecordRow& row);
    static Employee fromRow(const AnswerRow& row);
    // The same without the hash, which stays none whatever the row holds under its column.
    static Employee fromRowWithoutPassword(const AnswerRow& row);
    nlohmann::ordered_json toJson() const;
    Employee copyWith(const Changes& changes) const;

    // Records compare by identity, which a copied value does not have: comparing two is refused outright.
    bool operator==(const Employee&) const = delete;
};
