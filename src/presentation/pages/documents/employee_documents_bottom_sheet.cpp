/*
 * Binds the shared documents sheet to the operator kind: the operator's id becomes the base's
 * owner id, and the sheet's behaviour is the base's.
 */
#include "presentation/pages/documents/employee_documents_bottom_sheet.h"

EmployeeDocumentsBottomSheet::EmployeeDocumentsBottomSheet(AppContext& context, int employeeId, Company company,
                                                           Employee user, QWidget* parent)
    : DocumentsBottomSheet(context, DocumentKind::employee(), employeeId, std::move(company), std::move(user), parent) {
}

QCoro::Task<> EmployeeDocumentsBottomSheet::show(AppContext& context, QWidget* parent, int employeeId, Company company,
                                                 Employee user) {
    // A null parent gives windowOf a null result, so the sheet then has no window as parent.
    return showSheet(
        new EmployeeDocumentsBottomSheet(context, employeeId, std::move(company), std::move(user), windowOf(parent)));
}
