#pragma once

#include "presentation/pages/statistics/statistics_layout.h"

#include <array>

// The paddings of the three columns: the table's edge margin outside, half the column spacing inside.
struct StatisticsColumnPadding {
    std::array<double, 3> left{};
    std::array<double, 3> right{};
    static StatisticsColumnPadding of(const StatisticsLayout& layout);
};
