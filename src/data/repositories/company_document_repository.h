#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/models/document_record.h"

#include <QCoro/QCoroTask>
#include <QList>

// The company's documents (CM05_DOCUMENTS). The list keeps the last answer per company in the cache and gives it
// back when the service cannot answer. Acknowledged writes are mirrored in the cache: a create stores the service's
// row, an update the document as given, a deletion removes it.
class CompanyDocumentRepository {
public:
    // The ApiClient and the DatabaseHelper must outlive the operations.
    CompanyDocumentRepository(ApiClient& apiClient, DatabaseHelper& databaseHelper);

    QCoro::Task<QList<CompanyDocument>> getDocumentsByCompany(int companyId);
    // Gives the service's row with its new id.
    QCoro::Task<CompanyDocument> createDocument(CompanyDocument document, CreateKeys keys = CreateKeys());
    // Caches the document as given (its GUID included), then gives the service's row.
    QCoro::Task<CompanyDocument> updateDocument(CompanyDocument document);
    QCoro::Task<> deleteDocument(int documentId);

private:
    ApiClient& _apiClient;
    DatabaseHelper& _databaseHelper;
};
