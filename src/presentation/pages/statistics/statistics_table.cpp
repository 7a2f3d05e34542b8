/*
 * Measures and paints a three-column table with its own header, cells and name widgets. The header
 * and the cell delegate each hold a copy of the same column paddings, and both copies must be set
 * together or labels and values no longer line up. Where a name widget lies over a cell, the
 * delegate leaves out the text and draws just the divider. Colours are fetched at paint time, so a
 * theme change needs no more than a repaint.
 */
#include "presentation/pages/statistics/statistics_table.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"

#include "presentation/widgets/painting/material_icons.h"
#include <QPainter>

namespace {

// Room for the 16 px sort arrow and a gap of 2; measuring and painting both use it, so they agree.
constexpr int kArrowRoom = 18;

QColor divider() {
    QColor c = NeumorphicConstants::getTextColor();
    c.setAlphaF(0.12);
    return c;
}

} // namespace

// With a spacing of 24 and a margin of 16, left is {16, 12, 12} and right is {12, 12, 16}:
// neighbouring columns are 12 + 12 = 24 apart.
StatisticsColumnPadding StatisticsColumnPadding::of(const StatisticsLayout& layout) {
    const double half = layout.columnSpacing() / 2;
    const double margin = layout.horizontalMargin();
    return {{margin, half, half}, {half, half, margin}};
}

// Clickable sections are what makes the header emit sectionClicked. Fixed sections can't be
// dragged; their widths come from code.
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

// Fixes the height at 56 whatever the font; the width stays the base class's.
QSize StatisticsHeaderView::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    s.setHeight(56);
    return s;
}

// Measures in bold, as paintSection draws. The arrow's room is counted for unsorted columns too,
// so moving the sort never needs a wider column. Without a model the result is just that room.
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
    // The remainder keeps the index inside the three paddings.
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
        // With inner ending at 200 and a label 60 wide, the text starts at 140 and the arrow
        // covers 122 to 138, 2 px before it.
        textRect.setLeft(inner.right() - textWidth);
        arrowRect = QRectF(textRect.left() - kArrowRoom, inner.top(), kArrowRoom - 2, inner.height());
    } else {
        // A long name header gives way to the arrow: in 100 px a label of 95 gets 82, and the
        // arrow fits in 84 to 100.
        textRect.setWidth(std::min(textWidth, inner.width() - kArrowRoom));
        arrowRect = QRectF(textRect.right() + 2, inner.top(), kArrowRoom - 2, inner.height());
    }
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, label);
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        const IconData arrow = sortIndicatorOrder() == Qt::AscendingOrder ? Icons::arrow_upward : Icons::arrow_downward;
        MaterialIcons::paint(*painter, arrowRect, arrow, NeumorphicConstants::getTextColor(), 16);
    }
    painter->setPen(divider());
    // Drawn over the full section, not the padded part, so the lines of neighbouring sections join
    // into one.
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

void StatisticsCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    painter->save();
    painter->setPen(divider());
    // Comes before the test for a name widget, so the divider runs under those cells as well.
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    const int column = index.column() % 3;
    const QRectF inner = QRectF(option.rect).adjusted(_padding.left[column], 0, -_padding.right[column], 0);
    // The cast is unchecked: this delegate may be used only in item views. A widget on the name
    // cell shows the name itself, and painting it here too would double the text.
    const bool covered =
        column == 0 && option.widget && static_cast<const QAbstractItemView*>(option.widget)->indexWidget(index);
    if (!covered) {
        painter->setFont(option.font);
        painter->setPen(NeumorphicConstants::getTextColor());
        const QString text = index.data(Qt::DisplayRole).toString();
        // Only names are shortened; a number cut with an ellipsis would be misleading.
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
    // Rounded up, since cutting 83.2 to 83 could clip the text. The height equals the view's row
    // height of 48.
    return {int(std::ceil(width)), 48};
}

StatisticsNameCell::StatisticsNameCell(QWidget* avatar, QString name, double leftPadding, double rightPadding,
                                       QWidget* parent)
    : QWidget(parent), _avatar(avatar), _name(std::move(name)), _left(leftPadding), _right(rightPadding) {
    // The cell becomes the picture's parent, so the picture is destroyed with it. The 4 px centre
    // a picture 40 high in a row of 48.
    _avatar->setParent(this);
    _avatar->move(int(_left), 4);
    setAttribute(Qt::WA_TranslucentBackground);
}

void StatisticsNameCell::paintEvent(QPaintEvent*) {
    _avatar->move(int(_left), (height() - _avatar->height()) / 2);
    QPainter painter(this);
    painter.setPen(NeumorphicConstants::getTextColor());
    // In a cell 300 wide with paddings 16 and 12 and a picture of 40, the name starts at 16 + 40 +
    // 12 = 68 and has 220 px.
    const QRectF text(_left + _avatar->width() + gap, 0, width() - _left - _avatar->width() - gap - _right, height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(_name, Qt::ElideRight, int(text.width())));
}

StatisticsTableView::StatisticsTableView(ThemeProvider& theme, QWidget* parent)
    : QTableView(parent), _header(new StatisticsHeaderView(this)), _delegate(new StatisticsCellDelegate(this)) {
    setHorizontalHeader(_header);
    // The table view turns the indicator off when it takes a header; the arrow belongs to the sorted column.
    _header->setSortIndicatorShown(true);
    // A view doesn't own its delegate; this one is freed as a child of the view.
    setItemDelegate(_delegate);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(48);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // The header has a viewport of its own, which a repaint of the table's doesn't reach, so both
    // are updated.
    connect(&theme, &ThemeProvider::changed, this, [this] {
        viewport()->update();
        _header->viewport()->update();
    });
}
