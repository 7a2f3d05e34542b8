/*
 * Converts document records to and from JSON and makes changed copies of them. The company's
 * document spells out its own columns, while the other three share read, write and apply of
 * ParentDocument, which take a table's column names as a Keys value. A macro gives each of those
 * three types its public methods as thin wrappers around the shared ones, passing the type's own
 * keys. The to_json functions let the JSON library convert a record wherever it expects a value.
 */
#include "data/models/documents.h"

using RecordJson::Json;

// The object check comes before the field reads, which look up keys. This table has no parent
// column, so the record ends with the GUID and the owning company as its only links.
CompanyDocument CompanyDocument::fromJson(const Json& json) {
    RecordJson::requireObject(json, "CompanyDocument");
    CompanyDocument record;
    record.id = RecordJson::readInt(json, "CM05_ID");
    record.guid = RecordJson::readOptionalText(json, "CM05_GUID");
    record.companyId = RecordJson::readInt(json, "CM05_ID_CM01");
    record.name = RecordJson::readText(json, "CM05_NAME");
    record.description = RecordJson::readOptionalText(json, "CM05_DESCRIPTION");
    record.releaseDate = RecordJson::readOptionalDateTime(json, "CM05_RELEASE_DATE");
    record.expirationDate = RecordJson::readOptionalDateTime(json, "CM05_EXPIRATION_DATE");
    record.fileExtension = RecordJson::readOptionalText(json, "CM05_FILE_EXT");
    record.gDriveFileId = RecordJson::readText(json, "CM05_GDRIVE_FILE_ID");
    return record;
}

// The optional fields are written even when absent, so the set of keys is the same for every
// record. Their order follows the assignments, because an ordered_json keeps insertion order.
Json CompanyDocument::toJson() const {
    Json json = Json::object();
    json["CM05_ID"] = id;
    json["CM05_GUID"] = RecordJson::writeOptionalText(guid);
    json["CM05_ID_CM01"] = companyId;
    json["CM05_NAME"] = RecordJson::writeText(name);
    json["CM05_DESCRIPTION"] = RecordJson::writeOptionalText(description);
    json["CM05_RELEASE_DATE"] = RecordJson::writeOptionalDateTime(releaseDate);
    json["CM05_EXPIRATION_DATE"] = RecordJson::writeOptionalDateTime(expirationDate);
    json["CM05_FILE_EXT"] = RecordJson::writeOptionalText(fileExtension);
    json["CM05_GDRIVE_FILE_ID"] = RecordJson::writeText(gDriveFileId);
    return json;
}

// Changes has no id here, unlike ParentDocument's, so a copy keeps the id of its source along with
// the GUID, company and file extension.
CompanyDocument CompanyDocument::copyWith(const Changes& changes) const {
    CompanyDocument copy = *this;
    if (changes.name)
        copy.name = *changes.name;
    // A present empty string replaces the old description; only an absent one keeps it.
    if (changes.description)
        copy.description = changes.description;
    if (changes.releaseDate && changes.releaseDate->isValid())
        copy.releaseDate = changes.releaseDate;
    if (changes.expirationDate && changes.expirationDate->isValid())
        copy.expirationDate = changes.expirationDate;
    if (changes.gDriveFileId)
        copy.gDriveFileId = *changes.gDriveFileId;
    return copy;
}

// Fills this record in place and assigns all of its fields, so nothing from before the call
// remains. It works for any of the three tables because the column names come from keys; for a
// vehicle's document, parentId is read from "VE02_ID_VE01".
void ParentDocument::read(const Json& json, const Keys& keys) {
    RecordJson::requireObject(json, keys.record);
    id = RecordJson::readInt(json, keys.id);
    companyId = RecordJson::readInt(json, keys.company);
    parentId = RecordJson::readInt(json, keys.parent);
    name = RecordJson::readText(json, keys.name);
    description = RecordJson::readOptionalText(json, keys.description);
    releaseDate = RecordJson::readOptionalDateTime(json, keys.releaseDate);
    expirationDate = RecordJson::readOptionalDateTime(json, keys.expirationDate);
    fileExtension = RecordJson::readOptionalText(json, keys.fileExtension);
    gDriveFileId = RecordJson::readText(json, keys.gDriveFileId);
}

// Must name the same columns as read, since a record written here is read back through the same
// Keys. A column added to the layout needs a member in Keys and a line in both.
Json ParentDocument::write(const Keys& keys) const {
    Json json = Json::object();
    json[keys.id] = id;
    json[keys.company] = companyId;
    json[keys.parent] = parentId;
    json[keys.name] = RecordJson::writeText(name);
    json[keys.description] = RecordJson::writeOptionalText(description);
    json[keys.releaseDate] = RecordJson::writeOptionalDateTime(releaseDate);
    json[keys.expirationDate] = RecordJson::writeOptionalDateTime(expirationDate);
    json[keys.fileExtension] = RecordJson::writeOptionalText(fileExtension);
    json[keys.gDriveFileId] = RecordJson::writeText(gDriveFileId);
    return json;
}

// Changes this record itself, so copyWith calls it on a copy and leaves the source alone. The
// company, the parent and the file extension are out of its reach.
void ParentDocument::apply(const Changes& changes) {
    // Lets a record made with id 0 take another id while keeping its other fields.
    if (changes.id)
        id = *changes.id;
    if (changes.name)
        name = *changes.name;
    if (changes.description)
        description = changes.description;
    // The date must be both present and valid: an optional holding QDateTime() passes the first
    // test and fails the second, so the old date stays.
    if (changes.releaseDate && changes.releaseDate->isValid())
        releaseDate = changes.releaseDate;
    if (changes.expirationDate && changes.expirationDate->isValid())
        expirationDate = changes.expirationDate;
    if (changes.gDriveFileId)
        gDriveFileId = *changes.gDriveFileId;
}

// The values go to the members of Keys by position: first the record's name, then nine column
// names. All are plain C strings, so two in the wrong order would compile and silently mix up the
// fields. The columns also have to match the type's idKey and parentKey in the header, which are
// spelled separately.
const ParentDocument::Keys EmployeeDocument::keys{
    "EmployeeDocument", "EM02_ID",           "EM02_ID_CM01",         "EM02_ID_EM01",  "EM02_NAME",
    "EM02_DESCRIPTION", "EM02_RELEASE_DATE", "EM02_EXPIRATION_DATE", "EM02_FILE_EXT", "EM02_GDRIVE_FILE_ID"};
const ParentDocument::Keys VehicleDocument::keys{
    "VehicleDocument",  "VE02_ID",           "VE02_ID_CM01",         "VE02_ID_VE01",  "VE02_NAME",
    "VE02_DESCRIPTION", "VE02_RELEASE_DATE", "VE02_EXPIRATION_DATE", "VE02_FILE_EXT", "VE02_GDRIVE_FILE_ID"};
const ParentDocument::Keys EngagementDocument::keys{
    "EngagementDocument", "EN02_ID",           "EN02_ID_CM01",         "EN02_ID_EN01",  "EN02_NAME",
    "EN02_DESCRIPTION",   "EN02_RELEASE_DATE", "EN02_EXPIRATION_DATE", "EN02_FILE_EXT", "EN02_GDRIVE_FILE_ID"};

// Defines the methods that must name the concrete type: a base class method could return only a
// ParentDocument. Inside each expansion, keys is the private static member of that type, so
// EmployeeDocument reads EM02 columns and VehicleDocument VE02 ones. copyWith copies the whole
// object first and then applies the changes to the copy.
#define FLOTTAXIS_PARENT_DOCUMENT(Type)                                                                                \
    Type Type::fromJson(const Json& json) {                                                                            \
        Type record;                                                                                                   \
        record.read(json, keys);                                                                                       \
        return record;                                                                                                 \
    }                                                                                                                  \
    Json Type::toJson() const {                                                                                        \
        return write(keys);                                                                                            \
    }                                                                                                                  \
    Type Type::copyWith(const Changes& changes) const {                                                                \
        Type copy = *this;                                                                                             \
        copy.apply(changes);                                                                                           \
        return copy;                                                                                                   \
    }                                                                                                                  \
    void to_json(Json& json, const Type& record) {                                                                     \
        json = record.toJson();                                                                                        \
    }

// A further type with a parent needs its Keys definition above and a line here.
FLOTTAXIS_PARENT_DOCUMENT(EmployeeDocument)
FLOTTAXIS_PARENT_DOCUMENT(VehicleDocument)
FLOTTAXIS_PARENT_DOCUMENT(EngagementDocument)

#undef FLOTTAXIS_PARENT_DOCUMENT

void to_json(Json& json, const CompanyDocument& record) {
    // The library finds this overload through the record's namespace, so a document can be
    // assigned to a Json directly.
    json = record.toJson();
}
