#include "presentation/widgets/controls/accessible_control.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

void AccessibleControl::accessibleActivate() {
    if (auto* button = dynamic_cast<QAbstractButton*>(this))
        button->click();
}

namespace {
std::function<void(QWidget*)>& keyActivationProbe() {
    static std::function<void(QWidget*)> probe;
    return probe;
}
} // namespace

bool AccessibleControl::activateByKey(QKeyEvent* event) {
    if (!Accessibility::isPressKey(event))
        return false;
    event->accept();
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

void Accessibility::setKeyActivationProbe(std::function<void(QWidget*)> probe) {
    keyActivationProbe() = std::move(probe);
}

namespace {

// What a control shows in its own labels, in their order, for a control that has no other name: a card reads as
// its title and value, a panel as the choice it shows.
QString shownTexts(const QWidget* widget) {
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(widget) || label->text().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        texts << label->text();
    }
    return texts.join(QStringLiteral(", "));
}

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
    if (_control)
        _control->addAccessibleState(state);
    return state;
}

QStringList AccessibleControlInterface::actionNames() const {
    QStringList names;
    const QAccessible::Role r = role();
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

QAccessibleInterface* appControls(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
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

bool Accessibility::isPressKey(const QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}
