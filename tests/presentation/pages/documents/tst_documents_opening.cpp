/*
 * Follows a document from the click on its card to the file handed to the desktop. The tests seed
 * a record and mostly a file on a faked drive, open the sheet and click the card's open button.
 * The sheet then fetches the content, writes it to a private folder, asks first when the written
 * name points to a program, and passes the path to a recording opener. If the opener reports
 * failure, a save-as dialog, replaced here by a function, takes over. Results are read only after
 * settled(), since the work goes on after the click.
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

// Opening a document: a cleaned private copy handed to the desktop, the save-as fallback, the question before a
// program.
class TestDocumentsOpening : public QObject {
    Q_OBJECT
private slots:

    // A record left without a drive file (an upload cut short by the app's end) shows as such and is never opened:
    // an empty id would have fetched the drive's file list as the document.
    void recordWithoutDriveFileIsNeverOpened_data() {
        // The value goes into the statement as it stands, so it carries its own SQL quotes.
        QTest::addColumn<QString>("driveId"); // SQL value
        QTest::newRow("empty") << "''";
        // A single blank is no more a file id than an empty text, so the check must not stop at
        // emptiness.
        QTest::newRow("blank") << "' '";
    }
    void recordWithoutDriveFileIsNeverOpened() {
        QFETCH(QString, driveId);
        World w;
        // A sound record stands beside the broken one, to show that the mark and the disabled
        // button belong to one card and not to the whole sheet.
        w.t->service.exec("INSERT INTO VE02_DOCUMENTS (VE02_ID, VE02_ID_CM01, VE02_ID_VE01, VE02_NAME, VE02_FILE_EXT, "
                          "VE02_GDRIVE_FILE_ID) VALUES (5, 1, 7, 'Bolla', 'pdf', " +
                          driveId + "), (6, 1, 7, 'Polizza', 'pdf', 'f-ok')");
        auto* sheet = w.open("vehicle", 7, false);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 2);
        DocumentCard* broken = sheet->cards()[0];
        QCOMPARE(broken->nameLabel()->text(), QString("Bolla"));
        QVERIFY(broken->missingFileLabel());
        QCOMPARE(broken->missingFileLabel()->text(),
                 QString("File non caricato: elimina il documento e caricalo di nuovo."));
        QVERIFY(!broken->openButton()->isEnabled());
        // Qt gives no mouse clicks to a disabled widget; the click is made all the same, and the
        // checks below confirm that it starts nothing.
        QTest::mouseClick(broken->openButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        // Not a single request may have reached the drive, neither for this file nor for a list.
        QVERIFY(w.drive.requests().isEmpty());
        QVERIFY(w.t->urlOpener.opened.isEmpty());
        QVERIFY(!sheet->cards()[1]->missingFileLabel());
        QVERIFY(sheet->cards()[1]->openButton()->isEnabled());
    }

    // The copy goes into our own folder under the cleaned name, readable by its owner only and never executable,
    // and the app's opener gets it.
    void openWritesACleanedPrivateCopy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("local");
        // The colon, slash, question mark and the accented letter are removed, not replaced, and
        // the outer blanks trimmed: "3/4?" becomes "34" and "Égli" becomes "gli". Blanks between
        // words stay.
        QTest::newRow("removed characters") << " Fattura: 3/4? Égli "
                                            << "pdf"
                                            << "Fattura 34 gli.pdf";
        // Cleaning leaves nothing of this name, so "document" takes its place and the extension is
        // added to that.
        QTest::newRow("nothing usable") << "?:/"
                                        << "txt"
                                        << "document.txt";
        // A name of dots alone would mean a folder to the file system, so it is replaced in the
        // same way.
        QTest::newRow("dots only") << ".."
                                   << "txt"
                                   << "document.txt";
        // The extension goes through the cleaning too: without slash, backslash and dot, "p/d\f."
        // becomes "pdf".
        QTest::newRow("extension cleaned") << "Verbale"
                                           << "p/d\\f."
                                           << "Verbale.pdf";
        // The file system takes 255 bytes of a name, and the atomic write needs 16 of them for its temporary name:
        // the name gives way, the extension stays.
        const QString longName = "Contratto " + QString(290, 'L');
        // 235 characters and ".pdf" are 239 bytes, and 16 more for the temporary name reach
        // exactly 255. The letters are ASCII, so characters and bytes count the same.
        QTest::newRow("300 characters") << longName << "pdf" << longName.left(235) + ".pdf";
    }
    void openWritesACleanedPrivateCopy() {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, local);
        World w;
        const Kind k = kindNamed("vehicle", 7);
        // The drive knows the file as "5.pdf", a name that no row expects: the local name has to
        // come from the record.
        const QString fileId = w.drive.addFile({"", "5.pdf", "application/pdf", {w.folders(k.folders)}, false, "DATA"});
        Json seed = Json::array({documentRow(k, 5, 7, name.toStdString(), ext.toStdString(), fileId.toStdString())});
        w.t->service.exec("DELETE FROM VE02_DOCUMENTS");
        // Quotes in the name are doubled before it goes into the statement, or an apostrophe would
        // end the SQL text early.
        for (const auto& row : seed)
            w.t->service.exec(QString("INSERT INTO VE02_DOCUMENTS (VE02_ID, VE02_ID_CM01, VE02_ID_VE01, VE02_NAME, "
                                      "VE02_FILE_EXT, VE02_GDRIVE_FILE_ID) VALUES (5, 1, 7, '%1', '%2', '%3')")
                                  .arg(QString::fromStdString(row["VE02_NAME"].get<std::string>()).replace("'", "''"),
                                       QString::fromStdString(row["VE02_FILE_EXT"].get<std::string>()), fileId));
        auto* sheet = w.open("vehicle", 7, false);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 1);
        QTest::mouseClick(sheet->cards()[0]->openButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        QCOMPARE(w.t->urlOpener.opened.size(), 1);
        const QString path = w.t->urlOpener.opened[0].toLocalFile();
        QCOMPARE(QFileInfo(path).fileName(), local);
        // Both sides are made absolute first, so the comparison is between folders and not between
        // two spellings of a path.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(PrivateTempFolder::path()).absoluteFilePath());
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("DATA"));
        // The mask gathers what the copy must not have: reading and writing for group and others,
        // and execution for everybody, the owner included. The owner's own reading and writing are
        // left out, as they are allowed.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                            QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QCOMPARE(copy.permissions() & others, QFileDevice::Permissions());
        const auto folder = QFileInfo(PrivateTempFolder::path()).permissions();
        // The folder is held to the same rule for reading and writing. Its execute bits are not
        // asked about, since on a folder they mean entering it.
        QVERIFY(!(folder & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup |
                            QFileDevice::WriteGroup)));
        QVERIFY(w.t->notices().historyTexts().isEmpty());
    }

    // An opener that reports no success brings the save-as dialog with the raw name; a type that may run programs
    // is opened only when the user says so.
    void openFallbacks_data() {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("openerAnswers");
        // Three states in one column: empty when no question is expected, otherwise the button to
        // press on it.
        QTest::addColumn<QString>("confirm"); // "", "yes", "no"
        QTest::newRow("no application") << "dwg" << false << "";
        QTest::newRow("no extension: bin") << "" << false << "";
        QTest::newRow("script, confirmed") << "sh" << true << "yes";
        // The capitals are on purpose: the type has to be recognised whatever the case of its
        // extension.
        QTest::newRow("program, refused") << "EXE" << true << "no";
    }
    void openFallbacks() {
        QFETCH(QString, ext);
        QFETCH(bool, openerAnswers);
        QFETCH(QString, confirm);
        World w;
        // The colon in the name tells the two names apart: the written copy loses it, the save-as
        // proposal keeps it. An empty column becomes a record without an extension here, not one
        // with an empty extension.
        w.addCompanyFile("Pianta: sede", ext.isEmpty() ? std::nullopt : std::optional(ext), "BYTES");
        // Sets what the opener reports back; the opener notes the address in either case.
        w.t->urlOpener.answer = openerAnswers;
        QString savedTitle, proposed;
        const QString target = w.t->dir.filePath("salvato.bin");
        // Stands in for the system's save dialog, which would wait for a user. It notes the title
        // and the proposed name and answers with a path in the test's own folder.
        DocumentFileDialogs::setSaveBackend([&](QWidget*, const QString& title, const QString& name) {
            savedTitle = title;
            proposed = name;
            return std::optional<QString>(target);
        });
        auto* sheet = w.open("company", 0);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 1);
        QTest::mouseClick(sheet->cards()[0]->openButton(), Qt::LeftButton);
        if (!confirm.isEmpty()) {
            auto* ask = waitForDialog<NeumorphicConfirmAlert>();
            QVERIFY(ask);
            const QStringList texts = labelTexts(ask);
            QVERIFY(texts.contains("Apri file"));
            // The question names the copy as written, "Pianta sede." without the colon, with the
            // extension in the record's own case.
            QVERIFY2(texts.contains("Il file \"Pianta sede." + ext + "\" può avviare programmi. Aprirlo comunque?"),
                     qPrintable(texts.join('|')));
            // While the question is open nothing may have been handed over yet; asking afterwards
            // would come too late.
            QVERIFY(w.t->urlOpener.opened.isEmpty());
            QTest::mouseClick(confirm == "yes" ? ask->confirmButton() : ask->cancelButton(), Qt::LeftButton);
        }
        QVERIFY(settled(sheet));
        // A failed attempt counts as well: for "dwg" the opener is called once and answers false.
        // Only the refused program never gets that far.
        QCOMPARE(w.t->urlOpener.opened.size(), confirm == "no" ? 0 : 1);
        if (openerAnswers) {
            // Neither an accepted nor a refused opening may lead to the save-as dialog or leave a
            // notice; refusing is not an error.
            QVERIFY(proposed.isEmpty());
            QVERIFY(w.t->notices().historyTexts().isEmpty());
            return;
        }
        QCOMPARE(savedTitle, QString("Salva file come..."));
        // The proposal has the raw name, colon included: "Pianta: sede.dwg", or "Pianta: sede.bin"
        // when the record has no extension.
        QCOMPARE(proposed, "Pianta: sede." + (ext.isEmpty() ? QString("bin") : ext));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The bytes are read back from the chosen path, so the notice below is known to speak of a
        // file really saved.
        QCOMPARE(saved.readAll(), QByteArray("BYTES"));
        QCOMPARE(w.t->notices().historyTexts(), QStringList{"File salvato in: " + target});
    }

    // The question is decided on the name of the copy written, which never ends in a dot or a blank: a program
    // hidden behind an empty extension, a trailing dot or blank, or a second extension asks before anything is
    // handed to the desktop; Escape and Enter on the fresh question open nothing.
    void openAsksByTheWrittenName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext"); // "NULL" for none
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("asks");
        // An empty extension must not leave a trailing dot: the written name is "payload.exe", and
        // that name is the one judged.
        QTest::newRow("empty extension") << "payload.exe"
                                         << ""
                                         << "payload.exe" << true;
        // The record has no extension at all, yet once the trailing dot is gone the name ends in
        // "exe".
        QTest::newRow("trailing dot, no extension") << "payload.exe."
                                                    << "NULL"
                                                    << "payload.exe" << true;
        QTest::newRow("trailing dot, empty extension") << "payload.exe."
                                                       << ""
                                                       << "payload.exe" << true;
        QTest::newRow("trailing blank, no extension") << "x.sh "
                                                      << "NULL"
                                                      << "x.sh" << true;
        // The blank sits in the extension, not in the name; compared uncleaned, "sh " would not
        // match "sh".
        QTest::newRow("blank in the extension") << "x"
                                                << "sh "
                                                << "x.sh" << true;
        // The last extension is harmless, but "exe" stands just before it, and that is enough for
        // the question.
        QTest::newRow("double extension") << "fattura.exe"
                                          << "pdf"
                                          << "fattura.exe.pdf" << true;
        // The extension is added only where the name does not already end with it (case ignored).
        QTest::newRow("script named with its extension") << "x.sh"
                                                         << "sh"
                                                         << "x.sh" << true;
        QTest::newRow("script named with its extension, other case") << "x.SH"
                                                                     << "sh"
                                                                     << "x.SH" << true;
        QTest::newRow("program passed off, named with the extension") << "a.exe.pdf"
                                                                      << "pdf"
                                                                      << "a.exe.pdf" << true;
        QTest::newRow("extension inside, not at the end") << "a.pdf.exe"
                                                          << "pdf"
                                                          << "a.pdf.exe.pdf" << true;
        // The rows that expect no question matter as much: a rule that always asked would pass all
        // the others.
        QTest::newRow("paper named with its extension") << "Fattura.PDF"
                                                        << "pdf"
                                                        << "Fattura.PDF" << false;
        QTest::newRow("paper") << "Fattura 12"
                               << "pdf"
                               << "Fattura 12.pdf" << false;
        QTest::newRow("paper, empty extension") << "Verbale"
                                                << ""
                                                << "Verbale" << false;
    }
    void openAsksByTheWrittenName() {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, written);
        QFETCH(bool, asks);
        World w;
        w.addCompanyFile(name, ext == "NULL" ? std::nullopt : std::optional(ext), "MZ");
        auto* sheet = w.open("company", 0);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 1);
        const QString path = QDir(PrivateTempFolder::path()).filePath(written);
        // Each key gets a question of its own, as the one before is closed by its key. Return and
        // Enter are separate keys in Qt, so both are tried.
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            // Rows without a question have nothing to refuse and go straight to the single opening
            // below.
            if (!asks)
                break;
            QTest::mouseClick(sheet->cards()[0]->openButton(), Qt::LeftButton);
            auto* ask = waitForDialog<NeumorphicConfirmAlert>();
            QVERIFY(ask);
            QVERIFY2(labelTexts(ask).contains("Il file \"" + written + "\" può avviare programmi. Aprirlo comunque?"),
                     qPrintable(labelTexts(ask).join('|')));
            // The copy is already on disk while the question is open: the question holds back the
            // opening, not the writing.
            QVERIFY(QFileInfo::exists(path));
            // A key goes to the widget that has the focus, as with a real user; if none has it,
            // the dialog itself gets the key.
            QWidget* focused = ask->focusWidget() ? ask->focusWidget() : ask;
            QTest::keyClick(focused, key);
            QVERIFY(settled(sheet));
            QVERIFY(w.t->urlOpener.opened.isEmpty());
        }
        // The last round is the one that may open. One address in the list afterwards means that
        // the three refusals left nothing behind and that confirming opened the copy once.
        QTest::mouseClick(sheet->cards()[0]->openButton(), Qt::LeftButton);
        if (asks) {
            auto* ask = waitForDialog<NeumorphicConfirmAlert>();
            QVERIFY(ask);
            QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
        }
        QVERIFY(settled(sheet));
        QCOMPARE(w.t->urlOpener.opened.size(), 1);
        QCOMPARE(QFileInfo(w.t->urlOpener.opened[0].toLocalFile()).fileName(), written);
        // Looks at every file in the private folder, not just the opened one, so a copy written
        // under an untrimmed name would be found too.
        for (const QString& entry : QDir(PrivateTempFolder::path()).entryList(QDir::Files)) {
            QVERIFY2(!entry.endsWith('.') && !entry.endsWith(' '), qPrintable(entry));
        }
    }
};

// Clicks, keys and focus need real widgets, hence the full QApplication.
QTEST_MAIN(TestDocumentsOpening)
#include "tst_documents_opening.moc"
