#include "presentation/pages/statistics/statistics_layout.h"

double StatisticsLayout::columnSpacing() const {
    if (panelWidth > 800)
        return panelWidth * 0.15;
    return isNarrow() ? 20 : 56;
}

int StatisticsLayout::narrowNameWidth() const {
    return isNarrow() ? int(windowWidth * 0.35) : 0;
}
