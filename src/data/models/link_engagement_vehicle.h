#pragma once

#include "data/models/record_json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Books one vehicle on one engagement (LK02). There is no copyWith: a move to another vehicle deletes
// the link and creates a new one.
struct LinkEngagementVehicle {
    int id = 0;
    int companyId = 0;
    int engagementId = 0;
    int vehicleId = 0;
    std::optional<QDateTime> creationDate = std::nullopt;
    std::optional<QDateTime> changeDate = std::nullopt;
    std::optional<QString> guid = std::nullopt;
    std::optional<bool> isDeleted = std::nullopt;

    static LinkEngagementVehicle fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    // Records compare by identity, which a copied value does not have: comparing two is refused outright.
    bool operator==(const LinkEngagementVehicle&) const = delete;
};

void to_json(nlohmann::ordered_json& json, const LinkEngagementVehicle& record);
