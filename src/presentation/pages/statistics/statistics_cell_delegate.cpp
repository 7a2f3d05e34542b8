/*
 * Paints and measures table cells by their column's role: name on the left, two right-aligned
 * columns after it. Both paint() and sizeHint() use the same paddings, so setPadding() has to come
 * before the columns are measured.
 */
#include "presentation/pages/statistics/statistics_cell_delegate.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/statistics/statistics_table_model.h"

#include <QAbstractItemView>
#include <QPainter>

QColor StatisticsCellDelegate::dividerColor() {
    QColor c = NeumorphicConstants::getTextColor();
    c.setAlphaF(0.12);
    return c;
}

void StatisticsCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    painter->save();
    painter->setPen(dividerColor());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    // The remainder keeps the index within the three paddings: column 4 is treated like column 1.
    const int column = index.column() % 3;
    const QRectF inner = QRectF(option.rect).adjusted(_padding.left[column], 0, -_padding.right[column], 0);
    // A widget set on a name cell shows in place of the text, which would otherwise be drawn
    // beneath it. The cast requires the delegate to be used in an item view.
    const bool covered =
        column == 0 && option.widget && static_cast<const QAbstractItemView*>(option.widget)->indexWidget(index);
    if (!covered) {
        painter->setFont(option.font);
        painter->setPen(NeumorphicConstants::getTextColor());
        const QString text = index.data(Qt::DisplayRole).toString();
        const QString shown =
            column == 0 ? QFontMetricsF(option.font).elidedText(text, Qt::ElideRight, inner.width()) : text;
        painter->drawText(inner, int(Qt::AlignVCenter | (column == 0 ? Qt::AlignLeft : Qt::AlignRight)), shown);
    }
    painter->restore();
}

QSize StatisticsCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int column = index.column() % 3;
    const QString text = index.data(Qt::DisplayRole).toString();
    const double width =
        QFontMetricsF(option.font).horizontalAdvance(text) + _padding.left[column] + _padding.right[column];
    // Rounded up so the text is not short of a fraction of a pixel: 61.2 becomes 62.
    return {int(std::ceil(width)), 48};
}
