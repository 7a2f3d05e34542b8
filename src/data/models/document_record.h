#pragma once

#include "data/models/record_json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>

// The documents of a company (CM05), an operator (EM02), a vehicle (VE02) and an engagement (EN02): one row per
// file kept in the company's cloud drive. The four tables share one layout under their own column prefix; only
// the company's carries a GUID (kept by the service, never sent) and only the other three name a parent record.
// The drive's file id stays empty until the upload is done; a document not yet created has id 0.

// The fields of every document table. guid is the company's only, parentId (the operator, vehicle or engagement
// the document belongs to) the others' only: a table without the column neither reads nor writes it.
struct DocumentFields {
    int id = 0;
    std::optional<QString> guid = std::nullopt;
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

    bool operator==(const DocumentFields&) const = delete;
};

// What sets a document table apart: the record's name in messages, the resource, the column prefix and the
// parent's table (none for the company's, whose rows carry the GUID instead).
struct CompanyDocumentTable {
    static constexpr const char* record = "CompanyDocument";
    static constexpr const char* resource = "CM05_DOCUMENTS";
    static constexpr const char* prefix = "CM05";
    static constexpr const char* parent = nullptr;
};
struct EmployeeDocumentTable {
    static constexpr const char* record = "EmployeeDocument";
    static constexpr const char* resource = "EM02_DOCUMENTS";
    static constexpr const char* prefix = "EM02";
    static constexpr const char* parent = "EM01";
};
struct VehicleDocumentTable {
    static constexpr const char* record = "VehicleDocument";
    static constexpr const char* resource = "VE02_DOCUMENTS";
    static constexpr const char* prefix = "VE02";
    static constexpr const char* parent = "VE01";
};
struct EngagementDocumentTable {
    static constexpr const char* record = "EngagementDocument";
    static constexpr const char* resource = "EN02_DOCUMENTS";
    static constexpr const char* prefix = "EN02";
    static constexpr const char* parent = "EN01";
};

// One document of the table; its JSON keys are the table's prefix and the column ("EM02_NAME"), in the order of
// the columns.
template <class Table> struct DocumentRecord : DocumentFields {
    static constexpr const char* resource = Table::resource;
    static constexpr bool hasParent = Table::parent != nullptr;

    // "EM02_ID", "EM02_ID_EM01" (empty for the company's).
    static const std::string& idKey();
    static const std::string& parentKey();

    static DocumentRecord fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    DocumentRecord copyWith(const Changes& changes) const;
};

using CompanyDocument = DocumentRecord<CompanyDocumentTable>;
using EmployeeDocument = DocumentRecord<EmployeeDocumentTable>;
using VehicleDocument = DocumentRecord<VehicleDocumentTable>;
using EngagementDocument = DocumentRecord<EngagementDocumentTable>;

extern template struct DocumentRecord<CompanyDocumentTable>;
extern template struct DocumentRecord<EmployeeDocumentTable>;
extern template struct DocumentRecord<VehicleDocumentTable>;
extern template struct DocumentRecord<EngagementDocumentTable>;
