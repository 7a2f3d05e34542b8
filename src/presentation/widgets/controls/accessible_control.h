#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QWidget;

// What a control that paints itself tells assistive technology (a screen reader, accerciser): the role it plays,
// the name it goes by, its state beyond what every widget has (enabled, focused, shown) and the action that a
// click, Space and Return run. A custom control declares it by inheriting this beside QWidget; the app's one
// accessibility factory (Accessibility::install) answers for it. Buttons need not declare it: the factory answers for
// every QAbstractButton, named by its text or else by its tooltip, checkable ones as check boxes.
class AccessibleControl {
public:
    virtual QAccessible::Role accessibleRole() const = 0;
    // The label the user sees. Empty: the widget's accessible name, a buddy label, its tooltip (an icon's button),
    // else the texts it shows (the labels inside it).
    virtual QString accessibleLabel() const { return {}; }
    virtual QString accessibleValue() const { return {}; }
    // The control's own state on top of the widget's: checkable and checked, selected, expanded...
    virtual void addAccessibleState(QAccessible::State& state) const { Q_UNUSED(state) }
    // What a click does, for assistive technology's press and toggle; a button's default is its click.
    virtual void accessibleActivate();
    // A control that is more than one thing to assistive technology (a table and its cells) answers with an interface
    // of its own, made anew on each call; none: the factory's interface for a control of one piece.
    virtual QAccessibleInterface* createAccessibleInterface() { return nullptr; }

protected:
    ~AccessibleControl() = default;
    // For keyPressEvent: Space, Return or Enter run the action (once for a held key); false for any other key.
    bool activateByKey(QKeyEvent* event);
};

// The factory's interface for a declared control or a button: its role, name, description, value, state and the
// press or toggle action. A control whose interface says more (a table's cell) builds on it.
class AccessibleControlInterface : public QAccessibleWidget {
public:
    AccessibleControlInterface(QWidget* widget, AccessibleControl* control);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString& action) const override;

protected:
    QString name() const;

private:
    QAbstractButton* button() const;

    AccessibleControl* _control;
};

namespace Accessibility {

// Installs the factory. Qt tries it before its own, which the application object installs, so it belongs after that
// and before the first widget is asked for its interface (Qt keeps the first answer). Again is harmless.
void install();

// A state of the control changed (a switch flipped, a tab chosen): assistive technology hears it.
void notifyState(QWidget* control, QAccessible::State changed);
void notifyNameChanged(QWidget* control);

// Space, Return or Enter without a modifier: the keys that press a control (a held key repeats them).
bool isPressKey(const QKeyEvent* event);

// The arrow keys on a cell of a grid (a QGridLayout of its parent: days, hours, colours): the focus goes to the next
// cell that way which takes it, sideways on to the next row; at the grid's edge it stays. False for any other key,
// or outside a grid.
bool moveFocusInGrid(QWidget* cell, const QKeyEvent* event);

// The arrow keys along a list (Up and Down; Left and Right for a row of entries): the focus goes to the control of the
// same kind above or below (before or after) this one in its column (row) of the window that Tab reaches, and the
// scroll areas around it follow; at the list's end it stays. False for any other key.
bool moveFocusInList(QWidget* item, const QKeyEvent* event, Qt::Orientation along);
// The arrow keys over tiles that lie in a grid of their own making (the dashboard's): the focus goes to the nearest
// control of the same kind that way, of those shown beside the item; where there is none it stays. False for any
// other key.
bool moveFocusByPlace(QWidget* item, const QKeyEvent* event);

// For a test that walks every control and must not run what each does: while set, a press key on a declared control
// is handed to the probe instead of running the control's action. None: the keys act.
void setKeyActivationProbe(std::function<void(QWidget* control)> probe);

} // namespace Accessibility
