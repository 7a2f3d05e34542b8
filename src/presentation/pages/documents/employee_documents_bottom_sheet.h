#pragma once

#include "presentation/pages/documents/documents_bottom_sheet.h"

// The sheet of an operator's documents.
class EmployeeDocumentsBottomSheet : public DocumentsBottomSheet {
    Q_OBJECT
public:
    EmployeeDocumentsBottomSheet(AppContext& context, int employeeId, Company company, Employee user,
                                 QWidget* parent = nullptr);

    // Opens the sheet over the parent's window; ends when it is closed.
    static QCoro::Task<> show(AppContext& context, QWidget* parent, int employeeId, Company company, Employee user);
};
