#pragma once

#include "presentation/pages/shell/menu_model.h"
#include "presentation/widgets/controls/accessible_control.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAbstractButton;

// The pop-up of a group button: its entries as icon and label in the text colour, dividers as thin lines, the
// logout in red. A choice emits chosen(value) and closes it; closing it otherwise emits nothing. Drawn inside the
// window (its rounded corners over the page, not over a black square where no compositor runs); a click beside it
// closes it. It is a pop-up menu of menu items: the focus starts on the first, Tab and the arrow keys go round them,
// Space and Return choose, Escape closes.
class GroupMenuPopup : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    GroupMenuPopup(const QList<MenuEntry>& entries, QWidget* parent = nullptr);

    // The rows as shown: labels, "—" for a divider.
    // Shows it under the anchor, over everything else of the anchor's window, with the focus.
    void openBelow(QWidget* anchor);
    QStringList shownItems() const;
    QAbstractButton* item(const QString& label) const;

    QAccessible::Role accessibleRole() const override { return QAccessible::PopupMenu; }

signals:
    void chosen(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QList<QWidget*> _rows;
    QPointer<QWidget> _returnFocus;
};
