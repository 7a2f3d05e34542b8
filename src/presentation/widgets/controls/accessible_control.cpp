/*
 * Answers assistive technology for the app's controls and moves the focus with the arrow keys. A
 * factory registered with Qt gives a declared control its own interface or the common one, and
 * gives plain buttons without a menu the common one; that interface asks the control first, then
 * the button, then Qt's base class. The key helpers return whether they consumed the key, so a
 * caller passes the event on only when they return false. The one piece of shared state is the key
 * probe, which replaces the action of a key press while it is set.
 */
#include "presentation/widgets/controls/accessible_control.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

// AccessibleControl is no QObject, so the button beside it is reached by dynamic_cast. A control
// that is not a button does nothing here and has to override this to act.
void AccessibleControl::accessibleActivate() {
    if (auto* button = dynamic_cast<QAbstractButton*>(this))
        button->click();
}

namespace {
// A function-local static, so it exists from its first use; an empty function means no probe.
std::function<void(QWidget*)>& keyActivationProbe() {
    static std::function<void(QWidget*)> probe;
    return probe;
}
} // namespace

bool AccessibleControl::activateByKey(QKeyEvent* event) {
    if (!Accessibility::isPressKey(event))
        return false;
    event->accept();
    // A repeat is consumed but does not act: holding Space on a switch must not flip it back and
    // forth, and the caller must not pass the repeat on either.
    if (event->isAutoRepeat())
        return true;
    if (keyActivationProbe())
        keyActivationProbe()(dynamic_cast<QWidget*>(this));
    else
        accessibleActivate();
    return true;
}

bool Accessibility::moveFocusInGrid(QWidget* cell, const QKeyEvent* event) {
    int rowStep = 0;
    int columnStep = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        columnStep = -1;
        break;
    case Qt::Key_Right:
        columnStep = 1;
        break;
    case Qt::Key_Up:
        rowStep = -1;
        break;
    case Qt::Key_Down:
        rowStep = 1;
        break;
    default:
        return false;
    }
    // Arrow keys from the keypad carry KeypadModifier, so it is ignored; with Shift, Ctrl or Alt
    // the key is left to others.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !cell->parentWidget())
        return false;
    auto* grid = qobject_cast<QGridLayout*>(cell->parentWidget()->layout());
    const int index = grid ? grid->indexOf(cell) : -1;
    if (index < 0)
        return false;
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    // Sideways in reading order (the day before the first of a row is the last of the row above), up and down
    // within the column.
    const auto step = [&] {
        // In a grid of 7 columns, Left from row 2, column 0 gives column -1, which becomes column
        // 6 of row 1. Up and Down leave the column alone, so they do not wrap.
        row += rowStep;
        column += columnStep;
        if (column < 0) {
            column = grid->columnCount() - 1;
            --row;
        } else if (column >= grid->columnCount()) {
            column = 0;
            ++row;
        }
    };
    // Empty places and cells that are hidden, disabled or out of Tab's reach are stepped over.
    // When the row runs out of the grid the loop ends with the focus where it was, and the key
    // still counts as handled.
    for (step(); row >= 0 && row < grid->rowCount(); step()) {
        QLayoutItem* item = grid->itemAtPosition(row, column);
        QWidget* next = item ? item->widget() : nullptr;
        if (next && next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}

bool Accessibility::moveFocusInList(QWidget* item, const QKeyEvent* event, Qt::Orientation along) {
    const int key = event->key();
    const bool back = along == Qt::Vertical ? key == Qt::Key_Up : key == Qt::Key_Left;
    const bool on = along == Qt::Vertical ? key == Qt::Key_Down : key == Qt::Key_Right;
    if ((!back && !on) || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // The list as it shows: the controls of the item's kind in its column (or row), in their order on the screen,
    // whatever order they were made in.
    const auto placeOf = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    // Places are compared in global coordinates because the candidates may have different parents
    // within the window.
    const QRect here = placeOf(item);
    QList<std::pair<int, QWidget*>> list;
    for (QWidget* w : item->window()->findChildren<QWidget*>()) {
        // The item itself skips the filter: it has to be in the list for its index to be found
        // below.
        if (w != item &&
            (typeid(*w) != typeid(*item) || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)))
            continue;
        const QRect there = placeOf(w);
        // The two extents must overlap across the list's direction. In a vertical list, an item
        // spanning x 0 to 99 is in line with one starting at 90, but not with one starting at 99,
        // since the comparison is strict.
        const bool inLine = along == Qt::Vertical ? there.left() < here.right() && here.left() < there.right()
                                                  : there.top() < here.bottom() && here.top() < there.bottom();
        if (inLine)
            list.append({along == Qt::Vertical ? there.center().y() : there.center().x(), w});
    }
    // Stable, so controls with the same centre keep the order findChildren gave them.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    qsizetype at = -1;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].second == item)
            at = i;
    at += back ? -1 : 1;
    // Up from the first entry gives -1 and Down from the last gives the list's size; the key is
    // consumed so that it does not act elsewhere.
    if (at < 0 || at >= list.size())
        return true;
    QWidget* next = list[at].second;
    next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // A list longer than its view scrolls along.
    for (QWidget* up = next->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(next))
            area->ensureWidgetVisible(next, 0, 0);
    return true;
}

bool Accessibility::moveFocusByPlace(QWidget* item, const QKeyEvent* event) {
    int dx = 0;
    int dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        return false;
    }
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !item->parentWidget())
        return false;
    const QPoint from = item->geometry().center();
    QWidget* best = nullptr;
    double bestScore = 0;
    // Only siblings are candidates, so geometry() of each is in the same parent's coordinates and
    // can be compared directly.
    for (QObject* child : item->parentWidget()->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w == item || typeid(*w) != typeid(*item) || !w->isVisible() || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus))
            continue;
        const QPoint to = w->geometry().center();
        // Along the key's way, the nearer first; off its line counts twice.
        const int along = dx != 0 ? (to.x() - from.x()) * dx : (to.y() - from.y()) * dy;
        const int across = std::abs(dx != 0 ? to.y() - from.y() : to.x() - from.x());
        // Drops whatever lies behind the item or level with it in the key's direction.
        if (along <= 0)
            continue;
        // For Right from (100, 100), a tile at (200, 100) scores 100 and one at (150, 140) scores
        // 50 + 2 * 40 = 130, so the tile straight ahead wins although the other is nearer. On a
        // tie the earlier child stays.
        const double score = along + 2.0 * across;
        if (!best || score < bestScore) {
            best = w;
            bestScore = score;
        }
    }
    if (best) {
        best->setFocus(Qt::TabFocusReason);
        for (QWidget* up = best->parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up);
                area && area->widget() && area->widget()->isAncestorOf(best))
                area->ensureWidgetVisible(best, 0, 0);
    }
    return true;
}

// Passing an empty function brings the controls' own actions back.
void Accessibility::setKeyActivationProbe(std::function<void(QWidget*)> probe) {
    keyActivationProbe() = std::move(probe);
}

namespace {

// What a control shows in its own labels, in their order, for a control that has no other name: a card reads as
// its title and value, a panel as the choice it shows.
QString shownTexts(const QWidget* widget) {
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        // isVisibleTo asks whether the label would show if the widget did, so the name does not
        // depend on the window being open. Labels set to rich text are left out because their text
        // is markup.
        if (!label->isVisibleTo(widget) || label->text().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        texts << label->text();
    }
    return texts.join(QStringLiteral(", "));
}

// "A && &B" loses the first sign at 2 and becomes "A & &B"; the search goes on from 3, past the
// ampersand that is kept, removes the one at 4 and ends with "A & B".
QString withoutMnemonic(QString text) {
    // "&&" is a shown ampersand; a single one marks the mnemonic's letter.
    for (qsizetype at = text.indexOf(u'&'); at >= 0 && at < text.size(); at = text.indexOf(u'&', at + 1))
        text.remove(at, 1);
    return text;
}

// Roles that hold controls rather than act themselves: they offer no press.
bool isContainer(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Grouping:
    case QAccessible::PageTabList:
    case QAccessible::PopupMenu:
    case QAccessible::MenuBar:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Pane:
    case QAccessible::ToolBar:
    case QAccessible::AlertMessage:
        return true;
    default:
        return false;
    }
}

} // namespace

// One interface for the app's own controls: those that declare what they are (AccessibleControl) and every button,
// whose Qt interface takes the name from the text alone, so that a button that only shows an icon had none.
AccessibleControlInterface::AccessibleControlInterface(QWidget* widget, AccessibleControl* control)
    : QAccessibleWidget(widget), _control(control) {}

// What a control declares wins even when it is also a button. Among plain buttons, a checkable one
// that is auto-exclusive is a radio button, since pressing it again does not clear it.
QAccessible::Role AccessibleControlInterface::role() const {
    if (_control)
        return _control->accessibleRole();
    if (QAbstractButton* b = button()) {
        if (b->isCheckable())
            return b->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
        return QAccessible::Button;
    }
    return QAccessibleWidget::role();
}

QString AccessibleControlInterface::text(QAccessible::Text kind) const {
    switch (kind) {
    case QAccessible::Name:
        return name();
    case QAccessible::Description: {
        if (!widget()->accessibleDescription().isEmpty())
            return widget()->accessibleDescription();
        // The tooltip that the name does not already say tells more about the control.
        const QString tip = widget()->toolTip();
        // An empty tooltip is contained in any name, so it gives an empty description, as does a
        // tooltip that already served as the name.
        return name().contains(tip) ? QString() : tip;
    }
    case QAccessible::Value:
        return _control ? _control->accessibleValue() : QString();
    case QAccessible::Accelerator:
        if (QAbstractButton* b = button())
            return QKeySequence::mnemonic(b->text()).toString(QKeySequence::NativeText);
        return {};
    default:
        return QAccessibleWidget::text(kind);
    }
}

QAccessible::State AccessibleControlInterface::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (QAbstractButton* b = button()) {
        state.checkable = b->isCheckable();
        state.checked = b->isChecked();
        if (auto* box = qobject_cast<QCheckBox*>(b); box && box->checkState() == Qt::PartiallyChecked)
            state.checkStateMixed = true;
        state.pressed = b->isDown();
        if (auto* push = qobject_cast<QPushButton*>(b); push && push->isDefault())
            state.defaultButton = true;
    }
    // Last, so that a control can override what was derived from the widget and the button.
    if (_control)
        _control->addAccessibleState(state);
    return state;
}

QStringList AccessibleControlInterface::actionNames() const {
    QStringList names;
    const QAccessible::Role r = role();
    // A disabled control and a container offer no press, but keep the actions Qt's base class
    // lists, such as taking the focus.
    if (widget()->isEnabled() && !isContainer(r)) {
        const bool toggles = r == QAccessible::CheckBox || r == QAccessible::RadioButton;
        names << (toggles ? toggleAction() : pressAction());
    }
    return names + QAccessibleWidget::actionNames();
}

void AccessibleControlInterface::doAction(const QString& action) {
    if (action != pressAction() && action != toggleAction())
        return QAccessibleWidget::doAction(action);
    if (!widget()->isEnabled())
        return;
    // This path does not look at the key probe: a press from assistive technology runs the action
    // even while a probe is set.
    if (_control)
        _control->accessibleActivate();
    else if (QAbstractButton* b = button())
        b->click();
}

QStringList AccessibleControlInterface::keyBindingsForAction(const QString& action) const {
    if (action == pressAction() || action == toggleAction())
        return {QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText)};
    return QAccessibleWidget::keyBindingsForAction(action);
}

QAbstractButton* AccessibleControlInterface::button() const {
    return qobject_cast<QAbstractButton*>(object());
}

// The first source that is not empty wins, from the most deliberate to the most general. The texts
// inside the control come last because they need a search through its children.
QString AccessibleControlInterface::name() const {
    if (!widget()->accessibleName().isEmpty())
        return widget()->accessibleName();
    if (_control) {
        const QString label = _control->accessibleLabel();
        if (!label.isEmpty())
            return label;
    }
    if (QAbstractButton* b = button(); b && !b->text().isEmpty())
        return withoutMnemonic(b->text());
    // A label that names the control as its buddy.
    const QString labelled = QAccessibleWidget::text(QAccessible::Name);
    if (!labelled.isEmpty())
        return labelled;
    if (!widget()->toolTip().isEmpty())
        return widget()->toolTip();
    return shownTexts(widget());
}

namespace {

// Returning null passes the object on to the next factory, in the end Qt's own. A returned
// interface belongs to Qt's accessibility cache, which deletes it.
QAccessibleInterface* appControls(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // A cross-cast from the QObject side to the other base class; it is null for widgets that
    // declare nothing.
    if (auto* control = dynamic_cast<AccessibleControl*>(object)) {
        if (QAccessibleInterface* own = control->createAccessibleInterface())
            return own;
        return new AccessibleControlInterface(widget, control);
    }
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button)
        return nullptr;
    // A button that opens a menu keeps Qt's interface, which knows the menu as its child.
    auto* tool = qobject_cast<QToolButton*>(button);
    auto* push = qobject_cast<QPushButton*>(button);
    if ((tool && tool->menu()) || (push && push->menu()))
        return nullptr;
    return new AccessibleControlInterface(widget, nullptr);
}

} // namespace

void Accessibility::install() {
    QAccessible::installFactory(&appControls);
}

// The set bits of `changed` say which states changed, not their new values. Listeners read those
// through state(), so the control must already hold its new state when this is called.
void Accessibility::notifyState(QWidget* control, QAccessible::State changed) {
    if (!QAccessible::isActive())
        return;
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}

void Accessibility::notifyNameChanged(QWidget* control) {
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

// The keypad's Enter carries KeypadModifier and still counts, while Shift+Space does not.
// Auto-repeat is not filtered here; activateByKey does that.
bool Accessibility::isPressKey(const QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}
