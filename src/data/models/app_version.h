#pragma once

#include "data/models/record_json.h"

#include <QString>

// The latest published version of the application (the APPVERSION resource). Never cached; the date is
// kept as the service gives it.
struct AppVersion {
    QString versionDate{};
    QString versionNumber{};

    static AppVersion fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    // Records compare by identity, which a copied value does not have: comparing two is refused outright.
    bool operator==(const AppVersion&) const = delete;
};
