#pragma once

#include "presentation/pages/shell/menu_model.h"
#include "presentation/widgets/controls/accessible_control.h"

#include <QAbstractButton>

// One row of the navigation drawer: the entry's icon before its label; a group's row carries an arrow. It is a menu
// item, a group's expandable; Tab, Up and Down go from row to row, Space and Return choose.
class DrawerRow : public QAbstractButton, public AccessibleControl {
    Q_OBJECT
public:
    DrawerRow(const MenuEntry& entry, int indent, QWidget* parent = nullptr);

    const MenuEntry& entry() const { return _entry; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return _expanded; }
    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::MenuItem; }
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    MenuEntry _entry;
    int _indent;
    bool _expanded = false;
};
