/*
 * Checks that turning the wheel over a value control scrolls the page around it and leaves the
 * value and the focus alone. Each data row names a kind of control, which a scrolling test page
 * builds; the test then sends synthetic wheel events straight to that control and compares its
 * value, read as text, and both scroll bars before and after. A second test opens a combo box's
 * list and checks that the wheel there moves the list, not the choice or the page.
 */
#include "presentation/app/page.h"
#include "presentation/widgets/controls/soft_combo_box.h"
#include "support/page_test_context.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// A page that scrolls both ways, with one value control of the kind asked for in its middle.
class ValuePage : public Page {
    Q_OBJECT
public:
    // The body's minimum of 3000 by 3000 is what gives both scroll bars a range as long as the
    // window is smaller than that. The 300 of spacing keeps the control off the top edge, and the
    // stretch takes up the height left below it.
    ValuePage(AppContext& context, const QString& kind) : Page(context) {
        scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        auto* body = new QWidget;
        body->setMinimumSize(3000, 3000);
        auto* column = new QVBoxLayout(body);
        column->addSpacing(300);
        control = make(kind, body);
        control->setFixedWidth(1000);
        column->addWidget(control);
        column->addStretch(1);
        scroll->setWidget(body);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
    }

    static QWidget* make(const QString& kind, QWidget* parent) {
        // Matches all three combo kinds; the exact comparisons below then pick the class and
        // whether the text can be edited.
        if (kind.contains("combo")) {
            QComboBox* box = kind == "soft combo box" ? new SoftComboBox(parent) : new QComboBox(parent);
            box->setEditable(kind == "editable combo box");
            for (int i = 0; i < 40; ++i)
                box->addItem(i == 0   ? QString("Nessuno")
                             : i == 1 ? QString("Google Drive")
                                      : QString("Voce %1").arg(i));
            // Starts one step from the top, so a notch either way would have another entry to land
            // on. The ranged controls below start at 50 of 0 to 100 for the same effect.
            box->setCurrentIndex(1);
            return box;
        }
        if (kind == "spin box") {
            auto* spin = new QSpinBox(parent);
            spin->setRange(0, 100);
            spin->setValue(50);
            return spin;
        }
        if (kind == "double spin box") {
            auto* spin = new QDoubleSpinBox(parent);
            spin->setRange(0, 100);
            spin->setValue(50);
            return spin;
        }
        if (kind == "time edit")
            return new QTimeEdit(QTime(10, 30), parent);
        if (kind == "dial") {
            auto* dial = new QDial(parent);
            dial->setRange(0, 100);
            dial->setValue(50);
            return dial;
        }
        // Any kind not matched above ends here, so a misspelt row name would silently test a
        // horizontal slider.
        auto* slider = new QSlider(kind == "upright slider" ? Qt::Vertical : Qt::Horizontal, parent);
        slider->setRange(0, 100);
        slider->setValue(50);
        return slider;
    }

    QScrollArea* scroll;
    QWidget* control;
};

// One notch of the wheel over the middle of the widget, down (towards the user) or up, as the window hands it to
// the widget under the pointer.
void wheel(QWidget* w, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at = QRectF(w->rect()).center();
    // Qt counts 120 units of angle for one notch, negative towards the user: 1 notch gives -120
    // and scrolls down, -1 gives 120 and scrolls up.
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// Gives the value as text so that one comparison serves every kind; a combo box at its start reads
// "1 Google Drive". The last cast is unchecked, so anything that is neither a combo box nor a
// slider or dial must be a spin box type.
QString valueOf(QWidget* w) {
    if (auto* c = qobject_cast<QComboBox*>(w))
        return QString("%1 %2").arg(c->currentIndex()).arg(c->currentText());
    if (auto* s = qobject_cast<QAbstractSlider*>(w))
        return QString::number(s->value());
    return static_cast<QAbstractSpinBox*>(w)->text();
}
} // namespace

class TestWheelFocus : public QObject {
    Q_OBJECT

private slots:
    void init() { qputenv("TZ", "Europe/Rome"); }
    void theWheelNeverTurnsAValue_data();
    void theWheelNeverTurnsAValue();
    void anOpenComboListKeepsItsWheel();
};

void TestWheelFocus::theWheelNeverTurnsAValue_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("shift");
    // Nine kinds, each with and without focus and Shift, make 36 rows.
    for (const char* kind : {"combo box", "soft combo box", "editable combo box", "spin box", "double spin box",
                             "time edit", "slider", "upright slider", "dial"})
        for (bool focused : {false, true})
            for (bool shift : {false, true})
                QTest::newRow(qPrintable(
                    QString("%1, %2%3").arg(kind, focused ? "focused" : "not focused", shift ? ", Shift" : "")))
                    << QString(kind) << focused << shift;
}

// The wheel over a value control, chosen or not, scrolls the page that holds it (Shift: across) and leaves the
// value as it was; the wheel passing by gives it no focus either.
void TestWheelFocus::theWheelNeverTurnsAValue() {
    QFETCH(QString, kind);
    QFETCH(bool, focused);
    QFETCH(bool, shift);
    PageTestContext t;
    auto* page = new ValuePage(*t.context, kind);
    t.show(page);
    QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
    QWidget* w = page->control;
    // WheelFocus is several bits that include those of StrongFocus, so the whole mask is compared:
    // a control that takes focus by Tab and click still passes.
    QVERIFY((w->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);
    if (focused) {
        w->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()), 30000);
    }
    QScrollBar* along = shift ? page->scroll->horizontalScrollBar() : page->scroll->verticalScrollBar();
    QScrollBar* other = shift ? page->scroll->verticalScrollBar() : page->scroll->horizontalScrollBar();
    // Without a range the bar could not move, and the checks below would fail for the wrong
    // reason.
    QVERIFY(along->maximum() > 0);
    const QString value = valueOf(w);
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;

    wheel(w, 1, modifiers);
    QCOMPARE(valueOf(w), value);
    QVERIFY(along->value() > 0);
    QCOMPARE(other->value(), 0);
    // One notch moves by lines, not by a page.
    QVERIFY2(along->value() < along->pageStep(), qPrintable(QString::number(along->value())));
    const int scrolled = along->value();
    wheel(w, -1, modifiers);
    QCOMPARE(valueOf(w), value);
    // Only a move back is required, not a return to 0.
    QVERIFY(along->value() < scrolled);
    // Holds both ways: a focused control keeps its focus, and an unfocused one gains none.
    QCOMPARE(focused, w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()));
}

// The list of an open combo box is a popup of its own: the wheel scrolls it, and only a click chooses.
void TestWheelFocus::anOpenComboListKeepsItsWheel() {
    PageTestContext t;
    auto* page = new ValuePage(*t.context, "combo box");
    t.show(page);
    QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
    auto* box = static_cast<QComboBox*>(page->control);
    // Five rows shown out of 40 entries leave the list something to scroll.
    box->setMaxVisibleItems(5);
    box->showPopup();
    QAbstractItemView* list = box->view();
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 30000);
    QScrollBar* bar = list->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    const int before = bar->value();
    wheel(list->viewport(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > before, 30000);
    QCOMPARE(box->currentIndex(), 1);
    QCOMPARE(page->scroll->verticalScrollBar()->value(), 0);
    box->hidePopup();
}

QTEST_MAIN(TestWheelFocus)
#include "tst_wheel_focus.moc"
