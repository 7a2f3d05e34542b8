#pragma once

#include <QColor>

// The colours of the day cells, read from the preferences by the page.
struct MonthCalendarColors {
    QColor holiday = QColor::fromRgba(0xFFFFEBEE);
    QColor today = QColor::fromRgba(0xFFFFFDE7);
    QColor normalRow = QColor::fromRgba(0xFFFAFAFA);
    QColor alternateRow = QColor::fromRgba(0xFFF5F5F5);
    QColor gridLine = QColor::fromRgba(0xFFE0E0E0);
};
