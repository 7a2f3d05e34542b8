/*
 * Reads, writes and copies the records of the four document tables with one set of template
 * bodies. Each conversion takes its column names from keysOf, which derives them from the table's
 * prefix, so reading and writing cannot drift apart in spelling. Whether a table has a GUID or a
 * parent column is settled at compile time by hasParent. The instantiations at the end emit the
 * code that other sources link against.
 */
#include "data/models/document_record.h"

using RecordJson::Json;

namespace {

// A table's keys, made once from its prefix.
struct DocumentKeys {
    std::string id, guid, company, parent, name, description, releaseDate, expirationDate, fileExtension, gDriveFileId;
};

// Each Table gets its own static set, built on the first call and shared by reference afterwards,
// so converting many records builds the strings once.
template <class Table> const DocumentKeys& keysOf() {
    static const DocumentKeys keys = [] {
        const std::string p = std::string(Table::prefix) + '_';
        // The values are matched to the members by position, and all are strings, so a swapped
        // pair would still compile. For EM02 with parent EM01 the first four are "EM02_ID",
        // "EM02_GUID", "EM02_ID_CM01" and "EM02_ID_EM01". The test on parent keeps the company's
        // null pointer from being appended to a string, which is undefined behaviour.
        return DocumentKeys{p + "ID",           p + "GUID",
                            p + "ID_CM01",      Table::parent ? p + "ID_" + Table::parent : std::string(),
                            p + "NAME",         p + "DESCRIPTION",
                            p + "RELEASE_DATE", p + "EXPIRATION_DATE",
                            p + "FILE_EXT",     p + "GDRIVE_FILE_ID"};
    }();
    return keys;
}

} // namespace

template <class Table> const std::string& DocumentRecord<Table>::idKey() {
    return keysOf<Table>().id;
}

template <class Table> const std::string& DocumentRecord<Table>::parentKey() {
    return keysOf<Table>().parent;
}

template <class Table> DocumentRecord<Table> DocumentRecord<Table>::fromJson(const Json& json) {
    const DocumentKeys& keys = keysOf<Table>();
    RecordJson::requireObject(json, Table::record);
    DocumentRecord record;
    record.id = RecordJson::readInt(json, keys.id.c_str());
    // A table with a parent leaves guid absent, and the company's leaves parentId at 0.
    if constexpr (!hasParent)
        record.guid = RecordJson::readOptionalText(json, keys.guid.c_str());
    record.companyId = RecordJson::readInt(json, keys.company.c_str());
    if constexpr (hasParent)
        record.parentId = RecordJson::readInt(json, keys.parent.c_str());
    record.name = RecordJson::readText(json, keys.name.c_str());
    record.description = RecordJson::readOptionalText(json, keys.description.c_str());
    record.releaseDate = RecordJson::readOptionalDateTime(json, keys.releaseDate.c_str());
    record.expirationDate = RecordJson::readOptionalDateTime(json, keys.expirationDate.c_str());
    record.fileExtension = RecordJson::readOptionalText(json, keys.fileExtension.c_str());
    record.gDriveFileId = RecordJson::readText(json, keys.gDriveFileId.c_str());
    return record;
}

template <class Table> Json DocumentRecord<Table>::toJson() const {
    const DocumentKeys& keys = keysOf<Table>();
    // An ordered_json keeps its keys in insertion order, so the order of these assignments is the
    // order of the output.
    Json json = Json::object();
    json[keys.id] = id;
    if constexpr (!hasParent)
        json[keys.guid] = RecordJson::writeOptionalText(guid);
    json[keys.company] = companyId;
    if constexpr (hasParent)
        json[keys.parent] = parentId;
    json[keys.name] = RecordJson::writeText(name);
    json[keys.description] = RecordJson::writeOptionalText(description);
    json[keys.releaseDate] = RecordJson::writeOptionalDateTime(releaseDate);
    json[keys.expirationDate] = RecordJson::writeOptionalDateTime(expirationDate);
    json[keys.fileExtension] = RecordJson::writeOptionalText(fileExtension);
    json[keys.gDriveFileId] = RecordJson::writeText(gDriveFileId);
    return json;
}

// The id can change too, so a document made with id 0 can take its real one. The company, parent,
// GUID and file extension are carried over as they are.
template <class Table> DocumentRecord<Table> DocumentRecord<Table>::copyWith(const Changes& changes) const {
    DocumentRecord copy = *this;
    if (changes.id)
        copy.id = *changes.id;
    if (changes.name)
        copy.name = *changes.name;
    if (changes.description)
        copy.description = changes.description;
    // A present but invalid date, such as a default QDateTime, counts as no change.
    if (changes.releaseDate && changes.releaseDate->isValid())
        copy.releaseDate = changes.releaseDate;
    if (changes.expirationDate && changes.expirationDate->isValid())
        copy.expirationDate = changes.expirationDate;
    if (changes.gDriveFileId)
        copy.gDriveFileId = *changes.gDriveFileId;
    return copy;
}

// The template bodies are visible in this source alone, so a further table needs its own line
// here, or its users fail to link.
template struct DocumentRecord<CompanyDocumentTable>;
template struct DocumentRecord<EmployeeDocumentTable>;
template struct DocumentRecord<VehicleDocumentTable>;
template struct DocumentRecord<EngagementDocumentTable>;
