/*
 * Binds the shared parent-document repository to EmployeeDocument and offers its documentsOf under
 * a name specific to operators.
 */
#pragma once

#include "data/repositories/parent_document_repository.h"

// An operator's documents (EM02_DOCUMENTS).
class EmployeeDocumentRepository : public ParentDocumentRepository<EmployeeDocument> {
public:
    using ParentDocumentRepository::ParentDocumentRepository;

    QCoro::Task<QList<EmployeeDocument>> getDocumentsByEmployee(int employeeId) { return documentsOf(employeeId); }
};
