#pragma once

#include "presentation/pages/statistics/statistics_cell_delegate.h"
#include "presentation/pages/statistics/statistics_header_view.h"

#include <QTableView>

class ThemeProvider;

// The table itself: no selection, no editing, no grid, the header taps sort through the page.
class StatisticsTableView : public QTableView {
    Q_OBJECT
public:
    explicit StatisticsTableView(ThemeProvider& theme, QWidget* parent = nullptr);
    StatisticsHeaderView* statisticsHeader() const { return _header; }
    StatisticsCellDelegate* cellDelegate() const { return _delegate; }

private:
    StatisticsHeaderView* _header;
    StatisticsCellDelegate* _delegate;
};
