#pragma once

// The table's measures: the window's width decides narrow or wide, the panel's width the wide spacing.
struct StatisticsLayout {
    static constexpr int narrowBelow = 600;

    int windowWidth = 0;
    int panelWidth = 0;

    bool isNarrow() const { return windowWidth < narrowBelow; }
    bool showsPictures() const { return !isNarrow(); }
    // Between two columns: 20 narrow, 56 wide; over 800 of panel width, 15 % of it in both layouts.
    double columnSpacing() const;
    // Before the first column and after the last one.
    int horizontalMargin() const { return isNarrow() ? 16 : 24; }
    // The name cell's width on a narrow window (35 % of the window); 0 on a wide one, where it takes its content.
    int narrowNameWidth() const;
};
