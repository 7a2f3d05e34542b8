#pragma once

#include "presentation/pages/documents/documents_bottom_sheet.h"

// The sheet of the company's documents.
class CompanyDocumentsBottomSheet : public DocumentsBottomSheet {
    Q_OBJECT
public:
    CompanyDocumentsBottomSheet(AppContext& context, Company company, Employee user, QWidget* parent = nullptr);

    // Opens the sheet over the parent's window; ends when it is closed.
    static QCoro::Task<> show(AppContext& context, QWidget* parent, Company company, Employee user);
};
