/*
 * Vehicle document reads and writes, each forwarded to ParentDocumentReads with this repository's
 * client. None of these functions is a coroutine itself: each returns the task it was given, and
 * the document is moved into the call.
 */
#include "data/repositories/vehicle_document_repository.h"

#include "data/repositories/detail/parent_document_reads.h"

QCoro::Task<QList<VehicleDocument>> VehicleDocumentRepository::getDocumentsByVehicle(int vehicleId) {
    return ParentDocumentReads::list<VehicleDocument>(_apiClient, vehicleId);
}

QCoro::Task<VehicleDocument> VehicleDocumentRepository::createDocument(VehicleDocument document) {
    return ParentDocumentReads::create(_apiClient, std::move(document));
}

QCoro::Task<> VehicleDocumentRepository::updateDocument(VehicleDocument document) {
    return ParentDocumentReads::update(_apiClient, std::move(document));
}

QCoro::Task<> VehicleDocumentRepository::deleteDocument(int documentId) {
    return ParentDocumentReads::remove<VehicleDocument>(_apiClient, documentId);
}
