#include "presentation/widgets/controls/vertical_scroll_area.h"

VerticalScrollArea::VerticalScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the controls inside, and the view follows the one that has it; the view itself is no stop.
    setFocusPolicy(Qt::NoFocus);
}
