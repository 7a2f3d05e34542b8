#pragma once

#include "presentation/pages/statistics/statistics_column_padding.h"

#include <QColor>
#include <QStyledItemDelegate>

// Paints the cells' texts inside the column paddings, the name elided to one line, and a divider under each row.
class StatisticsCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setPadding(const StatisticsColumnPadding& padding) { _padding = padding; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The line under each row, also under the header.
    static QColor dividerColor();

private:
    StatisticsColumnPadding _padding;
};
