/*
 * Drives the documents sheet as a user would, over a faked service and drive. Each test builds its
 * own World, seeds the document tables with SQL, opens the sheet for one owner and reads the
 * cards' labels, buttons and dialogs. Clicks start work that ends later, so the tests wait with
 * settled() or a timed check before they look at results. Request counts and stored rows then show
 * what reached the service, beside what the screen shows. The class holds no state, so the tests
 * do not depend on their order.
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

// The document sheets as they list: rows, long and bidirectional names, the reader's view, overlapping reads, closing.
class TestDocumentsBottomSheet : public QObject {
    Q_OBJECT
private slots:

    // One name of 300 characters: it is cut with its whole text in the tooltip, and every card keeps its buttons
    // inside the sheet.
    void longNameKeepsEveryRowsButtonsInView() {
        World w;
        const Kind k = kindNamed("vehicle", 7);
        const QString fileId = w.drive.addFile({"", "5.pdf", "application/pdf", {w.folders(k.folders)}, false, "DATA"});
        // The prefix has 10 characters and the run of L 290, which makes the 300.
        const QString longName = "Contratto " + QString(290, 'L');
        // The table is emptied first so that the two cards counted below are exactly the two rows
        // inserted next.
        w.t->service.exec("DELETE FROM VE02_DOCUMENTS");
        // Both rows point at the same drive file; only the names differ. The id fills %1 first,
        // then name and file id go in together in one pass, so a percent sign in the name could
        // not be taken for a placeholder.
        for (const auto& [id, name] : QList<std::pair<int, QString>>{{5, longName}, {6, "Libretto"}})
            w.t->service.exec(QString("INSERT INTO VE02_DOCUMENTS (VE02_ID, VE02_ID_CM01, VE02_ID_VE01, VE02_NAME, "
                                      "VE02_FILE_EXT, VE02_GDRIVE_FILE_ID) VALUES (%1, 1, 7, '%2', 'pdf', '%3')")
                                  .arg(id)
                                  .arg(name, fileId));
        auto* sheet = w.open("vehicle", 7, true);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 2);
        // The panel's own rectangle starts at 0,0, so the buttons have to be mapped into the
        // panel's coordinates before the two can be compared.
        const QRect panel = sheet->panel()->rect();
        for (DocumentCard* card : sheet->cards()) {
            for (QWidget* button :
                 {static_cast<QWidget*>(card->openButton()), static_cast<QWidget*>(card->deleteButton())}) {
                // A button can exist and still be hidden, so both are asked before its place is
                // measured.
                QVERIFY(button && button->isVisible());
                const QRect at(button->mapTo(sheet->panel(), QPoint(0, 0)), button->size());
                // The whole button must lie inside, not just touch the panel. On failure the
                // message names the card by the first 20 characters of its tooltip.
                QVERIFY2(panel.contains(at), qPrintable(card->nameLabel()->toolTip().left(20)));
            }
        }
        // The card is found by its tooltip because its label holds the shortened text. Finding it
        // also proves that the tooltip carries all 300 characters.
        DocumentCard* longCard = nullptr;
        for (DocumentCard* card : sheet->cards())
            if (card->nameLabel()->toolTip() == longName)
                longCard = card;
        QVERIFY(longCard);
        // U+2026 is the single ellipsis character, not three dots.
        QVERIFY(longCard->nameLabel()->text().endsWith(QChar(0x2026)));
        QVERIFY(longCard->nameLabel()->text().size() < longName.size());

        QTest::mouseClick(longCard->openButton(), Qt::LeftButton);
        // Fetching and writing the copy go on after the click returns; the opener's list is worth
        // reading only once the sheet has no task left.
        QVERIFY(settled(sheet));
        QVERIFY2(w.t->urlOpener.opened.size() == 1, qPrintable(w.t->notices().historyTexts().join('|')));
        // The file name is cut as well: 235 characters and ".pdf" make 239 bytes, which leaves 16
        // of the 255 a file system allows for the temporary name of the write.
        QCOMPARE(QFileInfo(w.t->urlOpener.opened[0].toLocalFile()).fileName(), longName.left(235) + ".pdf");
        // And again, over the copy already there.
        QTest::mouseClick(longCard->openButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        QVERIFY2(w.t->urlOpener.opened.size() == 2, qPrintable(w.t->notices().historyTexts().join('|')));
        // Checked at the end, so it covers both openings: neither the first write nor the one over
        // the existing file may have raised a notice.
        QVERIFY(w.t->notices().historyTexts().isEmpty());
    }

    // A reader lists and opens documents and reads their details, but adds, changes and deletes nothing.
    void readerView() {
        World w;
        const Kind k = kindNamed("employee", 3);
        w.t->service.exec("INSERT INTO EM02_DOCUMENTS (EM02_ID, EM02_ID_CM01, EM02_ID_EM01, EM02_NAME, EM02_FILE_EXT, "
                          "EM02_GDRIVE_FILE_ID) VALUES (4, 1, 3, 'Patente', 'jpg', 'f-x')");
        auto* sheet = w.open("employee", 3, false);
        QVERIFY(sheet);
        // For a reader the button is not created at all, so the accessor gives null; the same
        // holds for the delete button below.
        QVERIFY(!sheet->uploadButton());
        QCOMPARE(sheet->cards().size(), 1);
        DocumentCard* card = sheet->cards()[0];
        QVERIFY(card->openButton());
        QVERIFY(!card->deleteButton());
        // Taken after the list has been read, so that any later request on the table shows up as a
        // difference. Equal counts at the end mean that looking at the details neither wrote the
        // record nor read the list again.
        const int before = w.t->service.requestCount("EM02_DOCUMENTS");
        QTest::mouseClick(card->nameLabel(), Qt::LeftButton);
        auto* details = waitForDialog<DocumentMetadataDialog>();
        QVERIFY(details);
        QCOMPARE(details->titleLabel()->text(), QString("Dettagli Documento"));
        // With nothing to save there is no confirm button, and the one that is left reads
        // "Chiudi".
        QVERIFY(!details->confirmButton());
        QCOMPARE(details->cancelButton()->text(), QString("Chiudi"));
        QTest::mouseClick(details->cancelButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        QCOMPARE(w.t->service.requestCount("EM02_DOCUMENTS"), before);
        QCOMPARE(sheet->cards().size(), 1);
        Q_UNUSED(k);
    }

    // A name (or description) that comes with a bidirectional control shows the control written out on its card,
    // in its tooltip and in its details, never reordering the name ("invoice<U+202E>fdp.exe" never reads
    // "invoiceexe.pdf"); the details saved unchanged leave the stored name as it was.
    void bidiControlsInNamesAreShown_data() {
        QTest::addColumn<uint>("control");
        // The row is named after its code, padded to four digits: 0x061C gives "U+061C", so a
        // failing run tells which control broke.
        for (const uint code : {0x202Au, 0x202Bu, 0x202Cu, 0x202Du, 0x202Eu, 0x2066u, 0x2067u, 0x2068u, 0x2069u,
                                0x200Eu, 0x200Fu, 0x061Cu})
            QTest::newRow(qPrintable(QString("U+%1").arg(code, 4, 16, QChar('0')).toUpper())) << code;
    }
    void bidiControlsInNamesAreShown() {
        QFETCH(uint, control);
        // Each code in the table is below 0x10000, so one QChar holds it and the cast loses
        // nothing.
        const QString c{QChar(char16_t(control))};
        // Builds the text expected on screen in the same padded form: 0x61C gives "61C", then
        // "061C", then "<U+061C>".
        const QString mark = "<U+" + QString::number(control, 16).toUpper().rightJustified(4, '0') + ">";
        const QString name = "invoice" + c + "fdp.exe";
        const QString description = "nota" + c + " interna";
        World w;
        w.t->service.exec(QString("INSERT INTO CM05_DOCUMENTS (CM05_ID, CM05_ID_CM01, CM05_NAME, CM05_DESCRIPTION, "
                                  "CM05_FILE_EXT, CM05_GDRIVE_FILE_ID) VALUES (3, 1, '%1', '%2', 'pdf', 'f-3')")
                              .arg(name, description));
        // Reads the row anew on every call, so the checks after the save see what the service
        // holds then, not a copy from before.
        const auto stored = [&] { return w.t->service.rows("CM05_DOCUMENTS")[0]; };

        // A reader: the card and "Dettagli Documento".
        auto* sheet = w.open("company", 0, false);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 1);
        DocumentCard* card = sheet->cards()[0];
        // The entry keeps the raw name, control included; only the labels carry the written-out
        // form. Mixing the two would bring the marker into the stored data.
        QCOMPARE(card->entry().name, name);
        QCOMPARE(card->nameLabel()->text(), "invoice" + mark + "fdp.exe");
        QCOMPARE(card->nameLabel()->toolTip(), "invoice" + mark + "fdp.exe");
        QCOMPARE(card->descriptionLabel()->text(), "nota" + mark + " interna");
        QTest::mouseClick(card->nameLabel(), Qt::LeftButton);
        auto* details = waitForDialog<DocumentMetadataDialog>();
        QVERIFY(details);
        QCOMPARE(details->titleLabel()->text(), QString("Dettagli Documento"));
        QCOMPARE(details->nameField()->text(), "invoice" + mark + "fdp.exe");
        // The comparison above already fixes the text; this states the rule itself, that no raw
        // control reaches the field.
        QVERIFY(!details->nameField()->text().contains(c));
        QTest::mouseClick(details->cancelButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        sheet->dismiss();
        // The first sheet must be gone before the second is opened, or a search for an open sheet
        // could still find the reader's one.
        QTRY_VERIFY_WITH_TIMEOUT(!waitForDialog<DocumentsBottomSheet>(0), 30000);

        // An administrator keeps the details as shown: the record keeps its name and description.
        sheet = w.open("company", 0, true);
        QVERIFY(sheet);
        // Confirming must cause at least one more request on this table. Without that check, the
        // unchanged name below could simply mean that nothing was sent.
        const int before = w.t->service.requestCount("CM05_DOCUMENTS");
        QTest::mouseClick(sheet->cards()[0]->nameLabel(), Qt::LeftButton);
        details = waitForDialog<DocumentMetadataDialog>();
        QVERIFY(details);
        QCOMPARE(details->nameField()->text(), "invoice" + mark + "fdp.exe");
        QTest::mouseClick(details->confirmButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        QVERIFY(w.t->service.requestCount("CM05_DOCUMENTS") > before);
        // The field showed the marker, so saving its text as it stands would store
        // "invoice<U+202E>fdp.exe" for that row. The raw name must come back instead, and the same
        // goes for the description.
        QCOMPARE(text(stored(), "CM05_NAME"), name);
        QCOMPARE(text(stored(), "CM05_DESCRIPTION"), description);
        QCOMPARE(sheet->cards()[0]->nameLabel()->text(), "invoice" + mark + "fdp.exe");
    }

    // What a row shows: a long description cut at 100 characters, no description line when empty, the dates
    // present only.
    void rowTexts() {
        World w;
        // Twenty times five characters make 100, and the X is the 101st: one character over the
        // limit, and the one that must not be shown.
        const QString words = QString("abcd ").repeated(20) + "X"; // 101 characters
        w.t->service.exec(QString("INSERT INTO VE02_DOCUMENTS (VE02_ID, VE02_ID_CM01, VE02_ID_VE01, VE02_NAME, "
                                  "VE02_DESCRIPTION, VE02_FILE_EXT, VE02_GDRIVE_FILE_ID) VALUES "
                                  "(1, 1, 7, 'Lungo', '%1', 'xlsx', 'a')")
                              .arg(words));
        // This row has an empty description, an expiration date and no extension, so it covers the
        // missing line, the single date and the icon of a file of no known type.
        w.t->service.exec("INSERT INTO VE02_DOCUMENTS (VE02_ID, VE02_ID_CM01, VE02_ID_VE01, VE02_NAME, "
                          "VE02_DESCRIPTION, VE02_EXPIRATION_DATE, VE02_GDRIVE_FILE_ID) VALUES "
                          "(2, 1, 7, 'Scade', '', '2026-12-31T00:00:00.000', 'b')");
        auto* sheet = w.open("vehicle", 7);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 2);
        DocumentCard* longOne = sheet->cards()[0];
        QVERIFY(longOne->descriptionLabel());
        QString shown = longOne->descriptionLabel()->text();
        // Blanks and line breaks are taken out of both sides, so the comparison does not depend on
        // where the label wraps. What is left is the 80 letters and the three dots.
        shown.remove(' ').remove('\n');
        QString expected = words.left(100) + "...";
        expected.remove(' ');
        QCOMPARE(shown, expected);
        // A line with nothing to say is not built, so its accessor gives null rather than an empty
        // label.
        QVERIFY(!longOne->datesLabel());
        DocumentCard* dated = sheet->cards()[1];
        QVERIFY(!dated->descriptionLabel());
        QCOMPARE(dated->datesLabel()->text(), QString("Scadenza: 31/12/2026"));
        // The icon colour follows the extension: the record without one gets this colour, the xlsx
        // record the one below.
        QCOMPARE(dated->iconLabel()->property("iconColor").value<QColor>(), QColor(0x60, 0x7D, 0x8B));
        QCOMPARE(longOne->iconLabel()->property("iconColor").value<QColor>(), QColor(0x2E, 0x7D, 0x32));
    }

    // Reads may overlap (the upload button works while the first read runs): only the read started last may
    // replace the list, even when an older one ends after it.
    void onlyTheLatestReadApplies() {
        World w;
        // The stall has to be in place before the sheet opens, because the sheet's first read is
        // the one to hold back.
        w.t->service.faults().stall("VE02_DOCUMENTS", 1200);
        const Employee who = user(true);
        auto shown =
            DocumentsBottomSheet::open(*w.t->context, w.t->window.get(), DocumentKind::vehicle(), 7, w.company, who);
        auto* sheet = waitForDialog<DocumentsBottomSheet>();
        QVERIFY(sheet);
        // The sheet is picked up while its first read still runs; were it idle here, there would
        // be no overlap to test.
        QVERIFY(sheet->isBusy());
        // The stall may be lifted only after the first read has arrived. Lifted earlier, that read
        // would pass without delay and the later one would not overtake it.
        QTRY_COMPARE_WITH_TIMEOUT(w.t->service.requestCount("VE02_DOCUMENTS"), 1, 30000); // held at the service
        w.t->service.faults().clear();
        // The upload goes through at once and brings a newer read of the list, which ends before
        // the held one.
        upload(w, sheet, w.pickable("Nuovo.pdf", "n"));
        QTRY_COMPARE_WITH_TIMEOUT(sheet->cards().size(), 1, 30000);
        // The first read is still stalled; it will answer what the table holds then.
        w.t->service.exec("DELETE FROM VE02_DOCUMENTS");
        // The stalled read is one of the sheet's tasks: settled, it has answered and been dropped.
        QVERIFY(settled(sheet));
        // The held read finds the table empty by now. Had it been applied, the card would be gone;
        // one card and one document mean that its answer was thrown away.
        QCOMPARE(sheet->cards().size(), 1);
        QCOMPARE(sheet->documents().size(), 1);
    }

    // The editor's "Documenti" of an engagement of a series opens the series' sheet: its documents, not the
    // engagement's own.
    void editorOpensTheSeriesSheet() {
        // The engagement has the id 12 and names 40 in EN01_ID_DUPLICA, the id under which the
        // series' documents are kept.
        World w(Json{{"EN01", Json::array({Json{{"EN01_ID", 12},
                                                {"EN01_ID_CM01", 1},
                                                {"EN01_TITLE", "Trasloco"},
                                                {"EN01_DATE_INI", "2026-03-16T08:00:00.000"},
                                                {"EN01_DATE_END", "2026-03-16T10:00:00.000"},
                                                {"EN01_ISDELETED", 0},
                                                {"EN01_COLOR_ENG", "&h001e88e5"},
                                                {"EN01_ID_DUPLICA", 40}}})}});
        w.t->service.exec("UPDATE CM01_COMPANY SET CM01_STORAGE_SERVICE = 1, CM01_GOOGLEDRIVE_ACTIVE = 1, "
                          "CM01_GOOGLEDRIVE_ID = '" +
                          w.root + "', CM01_GOOGLEDRIVE_TOKEN = '" + w.token + "'");
        // One document under each id, with different names, so the card shown tells which of the
        // two the sheet asked for.
        w.t->service.exec("INSERT INTO EN02_DOCUMENTS (EN02_ID, EN02_ID_CM01, EN02_ID_EN01, EN02_NAME, "
                          "EN02_GDRIVE_FILE_ID) VALUES (1, 1, 40, 'Della serie', 'a'), (2, 1, 12, 'Proprio', 'b')");
        w.t->show(new Page(*w.t->context));
        auto* editor = new EngagementEditPage(*w.t->context, user(true), 12);
        auto pushed = w.t->navigator().push(editor);
        // The editor loads its engagement first; its documents button is looked up and clicked
        // only when that has ended.
        QVERIFY(waitUntil([&] { return EngagementEditPageTestAccess::isSettled(editor); }, 30000));
        QVERIFY(EngagementEditPageTestAccess::documentsButton(editor));
        QTest::mouseClick(EngagementEditPageTestAccess::documentsButton(editor), Qt::LeftButton);
        auto* sheet = waitForDialog<DocumentsBottomSheet>();
        QVERIFY(sheet);
        QVERIFY(settled(sheet));
        QCOMPARE(sheet->titleLabel()->text(), QString("Documenti Intervento"));
        // The count matters as much as the name: two cards would mean that the engagement's own
        // document had been mixed in.
        QCOMPARE(sheet->cards().size(), 1);
        QCOMPARE(sheet->cards()[0]->nameLabel()->text(), QString("Della serie"));
    }

    // A click on the dimmed page above the sheet, or a downward drag of its top, closes it.
    void closing_data() {
        QTest::addColumn<bool>("drag");
        QTest::newRow("click outside") << false;
        QTest::newRow("drag down") << true;
    }
    void closing() {
        QFETCH(bool, drag);
        World w;
        auto* sheet = w.open("company", 0);
        QVERIFY(sheet);
        // The sheet covers the page and its surface takes the lower 80 percent: of a height of 800
        // the surface has 640 and starts at 160. Two pixels are allowed for rounding.
        QVERIFY(qAbs(sheet->surface()->height() - int(sheet->height() * 0.8)) <= 2);
        // Closing may delete the sheet, and the plain pointer would then dangle. The guarded one
        // turns null, and the wait at the end accepts either a deleted or a hidden sheet.
        QPointer<DocumentsBottomSheet> alive(sheet);
        if (drag) {
            QWidget* bar = sheet->grabBar();
            // Positions are relative to the bar. The pointer goes from 2 to 60 with the button
            // held, where the sheet must still be visible, and is let go at 140, which closes it.
            QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(20, 2));
            QTest::mouseMove(bar, QPoint(20, 60));
            QVERIFY(sheet->isVisible());
            QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(20, 140));
        } else {
            // Twenty pixels from the top lies in the upper fifth of the sheet, above the surface,
            // so the click lands on the dimmed part.
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 20));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!alive || !alive->isVisible(), 30000);
    }
};

// The sheet, its cards and dialogs are widgets, so this test needs a full QApplication.
QTEST_MAIN(TestDocumentsBottomSheet)
#include "tst_documents_bottom_sheet.moc"
