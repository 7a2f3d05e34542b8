// A walk over every page and dialog of the gallery, the way a user of the keyboard or of a screen reader meets
// them: every widget that reacts to input says what it is (a role other than a plain client area, a name), is
// reached by Tab (a cell of the boards' and the month's tables by the arrow keys, from the table's one Tab stop),
// shows the focus and acts on Space. The themes take turns over the entries, so that the walk stays as short as one
// pass over the gallery while every theme is walked.
#include "gallery.h"

#include "presentation/widgets/controls/accessible_control.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// The class as C++ names it (the nearest Qt meta-object is QWidget for a class without Q_OBJECT).
QString className(const QObject* object) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
    QString name = status == 0 ? QString::fromLatin1(demangled) : QString::fromLatin1(typeid(*object).name());
    std::free(demangled);
    return name.remove(QStringLiteral("(anonymous namespace)::"));
}

// The widgets that react to input without being a control of their own, each with its reason.
struct Exception {
    const char* className;
    const char* reason;
};
const Exception exceptions[] = {
    {"QScrollBar", "a scroll bar: the wheel and the keys of the area it scrolls move it"},
    {"QSlider", "Qt's own slider: its role, value and arrow keys are Qt's"},
    {"QHeaderView", "a table's column headers: the table reads them as its header cells; a header sorts by pointer"},
    {"NeumorphicDialogBase", "a dialog's barrier: a click beside the panel closes it, as Escape does"},
    {"PopupCatcher", "the unseen cover under an open pop-up: a click beside it closes it, as Escape does"},
    {"SideDrawer", "the barrier beside an open drawer: a click on it closes the drawer, as Escape does"},
    {"DashboardGrid", "drag-only: it carries a lifted tile to its new place; Tab reaches the tiles themselves"},
    {"NoticeBar", "a notice: it goes by itself, a click only hurries it"},
};

// The reason when the widget is one of the exceptions.
const char* exceptionFor(const QWidget* widget) {
    const QString name = className(widget);
    for (const Exception& e : exceptions)
        if (name == QLatin1String(e.className) || widget->inherits(e.className))
            return e.reason;
    return nullptr;
}

// One of the app's tables of cells (a planning board, the month): a control of its own whose places the arrow keys
// reach.
bool isOwnTable(QWidget* widget) {
    if (!dynamic_cast<AccessibleControl*>(widget))
        return false;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface && iface->tableInterface();
}

// The table a widget is a cell of, or lies in (a day's chip): the arrow keys reach it from the table's Tab stop.
QWidget* tableOf(QWidget* widget, const QWidget* top) {
    for (QWidget* up = widget->parentWidget(); up && up != top; up = up->parentWidget())
        if (isOwnTable(up))
            return up;
    return nullptr;
}

// Tab reaches the table itself or one of its cells, the one the arrow keys go on from.
bool hasTabStop(const QWidget* table) {
    if (table->focusPolicy() & Qt::TabFocus)
        return true;
    for (const QWidget* w : table->findChildren<QWidget*>())
        if (w->isVisibleTo(table) && (w->focusPolicy() & Qt::TabFocus))
            return true;
    return false;
}

// The pointer never reaches a widget inside one that lets it through.
bool letsPointerThrough(const QWidget* widget, const QWidget* top) {
    for (const QWidget* w = widget; w && w != top; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents))
            return true;
    return false;
}

bool isTextOrQtInput(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

bool hasPressAction(QAccessibleInterface* iface) {
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    if (!actions)
        return false;
    const QStringList names = actions->actionNames();
    return names.contains(QAccessibleActionInterface::pressAction()) ||
           names.contains(QAccessibleActionInterface::toggleAction());
}

// A ring that shows: more than a few pixels (the smallest controls' rings have about a hundred).
constexpr int minRingPixels = 24;

int changedPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return a.width() * a.height();
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return changed;
}

// A scroll area's viewport takes the area's input: the area is what is walked.
bool isViewport(const QWidget* w) {
    auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    return area && area->viewport() == w;
}

} // namespace

class GalleryWalk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { _setup = std::make_unique<Gallery::Setup>(); }

    void everyControlSaysWhatItIs_data();
    void everyControlSaysWhatItIs();

private:
    std::unique_ptr<Gallery::Setup> _setup;
};

void GalleryWalk::everyControlSaysWhatItIs_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("theme");
    const AppCustomTheme themes[] = {AppCustomTheme::white, AppCustomTheme::grey, AppCustomTheme::black,
                                     AppCustomTheme::carbon};
    const QList<Gallery::Entry>& entries = Gallery::entries();
    for (int i = 0; i < entries.size(); ++i) {
        const AppCustomTheme theme = themes[i % 4];
        QTest::addRow("%s_%s", qPrintable(entries[i].name), qPrintable(AppCustomThemes::name(theme)))
            << i << int(theme);
    }
}

void GalleryWalk::everyControlSaysWhatItIs() {
    QFETCH(int, index);
    QFETCH(int, theme);
    _setup->setTheme(AppCustomTheme(theme));
    const std::unique_ptr<QWidget> page(Gallery::backdrop(Gallery::entries().at(index), AppCustomTheme(theme)));
    // The focus is shown only in the active window.
    QApplication::setActiveWindow(page.get());
    QTRY_VERIFY_WITH_TIMEOUT(page->isActiveWindow(), 30000);

    QList<QPointer<QWidget>> widgets;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (w->isVisibleTo(page.get()) && !w->isWindow() && !isViewport(w) && !exceptionFor(w) &&
            !letsPointerThrough(w, page.get()))
            widgets << w;

    QStringList problems;
    const auto describe = [](QWidget* w) {
        QString text = className(w);
        if (!w->objectName().isEmpty())
            text += QStringLiteral(" \"%1\"").arg(w->objectName());
        if (QWidget* holder = w->parentWidget())
            text += QStringLiteral(" in ") + className(holder);
        return text;
    };
    QList<QPointer<QWidget>> plain;
    QPointer<QWidget> probed;
    Accessibility::setKeyActivationProbe([&probed](QWidget* control) { probed = control; });
    for (const QPointer<QWidget>& w : std::as_const(widgets)) {
        if (!w || !w->isVisibleTo(page.get()))
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        auto* button = qobject_cast<QAbstractButton*>(w.data());
        auto* label = qobject_cast<QLabel*>(w.data());
        const bool table = isOwnTable(w);
        const bool control = dynamic_cast<AccessibleControl*>(w.data()) && (hasPressAction(iface) || table);
        const bool link = label && (label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
        if (!button && !control && !link && !isTextOrQtInput(w)) {
            // A Tab stop that is none of the kinds above takes the focus and says nothing of it (a scroll view).
            if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                problems << describe(w) + QStringLiteral(": Tab stops on it, but it is no control");
            plain << w;
            continue;
        }
        const QString what = describe(w);
        if (!iface || iface->role() == QAccessible::Client || iface->role() == QAccessible::NoRole)
            problems << what + QStringLiteral(": no role");
        else if (iface->text(QAccessible::Name).trimmed().isEmpty())
            problems << what + QStringLiteral(": no name");
        // A disabled control takes neither the focus nor keys until it is enabled.
        if (!w->isEnabled())
            continue;
        QWidget* holder = tableOf(w, page.get());
        if (table ? !hasTabStop(w)
                  : !(w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !(holder && hasTabStop(holder)))
            problems << what + QStringLiteral(": Tab does not reach it");
        if (!button && !control)
            continue;
        // A table that is no Tab stop of its own gives the focus to its cells, which are walked as controls.
        if (table && !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // The control with the focus looks otherwise than without it, in the entry's theme.
        w->setFocus(Qt::TabFocusReason);
        if (!w->hasFocus()) {
            problems << what + QStringLiteral(": does not take the focus");
        } else {
            const QImage focused = w->grab().toImage();
            w->clearFocus();
            if (changedPixels(focused, w->grab().toImage()) < minRingPixels)
                problems << what + QStringLiteral(": shows no focus");
        }
        // Space, as a user presses it; the press is taken back before it becomes a click (a button clicks when Space
        // is let go), and a declared control reports it to the probe instead of acting.
        probed = nullptr;
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(w, &space);
        if (!w)
            continue;
        if (button) {
            if (!button->isDown())
                problems << what + QStringLiteral(": Space does not press it");
            button->setDown(false);
        } else if (probed != w) {
            problems << what + QStringLiteral(": Space does not press it");
        }
    }
    Accessibility::setKeyActivationProbe({});

    // A widget that takes a press without being one of the kinds above reacts to the pointer alone. The press goes to
    // the widget's own handler (an ignored one would travel on to its parent), and is let go outside it, where no
    // widget counts it as a click.
    for (const QPointer<QWidget>& w : std::as_const(plain)) {
        if (!w || !w->isVisibleTo(page.get()) || !w->isEnabled() || letsPointerThrough(w, page.get()))
            continue;
        const QPointF centre = QRectF(w->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, w->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // A scroll area answers false: the press goes on to what holds it.
        const bool taken = static_cast<QObject*>(w.data())->event(&press) && press.isAccepted();
        if (!w)
            continue;
        const QPointF outside(-20, -20);
        QMouseEvent release(QEvent::MouseButtonRelease, outside, w->mapToGlobal(outside), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        static_cast<QObject*>(w.data())->event(&release);
        if (taken && w)
            problems << describe(w) + QStringLiteral(": takes a press, but is no control");
    }
    problems.removeDuplicates();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
}

QTEST_MAIN(GalleryWalk)
#include "tst_gallery_walk.moc"
