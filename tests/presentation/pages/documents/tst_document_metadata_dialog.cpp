/*
 * Opens the document details dialog over a test window, drives it with simulated clicks and keys,
 * and checks its fields, its buttons and the answer it leaves when it closes. Each test builds its
 * own PageTestContext, whose clock and window the dialog uses, and calls show() to open the dialog
 * and record its closing. Input then goes straight to the inner widgets, and the answer is read
 * only after the closed flag is set. Date pickers are looked up among the application's top-level
 * widgets, because the dialog hands out no pointer to them here. Waits are bounded polls of up to
 * 30 seconds, so a slow machine doesn't fail a test early.
 */
#include "presentation/pages/documents/document_metadata_dialog.h"
#include "presentation/pages/documents/document_sheet_rules.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_cell.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/pickers/month_grid.h"
#include "presentation/widgets/pickers/neumorphic_date_selector.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {
using Answer = std::optional<DocumentMetadata>;

// The dialog open over the window, with what it answered once closed.
struct Shown {
    // Parented to the context's window, so the context must outlive it. Once closed is true the
    // tests read only the two shared values below, not this pointer.
    DocumentMetadataDialog* dialog = nullptr;
    // Shared because the closing handler and each copy of Shown must see the same object. An empty
    // inner optional means the dialog closed without details, as after "Annulla" or "Chiudi".
    std::shared_ptr<Answer> answer = std::make_shared<Answer>();
    std::shared_ptr<bool> closed = std::make_shared<bool>(false);
};

// The tests pass a default name for an upload or an existing entry for editing and reading, not
// both.
Shown show(PageTestContext& t, bool admin, std::optional<QString> defaultName, std::optional<DocumentEntry> existing) {
    Shown shown;
    shown.dialog = new DocumentMetadataDialog(admin, defaultName, existing, *t.clock, t.window.get());
    // Connected before open(), so that no closing can be missed. The result is read inside the
    // signal, while the dialog is still there, and the captured shared pointers keep their targets
    // alive even if the returned Shown is gone.
    QObject::connect(shown.dialog, &NeumorphicDialogBase::closed,
                     [dialog = shown.dialog, answer = shown.answer, closed = shown.closed] {
                         *answer = dialog->result();
                         *closed = true;
                     });
    shown.dialog->open();
    QCoreApplication::processEvents();
    return shown;
}

// QTest delivers a click to the very widget it is given, not to a child under the point, so the
// inner line edit is the target.
void tap(NeumorphicInputField* field) {
    QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
}

// Waits for a visible picker, since it may open from a queued call after the tap. Gives null when
// none shows in time, so callers must check before using it.
NeumorphicDateSelector* openPicker() {
    NeumorphicDateSelector* found = nullptr;
    waitUntil(
        [&] {
            // findChild looks at descendants only and returns one match for each top-level widget,
            // which is enough with a single picker open.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* s = w->findChild<NeumorphicDateSelector*>(); s && s->isVisible())
                    found = s;
            return found != nullptr;
        },
        30000);
    return found;
}

// Only the dates vary; the name and description are the values modes() expects to find in the
// fields.
DocumentEntry stored(std::optional<QDateTime> release, std::optional<QDateTime> expiry) {
    DocumentEntry e;
    e.id = 7;
    e.companyId = 1;
    e.name = "Polizza";
    e.description = "Rinnovo annuale";
    e.releaseDate = release;
    e.expirationDate = expiry;
    e.fileExtension = "pdf";
    e.gDriveFileId = "f1";
    return e;
}
} // namespace

// The details dialog: what it proposes, which name it accepts, and the dates its pickers give.
class TestDocumentMetadataDialog : public QObject {
    Q_OBJECT
private slots:
    // A description that fills the two lines shown leaves nothing to scroll: no scroll bar squeezed into the field.
    void descriptionOfTwoLinesShowsNoScrollBar() {
        PageTestContext t;
        t.window->show(); // the dialog is drawn inside it
        DocumentEntry doc = stored(std::nullopt, std::nullopt);
        doc.description = "Visura ordinaria per la gara d'appalto";
        Shown shown = show(t, true, std::nullopt, doc);
        // The editor comes as a plain widget; the cast gives null if it is of another class, and
        // the check after it stops the test before it is dereferenced.
        auto* edit = qobject_cast<QPlainTextEdit*>(shown.dialog->descriptionField()->editor());
        QVERIFY(edit);
        QTRY_VERIFY_WITH_TIMEOUT(edit->isVisible(), 30000);
        // lineCount() counts wrapped lines, so this makes sure the text fits two lines at the
        // dialog's width. With a third line a scroll bar would be legitimate and the next check
        // would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(edit->document()->firstBlock().layout()->lineCount() <= 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!edit->verticalScrollBar()->isVisible(), 30000);
        shown.dialog->dismiss();
    }

    // A one-line field in the dialog paints as the same field alone: no lighter box behind its text from the dialog.
    void oneLineFieldsPaintAsTheyDoAlone_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("field"); // 0: name, 1: release date, 2: expiry date
        QTest::newRow("editable name") << true << 0;
        QTest::newRow("release date") << true << 1;
        QTest::newRow("reader's expiry date") << false << 2;
    }
    void oneLineFieldsPaintAsTheyDoAlone() {
        QFETCH(bool, admin);
        QFETCH(int, field);
        PageTestContext t;
        t.window->resize(800, 700);
        t.window->show();
        // Both dates are set so that whichever date field a row picks has a short text in it, with
        // empty space to its right.
        const QDateTime day(QDate(2026, 1, 12), QTime(0, 0));
        Shown shown = show(t, admin, std::nullopt, stored(day, day));
        const QList<NeumorphicInputField*> fields{shown.dialog->nameField(), shown.dialog->releaseField(),
                                                  shown.dialog->expiryField()};
        NeumorphicInputField* inDialog = fields[field];
        // The size is copied below, so the dialog must have laid the field out first.
        QTRY_VERIFY_WITH_TIMEOUT(inDialog->isVisible() && inDialog->width() > 200, 30000);

        // The label differs from the dialog's field, which doesn't matter: a single pixel inside
        // the editor is compared, away from the label and text.
        NeumorphicInputField alone(QStringLiteral("Alone"), Icons::description);
        alone.setText(inDialog->text());
        alone.setReadOnly(inDialog->editor()->property("readOnly").toBool());
        // Lets the widget be laid out and painted without appearing on the screen.
        alone.setAttribute(Qt::WA_DontShowOnScreen);
        alone.resize(inDialog->size());
        alone.show();
        QTRY_COMPARE_WITH_TIMEOUT(alone.size(), inDialog->size(), 30000);

        const QImage a = inDialog->grab().toImage();
        const QImage b = alone.grab().toImage();
        // Both fields have the same size, so a point mapped from this editor is used on both
        // images.
        QWidget* editor = inDialog->editor();
        // The editor's empty end, right of the short text.
        const QPoint probe = editor->mapTo(inDialog, QPoint(editor->width() - 6, editor->height() / 2));
        // A grabbed image is in device pixels: at a ratio of 2 the point (300, 20) is read at
        // (600, 40).
        const QColor inside = a.pixelColor(probe * a.devicePixelRatio());
        const QColor outside = b.pixelColor(probe * b.devicePixelRatio());
        // The largest difference over the three channels. (240, 240, 243) against (241, 242, 243)
        // gives 2 and passes; a 3 in one channel fails.
        const int difference =
            std::max({std::abs(inside.red() - outside.red()), std::abs(inside.green() - outside.green()),
                      std::abs(inside.blue() - outside.blue())});
        QVERIFY2(difference <= 2,
                 qPrintable(QStringLiteral("in the dialog %1, alone %2").arg(inside.name(), outside.name())));
        shown.dialog->dismiss();
    }

    void modes_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("confirm"); // empty: no confirm button
        QTest::addColumn<QString>("cancel");
        QTest::newRow("upload") << true << false << "Dettagli Documento"
                                << "Carica"
                                << "Annulla";
        QTest::newRow("edit") << true << true << "Modifica Documento"
                              << "Salva"
                              << "Annulla";
        QTest::newRow("reader") << false << true << "Dettagli Documento"
                                << ""
                                << "Chiudi";
    }
    void modes() {
        QFETCH(bool, admin);
        QFETCH(bool, existing);
        QFETCH(QString, title);
        QFETCH(QString, confirm);
        QFETCH(QString, cancel);
        PageTestContext t;
        t.window->show();
        const QDateTime release(QDate(2025, 1, 10), QTime(0, 0));
        // Stays empty for an upload, which gets the default name instead; its extension and
        // capitals must appear unchanged in the field.
        std::optional<DocumentEntry> doc;
        if (existing)
            doc = stored(release, std::nullopt);
        auto shown = show(t, admin, existing ? std::nullopt : std::optional<QString>("Libretto.PDF"), doc);
        auto* d = shown.dialog;
        QCOMPARE(d->titleLabel()->text(), title);
        QCOMPARE(d->nameField()->text(), existing ? QString("Polizza") : QString("Libretto.PDF"));
        QCOMPARE(d->descriptionField()->text(), existing ? QString("Rinnovo annuale") : QString());
        QCOMPARE(d->releaseField()->text(), existing ? QString("10/01/2025") : QString());
        QCOMPARE(d->expiryField()->text(), QString());
        // A reader's dialog has no confirm button, so the pointer is tested first and null counts
        // as an empty caption.
        QCOMPARE(d->confirmButton() ? d->confirmButton()->text() : QString(), confirm);
        QCOMPARE(d->cancelButton()->text(), cancel);
        QCOMPARE(d->nameField()->lineEdit()->isReadOnly(), !admin);
        if (!admin) {
            // A tap on a date does nothing; "Chiudi" answers nothing.
            tap(d->releaseField());
            QCoreApplication::sendPostedEvents(); // a picker opens inside the tap or from a queued call
            for (QWidget* w : QApplication::topLevelWidgets())
                QVERIFY(!w->findChild<NeumorphicDateSelector*>() || !w->isVisible());
        }
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(*shown.closed, 30000);
        QVERIFY(!shown.answer->has_value());
    }

    // Enter in the name field ends the form as its last button does: "Carica" for an admin, "Chiudi" for a reader.
    void enterInTheNameEndsTheForm_data() {
        QTest::addColumn<bool>("admin");
        QTest::newRow("admin") << true;
        QTest::newRow("reader") << false;
    }
    void enterInTheNameEndsTheForm() {
        QFETCH(bool, admin);
        PageTestContext t;
        t.window->show();
        // A widget gets keyboard focus only in an active window; without this the wait for
        // hasFocus() could run out.
        QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
        auto shown = show(t, admin, QString("Bolla.pdf"), std::nullopt);
        QLineEdit* name = shown.dialog->nameField()->lineEdit();
        name->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(name->hasFocus(), 30000);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(*shown.closed, 30000);
        // The same key gives an answer for an admin and none for a reader, so closing alone isn't
        // enough to check.
        QCOMPARE(shown.answer->has_value(), admin);
        if (admin)
            QCOMPARE((*shown.answer)->name, QString("Bolla.pdf"));
    }

    // "Carica" and "Salva" take any name that is not empty, blanks included, unchanged.
    void name_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << true;
        QTest::newRow("text") << " Bolla 12 " << true;
    }
    void name() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        PageTestContext t;
        t.window->show();
        auto shown = show(t, true, QString("Bolla.pdf"), std::nullopt);
        auto* d = shown.dialog;
        // The default name is removed first, so the field holds exactly what the row types.
        d->nameField()->lineEdit()->clear();
        if (!typed.isEmpty())
            QTest::keyClicks(d->nameField()->lineEdit(), typed);
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        // Only an accepted name is waited for; a refusal has no signal to wait on, so it is
        // checked once the posted events are delivered.
        if (accepted)
            QTRY_VERIFY_WITH_TIMEOUT(*shown.closed, 30000);
        // A refused name is refused inside the click.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(*shown.closed, accepted);
        if (!accepted) {
            QVERIFY(d->isVisible());
            QCOMPARE(d->nameField()->text(), QString());
            return;
        }
        QVERIFY(shown.answer->has_value());
        QCOMPARE((*shown.answer)->name, typed);
        QCOMPARE((*shown.answer)->description, QString());
        QVERIFY(!(*shown.answer)->releaseDate);
        QVERIFY(!(*shown.answer)->expirationDate);
    }

    // The pickers open on the field's date, or now; "Seleziona" without a tap answers that moment, a tapped day
    // answers its midnight, "Annulla" changes nothing.
    void dates_data() {
        // The cancelled row also taps day 21, to show that a tapped day is dropped and the stored
        // date stays.
        QTest::addColumn<bool>("withRelease");
        QTest::addColumn<int>("tapDay"); // 0: no tap
        QTest::addColumn<bool>("cancelPicker");
        QTest::newRow("no date, no tap: now") << false << 0 << false;
        QTest::newRow("no date, tapped day") << false << 21 << false;
        QTest::newRow("stored date, no tap") << true << 0 << false;
        QTest::newRow("picker cancelled") << true << 21 << true;
    }
    void dates() {
        QFETCH(bool, withRelease);
        QFETCH(int, tapDay);
        QFETCH(bool, cancelPicker);
        PageTestContext t;
        t.window->show();
        // The time of day matters: confirming without a tap must keep 09:30, while a tapped day
        // becomes midnight.
        const QDateTime now = t.clock->now(); // 16/03/2026 09:30
        const QDateTime storedRelease(QDate(2025, 6, 2), QTime(0, 0));
        auto shown = show(t, true, std::nullopt,
                          stored(withRelease ? std::optional(storedRelease) : std::nullopt, std::nullopt));
        auto* d = shown.dialog;
        tap(d->releaseField());
        NeumorphicDateSelector* picker = openPicker();
        QVERIFY(picker);
        const QDateTime opensOn = withRelease ? storedRelease : now;
        QCOMPARE(picker->selectedDate(), opensOn);
        // The grid's month is given as its first day: 02/06/2025 opens on 01/06/2025.
        QCOMPARE(picker->grid()->currentMonth(), QDate(opensOn.date().year(), opensOn.date().month(), 1));
        if (tapDay)
            QTest::mouseClick(picker->grid()->dayCell(tapDay), Qt::LeftButton);
        QTest::mouseClick(cancelPicker ? picker->cancelButton() : picker->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!openPickerVisible(), 30000);
        // Starts as the value before the picker, which is what cancelling must leave. Without a
        // stored date, no tap expects 16/03/2026 09:30 and a tap on 21 expects 21/03/2026 00:00;
        // with one, 02/06/2025 00:00 is expected whether confirmed untouched or cancelled.
        QDateTime expected = withRelease ? storedRelease : QDateTime();
        if (!cancelPicker)
            expected =
                tapDay ? QDateTime(QDate(opensOn.date().year(), opensOn.date().month(), tapDay), QTime(0, 0)) : opensOn;
        QTRY_COMPARE_WITH_TIMEOUT(d->releaseField()->text(),
                                  expected.isValid() ? expected.toString("dd/MM/yyyy") : QString(), 30000);
        QCOMPARE(d->expiryField()->text(), QString());
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(*shown.closed, 30000);
        QVERIFY(shown.answer->has_value());
        // The field shows the day only, so the time is checked here, in the answer.
        QCOMPARE((*shown.answer)->releaseDate.value_or(QDateTime()), expected);
        QVERIFY(!(*shown.answer)->expirationDate);
    }

private:
    // The same search as openPicker() but without waiting, so that dates() can poll it until the
    // picker has gone.
    static bool openPickerVisible() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = w->findChild<NeumorphicDateSelector*>(); s && s->isVisible())
                return true;
        return false;
    }
};

QTEST_MAIN(TestDocumentMetadataDialog)
#include "tst_document_metadata_dialog.moc"
