/*
 * Binds the shared documents sheet to the engagement kind; the id goes to the base as given, so
 * the caller has to choose between the engagement's own id and the series id beforehand.
 */
#include "presentation/pages/documents/engagement_documents_bottom_sheet.h"

EngagementDocumentsBottomSheet::EngagementDocumentsBottomSheet(AppContext& context, int engagementId, Company company,
                                                               Employee user, QWidget* parent)
    : DocumentsBottomSheet(context, DocumentKind::engagement(), engagementId, std::move(company), std::move(user),
                           parent) {}

QCoro::Task<> EngagementDocumentsBottomSheet::show(AppContext& context, QWidget* parent, int engagementId,
                                                   Company company, Employee user) {
    // The caller's task is that of showSheet, hence it ends with the sheet.
    return showSheet(new EngagementDocumentsBottomSheet(context, engagementId, std::move(company), std::move(user),
                                                        windowOf(parent)));
}
