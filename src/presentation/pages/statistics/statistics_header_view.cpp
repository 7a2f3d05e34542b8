#include "presentation/pages/statistics/statistics_header_view.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/statistics/statistics_cell_delegate.h"
#include "presentation/pages/statistics/statistics_table_model.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QPainter>

namespace {

constexpr int kArrowRoom = 18;

} // namespace

StatisticsHeaderView::StatisticsHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void StatisticsHeaderView::setPadding(const StatisticsColumnPadding& padding) {
    _padding = padding;
    viewport()->update();
}

QSize StatisticsHeaderView::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    s.setHeight(56);
    return s;
}

int StatisticsHeaderView::labelWidth(int section) const {
    QFont f = font();
    f.setBold(true);
    const QString label = model() ? model()->headerData(section, Qt::Horizontal).toString() : QString();
    return QFontMetrics(f).horizontalAdvance(label) + kArrowRoom;
}

void StatisticsHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!model())
        return;
    painter->save();
    const QRectF inner =
        QRectF(rect).adjusted(_padding.left[logicalIndex % 3], 0, -_padding.right[logicalIndex % 3], 0);
    const bool numeric = logicalIndex > 0;
    QFont f = font();
    f.setBold(true);
    painter->setFont(f);
    painter->setPen(NeumorphicConstants::getTextColor());
    const QString label = model()->headerData(logicalIndex, Qt::Horizontal).toString();
    const double textWidth = QFontMetricsF(f).horizontalAdvance(label);
    // Numbers are right-aligned, so their arrow comes before the label; the name's after it.
    QRectF textRect = inner;
    QRectF arrowRect;
    if (numeric) {
        textRect.setLeft(inner.right() - textWidth);
        arrowRect = QRectF(textRect.left() - kArrowRoom, inner.top(), kArrowRoom - 2, inner.height());
    } else {
        textRect.setWidth(std::min(textWidth, inner.width() - kArrowRoom));
        arrowRect = QRectF(textRect.right() + 2, inner.top(), kArrowRoom - 2, inner.height());
    }
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, label);
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        const IconData arrow = sortIndicatorOrder() == Qt::AscendingOrder ? Icons::arrow_upward : Icons::arrow_downward;
        MaterialIcons::paint(*painter, arrowRect, arrow, NeumorphicConstants::getTextColor(), 16);
    }
    painter->setPen(StatisticsCellDelegate::dividerColor());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}
