#include "presentation/pages/documents/document_kind.h"

#include "core/services/google_drive_service.h"
#include "data/repositories/company_document_repository.h"
#include "data/repositories/employee_document_repository.h"
#include "data/repositories/engagement_document_repository.h"
#include "data/repositories/vehicle_document_repository.h"

namespace {

// The operations of one document table over its repository; list is the repository's read of an owner's documents.
template <class Repository, class Record, auto list> struct Operations {
    static QCoro::Task<QList<DocumentEntry>> listDocuments(Repositories& repos, int ownerId) {
        auto repository = repos.make<Repository>();
        auto read = (repository.*list)(ownerId);
        const QList<Record> records = co_await read;
        QList<DocumentEntry> entries(records.begin(), records.end());
        co_return entries;
    }

    static QCoro::Task<DocumentEntry> createDocument(Repositories& repos, DocumentEntry entry, CreateKeys keys) {
        auto repository = repos.make<Repository>();
        const Record record{entry};
        auto created = repository.createDocument(record, keys);
        const Record stored = co_await created;
        DocumentEntry result = stored;
        co_return result;
    }

    // The company's repository answers the stored row, which the sheet does not need.
    static QCoro::Task<> updateDocument(Repositories& repos, DocumentEntry entry) {
        auto repository = repos.make<Repository>();
        const Record record{entry};
        auto updated = repository.updateDocument(record);
        co_await updated;
    }

    static QCoro::Task<> removeDocument(Repositories& repos, int documentId) {
        auto repository = repos.make<Repository>();
        auto removed = repository.deleteDocument(documentId);
        co_await removed;
    }

    static DocumentKind kind(QString title, decltype(DocumentKind::upload) upload) {
        DocumentKind kind;
        kind.title = std::move(title);
        kind.list = &listDocuments;
        kind.create = &createDocument;
        kind.update = &updateDocument;
        kind.remove = &removeDocument;
        kind.upload = std::move(upload);
        return kind;
    }
};

// The upload into a parent's folder: the operator's, the vehicle's or the engagement's.
template <auto upload>
QCoro::Task<QString> uploadToParent(GoogleDriveService& drive, int parentId, QByteArray bytes, QString fileName,
                                    std::optional<QString> contentType, QString rootFolderId) {
    return (drive.*upload)(parentId, std::move(bytes), std::move(fileName), std::move(contentType),
                           std::move(rootFolderId));
}

} // namespace

const DocumentKind& DocumentKind::company() {
    static const DocumentKind kind = [] {
        DocumentKind k =
            Operations<CompanyDocumentRepository, CompanyDocument, &CompanyDocumentRepository::getDocumentsByCompany>::
                kind(QStringLiteral("Documenti Azienda"),
                     [](GoogleDriveService& drive, int, QByteArray bytes, QString name, std::optional<QString> type,
                        QString root) { return drive.uploadFile(bytes, name, type, root); });
        k.hasParent = false;
        k.readerTitleAtRight = true;
        return k;
    }();
    return kind;
}

const DocumentKind& DocumentKind::employee() {
    static const DocumentKind kind =
        Operations<EmployeeDocumentRepository, EmployeeDocument, &EmployeeDocumentRepository::getDocumentsByEmployee>::
            kind(QStringLiteral("Documenti Operatore"), &uploadToParent<&GoogleDriveService::uploadEmployeeFile>);
    return kind;
}

const DocumentKind& DocumentKind::vehicle() {
    static const DocumentKind kind =
        Operations<VehicleDocumentRepository, VehicleDocument, &VehicleDocumentRepository::getDocumentsByVehicle>::kind(
            QStringLiteral("Documenti Veicolo"), &uploadToParent<&GoogleDriveService::uploadVehicleFile>);
    return kind;
}

const DocumentKind& DocumentKind::engagement() {
    static const DocumentKind kind = Operations<EngagementDocumentRepository, EngagementDocument,
                                                &EngagementDocumentRepository::getDocumentsByEngagement>::
        kind(QStringLiteral("Documenti Intervento"), &uploadToParent<&GoogleDriveService::uploadEngagementFile>);
    return kind;
}
