#pragma once

#include "presentation/pages/shell/menu_model.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QAbstractButton;

// The pop-up of a group button: its entries as icon and label in the text colour, dividers as thin lines, the
// logout in red. A choice emits chosen(value) and closes it; closing it otherwise emits nothing.
class GroupMenuPopup : public QWidget {
    Q_OBJECT
public:
    GroupMenuPopup(const QList<MenuEntry>& entries, QWidget* parent = nullptr);

    // The rows as shown: labels, "—" for a divider.
    QStringList shownItems() const;
    QAbstractButton* item(const QString& label) const;

signals:
    void chosen(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<QWidget*> _rows;
};
