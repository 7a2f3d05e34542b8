#pragma once

#include "data/models/record_json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Books one operator on one engagement (LK01). A new link carries id 0 and the three other ids only,
// so its create request sends just the four ids.
struct LinkEngagementEmployee {
    int id = 0;
    int companyId = 0;
    int engagementId = 0;
    int employeeId = 0;
    std::optional<QDateTime> creationDate = std::nullopt;
    std::optional<QDateTime> changeDate = std::nullopt;
    std::optional<QString> guid = std::nullopt;
    std::optional<bool> isDeleted = std::nullopt;

    static LinkEngagementEmployee fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    // The same link moved to another operator. Unlike every other copyWith it drops the row's dates, GUID and
    // deleted flag, so the update carries only the four ids.
    LinkEngagementEmployee copyWith(int newEmployeeId) const;

    // Records compare by identity, which a copied value does not have: comparing two is refused outright.
    bool operator==(const LinkEngagementEmployee&) const = delete;
};

void to_json(nlohmann::ordered_json& json, const LinkEngagementEmployee& record);
