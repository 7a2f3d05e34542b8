/*
 * Passes an engagement's document operations to the ParentDocumentReads templates along with the
 * API client; none is a coroutine, so the helper's task goes straight to the caller.
 */
#include "data/repositories/engagement_document_repository.h"

#include "data/repositories/detail/parent_document_reads.h"

QCoro::Task<QList<EngagementDocument>> EngagementDocumentRepository::getDocumentsByEngagement(int engagementId) {
    return ParentDocumentReads::list<EngagementDocument>(_apiClient, engagementId);
}

QCoro::Task<EngagementDocument> EngagementDocumentRepository::createDocument(EngagementDocument document) {
    return ParentDocumentReads::create(_apiClient, std::move(document));
}

QCoro::Task<> EngagementDocumentRepository::updateDocument(EngagementDocument document) {
    return ParentDocumentReads::update(_apiClient, std::move(document));
}

// The record type is spelled out because an int id cannot deduce it.
QCoro::Task<> EngagementDocumentRepository::deleteDocument(int documentId) {
    return ParentDocumentReads::remove<EngagementDocument>(_apiClient, documentId);
}
