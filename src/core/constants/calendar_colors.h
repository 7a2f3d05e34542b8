#pragma once

#include <QColor>

// The two fixed colours of the planning boards.
class CalendarColors {
public:
    // Light green at opacity 0.3: a board cell while an engagement is dragged over it.
    static QColor dragTargetHighlight() { return QColor::fromRgba(0x4D8BC34A); }
    // Text of inactive resources.
    static QColor inactiveText() { return QColor::fromRgba(0xFF757575); }
};
