#pragma once

#include "core/api/api_client.h"
#include "data/models/document_record.h"
#include "data/repositories/detail/repository_helper.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

// The documents of one kind of parent record (an operator's, a vehicle's or an engagement's), online only: every
// failure, the offline refusal included, reaches the caller. A create never fails once the service took the row: at
// worst it gives the document as sent. The ApiClient must outlive the operations.
template <class Document> class ParentDocumentRepository {
public:
    explicit ParentDocumentRepository(ApiClient& apiClient) : _apiClient(apiClient) {}

    // Sends the whole record, its id as the caller set it.
    QCoro::Task<Document> createDocument(Document document, CreateKeys keys = CreateKeys());
    // The answer to an update is not read.
    QCoro::Task<> updateDocument(Document document);
    QCoro::Task<> deleteDocument(int documentId);

    // The stored document as the create's answer gives it. The shapes the service may use: the new id as a JSON
    // integer, the stored row (an object with the id key), or anything else, which gives the document as sent.
    static Document createdDocument(const Document& sent, const QString& answer);

protected:
    // The rows are the answer when it is a list, the list under the resource's key when it is an object holding
    // that key (anything but a list there fails), and none for any other answer.
    QCoro::Task<QList<Document>> documentsOf(int parentId);

private:
    ApiClient& _apiClient;
};

extern template class ParentDocumentRepository<EmployeeDocument>;
extern template class ParentDocumentRepository<VehicleDocument>;
extern template class ParentDocumentRepository<EngagementDocument>;
