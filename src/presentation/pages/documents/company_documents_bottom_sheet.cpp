/*
 * Binds the shared documents sheet to the company kind. show() makes the sheet a child of the
 * parent's window, not of the widget that asked, and returns the task of showSheet.
 */
#include "presentation/pages/documents/company_documents_bottom_sheet.h"

CompanyDocumentsBottomSheet::CompanyDocumentsBottomSheet(AppContext& context, Company company, Employee user,
                                                         QWidget* parent)
    : DocumentsBottomSheet(context, DocumentKind::company(), 0, std::move(company), std::move(user), parent) {}

QCoro::Task<> CompanyDocumentsBottomSheet::show(AppContext& context, QWidget* parent, Company company, Employee user) {
    return showSheet(new CompanyDocumentsBottomSheet(context, std::move(company), std::move(user), windowOf(parent)));
}
