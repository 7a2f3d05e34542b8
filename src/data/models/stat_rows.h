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

// A statistics row's name in messages: over all time, per year, per year and month.
struct StatNames {
    const char* total;
    const char* yearly;
    const char* monthly;
};

struct StatEmployeeRow {
    static constexpr StatNames names{"StatEmployeeTotal", "StatEmployeeYearly", "StatEmployeeMonthly"};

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
    static constexpr StatNames names{"StatVehicleTotal", "StatVehicleYearly", "StatVehicleMonthly"};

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

// The rows of one view of Row, the operator's or the vehicle's: over all time, per year, per year and month. The
// year and the month follow the row's own columns.
template <class Row> struct StatTotal : Row {
    static StatTotal fromJson(const nlohmann::ordered_json& json) {
        StatTotal record;
        record.read(json, Row::names.total);
        return record;
    }
    nlohmann::ordered_json toJson() const { return this->write(); }
};

template <class Row> struct StatYearly : Row {
    int year = 0;

    static StatYearly fromJson(const nlohmann::ordered_json& json) {
        StatYearly record;
        record.read(json, Row::names.yearly);
        record.year = intFromString(json.value("ANNO", nlohmann::ordered_json()));
        return record;
    }
    nlohmann::ordered_json toJson() const {
        nlohmann::ordered_json json = this->write();
        json["ANNO"] = year;
        return json;
    }
};

template <class Row> struct StatMonthly : Row {
    int year = 0;
    int month = 0; // 1 to 12

    static StatMonthly fromJson(const nlohmann::ordered_json& json) {
        StatMonthly record;
        record.read(json, Row::names.monthly);
        record.year = intFromString(json.value("ANNO", nlohmann::ordered_json()));
        record.month = intFromString(json.value("MESE", nlohmann::ordered_json()));
        return record;
    }
    nlohmann::ordered_json toJson() const {
        nlohmann::ordered_json json = this->write();
        json["ANNO"] = year;
        json["MESE"] = month;
        return json;
    }
};

using StatEmployeeTotal = StatTotal<StatEmployeeRow>;
using StatEmployeeYearly = StatYearly<StatEmployeeRow>;
using StatEmployeeMonthly = StatMonthly<StatEmployeeRow>;
using StatVehicleTotal = StatTotal<StatVehicleRow>;
using StatVehicleYearly = StatYearly<StatVehicleRow>;
using StatVehicleMonthly = StatMonthly<StatVehicleRow>;

// One count of a company's records; recordType "EMPLOYEES" counts operators, "VEHICLES" vehicles.
struct TotalCounts {
    int companyId = 0;
    QString recordType;
    int totalCount = 0;

    static TotalCounts fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const TotalCounts&) const = delete;
};
