#pragma once

#include "core/api/api_client.h"
#include "data/models/documents.h"

#include <QCoro/QCoroTask>
#include <QList>

// An operator's documents (EM02_DOCUMENTS), online only: every failure, the offline refusal included, reaches the
// caller. A create never fails once the service took the row: at worst it gives the document as sent.
class EmployeeDocumentRepository {
public:
    // The ApiClient must outlive the operations.
    explicit EmployeeDocumentRepository(ApiClient& apiClient) : _apiClient(apiClient) {}

    QCoro::Task<QList<EmployeeDocument>> getDocumentsByEmployee(int employeeId);
    QCoro::Task<EmployeeDocument> createDocument(EmployeeDocument document);
    QCoro::Task<> updateDocument(EmployeeDocument document);
    QCoro::Task<> deleteDocument(int documentId);

private:
    ApiClient& _apiClient;
};
