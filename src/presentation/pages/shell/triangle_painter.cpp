/*
 * Fills the triangle below a square's falling diagonal; for 50 by 50 its corners are (0, 50), (50,
 * 50) and (0, 0).
 */
#include "presentation/pages/shell/triangle_painter.h"

#include <QPainter>
#include <QPainterPath>

void TrianglePainter::paint(QPainter& painter, const QSizeF& size) {
    QPainterPath path;
    path.moveTo(0, size.height());
    path.lineTo(size.width(), size.height());
    path.lineTo(0, 0);
    path.closeSubpath();
    // Keeps the render hint from leaking into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, color());
    painter.restore();
}
