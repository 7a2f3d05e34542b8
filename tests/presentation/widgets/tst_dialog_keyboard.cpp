/*
 * Drives dialogs with simulated key presses and judges them by where the keyboard focus lands and
 * by what the default button does. The first test opens each kind in its own window, sends Tab
 * again and again from whichever widget holds the focus, collects the widgets visited and compares
 * them with the dialog's choices. The second builds four dialogs by hand, types into them and
 * waits for the submitted value to turn up in a list. Both depend on QApplication::focusWidget(),
 * so the window has to be active before a dialog opens. The theme provider is shared state, which
 * the ring check switches and then puts back.
 */
#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "presentation/app/closing_note.h"
#include "presentation/app/notices.h"
#include "presentation/pages/calendar_register/calendar_edit_dialog.h"
#include "presentation/pages/documents/document_metadata_dialog.h"
#include "presentation/pages/editor/duplicate_conflicts_dialog.h"
#include "presentation/pages/editor/engagement_type_edit_dialog.h"
#include "presentation/pages/holidays/holiday_edit_dialog.h"
#include "presentation/pages/monthly_calendar/employee_picker_dialog.h"
#include "presentation/pages/settings/busy_dialog.h"
#include "presentation/pages/settings/settings_choice_dialog.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/elided_label.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_image_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include "presentation/widgets/dialogs/neumorphic_check_conflict.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/dialogs/neumorphic_duplicate_delete_alert.h"
#include "presentation/widgets/pickers/month_grid.h"
#include "presentation/widgets/pickers/neumorphic_calendar_selector.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"
#include "presentation/widgets/pickers/neumorphic_company_selector.h"
#include "presentation/widgets/pickers/neumorphic_date_selector.h"
#include "presentation/widgets/pickers/neumorphic_multi_date_selector.h"
#include "presentation/widgets/pickers/neumorphic_nations_selector.h"
#include "presentation/widgets/pickers/neumorphic_time_selector.h"
#include "presentation/widgets/pickers/resource_selector.h"
#include "support/dialog_sizing_world.h"
#include "support/fake_holiday_server.h"
#include "support/page_test_context.h"
#include "support/widget_theme_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <vector>

using namespace DialogSizingWorld;

// Every dialog by keys alone: Tab goes round its choices with a visible ring, Enter presses its default button.
class TestDialogKeyboard : public QObject, private Fixture {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test function, so what setUp prepares is shared by
    // all the rows that follow.
    void initTestCase() { setUp(this); }

    // Every kind is usable by keys alone: Tab goes round every choice it holds (the rows of its lists and pickers
    // too) without leaving it, and the one with the focus shows a ring that the others do not.
    void tabReachesEveryChoice_data() {
        QTest::addColumn<QString>("kind");
        // A kind added to allKinds gets a row here without further work, but app.open() has to
        // build it: a null result fails the row.
        for (const QString& kind : allKinds)
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void tabReachesEveryChoice() {
        QFETCH(QString, kind);
        AppWindow app(QSize(1200, 800));
        // QApplication::focusWidget() is null while no window of the application is active, so
        // without this wait the Tab loop could end before its first step.
        QVERIFY(QTest::qWaitForWindowActive(&app.window));
        NeumorphicDialogBase* dialog = app.open(kind);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The focus may arrive some time after the dialog is exposed. The busy dialog and the
        // closing note are let through without it, as they need not hold a widget that takes it.
        QTRY_VERIFY_WITH_TIMEOUT(
            dialog->isAncestorOf(QApplication::focusWidget()) || kind == "busy" || kind == "closing note", 30000);
        const QList<QWidget*> choices = choicesOf(dialog);
        QSet<QWidget*> reached;
        // The bound allows about three rounds of the dialog, so one that keeps the focus on a
        // single widget still ends the loop: 4 choices give at most 14 Tabs, none gives 2. It also
        // stops when nothing has the focus.
        for (int i = 0; i < 3 * choices.size() + 2 && QApplication::focusWidget(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(dialog->isAncestorOf(focus),
                     qPrintable(QString("Tab left the dialog for %1").arg(focus->metaObject()->className())));
            // The control in its look with and without the focus, in every theme.
            if (!reached.contains(focus) && focus != dialog && !qobject_cast<QLineEdit*>(focus) &&
                !qobject_cast<QComboBox*>(focus) && !qobject_cast<QAbstractScrollArea*>(focus->parentWidget())) {
                // Text fields, combo boxes, direct children of a scroll area and the dialog itself
                // count as reached without a ring check. Any other control is checked on its first
                // visit only, since later rounds find it in the set.
                const AppCustomTheme was = _theme.provider()->customTheme();
                for (auto theme :
                     {AppCustomTheme::white, AppCustomTheme::grey, AppCustomTheme::black, AppCustomTheme::carbon}) {
                    // The theme is switched before both pictures are taken, so the focus is the
                    // only thing this test changes between them.
                    _theme.provider()->setTheme(theme);
                    const QImage focused = focus->grab().toImage();
                    focus->clearFocus();
                    const QImage plain = focus->grab().toImage();
                    // The focus goes back before the comparison, because the next theme's first
                    // picture and the Tab after the loop both need this control to hold it. The
                    // Tab reason makes it arrive as it would from the keyboard.
                    focus->setFocus(Qt::TabFocusReason);
                    QVERIFY2(focused != plain, qPrintable(QString("no focus ring on %1 \"%2\" in %3")
                                                              .arg(focus->metaObject()->className(),
                                                                   qobject_cast<QAbstractButton*>(focus)
                                                                       ? static_cast<QAbstractButton*>(focus)->text()
                                                                       : QString(),
                                                                   AppCustomThemes::name(theme))));
                }
                _theme.provider()->setTheme(was);
            }
            // Inserted only after the ring check, which uses the absence of the widget from this
            // set to know a first visit.
            reached.insert(focus);
            // The key goes to the widget that holds the focus now, and the next turn reads where
            // it went.
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        for (QWidget* choice : choices) {
            // An exact match is enough. Otherwise the choice also counts when it is the focus
            // proxy of a reached widget, or when one of the two contains the other, for example a
            // field whose inner line edit took the focus.
            bool got = reached.contains(choice);
            // A field is reached through what holds its text.
            for (QWidget* r : std::as_const(reached))
                got = got || r->focusProxy() == choice || choice->isAncestorOf(r) || r->isAncestorOf(choice);
            QVERIFY2(got, qPrintable(QString("Tab never reaches %1 \"%2\"")
                                         .arg(choice->metaObject()->className(),
                                              qobject_cast<QAbstractButton*>(choice)
                                                  ? static_cast<QAbstractButton*>(choice)->text()
                                                  : choice->objectName())));
        }
        // The dialog is deleted below only once it reports itself closed, so the closing runs to
        // its end first.
        dialog->dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isClosed(), 30000);
        delete dialog;
    }

    // Enter in a form's field presses its default button: the save of the page dialogs, "Elimina" once the code
    // is typed.
    void enterPressesTheDefaultButton_data() {
        // The row name is only a label; the kind string picks the branch in the test. "delete
        // code" is named in no condition there and falls to the last branch.
        QTest::addColumn<QString>("kind");
        QTest::newRow("Nuova Tipologia") << "engagement type";
        QTest::newRow("Nuova Festività") << "holiday";
        QTest::newRow("Dettagli Documento") << "document details";
        QTest::newRow("Elimina Operatore, code typed") << "delete code";
    }
    void enterPressesTheDefaultButton() {
        QFETCH(QString, kind);
        AppWindow app(QSize(1200, 800));
        QVERIFY(QTest::qWaitForWindowActive(&app.window));
        // Collects what each dialog submits. The callbacks hold it by reference, so it is declared
        // before the owning pointer below and outlives the dialog.
        QStringList asked;
        NeumorphicDialogBase* dialog = nullptr;
        NeumorphicInputField* field = nullptr;
        if (kind == "engagement type") {
            auto* d = new EngagementTypeEditDialog(
                std::nullopt, QColor(Qt::red),
                [&asked](QString description, QColor) -> QCoro::Task<bool> {
                    asked << description;
                    // Answers that the save succeeded. The last check of the test expects the
                    // dialog to close after this.
                    bool saved = true;
                    co_return saved;
                },
                std::nullopt, std::nullopt, app.page);
            field = d->findChild<NeumorphicInputField*>();
            dialog = d;
        } else if (kind == "holiday") {
            auto* d = new HolidayEditDialog(
                std::nullopt, {QColor(Qt::blue), QColor(Qt::gray)},
                [&asked](HolidayDraft draft) -> QCoro::Task<HolidayChange> {
                    asked << draft.name;
                    HolidayChange none;
                    co_return none;
                },
                *app.notices, app.page);
            field = d->findChild<NeumorphicInputField*>();
            dialog = d;
        } else if (kind == "document details") {
            auto* d = new DocumentMetadataDialog(true, QString(), std::nullopt, Clock::instance(), app.page);
            field = d->nameField();
            // This dialog takes no save callback, so its result is read when it closes. Closing
            // without a result adds nothing, and the comparison below then fails.
            connect(d, &NeumorphicDialogBase::closed, this, [d, &asked] {
                if (d->result())
                    asked << d->result()->name;
            });
            dialog = d;
        } else {
            // Fixes the code to be typed, which the test could not know otherwise. It is set
            // before the dialog is built, has as many digits as codeLength asks for, and is
            // cleared again at the end of the branch because the setter is static.
            NeumorphicConfirmCode::setCodeSource([](int) { return QString("0471"); });
            NeumorphicConfirmCode::Options o;
            o.title = "Elimina Operatore";
            o.message = "Sei sicuro di voler eliminare questo operatore?";
            o.codeLength = 4;
            o.onConfirm = [&asked] { asked << "0471"; };
            dialog = new NeumorphicConfirmCode(o, app.page);
        }
        // Takes ownership whichever branch built the dialog. Declared last, it deletes the dialog
        // before the list and the window it refers to are destroyed.
        std::unique_ptr<NeumorphicDialogBase> owned(dialog);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isAncestorOf(QApplication::focusWidget()), 30000);
        // Only the code question leaves field null; the three forms share the typing below,
        // whatever their field stands for.
        if (field) {
            QLineEdit* editor = field->findChild<QLineEdit*>();
            QVERIFY(editor);
            editor->setFocus();
            QTest::keyClicks(editor, "Festa del Patrono");
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(asked, QStringList{"Festa del Patrono"}, 30000);
        } else {
            // Enter on the fresh question is its "Annulla"'s; typed, the code makes it "Elimina"'s.
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit*>(QApplication::focusWidget()), 30000);
            // The focus is looked up again for each digit, so typing carries on wherever it has
            // moved; with no focus widget the dialog itself gets the key.
            for (QChar digit : QString("0471"))
                QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, QString(digit));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(asked, QStringList{"0471"}, 30000);
            NeumorphicConfirmCode::setCodeSource({});
        }
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isClosed(), 30000);
    }
};

// Supplies main() with a QApplication. The moc include after it is needed because a class with
// Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestDialogKeyboard)
#include "tst_dialog_keyboard.moc"
