/*
 * Turns the layout's spacing and margin into paddings for each column.
 */
#include "presentation/pages/statistics/statistics_column_padding.h"

// Neighbouring halves add up to one full spacing: spacing 56 and margin 24 give left 24, 28, 28
// and right 28, 28, 24.
StatisticsColumnPadding StatisticsColumnPadding::of(const StatisticsLayout& layout) {
    const double half = layout.columnSpacing() / 2;
    const double margin = layout.horizontalMargin();
    return {{margin, half, half}, {half, half, margin}};
}
