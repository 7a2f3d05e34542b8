#include "presentation/widgets/controls/vertical_scroll_area.h"

VerticalScrollArea::VerticalScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
