#pragma once

#include "data/models/record_json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A named colour preset offered when an engagement's colour is chosen (CM04). Never cached.
struct EngagementType {
    int id = 0;
    std::optional<QString> guid = std::nullopt;
    int companyId = 0;
    QString description{};
    // "#" and six hexadecimal digits, as the types page writes it.
    QString color{};
    std::optional<QDateTime> creationDate = std::nullopt;
    std::optional<QDateTime> changeDate = std::nullopt;

    static EngagementType fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    // All three are given by the edit; creationDate is never replaced.
    struct Changes {
        QDateTime changeDate;
        QString color;
        QString description;
    };
    EngagementType copyWith(const Changes& changes) const;

    // Records compare by identity, which a copied value does not have: comparing two is refused outright.
    bool operator==(const EngagementType&) const = delete;
};
