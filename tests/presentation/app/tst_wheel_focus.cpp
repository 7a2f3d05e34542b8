#include "presentation/app/page.h"
#include "support/page_test_context.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// A tall scrolled page with the three kinds of value control in its middle.
class ValuesPage : public Page {
    Q_OBJECT
public:
    explicit ValuesPage(AppContext& context) : Page(context) {
        scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->addSpacing(300);
        combo = new QComboBox(body);
        combo->addItems({"Nessuno", "Google Drive", "Altro"});
        combo->setCurrentIndex(1);
        slider = new QSlider(Qt::Horizontal, body);
        slider->setRange(0, 100);
        slider->setValue(50);
        spin = new QSpinBox(body);
        spin->setRange(0, 100);
        spin->setValue(50);
        column->addWidget(combo);
        column->addWidget(slider);
        column->addWidget(spin);
        column->addSpacing(3000);
        scroll->setWidget(body);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
    }
    QScrollArea* scroll;
    QComboBox* combo;
    QSlider* slider;
    QSpinBox* spin;
};

// One notch of the wheel over the middle of the widget, down (towards the user) or up.
void wheel(QWidget* w, int notches) {
    const QPointF at = QRectF(w->rect()).center();
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

int valueOf(QWidget* w) {
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentIndex();
    if (auto* s = qobject_cast<QSlider*>(w))
        return s->value();
    return static_cast<QSpinBox*>(w)->value();
}
} // namespace

class TestWheelFocus : public QObject {
    Q_OBJECT

private slots:
    void init() { qputenv("TZ", "Europe/Rome"); }
    void theWheelScrollsPastAControlWithoutFocus_data();
    void theWheelScrollsPastAControlWithoutFocus();
};

void TestWheelFocus::theWheelScrollsPastAControlWithoutFocus_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("combo box") << QString("combo");
    QTest::newRow("slider") << QString("slider");
    QTest::newRow("spin box") << QString("spin");
}

void TestWheelFocus::theWheelScrollsPastAControlWithoutFocus() {
    QFETCH(QString, control);
    PageTestContext t;
    auto* page = new ValuesPage(*t.context);
    t.show(page);
    QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
    QWidget* w = control == "combo"    ? static_cast<QWidget*>(page->combo)
                 : control == "slider" ? static_cast<QWidget*>(page->slider)
                                       : static_cast<QWidget*>(page->spin);
    // The wheel passing by gives no focus either.
    QVERIFY((w->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);
    QScrollBar* bar = page->scroll->verticalScrollBar();
    const int value = valueOf(w);

    wheel(w, 1);
    QCOMPARE(valueOf(w), value);
    QVERIFY(bar->value() > 0);
    const int scrolled = bar->value();
    wheel(w, -1);
    QCOMPARE(valueOf(w), value);
    QVERIFY(bar->value() < scrolled);

    // Chosen (focused), the control takes the wheel and the page stays.
    w->setFocus();
    QTRY_VERIFY(w->hasFocus());
    const int still = bar->value();
    wheel(w, 1);
    QVERIFY(valueOf(w) != value);
    QCOMPARE(bar->value(), still);
}

QTEST_MAIN(TestWheelFocus)
#include "tst_wheel_focus.moc"
