/*
 * Puts an engagement-specific name on the base repository's list read, and takes over the base's
 * constructors and other operations unchanged.
 */
#pragma once

#include "data/repositories/parent_document_repository.h"

// An engagement's documents (EN02_DOCUMENTS).
class EngagementDocumentRepository : public ParentDocumentRepository<EngagementDocument> {
public:
    using ParentDocumentRepository::ParentDocumentRepository;

    QCoro::Task<QList<EngagementDocument>> getDocumentsByEngagement(int engagementId) {
        return documentsOf(engagementId);
    }
};
