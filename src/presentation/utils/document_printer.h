#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QWidget;

// The system's print dialog for a document the app draws.
class DocumentPrinter {
public:
    struct Document {
        QString name;   // what the dialog and the print queue call it, "<title>.pdf"
        QByteArray pdf; // the document as PDF bytes
        // Draws the document onto a paged device (a printer); the same routine made the bytes.
        std::function<void(QPagedPaintDevice&)> paint;
    };

    virtual ~DocumentPrinter() = default;
    // Ends when the dialog has finished (and the document has gone to the printer when it was accepted).
    virtual QCoro::Task<> printDocument(Document document, QWidget* parent) = 0;
};
