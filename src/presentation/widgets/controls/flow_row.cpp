/*
 * Lays its items out in lines that wrap at the available width. Measuring for heightForWidth() and
 * placing for setGeometry() both run through arrange(), so the height promised and the lines
 * placed follow the same rules. Empty items, such as hidden widgets, take neither room nor
 * spacing. The layout owns its items until takeAt() hands one to the caller.
 */
#include "presentation/widgets/controls/flow_row.h"

#include <QWidget>

#include <algorithm>

FlowRow::FlowRow(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent), _horizontal(horizontalSpacing), _vertical(verticalSpacing) {
    if (!parent)
        setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow() {
    qDeleteAll(_items);
}

void FlowRow::addItem(QLayoutItem* item) {
    _items.append(item);
}

QLayoutItem* FlowRow::takeAt(int index) {
    // An index out of range must give null: callers empty a layout by taking items until none
    // comes back.
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int FlowRow::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize FlowRow::sizeHint() const {
    QSize size;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        size.setWidth(size.width() + (size.width() > 0 ? _horizontal : 0) + hint.width());
        size.setHeight(std::max(size.height(), hint.height()));
    }
    const QMargins m = contentsMargins();
    return size.grownBy(m);
}

QSize FlowRow::minimumSize() const {
    QSize size;
    // The widest single item sets the minimum width, since lines can wrap down to one item each.
    for (const QLayoutItem* item : _items)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    const QMargins m = contentsMargins();
    return size.grownBy(m);
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int FlowRow::arrange(const QRect& rect, bool place) const {
    // Lines first, then each line placed: centring needs a line's width.
    struct Line {
        QList<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };
    QList<Line> lines(1);
    for (QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        Line* line = &lines.last();
        // The first item of a line is never wrapped, so one wider than rect still gets a line. At
        // width 100 with spacing 8, items of 50, 40 and 30 make lines of 98 and 30.
        if (!line->items.isEmpty() && line->width + _horizontal + hint.width() > rect.width()) {
            lines.append(Line());
            line = &lines.last();
        }
        line->width += (line->items.isEmpty() ? 0 : _horizontal) + hint.width();
        line->height = std::max(line->height, hint.height());
        line->items.append(item);
    }
    int y = rect.y();
    for (const Line& line : lines) {
        if (line.items.isEmpty())
            continue;
        // A line wider than rect starts at the left edge instead of at a negative offset.
        int x = rect.x() + (_centred ? std::max(0, (rect.width() - line.width) / 2) : 0);
        if (place)
            for (QLayoutItem* item : line.items) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(x, y + (line.height - hint.height()) / 2), hint));
                x += hint.width() + _horizontal;
            }
        y += line.height + _vertical;
    }
    // Takes off the spacing added after the last line: two lines of 20 with spacing 6 bring y to
    // 52, and the height is 46.
    return y == rect.y() ? 0 : y - _vertical - rect.y();
}
