/*
 * Puts the save-as share sheet and the print dialog through acceptance and cancellation with their
 * real widgets on screen. In each test a coroutine lambda starts the operation and runs until it
 * waits on the dialog; the test body then finds that dialog, sets its choices, closes it and waits
 * for the done flag. The flag is set after the awaited task ends, so results are checked only once
 * it is true. Everything the coroutines capture is a local of the test, taken by reference.
 */
#include "presentation/utils/print_dialog_printer.h"
#include "presentation/utils/save_as_share_sheet.h"
#include "support/temp_store.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>

namespace {

// What anyone but the owner may do with a file.
const QFile::Permissions kOthers =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Gives the first visible top-level widget of the wanted type, or nullptr after 30 seconds, which
// callers must check before using it. Hidden dialogs of the same type are passed over.
template <class Dialog> Dialog* waitForDialog() {
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible())
                return d;
        // The dialog can only appear while events run, so each pass handles them for up to 20 ms
        // before looking again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return nullptr;
}

} // namespace

// The desktop forms of the share sheet and the print dialog, driven as a user would.
class TestShareAndPrint : public QObject {
    Q_OBJECT
private slots:
    // Set before the first test, so that folders derived from the home directory fall inside a
    // temporary one.
    void initTestCase() { qputenv("HOME", _home.path().toLocal8Bit()); }
    void shareSavesACopyAndOpensItsFolder();
    void cancelledShareCopiesNothing();
    void printDialogDrawsOnAccept();
    void rejectedPrintDrawsNothing();

private:
    TempStore _home;
};

void TestShareAndPrint::shareSavesACopyAndOpensItsFolder() {
    TempStore dir;
    QFile source(dir.filePath("Statistiche operatori Totali.xlsx"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write("workbook bytes");
    source.close();
    // 0x6644 is read and write for owner and current user, and read for group and others.
    QVERIFY(source.setPermissions(QFile::Permissions(0x6644)));
    QList<QUrl> opened;
    SaveAsShareSheet sheet([&](const QUrl& folder) { opened << folder; });
    bool done = false;
    // The coroutine lambda must outlive its task.
    auto shareBody = [&]() -> QCoro::Task<> {
        auto task =
            sheet.shareFiles({source.fileName()}, QStringLiteral("Statistiche Flottaxis"),
                             QStringLiteral("Statistiche operatori Totali.xlsx"), QRect(10, 10, 56, 56), nullptr);
        co_await task;
        done = true;
    };
    auto running = shareBody();
    auto* dialog = waitForDialog<QFileDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Statistiche operatori Totali.xlsx"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(),
             QStringLiteral("Statistiche operatori Totali.xlsx"));
    TempStore target;
    const QString chosen = target.filePath("copia.xlsx");
    // Folder and name both differ from the proposal, so the checks below show that the user's
    // choice is followed.
    dialog->selectFile(chosen);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QFile copy(chosen);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("workbook bytes"));
    // One folder is opened, the one holding the copy, and not the copy itself.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(target.path()).absoluteFilePath())});
    // The company's figures are the user's own, even from a source anyone could read.
    QCOMPARE(copy.permissions() & kOthers, QFile::Permissions());
    QCOMPARE(copy.permissions() & (QFile::ReadOwner | QFile::WriteOwner), QFile::ReadOwner | QFile::WriteOwner);
}

void TestShareAndPrint::cancelledShareCopiesNothing() {
    TempStore dir;
    QFile source(dir.filePath("a.xlsx"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.close();
    int opened = 0;
    SaveAsShareSheet sheet([&](const QUrl&) { ++opened; });
    bool done = false;
    // The coroutine lambda must outlive its task.
    auto shareBody = [&]() -> QCoro::Task<> {
        auto task = sheet.shareFiles({source.fileName()}, QString(), QStringLiteral("a.xlsx"), QRect(), nullptr);
        co_await task;
        done = true;
    };
    auto running = shareBody();
    auto* dialog = waitForDialog<QFileDialog>();
    QVERIFY(dialog);
    dialog->reject();
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QCOMPARE(opened, 0);
    // Counts on the proposed folder holding no files beforehand; a file left there would fail this
    // too.
    QVERIFY(QDir(SaveAsShareSheet::proposedFolder()).entryList(QDir::Files).isEmpty());
}

void TestShareAndPrint::printDialogDrawsOnAccept() {
    PrintDialogPrinter printer;
    QStringList drawnOn;
    DocumentPrinter::Document document;
    document.name = QStringLiteral("Statistiche operatori - 03-2025.pdf");
    document.paint = [&](QPagedPaintDevice& device) {
        // A device that is not a QPrinter records an empty name, which fails the final comparison.
        auto* target = dynamic_cast<QPrinter*>(&device);
        drawnOn << (target ? target->docName() : QString());
        QPainter painter(&device);
        painter.drawText(QPointF(100, 100), QStringLiteral("pagina"));
    };
    bool done = false;
    TempStore dir;
    // The coroutine lambda must outlive its task.
    auto printBody = [&]() -> QCoro::Task<> {
        auto task = printer.printDocument(document, nullptr);
        co_await task;
        done = true;
    };
    auto running = printBody();
    auto* dialog = waitForDialog<QPrintDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->printer()->docName(), document.name);
    QCOMPARE(dialog->printer()->pageLayout().pageSize().id(), QPageSize::A4);
    QCOMPARE(dialog->printer()->pageLayout().orientation(), QPageLayout::Portrait);
    // Sends the pages to a temporary PDF instead of a printer; it must be set before accepting, as
    // painting follows.
    dialog->printer()->setOutputFileName(dir.filePath("out.pdf"));
    dialog->accept();
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QCOMPARE(drawnOn, QStringList{document.name});
}

void TestShareAndPrint::rejectedPrintDrawsNothing() {
    PrintDialogPrinter printer;
    int drawn = 0;
    DocumentPrinter::Document document;
    document.name = QStringLiteral("x.pdf");
    document.paint = [&](QPagedPaintDevice&) { ++drawn; };
    bool done = false;
    // The coroutine lambda must outlive its task.
    auto printBody = [&]() -> QCoro::Task<> {
        auto task = printer.printDocument(document, nullptr);
        co_await task;
        done = true;
    };
    auto running = printBody();
    auto* dialog = waitForDialog<QPrintDialog>();
    QVERIFY(dialog);
    dialog->reject();
    // Rejection must also finish the task, or this wait times out.
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QCOMPARE(drawn, 0);
}

QTEST_MAIN(TestShareAndPrint)
#include "tst_share_and_print.moc"
