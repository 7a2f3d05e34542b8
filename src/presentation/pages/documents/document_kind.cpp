#include "presentation/pages/documents/document_kind.h"

#include "core/services/google_drive_service.h"
#include "data/repositories/company_document_repository.h"
#include "data/repositories/employee_document_repository.h"
#include "data/repositories/engagement_document_repository.h"
#include "data/repositories/vehicle_document_repository.h"

namespace {

DocumentEntry entryOf(const CompanyDocument& d) {
    DocumentEntry e;
    e.id = d.id;
    e.companyId = d.companyId;
    e.guid = d.guid;
    e.name = d.name;
    e.description = d.description;
    e.releaseDate = d.releaseDate;
    e.expirationDate = d.expirationDate;
    e.fileExtension = d.fileExtension;
    e.gDriveFileId = d.gDriveFileId;
    return e;
}

CompanyDocument companyDocumentOf(const DocumentEntry& e) {
    CompanyDocument d;
    d.id = e.id;
    d.companyId = e.companyId;
    d.guid = e.guid;
    d.name = e.name;
    d.description = e.description;
    d.releaseDate = e.releaseDate;
    d.expirationDate = e.expirationDate;
    d.fileExtension = e.fileExtension;
    d.gDriveFileId = e.gDriveFileId;
    return d;
}

DocumentEntry entryOf(const ParentDocument& d) {
    DocumentEntry e;
    e.id = d.id;
    e.companyId = d.companyId;
    e.parentId = d.parentId;
    e.name = d.name;
    e.description = d.description;
    e.releaseDate = d.releaseDate;
    e.expirationDate = d.expirationDate;
    e.fileExtension = d.fileExtension;
    e.gDriveFileId = d.gDriveFileId;
    return e;
}

template <class Record> Record parentDocumentOf(const DocumentEntry& e) {
    Record d;
    d.id = e.id;
    d.companyId = e.companyId;
    d.parentId = e.parentId;
    d.name = e.name;
    d.description = e.description;
    d.releaseDate = e.releaseDate;
    d.expirationDate = e.expirationDate;
    d.fileExtension = e.fileExtension;
    d.gDriveFileId = e.gDriveFileId;
    return d;
}

template <class Record> QList<DocumentEntry> entriesOf(const QList<Record>& records) {
    QList<DocumentEntry> entries;
    entries.reserve(records.size());
    for (const Record& record : records)
        entries << entryOf(record);
    return entries;
}

// --- the company's ---

QCoro::Task<QList<DocumentEntry>> listCompany(Repositories& repos, int companyId) {
    auto repository = repos.make<CompanyDocumentRepository>();
    auto read = repository.getDocumentsByCompany(companyId);
    const QList<CompanyDocument> records = co_await read;
    QList<DocumentEntry> entries = entriesOf(records);
    co_return entries;
}

QCoro::Task<DocumentEntry> createCompany(Repositories& repos, DocumentEntry entry) {
    auto repository = repos.make<CompanyDocumentRepository>();
    const CompanyDocument record = companyDocumentOf(entry);
    auto created = repository.createDocument(record);
    const CompanyDocument stored = co_await created;
    DocumentEntry result = entryOf(stored);
    co_return result;
}

QCoro::Task<> updateCompany(Repositories& repos, DocumentEntry entry) {
    auto repository = repos.make<CompanyDocumentRepository>();
    const CompanyDocument record = companyDocumentOf(entry);
    auto updated = repository.updateDocument(record);
    co_await updated;
}

QCoro::Task<> removeCompany(Repositories& repos, int documentId) {
    auto repository = repos.make<CompanyDocumentRepository>();
    auto removed = repository.deleteDocument(documentId);
    co_await removed;
}

// --- the operators', vehicles' and engagements' ---

template <class Repository, class Record>
QCoro::Task<DocumentEntry> createParent(Repositories& repos, DocumentEntry entry) {
    auto repository = repos.make<Repository>();
    const Record record = parentDocumentOf<Record>(entry);
    auto created = repository.createDocument(record);
    const Record stored = co_await created;
    DocumentEntry result = entryOf(stored);
    co_return result;
}

template <class Repository, class Record> QCoro::Task<> updateParent(Repositories& repos, DocumentEntry entry) {
    auto repository = repos.make<Repository>();
    const Record record = parentDocumentOf<Record>(entry);
    auto updated = repository.updateDocument(record);
    co_await updated;
}

template <class Repository> QCoro::Task<> removeParent(Repositories& repos, int documentId) {
    auto repository = repos.make<Repository>();
    auto removed = repository.deleteDocument(documentId);
    co_await removed;
}

QCoro::Task<QList<DocumentEntry>> listEmployee(Repositories& repos, int employeeId) {
    auto repository = repos.make<EmployeeDocumentRepository>();
    auto read = repository.getDocumentsByEmployee(employeeId);
    const QList<EmployeeDocument> records = co_await read;
    QList<DocumentEntry> entries = entriesOf(records);
    co_return entries;
}

QCoro::Task<QList<DocumentEntry>> listVehicle(Repositories& repos, int vehicleId) {
    auto repository = repos.make<VehicleDocumentRepository>();
    auto read = repository.getDocumentsByVehicle(vehicleId);
    const QList<VehicleDocument> records = co_await read;
    QList<DocumentEntry> entries = entriesOf(records);
    co_return entries;
}

QCoro::Task<QList<DocumentEntry>> listEngagement(Repositories& repos, int engagementId) {
    auto repository = repos.make<EngagementDocumentRepository>();
    auto read = repository.getDocumentsByEngagement(engagementId);
    const QList<EngagementDocument> records = co_await read;
    QList<DocumentEntry> entries = entriesOf(records);
    co_return entries;
}

template <class Repository, class Record>
DocumentKind parentKind(QString title, std::function<QCoro::Task<QList<DocumentEntry>>(Repositories&, int)> list) {
    DocumentKind kind;
    kind.title = std::move(title);
    kind.list = std::move(list);
    kind.create = &createParent<Repository, Record>;
    kind.update = &updateParent<Repository, Record>;
    kind.remove = &removeParent<Repository>;
    return kind;
}

} // namespace

const DocumentKind& DocumentKind::company() {
    static const DocumentKind kind = [] {
        DocumentKind k;
        k.title = QStringLiteral("Documenti Azienda");
        k.hasParent = false;
        k.readerTitleAtRight = true;
        k.list = &listCompany;
        k.create = &createCompany;
        k.update = &updateCompany;
        k.remove = &removeCompany;
        k.upload = [](GoogleDriveService& drive, int, QByteArray bytes, QString name, std::optional<QString> type,
                      QString root) { return drive.uploadFile(bytes, name, type, root); };
        return k;
    }();
    return kind;
}

const DocumentKind& DocumentKind::employee() {
    static const DocumentKind kind = [] {
        DocumentKind k = parentKind<EmployeeDocumentRepository, EmployeeDocument>(QStringLiteral("Documenti Operatore"),
                                                                                  &listEmployee);
        k.upload = [](GoogleDriveService& drive, int id, QByteArray bytes, QString name, std::optional<QString> type,
                      QString root) { return drive.uploadEmployeeFile(id, bytes, name, type, root); };
        return k;
    }();
    return kind;
}

const DocumentKind& DocumentKind::vehicle() {
    static const DocumentKind kind = [] {
        DocumentKind k =
            parentKind<VehicleDocumentRepository, VehicleDocument>(QStringLiteral("Documenti Veicolo"), &listVehicle);
        k.upload = [](GoogleDriveService& drive, int id, QByteArray bytes, QString name, std::optional<QString> type,
                      QString root) { return drive.uploadVehicleFile(id, bytes, name, type, root); };
        return k;
    }();
    return kind;
}

const DocumentKind& DocumentKind::engagement() {
    static const DocumentKind kind = [] {
        DocumentKind k = parentKind<EngagementDocumentRepository, EngagementDocument>(
            QStringLiteral("Documenti Intervento"), &listEngagement);
        k.upload = [](GoogleDriveService& drive, int id, QByteArray bytes, QString name, std::optional<QString> type,
                      QString root) { return drive.uploadEngagementFile(id, bytes, name, type, root); };
        return k;
    }();
    return kind;
}
