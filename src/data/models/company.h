#pragma once

#include "data/models/record_json.h"
#include "data/models/record_stamp.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What Company::copyWith may change, and so the record's editable fields: an absent value (or an invalid
// date-time) in the changes keeps the old one, so no field can be cleared.
struct CompanyChanges {
    std::optional<QString> companyName = std::nullopt;
    std::optional<QString> address = std::nullopt;
    std::optional<QString> zipcode = std::nullopt;
    std::optional<QString> city = std::nullopt;
    std::optional<QString> country = std::nullopt;
    std::optional<QString> province = std::nullopt;
    std::optional<QString> vat = std::nullopt;
    std::optional<QString> taxCode = std::nullopt;
    std::optional<QString> phone1 = std::nullopt;
    std::optional<QString> mobile1 = std::nullopt;
    std::optional<QString> email1 = std::nullopt;
    std::optional<QString> emailPec = std::nullopt;
    std::optional<QString> sdi = std::nullopt;
    std::optional<QString> googleDriveId = std::nullopt;
    std::optional<QString> googleDriveToken = std::nullopt;
    std::optional<bool> isGoogleDriveActive = std::nullopt;
    // 1: the cloud drive; 0 or absent: none.
    std::optional<int> storageService = std::nullopt;
};

// The tenant company (CM01). The cache has no columns for the cloud-drive token, its flag and the storage
// service, so a company read from the cache has them absent. The token is never to be shown or logged.
struct Company : CompanyChanges, RecordStamp {
    using Changes = CompanyChanges;

    int id = 0;
    std::optional<QString> alias = std::nullopt;
    std::optional<QString> companyExt = std::nullopt;
    std::optional<QString> addressExt = std::nullopt;
    std::optional<QString> countryIso = std::nullopt;
    std::optional<QString> provinceCode = std::nullopt;
    std::optional<QString> surname = std::nullopt;
    std::optional<QString> name = std::nullopt;
    std::optional<QString> phone2 = std::nullopt;
    std::optional<QString> mobile2 = std::nullopt;
    std::optional<QString> fax1 = std::nullopt;
    std::optional<QString> email2 = std::nullopt;
    std::optional<QString> emailInvoice = std::nullopt;
    // "" or absent: no logo.
    std::optional<QString> imageExtension = std::nullopt;

    static Company fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    Company copyWith(const Changes& changes) const;

    // Records compare by identity, which a copied value does not have: comparing two is refused outright.
    bool operator==(const Company&) const = delete;
};
