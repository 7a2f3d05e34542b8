#pragma once

#include "core/api/api_client.h"
#include "data/models/documents.h"

#include <QCoro/QCoroTask>
#include <QList>

// An engagement's documents (EN02_DOCUMENTS), online only: every failure, the offline refusal included, reaches the
// caller. A create never fails once the service took the row: at worst it gives the document as sent.
class EngagementDocumentRepository {
public:
    // The ApiClient must outlive the operations.
    explicit EngagementDocumentRepository(ApiClient& apiClient) : _apiClient(apiClient) {}

    QCoro::Task<QList<EngagementDocument>> getDocumentsByEngagement(int engagementId);
    QCoro::Task<EngagementDocument> createDocument(EngagementDocument document);
    QCoro::Task<> updateDocument(EngagementDocument document);
    QCoro::Task<> deleteDocument(int documentId);

private:
    ApiClient& _apiClient;
};
