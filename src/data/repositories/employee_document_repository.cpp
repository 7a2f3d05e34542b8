/*
 * Forwards each document operation to ParentDocumentReads with EmployeeDocument as the record
 * type. Nothing is awaited here: the caller receives the helper's own task.
 */
#include "data/repositories/employee_document_repository.h"

#include "data/repositories/detail/parent_document_reads.h"

QCoro::Task<QList<EmployeeDocument>> EmployeeDocumentRepository::getDocumentsByEmployee(int employeeId) {
    return ParentDocumentReads::list<EmployeeDocument>(_apiClient, employeeId);
}

QCoro::Task<EmployeeDocument> EmployeeDocumentRepository::createDocument(EmployeeDocument document) {
    return ParentDocumentReads::create(_apiClient, std::move(document));
}

QCoro::Task<> EmployeeDocumentRepository::updateDocument(EmployeeDocument document) {
    return ParentDocumentReads::update(_apiClient, std::move(document));
}

QCoro::Task<> EmployeeDocumentRepository::deleteDocument(int documentId) {
    // The type is spelled out because an int argument gives nothing to deduce it from.
    return ParentDocumentReads::remove<EmployeeDocument>(_apiClient, documentId);
}
