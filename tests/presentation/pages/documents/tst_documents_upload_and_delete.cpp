/*
 * Drives a document sheet as a user would, by picking a file or clicking a card's delete button,
 * then checks that the data service's rows, the fake drive's files and what the screen shows
 * agree. An upload stores the record first, sends a file named after the record's id, and then
 * updates the record with the drive's file id. The failure tests break one of those steps, or the
 * taking back of one. Each test builds its own World, so rows and faults do not carry over between
 * data rows. The work is asynchronous, so a test waits for a dialog, a notice or a settled sheet
 * before it checks the outcome.
 */
#include "core/services/google_drive_service.h"
#include "core/services/settings_service.h"
#include "presentation/pages/documents/document_card.h"
#include "presentation/pages/documents/document_file_dialogs.h"
#include "presentation/pages/documents/documents_bottom_sheet.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/utils/private_temp_folder.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/documents_sheet_world.h"
#include "support/engagement_edit_page_test_access.h"
#include "support/fake_drive_server.h"
#include "support/page_test_context.h"
#include "support/wait_for_dialog.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace DocumentsSheetWorld;

// The document sheets' uploads and deletions over the data service and the fake drive, failures part-way included.
class TestDocumentsUploadAndDelete : public QObject {
    Q_OBJECT
private slots:

    // The kind picks the table, column prefix and drive folders through kindNamed, and the owner
    // is the id expected in the parent column. The row labelled "operator" uses the kind
    // "employee".
    void uploadStoresRecordAndFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("owner");
        QTest::newRow("company") << "company" << 0;
        QTest::newRow("operator") << "employee" << 3;
        QTest::newRow("vehicle") << "vehicle" << 7;
        // The editor passes the series id of an engagement of a series.
        QTest::newRow("engagement series") << "engagement" << 40;
    }
    // Follows one upload from the picked file to the stored record, and from the record to the
    // drive file through the stored file id, so a file that was sent but not linked fails the
    // test.
    void uploadStoresRecordAndFile() {
        QFETCH(QString, kind);
        QFETCH(int, owner);
        World w;
        const Kind k = kindNamed(kind, owner);
        // Capturing starts before the sheet opens, so the token check at the end covers the
        // opening as well as the upload.
        ConsoleCapture console;
        auto* sheet = w.open(kind, owner);
        QVERIFY(sheet);
        const QHash<QString, QString> titles{{"company", "Documenti Azienda"},
                                             {"employee", "Documenti Operatore"},
                                             {"vehicle", "Documenti Veicolo"},
                                             {"engagement", "Documenti Intervento"}};
        QCOMPARE(sheet->titleLabel()->text(), titles.value(kind));
        // isVisibleTo asks whether the label would show if the sheet did, so the check does not
        // depend on the window being on screen yet.
        QVERIFY(sheet->emptyLabel()->isVisibleTo(sheet));
        // The name has a space, capitals and an upper-case extension on purpose. The record must
        // keep "Libretto Auto.PDF" and "PDF" as picked, and the type must still come out as
        // application/pdf.
        upload(w, sheet, w.pickable("Libretto Auto.PDF", "%PDF-1.4 bytes"), "Libretto Auto.PDF");
        QTRY_COMPARE_WITH_TIMEOUT(sheet->cards().size(), 1, 30000);
        QVERIFY(settled(sheet));

        const Json rows = w.t->service.rows(k.table);
        QCOMPARE(int(rows.size()), 1);
        const Json row = rows[0];
        // The service assigns the id, so the test reads it back to work out the drive name: a
        // record with id 5 must have a file called "5.PDF", whatever name the user picked.
        const int id = row[k.prefix + "_ID"].get<int>();
        QCOMPARE(text(row, k.prefix + "_NAME"), QString("Libretto Auto.PDF"));
        QCOMPARE(text(row, k.prefix + "_FILE_EXT"), QString("PDF"));
        // A kind with an empty parent key has no owner column to compare.
        if (!k.parentKey.empty())
            QCOMPARE(row[k.parentKey].get<int>(), owner);
        const auto file = w.drive.file(text(row, k.prefix + "_GDRIVE_FILE_ID"));
        QVERIFY(file);
        QCOMPARE(file->name, QString::number(id) + ".PDF");
        QCOMPARE(file->mimeType, QString("application/pdf"));
        QCOMPARE(file->content, QByteArray("%PDF-1.4 bytes"));
        // Comparing the whole list means the file must lie in exactly one folder, the one for its
        // kind.
        QCOMPARE(file->parents, QStringList{w.folderAt(k.folders)});
        // The row shows the red PDF icon.
        QCOMPARE(sheet->cards()[0]->iconLabel()->property("iconColor").value<QColor>(), QColor(0xF4, 0x43, 0x36));
        QVERIFY(!secretOnConsole(console, w.token));
    }

    // A failure at any step of an upload leaves neither a record nor a drive file, and the dialog tells the first
    // failure.
    void failedUploadLeavesNothing_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("message"); // the start of the dialog's text
        QTest::newRow("no root folder") << "root"
                                        << "Cartella Google Drive dell'azienda non configurata.";
        QTest::newRow("no refresh token") << "token" << GoogleDriveService::noRefreshTokenMessage();
        QTest::newRow("record refused") << "create"
                                        << "";
        QTest::newRow("drive refuses the file") << "upload"
                                                << "Errore Google Drive: 500";
        QTest::newRow("record not linked") << "update"
                                           << "";
        QTest::newRow("token revoked") << "revoked"
                                       << "Errore aggiornamento token: 400";
    }
    // The broken step is chosen by name. The company's settings and the token are changed before
    // the sheet opens, while the service and drive faults are set once it is open, so that opening
    // does not run under them.
    void failedUploadLeavesNothing() {
        QFETCH(QString, step);
        QFETCH(QString, message);
        World w;
        if (step == "root")
            w.company.googleDriveId = "";
        if (step == "token")
            w.company.googleDriveToken = "";
        if (step == "revoked")
            w.drive.revoke(w.token);
        ConsoleCapture console;
        auto* sheet = w.open("vehicle", 7);
        QVERIFY(sheet);
        if (step == "create")
            w.t->service.faults().failWith("POST", "VE02_DOCUMENTS", 500);
        if (step == "update")
            w.t->service.faults().failWith("PUT", "VE02_DOCUMENTS", 500);
        // The fault answers just the upload path. For other requests it returns nullopt, so the
        // calls around the upload, such as those that take things back, are not refused by it.
        if (step == "upload")
            w.drive.fault = [](const FakeDriveServer::Request& r) -> std::optional<FakeDriveServer::Answer> {
                if (r.path().startsWith("/upload/"))
                    return FakeDriveServer::Answer{500, "application/json", R"({"error":{"message":"Backend"}})", {}};
                return std::nullopt;
            };
        // Taken after the sheet has opened, so the requests made by its first load are already in
        // the number. The count is asked for the table without a method, so reads would raise it
        // as well as writes.
        const int postsBefore = w.t->service.requestCount("VE02_DOCUMENTS");
        upload(w, sheet, w.pickable("Bolla.pdf", "content"));
        auto* alert = waitForDialog<NeumorphicConfirmAlert>();
        QVERIFY(alert);
        const QStringList texts = labelTexts(alert);
        QVERIFY2(texts.contains("Errore Upload"), qPrintable(texts.join('|')));
        // Looks for one label, other than the title and blank ones, that begins with the expected
        // message. A prefix is enough because the drive's own text may follow: "Errore Google
        // Drive: 500" matches "Errore Google Drive: 500 Backend".
        bool told = false;
        for (const QString& t : texts)
            told |= t != "Errore Upload" && !t.isEmpty() && t.startsWith(message);
        QVERIFY2(told, qPrintable(texts.join('|')));
        // The alert only reports, so it offers no choice besides its confirm button.
        QVERIFY(!alert->cancelButton());
        // One task may still be running while the alert is open, so the limit here is one and not
        // zero. The sheet is expected to settle fully only after the click below.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->runningTasks() <= 1, 30000);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        QCOMPARE(int(w.t->service.rows("VE02_DOCUMENTS").size()), 0);
        QVERIFY(w.storedFiles().isEmpty());
        if (step == "root" || step == "token")
            QCOMPARE(w.t->service.requestCount("VE02_DOCUMENTS"), postsBefore); // nothing was written
        QVERIFY(!sheet->isBusy());
        QVERIFY(!secretOnConsole(console, w.token));
    }

    // An upload whose failure could not be wholly taken back leaves something stored: the list is read again and
    // shows it, and one notice says what was saved and what was not, in place of the error dialog.
    void failedUploadShowsWhatStands_data() {
        QTest::addColumn<QString>("failing");  // "upload": the drive refuses the file; "link": the record's update
        QTest::addColumn<bool>("fileStays");   // the drive refuses to remove the file
        QTest::addColumn<bool>("recordStays"); // the service refuses to remove the record
        QTest::addColumn<QString>("notice");
        const QString serviceDown =
            "Il servizio dati non ha potuto completare la richiesta (errore 500). Riprova più tardi.";
        // The final word "Backend" is the message field of the fake drive's JSON answer, so this
        // row also checks that the drive's explanation reaches the user.
        QTest::newRow("record without its file")
            << "upload" << false << true
            << "Documento salvato, ma il file non è stato caricato: Errore Google Drive: 500 Backend";
        QTest::newRow("record and a file it does not name")
            << "link" << true << true
            << "Documento salvato, ma il file caricato su Google Drive non è stato collegato: " + serviceDown;
        // Here the record's removal succeeds and the file's is refused, so the reason told is
        // still the update's failure and not the refused removal.
        QTest::newRow("file alone") << "link" << true << false
                                    << "Documento non salvato, ma il file è rimasto su Google Drive: " + serviceDown;
    }
    // Combines one failing step with refused removals, then compares the store, the drive and the
    // list. The three rows expect one record and no file, one record and one file, and no record
    // and one file.
    void failedUploadShowsWhatStands() {
        QFETCH(QString, failing);
        QFETCH(bool, fileStays);
        QFETCH(bool, recordStays);
        QFETCH(QString, notice);
        World w;
        auto* sheet = w.open("vehicle", 7);
        QVERIFY(sheet);
        QVERIFY(sheet->cards().isEmpty());
        // Refusing the PUT breaks the last step, when the file is already on the drive, so both
        // the record and the file then have to be taken back.
        if (failing == "link")
            w.t->service.faults().failWith("PUT", "VE02_DOCUMENTS", 500);
        if (recordStays)
            w.t->service.faults().failWith("DELETE", "VE02_DOCUMENTS", 500);
        // The values are captured by copy because the drive keeps this handler and calls it later,
        // while requests arrive.
        w.drive.fault = [failing,
                         fileStays](const FakeDriveServer::Request& r) -> std::optional<FakeDriveServer::Answer> {
            // With "link" and fileStays true, the upload goes through and the file's DELETE gets a
            // 500, so the file remains. With "upload" and fileStays false, the upload itself gets
            // the 500 and there is no file to remove.
            const bool refused =
                (failing == "upload" && r.path().startsWith("/upload/")) || (fileStays && r.method == "DELETE");
            if (refused)
                return FakeDriveServer::Answer{500, "application/json", R"({"error":{"message":"Backend"}})", {}};
            return std::nullopt;
        };
        upload(w, sheet, w.pickable("Bolla.pdf", "content"));
        // The whole history is compared, so a second notice would fail the test as surely as a
        // wrong text.
        QTRY_COMPARE_WITH_TIMEOUT(w.t->notices().historyTexts(), QStringList{notice}, 30000);
        QVERIFY(settled(sheet));

        // What stands, in the store and on the drive, and the sheet's list read again over it.
        const Json rows = w.t->service.rows("VE02_DOCUMENTS");
        QCOMPARE(int(rows.size()), recordStays ? 1 : 0);
        QCOMPARE(int(w.storedFiles().size()), fileStays ? 1 : 0);
        QCOMPARE(sheet->cards().size(), recordStays ? 1 : 0);
        if (recordStays) {
            // Both rows that keep the record end without a linked file, even the one whose file is
            // on the drive. The card therefore has to mark the file as missing and keep its open
            // button disabled.
            QCOMPARE(text(rows[0], "VE02_GDRIVE_FILE_ID"), QString());
            DocumentCard* card = sheet->cards()[0];
            QCOMPARE(card->nameLabel()->text(), QString("Bolla.pdf"));
            QVERIFY(card->missingFileLabel());
            QVERIFY(!card->openButton()->isEnabled());
        }
        // One notice, in the colour of a change that half-succeeded, shown on the sheet too; no error dialog.
        QCOMPARE(w.t->notices().history().size(), 1);
        QCOMPARE(w.t->notices().history()[0].background, Notices::orange());
        QVERIFY(sheet->noticeLabel()->isVisible());
        QCOMPARE(sheet->noticeLabel()->text(), notice);
        // The sheet has already settled, so a zero wait is enough to look for an alert.
        QVERIFY(!waitForDialog<NeumorphicConfirmAlert>(0));
        QVERIFY(!sheet->isBusy());
    }

    // A drive that takes the file and never answers: the upload ends at the behaviour settings' time-out, the
    // record stored for it is taken back, and the dialog says why.
    void stalledUploadEndsAtTheTimeLimit() {
        // The shorter time-out is saved and awaited before the upload starts, so that it is in
        // force when the drive stops answering.
        World w;
        awaitTask(SettingsService::setApiTimeout(2));
        w.drive.stall = [](const FakeDriveServer::Request& r) { return r.path().startsWith("/upload/"); };
        auto* sheet = w.open("vehicle", 7);
        QVERIFY(sheet);
        upload(w, sheet, w.pickable("Bolla.pdf", "content"));
        // Waiting for the request to reach the drive proves that the record step is over and the
        // file is being held. The checks that follow look at this in-between state, so they must
        // run before the time-out ends it.
        QTRY_COMPARE_WITH_TIMEOUT(w.drive.requestsTo("/upload/").size(), 1, 30000);
        // While the drive holds the file, the record waits without a drive file id behind the busy ring.
        const Json held = w.t->service.rows("VE02_DOCUMENTS");
        QCOMPARE(int(held.size()), 1);
        QCOMPARE(text(held[0], "VE02_GDRIVE_FILE_ID"), QString());
        QVERIFY(sheet->isBusy());

        // The alert cannot come before the time-out has run out, hence the long wait.
        auto* alert = waitForDialog<NeumorphicConfirmAlert>(30000);
        QVERIFY(alert);
        const QStringList texts = labelTexts(alert);
        QVERIFY2(texts.contains("Errore Upload"), qPrintable(texts.join('|')));
        QVERIFY2(texts.contains("Google Drive non risponde: connessione lenta o assente. Riprova più tardi."),
                 qPrintable(texts.join('|')));
        // Checked while the alert is still open: the record is taken back before the user is told,
        // not after the confirmation.
        QCOMPARE(int(w.t->service.rows("VE02_DOCUMENTS").size()), 0);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QVERIFY(settled(sheet, 30000));
        QVERIFY(sheet->cards().isEmpty());
        QVERIFY(w.storedFiles().isEmpty());
    }

    // The drive's answer to a delete is awaited: a file it no longer has (404) or an empty id lets the record go;
    // a refusal keeps the record and is told, on every sheet.
    void deleteDocument_data() {
        // Only the rows where the drive answers 500 expect the record to be kept. The 404 row must
        // end like a normal deletion.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("driveStatus"); // 0: the file is there
        QTest::addColumn<bool>("emptyDriveId");
        QTest::addColumn<bool>("kept");
        QTest::newRow("vehicle, file there") << "vehicle" << 0 << false << false;
        QTest::newRow("vehicle, drive 404") << "vehicle" << 404 << false << false;
        QTest::newRow("vehicle, empty drive id") << "vehicle" << 0 << true << false;
        QTest::newRow("vehicle, drive 500") << "vehicle" << 500 << false << true;
        QTest::newRow("company, drive 500") << "company" << 500 << false << true;
    }
    // Seeds one record with id 9, and a drive file unless the id is to be empty, deletes it
    // through its card and checks whether the record and card remain.
    void deleteDocument() {
        QFETCH(QString, kind);
        QFETCH(int, driveStatus);
        QFETCH(bool, emptyDriveId);
        QFETCH(bool, kept);
        World w;
        const Kind k = kindNamed(kind, 7);
        QString fileId = emptyDriveId
                             ? QString()
                             : w.drive.addFile({"", "9.pdf", "application/pdf", {w.folders(k.folders)}, false, "X"});
        const std::string p = k.prefix;
        // Kinds without a parent key leave out both the column and its value, so the two lists
        // keep the same length. For a vehicle the values start "9, 1, 7", for a company "9, 1".
        const QString parentColumn = k.parentKey.empty() ? QString() : QString::fromStdString(", " + k.parentKey);
        w.t->service.exec(QString("INSERT INTO %1 (%2_ID, %2_ID_CM01%3, %2_NAME, %2_FILE_EXT, %2_GDRIVE_FILE_ID) "
                                  "VALUES (9, 1%4, 'Polizza', 'pdf', '%5')")
                              .arg(k.table, QString::fromStdString(p), parentColumn,
                                   k.parentKey.empty() ? QString() : QString(", 7"), fileId));
        // Status 0 installs no fault, so the fake drive handles the DELETE itself.
        if (driveStatus)
            w.drive.fault = [driveStatus](const FakeDriveServer::Request& r) -> std::optional<FakeDriveServer::Answer> {
                if (r.method == "DELETE")
                    return FakeDriveServer::Answer{
                        driveStatus, "application/json", R"({"error":{"message":"Refused"}})", {}};
                return std::nullopt;
            };
        ConsoleCapture console;
        auto* sheet = w.open(kind, 7);
        QVERIFY(sheet);
        // The record was inserted before the sheet opened, so its first load must already show it.
        QCOMPARE(sheet->cards().size(), 1);
        QTest::mouseClick(sheet->cards()[0]->deleteButton(), Qt::LeftButton);
        // The card's button only asks; the deletion starts with the confirmation below.
        auto* ask = waitForDialog<NeumorphicConfirmAlert>();
        QVERIFY(ask);
        QVERIFY(labelTexts(ask).contains("Eliminare \"Polizza\" permanentemente da Google Drive?"));
        QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        QCOMPARE(int(w.t->service.rows(k.table).size()), kept ? 1 : 0);
        QCOMPARE(sheet->cards().size(), kept ? 1 : 0);
        // A record without a file id must not trouble the drive at all. Otherwise exactly one
        // DELETE is sent, which also rules out a second try after a refusal.
        QCOMPARE(w.drive.requestsTo("/drive/v3/files/", "DELETE").size(), emptyDriveId ? 0 : 1);
        if (kept) {
            const QString notice = "Errore cancellazione: Errore Google Drive: 500 Refused";
            QCOMPARE(w.t->notices().historyTexts(), QStringList{notice});
            // The failure must be logged once, with the same text the user sees.
            QCOMPARE(console.count(notice), 1);
            // The window's notice would stand under the sheet: the sheet shows it too.
            QVERIFY(sheet->noticeLabel()->isVisible());
            QCOMPARE(sheet->noticeLabel()->text(), notice);
        } else {
            // A deletion that went through is silent, the 404 case included.
            QVERIFY(w.t->notices().historyTexts().isEmpty());
            // Checked only without a fault: in the 404 row the fault answers the DELETE, so the
            // seeded file says nothing about the sheet's work.
            if (driveStatus == 0)
                QVERIFY(w.storedFiles().isEmpty());
        }
    }
};

QTEST_MAIN(TestDocumentsUploadAndDelete)
#include "tst_documents_upload_and_delete.moc"
