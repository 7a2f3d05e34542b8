#pragma once

#include "presentation/pages/shell/menu_model.h"

#include <QAbstractButton>

// One row of the navigation drawer: the entry's icon before its label; a group's row carries an arrow.
class DrawerRow : public QAbstractButton {
    Q_OBJECT
public:
    DrawerRow(const MenuEntry& entry, int indent, QWidget* parent = nullptr);

    const MenuEntry& entry() const { return _entry; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return _expanded; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MenuEntry _entry;
    int _indent;
    bool _expanded = false;
};
