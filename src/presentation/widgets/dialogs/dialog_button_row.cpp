/*
 * Places buttons in right-aligned rows that wrap when the width runs out. heightForWidth and
 * setGeometry both go through arrange, the first only measuring, so the height promised is the
 * height used. The items belong to the layout from addItem until takeAt hands them back or the
 * destructor deletes them. Items that are empty, such as hidden buttons, take no room and no gap.
 */
#include "presentation/widgets/dialogs/dialog_button_row.h"

#include <QWidget>

#include <algorithm>

DialogButtonRow::DialogButtonRow(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(12);
}

DialogButtonRow::~DialogButtonRow() {
    qDeleteAll(_items);
}

void DialogButtonRow::addItem(QLayoutItem* item) {
    _items.append(item);
}

int DialogButtonRow::count() const {
    return int(_items.size());
}

QLayoutItem* DialogButtonRow::itemAt(int index) const {
    return index >= 0 && index < _items.size() ? _items[index] : nullptr;
}

QLayoutItem* DialogButtonRow::takeAt(int index) {
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

QSize DialogButtonRow::sizeHint() const {
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    // With no button shown, shown - 1 would count -1 gaps and make the width negative.
    if (shown > 1)
        width += (shown - 1) * spacing();
    const QMargins m = contentsMargins();
    return QSize(width, height).grownBy(m);
}

QSize DialogButtonRow::minimumSize() const {
    // The widest button alone on its row.
    QSize least;
    for (QLayoutItem* item : _items)
        if (!item->isEmpty())
            least = least.expandedTo(item->sizeHint());
    return least.grownBy(contentsMargins());
}

int DialogButtonRow::heightForWidth(int width) const {
    // A height of 0 is enough, as measuring reads only the top and the width of the rectangle.
    return arrange(QRect(0, 0, width, 0), false);
}

void DialogButtonRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int DialogButtonRow::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    // Rows of items, filled in order, each as wide as fits.
    QList<QList<QLayoutItem*>> rows;
    int used = 0;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const int width = item->sizeHint().width();
        // With 300 px and buttons of 120, 120 and 100, the first two use 120 + 12 + 120 = 252; the
        // third would make 364 and opens a new row. A button wider than the area still gets a row.
        if (rows.isEmpty() || (used > 0 && used + gap + width > area.width())) {
            rows.append(QList<QLayoutItem*>());
            used = 0;
        }
        used += (used > 0 ? gap : 0) + width;
        rows.last().append(item);
    }
    int y = area.top();
    for (int r = 0; r < rows.size(); ++r) {
        int rowWidth = 0;
        int rowHeight = 0;
        for (QLayoutItem* item : rows[r]) {
            rowWidth += (rowWidth > 0 ? gap : 0) + item->sizeHint().width();
            rowHeight = std::max(rowHeight, item->sizeHint().height());
        }
        if (apply) {
            // QRect::right() is left + width - 1, hence the + 1: a 252 px row in an area from 0 to
            // 299 starts at 48.
            int x = area.right() + 1 - rowWidth;
            for (QLayoutItem* item : rows[r]) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(x, y + (rowHeight - hint.height()) / 2), hint));
                x += hint.width() + gap;
            }
        }
        // Rows need no gap of their own: each button's shadow room already parts them.
        y += rowHeight;
    }
    const QMargins m = contentsMargins();
    return y - area.top() + m.top() + m.bottom();
}
