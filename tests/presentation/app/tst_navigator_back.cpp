/*
 * Sends every kind of back a user has to a real window and checks what the navigator does with it.
 * Each test puts one or two FramedPage objects on the stack, acts through goBack() or a direct key
 * press, and reads the stack's depth, the current page and the count of uncovered() calls. The
 * stack changes at once, while the pushed page's deletion and the end of its push task come later
 * through the event loop, so those are polled. The widgets in FramedPage are chosen because they
 * take keys or presses themselves and could keep a back from reaching the navigator.
 */
#include "presentation/app/navigator.h"
#include "presentation/app/page.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "support/page_test_context.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {
// A field that takes Escape to clear itself while it holds text, as a search field does.
class ClearingField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // Accepting the event stops it from travelling on to the parents, so this Escape only clears
    // the text. With an empty field the key goes to QLineEdit, which has no use for it and lets it
    // pass.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
            clear();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

// Takes every mouse press, as the cards and the board do: the back button must not depend on presses passing by.
class PressTaker : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        // Accepted, so the press never reaches the parent widgets; a back button handled only
        // there would do nothing over this content.
        event->accept();
    }
};

// A framed page with a tall scrolled list, a text field and (over it) a clearing field and a press taker.
class FramedPage : public Page {
    Q_OBJECT
public:
    explicit FramedPage(AppContext& context) : Page(context) {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        field = new QLineEdit(body);
        clearing = new ClearingField(body);
        column->addWidget(field);
        column->addWidget(clearing);
        scroll = new QScrollArea(body);
        auto* tall = new PressTaker;
        // Far taller than the window, so the vertical scroll bar has a range wide enough for the
        // position the test sets.
        tall->setMinimumSize(400, 4000);
        taker = tall;
        // A field inside the scroll area, as every real page's are: the scroll area takes Left with any modifier.
        scrolledField = new QLineEdit(tall);
        scrolledField->setGeometry(10, 10, 300, 30);
        // The scroll area takes ownership of the widget, which was made without a parent.
        scroll->setWidget(tall);
        column->addWidget(scroll, 1);
        scaffold = new MainScaffold(context, Employee{}, body, QStringLiteral("Prova"), Icons::person, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scaffold);
        // Without the subscription uncovered() isn't called and uncoveredCount would stay at 0.
        subscribeToRouteObserver();
    }
    void uncovered() override { ++uncoveredCount; }
    // Stands for a page that is saving: while busy is set, a back must leave the page on the
    // stack.
    bool acceptsBack() const override { return !busy; }

    MainScaffold* scaffold;
    QLineEdit* field;
    QLineEdit* scrolledField;
    ClearingField* clearing;
    QScrollArea* scroll;
    PressTaker* taker;
    int uncoveredCount = 0;
    bool busy = false;
};

// Kept outside the test's stack frame: a coroutine's result must outlive the suspension.
struct PushOutcome {
    bool done = false;
    QVariant result;
};

// Runs at once up to the co_await, so the page is already pushed when the caller gets the task
// back. The rest runs after the route has ended and writes through outcome, which must still exist
// then.
QCoro::Task<> pushInto(Navigator* navigator, Page* page, PushOutcome* outcome) {
    auto pushed = navigator->push(page);
    QVariant value = co_await pushed;
    outcome->result = value;
    // Set last, so a test that sees done can read the result.
    outcome->done = true;
}

enum class BackWay { escape, altLeft, altLeftInScrolledField, mouseBackButton, frameControl };

// The user's back, sent where a user's would land: keys to the focused field, the button over the page's content.
void goBack(BackWay way, FramedPage* page) {
    switch (way) {
    case BackWay::escape:
        page->field->setFocus();
        QTest::keyClick(page->field, Qt::Key_Escape);
        break;
    case BackWay::altLeft:
        page->field->setFocus();
        QTest::keyClick(page->field, Qt::Key_Left, Qt::AltModifier);
        break;
    case BackWay::altLeftInScrolledField:
        page->scrolledField->setFocus();
        QTest::keyClick(page->scrolledField, Qt::Key_Left, Qt::AltModifier);
        break;
    case BackWay::mouseBackButton:
        // The click lands on the press taker and not on the frame, so it works only if the back
        // button is noticed before that widget swallows it.
        QTest::mouseClick(page->taker, Qt::BackButton, {}, QPoint(50, 50));
        break;
    case BackWay::frameControl:
        // On a root page the control is hidden and nothing is clicked. On a pushed page a control
        // hidden by mistake also means no click, and the depth check then fails.
        if (page->scaffold->backButton()->isVisible())
            QTest::mouseClick(page->scaffold->backButton(), Qt::LeftButton);
        break;
    }
}
} // namespace

// Lets the enum be a test data column. It specialises a template of the global namespace, so it
// has to stand outside the unnamed one.
Q_DECLARE_METATYPE(BackWay)

class TestNavigatorBack : public QObject {
    Q_OBJECT

private slots:
    void backPopsThePushedPageAndKeepsTheOneBelow_data();
    void backPopsThePushedPageAndKeepsTheOneBelow();
    void rootPageIgnoresBack_data();
    void rootPageIgnoresBack();
    void aFieldThatTakesEscapeKeepsIt();
    void frameBackControlOnlyWideAndOverAnotherPage();
};

void TestNavigatorBack::backPopsThePushedPageAndKeepsTheOneBelow_data() {
    QTest::addColumn<BackWay>("way");
    QTest::newRow("Escape") << BackWay::escape;
    QTest::newRow("Alt+Left") << BackWay::altLeft;
    QTest::newRow("Alt+Left in a scrolled field") << BackWay::altLeftInScrolledField;
    QTest::newRow("mouse back button") << BackWay::mouseBackButton;
    QTest::newRow("frame back control") << BackWay::frameControl;
}

void TestNavigatorBack::backPopsThePushedPageAndKeepsTheOneBelow() {
    QFETCH(BackWay, way);
    PageTestContext t;
    auto* below = new FramedPage(*t.context);
    t.show(below);
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    below->field->setFocus();
    QTest::keyClicks(below->field, QStringLiteral("Rossi Mario"));
    // Position 5 of the 11 characters is neither the start nor the end, so a caret reset either
    // way would show up later.
    below->field->setCursorPosition(5);
    below->scroll->verticalScrollBar()->setValue(1234);

    auto* top = new FramedPage(*t.context);
    PushOutcome outcome;
    auto pushed = pushInto(&t.navigator(), top, &outcome);
    QTRY_VERIFY_WITH_TIMEOUT(top->isVisible(), 30000);
    // Turns null when the page is deleted; after the successful back below, the raw pointer must
    // not be used to find that out.
    QPointer<FramedPage> topGuard(top);
    top->busy = true; // a save runs: no way back meanwhile
    top->scrolledField->setText(QStringLiteral("Targa"));
    top->scrolledField->setCursorPosition(2);
    // Tried first while busy, so the same gesture is seen to be refused here and accepted below,
    // with the flag as the only difference.
    goBack(way, top);
    QCOMPARE(t.navigator().depth(), 2);
    if (way == BackWay::altLeftInScrolledField) {
        // The key was the window's: the field keeps its focus and caret, the list its place.
        QVERIFY(top->scrolledField->hasFocus());
        // A Left that had reached the field would have moved the caret from 2 to 1.
        QCOMPARE(top->scrolledField->cursorPosition(), 2);
        QCOMPARE(top->scroll->horizontalScrollBar()->value(), 0);
    }
    top->busy = false;

    goBack(way, top);
    QCOMPARE(t.navigator().depth(), 1);
    QCOMPARE(t.currentPage(), below);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 30000);
    // An invalid QVariant means that the page ended without a result.
    QVERIFY(!outcome.result.isValid()); // a plain back
    QTRY_VERIFY_WITH_TIMEOUT(topGuard.isNull(), 30000);
    // Exactly one: the refused attempt must not have told the page below that it was uncovered.
    QCOMPARE(below->uncoveredCount, 1);
    QVERIFY(below->isVisible());
    QCOMPARE(below->field->text(), QStringLiteral("Rossi Mario"));
    QCOMPARE(below->field->cursorPosition(), 5);
    // QLineEdit can select its whole text when focus arrives, as it does with Tab, and the next
    // key typed would then replace the name.
    QVERIFY(!below->field->hasSelectedText());
    QVERIFY(below->field->hasFocus());
    QCOMPARE(below->scroll->verticalScrollBar()->value(), 1234);
}

void TestNavigatorBack::rootPageIgnoresBack_data() {
    // Uses the same rows, so a new way back added there is tried on a root page as well.
    backPopsThePushedPageAndKeepsTheOneBelow_data();
}

void TestNavigatorBack::rootPageIgnoresBack() {
    QFETCH(BackWay, way);
    PageTestContext t;
    auto* root = new FramedPage(*t.context);
    t.show(root);
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    QVERIFY(!root->scaffold->backButton()->isVisible());
    QPointer<FramedPage> guard(root);
    goBack(way, root);
    // A page removed by mistake would only be scheduled for deletion and would still look alive.
    // Carrying out pending deletions now lets the guard show it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard.isNull());
    QCOMPARE(t.navigator().depth(), 1);
    QCOMPARE(t.currentPage(), root);
    QVERIFY(root->isVisible());
    QCOMPARE(root->uncoveredCount, 0);
}

void TestNavigatorBack::aFieldThatTakesEscapeKeepsIt() {
    PageTestContext t;
    auto* below = new FramedPage(*t.context);
    t.show(below);
    auto* top = new FramedPage(*t.context);
    auto pushed = t.navigator().push(top);
    QTRY_VERIFY_WITH_TIMEOUT(top->isVisible(), 30000);
    top->clearing->setText(QStringLiteral("cerca"));
    top->clearing->setFocus();
    QTest::keyClick(top->clearing, Qt::Key_Escape);
    QCOMPARE(top->clearing->text(), QString());
    // The first Escape was used up by clearing the text, so both pages are still on the stack.
    QCOMPARE(t.navigator().depth(), 2);
    QCOMPARE(below->uncoveredCount, 0);
    // Empty, the field lets Escape through.
    QTest::keyClick(top->clearing, Qt::Key_Escape);
    QCOMPARE(t.navigator().depth(), 1);
    QCOMPARE(below->uncoveredCount, 1);
}

void TestNavigatorBack::frameBackControlOnlyWideAndOverAnotherPage() {
    PageTestContext t;
    auto* below = new FramedPage(*t.context);
    t.show(below);
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    auto* top = new FramedPage(*t.context);
    auto pushed = t.navigator().push(top);
    QTRY_VERIFY_WITH_TIMEOUT(top->isVisible(), 30000);
    NeumorphicButton* back = top->scaffold->backButton();
    QVERIFY(back->isVisible());
    QCOMPARE(back->toolTip(), QStringLiteral("Indietro"));
    // At the bar's left end.
    const QRect onBar = back->geometry();
    const QRect bar = top->scaffold->topMenuBar()->geometry();
    // The button's centre must lie inside the bar and its left edge within the first 20 pixels;
    // the message prints the measured numbers if it doesn't.
    QVERIFY2(bar.contains(onBar.center()) && onBar.left() < 20,
             qPrintable(QStringLiteral("back %1,%2 %3x%4 bar height %5")
                            .arg(onBar.x())
                            .arg(onBar.y())
                            .arg(onBar.width())
                            .arg(onBar.height())
                            .arg(bar.height())));
    // The page below is the root and covered as well, so it offers no way back.
    QVERIFY(!below->scaffold->backButton()->isVisible());

    // The narrow frame has its own back control beside the menu, for a page without a back action of its own.
    t.window->resize(600, 800);
    // The new size reaches the scaffold through events, so the switch is polled. The 600 pixels
    // here and the 1200 below lie on either side of the width where the frame changes.
    QTRY_VERIFY_WITH_TIMEOUT(!top->scaffold->isWide(), 30000);
    QVERIFY(!back->isVisible());
    NeumorphicButton* narrowBack = top->scaffold->narrowBackButton();
    QVERIFY(narrowBack->isVisible());
    QCOMPARE(narrowBack->toolTip(), QStringLiteral("Indietro"));
    QVERIFY(top->scaffold->appBar()->isAncestorOf(narrowBack));
    QVERIFY(!below->scaffold->narrowBackButton()->isVisible());
    t.window->resize(1200, 800);
    // The same button object is expected to appear again, so the scaffold has to hide it in the
    // narrow frame and not delete it.
    QTRY_VERIFY_WITH_TIMEOUT(back->isVisible(), 30000);
    QVERIFY(!narrowBack->isVisible());

    // Replaced by a root page: no control.
    auto* alone = new FramedPage(*t.context);
    // Removes both earlier pages, so top and the two buttons taken from it must not be used from
    // here on.
    t.navigator().replaceAll(alone);
    QTRY_VERIFY_WITH_TIMEOUT(alone->isVisible(), 30000);
    QVERIFY(!alone->scaffold->backButton()->isVisible());
}

QTEST_MAIN(TestNavigatorBack)
#include "tst_navigator_back.moc"
