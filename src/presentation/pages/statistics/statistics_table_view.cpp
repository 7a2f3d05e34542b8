#include "presentation/pages/statistics/statistics_table_view.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"

StatisticsTableView::StatisticsTableView(ThemeProvider& theme, QWidget* parent)
    : QTableView(parent), _header(new StatisticsHeaderView(this)), _delegate(new StatisticsCellDelegate(this)) {
    setHorizontalHeader(_header);
    // The table view turns the indicator off when it takes a header; the arrow belongs to the sorted column.
    _header->setSortIndicatorShown(true);
    setItemDelegate(_delegate);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(48);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab reaches it, so that the arrow keys go through its rows and columns.
    setFocusPolicy(Qt::TabFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    connect(&theme, &ThemeProvider::changed, this, [this] {
        viewport()->update();
        _header->viewport()->update();
    });
}
