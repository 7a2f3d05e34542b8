/*
 * Gives vehicles the shared document repository, plus a read by vehicle id that forwards to
 * documentsOf.
 */
#pragma once

#include "data/repositories/parent_document_repository.h"

// A vehicle's documents (VE02_DOCUMENTS).
class VehicleDocumentRepository : public ParentDocumentRepository<VehicleDocument> {
public:
    using ParentDocumentRepository::ParentDocumentRepository;

    QCoro::Task<QList<VehicleDocument>> getDocumentsByVehicle(int vehicleId) { return documentsOf(vehicleId); }
};
