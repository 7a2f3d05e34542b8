#pragma once

#include "core/api/api_client.h"
#include "data/models/documents.h"

#include <QCoro/QCoroTask>
#include <QList>

// A vehicle's documents (VE02_DOCUMENTS), online only: every failure, the offline refusal included, reaches the
// caller. A create never fails once the service took the row: at worst it gives the document as sent.
class VehicleDocumentRepository {
public:
    // The ApiClient must outlive the operations.
    explicit VehicleDocumentRepository(ApiClient& apiClient) : _apiClient(apiClient) {}

    QCoro::Task<QList<VehicleDocument>> getDocumentsByVehicle(int vehicleId);
    QCoro::Task<VehicleDocument> createDocument(VehicleDocument document);
    QCoro::Task<> updateDocument(VehicleDocument document);
    QCoro::Task<> deleteDocument(int documentId);

private:
    ApiClient& _apiClient;
};
