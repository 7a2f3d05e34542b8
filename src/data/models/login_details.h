#pragma once

#include "data/models/record_json.h"

#include <QString>

#include <optional>

// One row of the login view VIEW_LOGIN_DETAILS: an operator account with the state of its company. Read only.
// The view's values are looser than a table's: ids may come as integer texts and flags as booleans.
struct LoginDetails {
    int id = 0;
    int companyId = 0;
    std::optional<QString> mobilePhone = std::nullopt;
    // Scrambled, as the service stores it.
    std::optional<QString> password = std::nullopt;
    bool isActive = false;
    bool isAdmin = false;
    std::optional<QString> name = std::nullopt;
    std::optional<QString> surname = std::nullopt;
    std::optional<QString> imageExtension = std::nullopt;
    bool companyCreator = false;
    bool companyDeleted = false;

    static LoginDetails fromJson(const nlohmann::ordered_json& json);

    // Records compare by identity, which a copied value does not have: comparing two is refused outright.
    bool operator==(const LoginDetails&) const = delete;
};
