/*
 * Shows a modal print dialog over an A4 portrait printer and, once it is accepted, has the
 * document paint itself onto it.
 */
#include "presentation/utils/print_dialog_printer.h"

#include "presentation/utils/dialog_waiter.h"

#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

QCoro::Task<> PrintDialogPrinter::printDocument(Document document, QWidget* parent) {
    // Held by the coroutine, so it outlives the wait and the dialog that points to it.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(document.name);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    auto dialog = QPointer<QPrintDialog>(new QPrintDialog(printer.get(), parent));
    dialog->setWindowTitle(document.name);
    auto wait = DialogWaiter::wait(dialog);
    const int result = co_await wait;
    if (dialog)
        dialog->deleteLater();
    if (result == QDialog::Accepted && document.paint)
        document.paint(*printer);
}
