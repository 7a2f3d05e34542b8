#pragma once

#include "presentation/pages/documents/documents_bottom_sheet.h"

// The sheet of an engagement's documents; the id is the series id for an engagement of a series, so that the series
// shares one list and one drive folder.
class EngagementDocumentsBottomSheet : public DocumentsBottomSheet {
    Q_OBJECT
public:
    EngagementDocumentsBottomSheet(AppContext& context, int engagementId, Company company, Employee user,
                                   QWidget* parent = nullptr);

    // Opens the sheet over the parent's window; ends when it is closed.
    static QCoro::Task<> show(AppContext& context, QWidget* parent, int engagementId, Company company, Employee user);
};
