#pragma once

#include "data/models/record_json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The documents of a company (CM05), an operator (EM02), a vehicle (VE02) and an engagement (EN02): one row per
// file kept in the company's cloud drive. They share one layout; only the company's carries a GUID (kept by the
// service, never sent) and only the other three name a parent record. The drive's file id stays empty until the
// upload is done; a document not yet created has id 0.

struct CompanyDocument {
    int id = 0;
    std::optional<QString> guid = std::nullopt;
    int companyId = 0;
    QString name;
    std::optional<QString> description = std::nullopt;
    std::optional<QDateTime> releaseDate = std::nullopt;
    std::optional<QDateTime> expirationDate = std::nullopt;
    std::optional<QString> fileExtension = std::nullopt;
    QString gDriveFileId;

    // What copyWith may change; an absent value keeps the old one, so no field can be cleared.
    struct Changes {
        std::optional<QString> name = std::nullopt;
        std::optional<QString> description = std::nullopt;
        std::optional<QDateTime> releaseDate = std::nullopt;
        std::optional<QDateTime> expirationDate = std::nullopt;
        std::optional<QString> gDriveFileId = std::nullopt;
    };

    static CompanyDocument fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    CompanyDocument copyWith(const Changes& changes) const;

    bool operator==(const CompanyDocument&) const = delete;
};

// The common part of the operator, vehicle and engagement documents; parentId is the operator, vehicle or
// engagement the document belongs to.
struct ParentDocument {
    int id = 0;
    int companyId = 0;
    int parentId = 0;
    QString name;
    std::optional<QString> description = std::nullopt;
    std::optional<QDateTime> releaseDate = std::nullopt;
    std::optional<QDateTime> expirationDate = std::nullopt;
    std::optional<QString> fileExtension = std::nullopt;
    QString gDriveFileId;

    // What copyWith may change; an absent value keeps the old one, so no field can be cleared.
    struct Changes {
        std::optional<int> id = std::nullopt;
        std::optional<QString> name = std::nullopt;
        std::optional<QString> description = std::nullopt;
        std::optional<QDateTime> releaseDate = std::nullopt;
        std::optional<QDateTime> expirationDate = std::nullopt;
        std::optional<QString> gDriveFileId = std::nullopt;
    };

    bool operator==(const ParentDocument&) const = delete;

protected:
    // The keys of one table, in the order of its columns.
    struct Keys {
        const char* record;
        const char* id;
        const char* company;
        const char* parent;
        const char* name;
        const char* description;
        const char* releaseDate;
        const char* expirationDate;
        const char* fileExtension;
        const char* gDriveFileId;
    };
    void read(const nlohmann::ordered_json& json, const Keys& keys);
    nlohmann::ordered_json write(const Keys& keys) const;
    void apply(const Changes& changes);
};

struct EmployeeDocument : ParentDocument {
    static constexpr const char* resource = "EM02_DOCUMENTS";
    static constexpr const char* idKey = "EM02_ID";
    static constexpr const char* parentKey = "EM02_ID_EM01";

    static EmployeeDocument fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    EmployeeDocument copyWith(const Changes& changes) const;

private:
    static const Keys keys;
};

struct VehicleDocument : ParentDocument {
    static constexpr const char* resource = "VE02_DOCUMENTS";
    static constexpr const char* idKey = "VE02_ID";
    static constexpr const char* parentKey = "VE02_ID_VE01";

    static VehicleDocument fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    VehicleDocument copyWith(const Changes& changes) const;

private:
    static const Keys keys;
};

struct EngagementDocument : ParentDocument {
    static constexpr const char* resource = "EN02_DOCUMENTS";
    static constexpr const char* idKey = "EN02_ID";
    static constexpr const char* parentKey = "EN02_ID_EN01";

    static EngagementDocument fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    EngagementDocument copyWith(const Changes& changes) const;

private:
    static const Keys keys;
};

void to_json(nlohmann::ordered_json& json, const CompanyDocument& record);
void to_json(nlohmann::ordered_json& json, const EmployeeDocument& record);
void to_json(nlohmann::ordered_json& json, const VehicleDocument& record);
void to_json(nlohmann::ordered_json& json, const EngagementDocument& record);
