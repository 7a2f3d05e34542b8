/*
 * Checks that a dialog is drawn as a layer inside the main window and not as a window of its own,
 * and that it holds keys, clicks and focus while it is open. A small page with a field and a
 * button plays the part of what lies underneath: the field shows whether the focus comes back, and
 * the button whether a click gets through. A table of factories runs the same layering checks on
 * many dialog kinds, while the other tests look at navigation, the lifetime of the opener and
 * nesting. Focus checks wait for an active window, and most are retried because the focus may move
 * later.
 */
#include "core/utils/clock.h"
#include "data/models/company.h"
#include "data/models/employee.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page.h"
#include "presentation/main_window.h"
#include "presentation/pages/calendar_register/calendar_edit_dialog.h"
#include "presentation/pages/documents/document_kind.h"
#include "presentation/pages/documents/document_metadata_dialog.h"
#include "presentation/pages/documents/documents_bottom_sheet.h"
#include "presentation/pages/editor/duplicate_conflicts_dialog.h"
#include "presentation/pages/editor/engagement_type_edit_dialog.h"
#include "presentation/pages/holidays/holiday_edit_dialog.h"
#include "presentation/pages/monthly_calendar/employee_picker_dialog.h"
#include "presentation/pages/settings/busy_dialog.h"
#include "presentation/pages/settings/settings_choice_dialog.h"
#include "presentation/widgets/dialogs/neumorphic_check_conflict.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/dialogs/neumorphic_duplicate_delete_alert.h"
#include "presentation/widgets/pickers/neumorphic_calendar_selector.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"
#include "presentation/widgets/pickers/neumorphic_company_selector.h"
#include "presentation/widgets/pickers/neumorphic_time_selector.h"
#include "presentation/widgets/pickers/resource_selector.h"
#include "support/page_test_context.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {
// A page with a field (which holds the focus) and a button, in a scroll area as the real pages have them.
class FieldPage : public Page {
    Q_OBJECT
public:
    // Builds the page from the inside out. The trailing stretch keeps the field and the button at
    // the top, and the button's centre is later used as the point to probe through a dialog.
    explicit FieldPage(AppContext& context) : Page(context) {
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        field = new QLineEdit(body);
        button = new QPushButton(QStringLiteral("Elimina"), body);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        column->addWidget(field);
        column->addWidget(button);
        column->addStretch(1);
        // The body has its layout by now, as QScrollArea expects, and the scroll area takes
        // ownership of it here.
        scroll->setWidget(body);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
    }
    QLineEdit* field;
    QPushButton* button;
    // Stays 0 as long as no click reaches the button, which is how a test shows that the barrier
    // caught it.
    int clicks = 0;
};

using Factory = std::function<NeumorphicDialogBase*(PageTestContext&, QWidget* parent)>;

NeumorphicConfirmAlert::Options deleteQuestion() {
    return NeumorphicConfirmAlert::deleteQuestion(QStringLiteral("Elimina calendario"),
                                                  QStringLiteral("Vuoi davvero eliminare il calendario?"));
}

// Belongs to company 1, the same id the document sheet row gives its company.
Employee operatorOne() {
    Employee e;
    e.id = 1;
    e.companyId = 1;
    e.name = QStringLiteral("Mario");
    e.surname = QStringLiteral("Rossi");
    return e;
}

// Stands in for a save that answers at once with false. The rows using it only open and reject the
// dialog, so it is there to satisfy the constructor.
QCoro::Task<bool> savedNothing(QString, QColor) {
    co_return false;
}

QCoro::Task<HolidayChange> holidayNotSaved(HolidayDraft) {
    const HolidayChange none;
    co_return none;
}

// The windows on screen.
int shownWindows() {
    // Counts only visible top-level widgets; a dialog that is a child of the main window leaves
    // the number as it was.
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        shown += w->isVisible() ? 1 : 0;
    return shown;
}

// Accepts a null w and answers false, since focusWidget() and childAt() can both return null.
// outer has to be alive whenever w is not null.
bool inside(const QWidget* outer, const QWidget* w) {
    return w && (w == outer || outer->isAncestorOf(w));
}
} // namespace

// Lets the test table carry a Factory as a column. The macro specialises a Qt template, so it
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Factory)

class TestDialogOverlay : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so local times do not depend on the
    // machine's time zone.
    void init() { qputenv("TZ", "Europe/Rome"); }
    void eachKindIsDrawnInsideTheWindow_data();
    void eachKindIsDrawnInsideTheWindow();
    void keysAndBackStayWithTheOpenDialog();
    void goesWithWhatItWasOpenedFrom();
    void nestedDialogsGiveTheFocusBackInTurn();
};

void TestDialogOverlay::eachKindIsDrawnInsideTheWindow_data() {
    // Rows hold factories and not dialogs, because the page and context a dialog needs exist only
    // once its row runs. Each lambda is wrapped in Factory since the column accepts exactly that
    // type.
    QTest::addColumn<Factory>("make");
    QTest::newRow("delete question") << Factory([](PageTestContext&, QWidget* p) -> NeumorphicDialogBase* {
        return new NeumorphicConfirmAlert(deleteQuestion(), p);
    });
    QTest::newRow("code question") << Factory([](PageTestContext&, QWidget* p) -> NeumorphicDialogBase* {
        // No onConfirm is set: the test rejects the dialog and never confirms it.
        NeumorphicConfirmCode::Options o;
        o.title = QStringLiteral("Elimina Azienda");
        o.message = QStringLiteral("L'azienda verrà eliminata.");
        o.codeLength = 5;
        return new NeumorphicConfirmCode(o, p);
    });
    QTest::newRow("duplicate delete") << Factory(
        [](PageTestContext&, QWidget* p) -> NeumorphicDialogBase* { return new NeumorphicDuplicateDeleteAlert(p); });
    QTest::newRow("conflict") << Factory([](PageTestContext&, QWidget* p) -> NeumorphicDialogBase* {
        return new NeumorphicCheckConflict(ConflictCheckResult(), {}, std::nullopt, p);
    });
    QTest::newRow("duplicate conflicts") << Factory(
        [](PageTestContext&, QWidget* p) -> NeumorphicDialogBase* { return new DuplicateConflictsDialog({}, 3, p); });
    QTest::newRow("time picker") << Factory([](PageTestContext&, QWidget* p) -> NeumorphicDialogBase* {
        return new NeumorphicTimeSelector(QTime(9, 30), p);
    });
    QTest::newRow("calendar picker") << Factory([](PageTestContext&, QWidget* p) -> NeumorphicDialogBase* {
        return new NeumorphicCalendarSelector({}, {}, p);
    });
    QTest::newRow("colour picker") << Factory([](PageTestContext&, QWidget* p) -> NeumorphicDialogBase* {
        return new NeumorphicColorPickerDialog(QColor(Qt::red), std::nullopt, p);
    });
    QTest::newRow("Seleziona Azienda") << Factory(
        [](PageTestContext&, QWidget* p) -> NeumorphicDialogBase* { return new NeumorphicCompanySelector({}, p); });
    QTest::newRow("operator picker") << Factory([](PageTestContext&, QWidget* p) -> NeumorphicDialogBase* {
        return new ResourceSelector(QList<Employee>{operatorOne()}, {}, p);
    });
    QTest::newRow("month's operator") << Factory([](PageTestContext&, QWidget* p) -> NeumorphicDialogBase* {
        return new EmployeePickerDialog({operatorOne()}, std::nullopt, std::nullopt, 800, p);
    });
    QTest::newRow("busy") << Factory(
        [](PageTestContext&, QWidget* p) -> NeumorphicDialogBase* { return new BusyDialog(p); });
    QTest::newRow("settings choice") << Factory([](PageTestContext&, QWidget* p) -> NeumorphicDialogBase* {
        return new SettingsChoiceDialog(QStringLiteral("Tema"), {{"Chiaro", "light"}, {"Scuro", "dark"}},
                                        QStringLiteral("light"), QColor(Qt::red), p);
    });
    QTest::newRow("engagement type") << Factory([](PageTestContext&, QWidget* p) -> NeumorphicDialogBase* {
        return new EngagementTypeEditDialog(std::nullopt, QColor(Qt::blue), savedNothing, std::nullopt, std::nullopt,
                                            p);
    });
    QTest::newRow("holiday") << Factory([](PageTestContext& t, QWidget* p) -> NeumorphicDialogBase* {
        return new HolidayEditDialog(std::nullopt, {QColor(Qt::blue), QColor(Qt::red)}, holidayNotSaved, t.notices(),
                                     p);
    });
    QTest::newRow("calendar") << Factory([](PageTestContext& t, QWidget* p) -> NeumorphicDialogBase* {
        return new CalendarEditDialog(*t.context, 1, std::nullopt, QColor(Qt::blue), QColor(Qt::red), p);
    });
    QTest::newRow("document details") << Factory([](PageTestContext& t, QWidget* p) -> NeumorphicDialogBase* {
        return new DocumentMetadataDialog(true, QStringLiteral("Contratto"), std::nullopt, *t.clock, p);
    });
    QTest::newRow("document sheet") << Factory([](PageTestContext& t, QWidget* p) -> NeumorphicDialogBase* {
        Company company;
        // The company's id, the id passed to the sheet and the operator's companyId are all 1, so
        // the three agree.
        company.id = 1;
        return new DocumentsBottomSheet(*t.context, DocumentKind::company(), 1, company, operatorOne(), p);
    });
}

// Takes one dialog through its whole life: focus on the page, open, check the layering, resize the
// window, close, and focus on the page again.
void TestDialogOverlay::eachKindIsDrawnInsideTheWindow() {
    QFETCH(Factory, make);
    PageTestContext t;
    auto* page = new FieldPage(*t.context);
    t.show(page);
    QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
    // Gives the focus a known place to return to; without it the last focus check would have
    // nothing to compare with.
    page->field->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(page->field->hasFocus(), 30000);
    // Taken with the page on screen and the dialog not yet built, so a dialog with a window of its
    // own would raise the later count by one.
    const int windowsBefore = shownWindows();

    // The guarded pointer turns null if the dialog is deleted on closing, which the checks after
    // done() allow for.
    QPointer<NeumorphicDialogBase> dialog = make(t, page);
    dialog->open();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 30000);
    // Not a window of its own, but a child of the main window covering all of it, above the page.
    QVERIFY(!dialog->isWindow());
    QVERIFY(!dialog->windowHandle());
    // The factory was given the page as parent, yet the dialog has to end up as a child of the
    // main window, or it could not cover all of it.
    QCOMPARE(dialog->parentWidget(), t.window.get());
    QCOMPARE(shownWindows(), windowsBefore);
    // A child's geometry is in its parent's coordinates, so equality with the window's rect means
    // it starts at 0,0 and has the full size.
    QCOMPARE(dialog->geometry(), t.window->rect());
    QCOMPARE(NeumorphicDialogBase::openIn(t.window.get()), dialog.data());
    const QPoint buttonAt = page->button->mapTo(t.window.get(), page->button->rect().center());
    // childAt() returns the topmost visible child at a point, so finding the dialog over the
    // button's centre proves that it lies above the page.
    QVERIFY(inside(dialog, t.window->childAt(buttonAt)));
    // The focus went into it.
    QTRY_VERIFY_WITH_TIMEOUT(inside(dialog, QApplication::focusWidget()), 30000);

    // It follows the window's size.
    t.window->resize(500, 640);
    // Compared with the window's actual rect and not with the requested size. The two resizes
    // cover a narrower window and then a wider one.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->geometry(), t.window->rect(), 30000);
    t.window->resize(1100, 700);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->geometry(), t.window->rect(), 30000);

    // Closed, it gives the focus back to the field.
    dialog->done(QDialog::Rejected);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), 30000);
    QVERIFY(!NeumorphicDialogBase::openIn(t.window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(page->field->hasFocus(), 30000);
    // Does nothing if the dialog has already deleted itself.
    delete dialog.data();
}

// Opens a question over a second page, so that a leaked back action would show as a drop in the
// navigator's depth from 2 to 1.
void TestDialogOverlay::keysAndBackStayWithTheOpenDialog() {
    PageTestContext t;
    t.show(new FieldPage(*t.context));
    QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
    auto* pushedPage = new FieldPage(*t.context);
    auto pushed = t.navigator().push(pushedPage);
    QTRY_VERIFY_WITH_TIMEOUT(pushedPage->isVisible(), 30000);
    pushedPage->field->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(pushedPage->field->hasFocus(), 30000);

    QPointer<NeumorphicConfirmAlert> dialog = new NeumorphicConfirmAlert(deleteQuestion(), pushedPage);
    // With this off, neither Escape nor a press on the barrier may close the dialog, which the
    // visibility check below relies on.
    dialog->setBarrierDismissible(false);
    dialog->open();
    QTRY_VERIFY_WITH_TIMEOUT(inside(dialog, QApplication::focusWidget()), 30000);

    // Neither the keys nor the mouse's back button reach the page or the window's back while it is open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::mouseClick(dialog, Qt::BackButton, {}, QPoint(5, 5));
    // Still 2, the first page and the pushed one: neither Alt+Left nor the mouse's back button
    // popped a page.
    QCOMPARE(t.navigator().depth(), 2);
    QVERIFY(dialog && dialog->isVisible());
    // Tab goes round the dialog's buttons, never to the field under the barrier.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(inside(dialog, QApplication::focusWidget()));
    }
    // A click on the barrier over the page's button is the barrier's.
    const QPoint buttonAt = pushedPage->button->mapTo(t.window.get(), pushedPage->button->rect().center());
    // QTest::mouseClick delivers straight to the widget it is given, so the one a real click would
    // hit has to be looked up first. Clicking the page's button directly would bypass the barrier.
    QWidget* under = t.window->childAt(buttonAt);
    QVERIFY(inside(dialog, under));
    // The point is in window coordinates and is converted to those of the widget that receives the
    // click.
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(t.window.get(), buttonAt));
    QCOMPARE(pushedPage->clicks, 0);

    dialog->done(QDialog::Rejected);
    QTRY_VERIFY_WITH_TIMEOUT(pushedPage->field->hasFocus(), 30000);
    // Closed, the back is the window's again.
    QTest::keyClick(pushedPage->field, Qt::Key_Left, Qt::AltModifier);
    // The same Alt+Left that did nothing before now pops the page, which also shows that the
    // shortcut works and the earlier check was not empty.
    QTRY_COMPARE_WITH_TIMEOUT(t.navigator().depth(), 1, 30000);
}

// The dialog hangs on the main window, not on the widget it was opened from, so Qt's parent
// ownership alone would not remove it with that widget. The test deletes the opener and expects
// the dialog to go too.
void TestDialogOverlay::goesWithWhatItWasOpenedFrom() {
    PageTestContext t;
    auto* page = new FieldPage(*t.context);
    t.show(page);
    auto* section = new QWidget(page);
    QPointer<NeumorphicConfirmAlert> dialog = new NeumorphicConfirmAlert(deleteQuestion(), section);
    QCOMPARE(dialog->parentWidget(), t.window.get());
    bool closed = false;
    connect(dialog, &NeumorphicDialogBase::closed, [&closed] { closed = true; });
    dialog->open();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 30000);
    delete section;
    // Checked without a retry: the dialog must be gone by the time the delete returns, and closed
    // must have been emitted as well, so a listener is still told.
    QVERIFY(dialog.isNull());
    QVERIFY(closed);
}

// Opens a time picker from a dialog that was itself opened from a page, then closes them from the
// inside out and follows the focus back one step at a time.
void TestDialogOverlay::nestedDialogsGiveTheFocusBackInTurn() {
    PageTestContext t;
    auto* page = new FieldPage(*t.context);
    t.show(page);
    QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
    page->field->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(page->field->hasFocus(), 30000);
    QPointer<NeumorphicDialogBase> outer =
        new DocumentMetadataDialog(true, QStringLiteral("Contratto"), std::nullopt, *t.clock, page);
    outer->open();
    QTRY_VERIFY_WITH_TIMEOUT(inside(outer, QApplication::focusWidget()), 30000);
    // Remembers the exact widget, since the focus has to return to it and not just to somewhere in
    // the outer dialog.
    QPointer<QWidget> focusInOuter = QApplication::focusWidget();
    QPointer<NeumorphicDialogBase> inner = new NeumorphicTimeSelector(QTime(8, 0), outer);
    inner->open();
    QTRY_VERIFY_WITH_TIMEOUT(inside(inner, QApplication::focusWidget()), 30000);
    // With two dialogs open, openIn() names the one opened last; after the inner one closes it
    // names the outer one again.
    QCOMPARE(NeumorphicDialogBase::openIn(t.window.get()), inner.data());
    QVERIFY(inside(inner, t.window->childAt(t.window->rect().center())));

    inner->done(QDialog::Rejected);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), focusInOuter.data(), 30000);
    QCOMPARE(NeumorphicDialogBase::openIn(t.window.get()), outer.data());
    outer->done(QDialog::Rejected);
    QTRY_VERIFY_WITH_TIMEOUT(page->field->hasFocus(), 30000);
    delete outer.data();
    // Holds whether the inner dialog was deleted on closing or only now together with the outer
    // one.
    QVERIFY(inner.isNull());
}

QTEST_MAIN(TestDialogOverlay)
#include "tst_dialog_overlay.moc"
