#pragma once

#include "presentation/utils/document_printer.h"

// QPrintDialog over a QPrinter on A4; on accept the document is drawn onto the chosen printer.
class PrintDialogPrinter : public DocumentPrinter {
public:
    QCoro::Task<> printDocument(Document document, QWidget* parent) override;
};
