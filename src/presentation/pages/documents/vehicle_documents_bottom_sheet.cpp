#include "presentation/pages/documents/vehicle_documents_bottom_sheet.h"

VehicleDocumentsBottomSheet::VehicleDocumentsBottomSheet(AppContext& context, int vehicleId, Company company,
                                                         Employee user, QWidget* parent)
    : DocumentsBottomSheet(context, DocumentKind::vehicle(), vehicleId, std::move(company), std::move(user), parent) {}

QCoro::Task<> VehicleDocumentsBottomSheet::show(AppContext& context, QWidget* parent, int vehicleId, Company company,
                                                Employee user) {
    QWidget* owner = parent ? parent->window() : nullptr;
    auto* sheet = new VehicleDocumentsBottomSheet(context, vehicleId, std::move(company), std::move(user), owner);
    auto shown = sheet->showAsync();
    co_await shown;
}
