#pragma once

#include "data/models/record_json.h"

#include <QString>

#include <optional>

// The rows of the statistics views (engagements per operator and per vehicle, over all time, per year, per year
// and month) and of the company totals. Read-only: never sent to the service. The statistics views may send their
// numbers as JSON numbers or as text, so those are read leniently and never make a row fail.

// 0 for null; otherwise the value's text form as a whole number (blanks around it, a sign, decimal or 0x
// hexadecimal), 0 when that does not parse: 12 and "12" give 12, 12.0 and "12.0" give 0.
int intFromString(const nlohmann::ordered_json& value);
// 0.0 for null; otherwise the value's text form as a real number (blanks around it, decimal or exponent notation,
// NaN and Infinity), 0.0 when that does not parse. 7 gives 7.0.
double doubleFromString(const nlohmann::ordered_json& value);

struct StatEmployeeRow {
    int companyId = 0;
    int id = 0;
    std::optional<QString> imageExtension = std::nullopt;
    std::optional<bool> isActive = std::nullopt;
    std::optional<QString> surname = std::nullopt;
    std::optional<QString> name = std::nullopt;
    std::optional<QString> mobilePhone = std::nullopt;
    int totalEngagements = 0;
    double totalHours = 0.0;
    int totalMinutes = 0;

    bool operator==(const StatEmployeeRow&) const = delete;

protected:
    void read(const nlohmann::ordered_json& json, const char* record);
    nlohmann::ordered_json write() const;
};

struct StatVehicleRow {
    int companyId = 0;
    int id = 0;
    std::optional<QString> imageExtension = std::nullopt;
    std::optional<QString> name = std::nullopt;
    std::optional<QString> plate = std::nullopt;
    std::optional<QString> serial = std::nullopt;
    int totalEngagements = 0;
    double totalHours = 0.0;
    int totalMinutes = 0;

    bool operator==(const StatVehicleRow&) const = delete;

protected:
    void read(const nlohmann::ordered_json& json, const char* record);
    nlohmann::ordered_json write() const;
};

struct StatEmployeeTotal : StatEmployeeRow {
    static StatEmployeeTotal fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

struct StatEmployeeYearly : StatEmployeeRow {
    int year = 0;

    static StatEmployeeYearly fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

struct StatEmployeeMonthly : StatEmployeeRow {
    int year = 0;
    int month = 0; // 1 to 12

    static StatEmployeeMonthly fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

struct StatVehicleTotal : StatVehicleRow {
    static StatVehicleTotal fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

struct StatVehicleYearly : StatVehicleRow {
    int year = 0;

    static StatVehicleYearly fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

struct StatVehicleMonthly : StatVehicleRow {
    int year = 0;
    int month = 0; // 1 to 12

    static StatVehicleMonthly fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

// One count of a company's records; recordType "EMPLOYEES" counts operators, "VEHICLES" vehicles.
struct TotalCounts {
    int companyId = 0;
    QString recordType;
    int totalCount = 0;

    static TotalCounts fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const TotalCounts&) const = delete;
};

void to_json(nlohmann::ordered_json& json, const StatEmployeeTotal& record);
void to_json(nlohmann::ordered_json& json, const StatEmployeeYearly& record);
void to_json(nlohmann::ordered_json& json, const StatEmployeeMonthly& record);
void to_json(nlohmann::ordered_json& json, const StatVehicleTotal& record);
void to_json(nlohmann::ordered_json& json, const StatVehicleYearly& record);
void to_json(nlohmann::ordered_json& json, const StatVehicleMonthly& record);
void to_json(nlohmann::ordered_json& json, const TotalCounts& record);
