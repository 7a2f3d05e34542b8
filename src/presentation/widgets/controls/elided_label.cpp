/*
 * Draws the text itself on one line, elided to the contents width at each paint; text() keeps the
 * whole string.
 */
#include "presentation/widgets/controls/elided_label.h"

#include <QPainter>

QSize ElidedLabel::minimumSizeHint() const {
    // Width 0 lets a layout squeeze the label below its text's width.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect box = contentsRect();
    painter.drawText(box, int(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
}
