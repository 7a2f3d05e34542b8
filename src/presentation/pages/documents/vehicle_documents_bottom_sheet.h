#pragma once

#include "presentation/pages/documents/documents_bottom_sheet.h"

// The sheet of a vehicle's documents.
class VehicleDocumentsBottomSheet : public DocumentsBottomSheet {
    Q_OBJECT
public:
    VehicleDocumentsBottomSheet(AppContext& context, int vehicleId, Company company, Employee user,
                                QWidget* parent = nullptr);

    // Opens the sheet over the parent's window; ends when it is closed.
    static QCoro::Task<> show(AppContext& context, QWidget* parent, int vehicleId, Company company, Employee user);
};
