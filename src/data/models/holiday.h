#pragma once

#include "data/models/record_json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A day on which the company does not work (CM03), repeating every year; day is not checked against month.
struct Holiday {
    int id = 0;
    std::optional<QString> guid = std::nullopt;
    std::optional<QDateTime> creationDate = std::nullopt;
    std::optional<QDateTime> changeDate = std::nullopt;
    int companyId = 0;
    QString name{};
    // 1 to 31.
    int day = 0;
    // 1 to 12.
    int month = 0;

    static Holiday fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    // The name is always given; an absent day or month keeps the old one.
    struct Changes {
        QString name;
        std::optional<int> day = std::nullopt;
        std::optional<int> month = std::nullopt;
    };
    Holiday copyWith(const Changes& changes) const;

    // Records compare by identity, which a copied value does not have: comparing two is refused outright.
    bool operator==(const Holiday&) const = delete;
};
