#pragma once

#include "data/models/record_json.h"
#include "data/models/record_stamp.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What Vehicle::copyWith may change, and so the record's editable fields: an absent value (or an invalid
// date-time) in the changes keeps the old one, so no field can be cleared.
struct VehicleChanges {
    std::optional<QString> name = std::nullopt;
    std::optional<QString> serial = std::nullopt;
    std::optional<QString> plate = std::nullopt;
    std::optional<QString> type = std::nullopt;
    std::optional<QDateTime> dateLastRevision = std::nullopt;
    std::optional<QDateTime> dateNextRevision = std::nullopt;
    std::optional<bool> alertNextRevision = std::nullopt;
    std::optional<int> alertDaysBeforeRevision = std::nullopt;
    std::optional<bool> isActive = std::nullopt;
    std::optional<double> position = std::nullopt;
    std::optional<QDateTime> dateNextIspesl = std::nullopt;
    std::optional<QDateTime> dateLastIspesl = std::nullopt;
    std::optional<bool> alertNextIspesl = std::nullopt;
    std::optional<int> alertDaysBeforeIspesl = std::nullopt;
    std::optional<QDateTime> dateNextBollo = std::nullopt;
    std::optional<QDateTime> dateLastBollo = std::nullopt;
    std::optional<bool> alertNextBollo = std::nullopt;
    std::optional<int> alertDaysBeforeBollo = std::nullopt;
    std::optional<QDateTime> dateNextInsurance = std::nullopt;
    std::optional<QDateTime> dateLastInsurance = std::nullopt;
    std::optional<bool> alertNextInsurance = std::nullopt;
    std::optional<int> alertDaysBeforeInsurance = std::nullopt;
    // Main calendar; 0 is the built-in "Default".
    std::optional<int> calendarId = std::nullopt;
    // Every calendar the vehicle belongs to; filled by the repository, never in JSON.
    std::optional<QList<int>> calendarIds = std::nullopt;
};

// A vehicle of a company (VE01) with its four due-date groups. The cache keeps neither the road-tax nor the
// insurance group, so those read from it are absent.
struct Vehicle : VehicleChanges, RecordStamp {
    using Changes = VehicleChanges;

    int id = 0;
    int companyId = 0;
    std::optional<QString> imageExtension = std::nullopt;

    static Vehicle fromJson(const nlohmann::ordered_json& json);
    // The same record straight from a cache row's columns, or from an object of a list answer read in place.
    static Vehicle fromRow(const CacheRecordRow& row);
    static Vehicle fromRow(const AnswerRow& row);
    nlohmann::ordered_json toJson() const;
    Vehicle copyWith(const Changes& changes) const;

    // Records compare by identity, which a copied value does not have: comparing two is refused outright.
    bool operator==(const Vehicle&) const = delete;
};
