#pragma once

#include "data/models/record_json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The rows of the due-date views that the dashboard lists: one coming due date of an operator (driving licence,
// medical visit) or of a vehicle (revision, ISPESL inspection, road tax, insurance). Read-only: never sent to the
// service. Rows read back from the cache have daysRemaining null, the cache keeping no such column.

// The columns every due-date row has; the owner's name and image, its due date, the lead time and the days left.
struct ExpirationRow {
    int id = 0;
    int companyId = 0;
    std::optional<QString> name = std::nullopt;
    std::optional<QString> imageExtension = std::nullopt;
    std::optional<QDateTime> expirationDate = std::nullopt;
    std::optional<int> alertDaysBefore = std::nullopt;
    std::optional<int> daysRemaining = std::nullopt;

    bool operator==(const ExpirationRow&) const = delete;
};

struct EmployeeExpirationRow : ExpirationRow {
    std::optional<QString> surname = std::nullopt;

protected:
    void read(const nlohmann::ordered_json& json, const char* record, const char* dateKey, const char* daysKey);
    nlohmann::ordered_json write(const char* dateKey, const char* daysKey) const;
};

struct VehicleExpirationRow : ExpirationRow {
    std::optional<QString> plate = std::nullopt;

protected:
    void read(const nlohmann::ordered_json& json, const char* record, const char* dateKey, const char* daysKey);
    nlohmann::ordered_json write(const char* dateKey, const char* daysKey) const;
};

// Each row type names its view, its due-date and lead-time keys and its cache table.
#define FLOTTAXIS_EXPIRATION_ROW(Type, Base, View, DateKey, DaysKey, Table)                                            \
    struct Type : Base {                                                                                               \
        static constexpr const char* view = View;                                                                      \
        static constexpr const char* dateKey = DateKey;                                                                \
        static constexpr const char* daysKey = DaysKey;                                                                \
        static constexpr const char* cacheTable = Table;                                                               \
        static Type fromJson(const nlohmann::ordered_json& json);                                                      \
        nlohmann::ordered_json toJson() const;                                                                         \
    };

FLOTTAXIS_EXPIRATION_ROW(EmployeeExpirationLicense, EmployeeExpirationRow, "VIEW_EXPIRING_LICENSES",
                         "EM01_DATE_NEXT_LICENSE", "EM01_ALERT_DAYS_BEF_LICENSE", "CACHE_EXP_LICENSES")
FLOTTAXIS_EXPIRATION_ROW(EmployeeExpirationMedical, EmployeeExpirationRow, "VIEW_EXPIRING_MEDICAL_VISITS",
                         "EM01_DATE_NEXT_MEDICAL", "EM01_ALERT_DAYS_BEF_MEDICAL", "CACHE_EXP_MEDICAL")
FLOTTAXIS_EXPIRATION_ROW(VehicleExpiration, VehicleExpirationRow, "VIEW_EXPIRING_REVISIONS", "VE01_DATE_NEXT_REV",
                         "VE01_ALERT_DAYS_BEF_REV", "CACHE_EXP_REVISIONS")
FLOTTAXIS_EXPIRATION_ROW(VehicleExpirationIspesl, VehicleExpirationRow, "VIEW_EXPIRING_ISPESL", "VE01_DATE_NEXT_ISPESL",
                         "VE01_ALERT_DAYS_BEF_ISPESL", "CACHE_EXP_ISPESL")
FLOTTAXIS_EXPIRATION_ROW(VehicleExpirationBollo, VehicleExpirationRow, "VIEW_EXPIRING_BOLLO", "VE01_DATE_NEXT_BOLLO",
                         "VE01_ALERT_DAYS_BEF_BOLLO", "CACHE_EXP_BOLLO")
FLOTTAXIS_EXPIRATION_ROW(VehicleExpirationInsurance, VehicleExpirationRow, "VIEW_EXPIRING_INSURANCE",
                         "VE01_DATE_NEXT_INSURANCE", "VE01_ALERT_DAYS_BEF_INSURANCE", "CACHE_EXP_INSURANCE")

#undef FLOTTAXIS_EXPIRATION_ROW
