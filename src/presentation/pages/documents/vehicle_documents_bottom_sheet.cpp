/*
 * Binds the shared documents sheet to the vehicle kind: the vehicle's id becomes the base's owner
 * id, and the sheet's behaviour is the base's.
 */
#include "presentation/pages/documents/vehicle_documents_bottom_sheet.h"

VehicleDocumentsBottomSheet::VehicleDocumentsBottomSheet(AppContext& context, int vehicleId, Company company,
                                                         Employee user, QWidget* parent)
    : DocumentsBottomSheet(context, DocumentKind::vehicle(), vehicleId, std::move(company), std::move(user), parent) {}

QCoro::Task<> VehicleDocumentsBottomSheet::show(AppContext& context, QWidget* parent, int vehicleId, Company company,
                                                Employee user) {
    // A null parent gives windowOf a null result, so the sheet then has no parent window.
    return showSheet(
        new VehicleDocumentsBottomSheet(context, vehicleId, std::move(company), std::move(user), windowOf(parent)));
}
