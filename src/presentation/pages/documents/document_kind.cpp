/*
 * Builds the four document kinds, each a single constant object made on first use and shared by
 * its callers. Listing adapts a repository to the common signature of DocumentKind::list: the
 * repository, its record type and its read method are template arguments, so the function stored
 * in the kind carries no state. A caller passes the repositories of its action and an owner id,
 * and gets the same entry type whatever the table. Only company() departs from the default flags.
 */
#include "presentation/pages/documents/document_kind.h"

#include "data/repositories/company_document_repository.h"
#include "data/repositories/employee_document_repository.h"
#include "data/repositories/engagement_document_repository.h"
#include "data/repositories/vehicle_document_repository.h"

namespace {

// A document table's kind: its writer's table and its repository's read of an owner's documents.
template <class Repository, class Record, auto list> struct Listing {
    static QCoro::Task<QList<DocumentEntry>> listDocuments(Repositories& repos, int ownerId) {
        // The repository lives in the coroutine's frame, so it outlasts the wait for its own read.
        auto repository = repos.make<Repository>();
        auto read = (repository.*list)(ownerId);
        const QList<Record> records = co_await read;
        // Record must convert to DocumentEntry; whatever it holds beyond the shared fields is
        // dropped here.
        QList<DocumentEntry> entries(records.begin(), records.end());
        co_return entries;
    }

    static DocumentKind kind(QString title, DocumentWriter::Kind table) {
        DocumentKind kind;
        kind.title = std::move(title);
        kind.table = table;
        // Only a function's address is stored: the kind holds no repository, so one kind can serve
        // many actions, each with its own repositories.
        kind.list = &listDocuments;
        return kind;
    }
};

} // namespace

const DocumentKind& DocumentKind::company() {
    // The lambda sets the flags on a local copy before the shared object becomes const.
    static const DocumentKind kind = [] {
        DocumentKind k =
            Listing<CompanyDocumentRepository, CompanyDocument,
                    &CompanyDocumentRepository::getDocumentsByCompany>::kind(QStringLiteral("Documenti Azienda"),
                                                                             DocumentWriter::Kind::company);
        k.hasParent = false;
        k.readerTitleAtRight = true;
        return k;
    }();
    return kind;
}

const DocumentKind& DocumentKind::employee() {
    static const DocumentKind kind =
        Listing<EmployeeDocumentRepository, EmployeeDocument,
                &EmployeeDocumentRepository::getDocumentsByEmployee>::kind(QStringLiteral("Documenti Operatore"),
                                                                           DocumentWriter::Kind::employee);
    return kind;
}

const DocumentKind& DocumentKind::vehicle() {
    static const DocumentKind kind =
        Listing<VehicleDocumentRepository, VehicleDocument, &VehicleDocumentRepository::getDocumentsByVehicle>::kind(
            QStringLiteral("Documenti Veicolo"), DocumentWriter::Kind::vehicle);
    return kind;
}

const DocumentKind& DocumentKind::engagement() {
    static const DocumentKind kind =
        Listing<EngagementDocumentRepository, EngagementDocument,
                &EngagementDocumentRepository::getDocumentsByEngagement>::kind(QStringLiteral("Documenti Intervento"),
                                                                               DocumentWriter::Kind::engagement);
    return kind;
}
