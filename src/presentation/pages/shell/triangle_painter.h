#pragma once

#include <QColor>
#include <QSizeF>

class QPainter;

// The offline badge's shape: the lower-left half of its square, in orange.
class TrianglePainter {
public:
    static QColor color() { return QColor(0xFF, 0x98, 0x00); }
    // Fills the path bottom-left, bottom-right, top-left of an area of that size at the painter's origin.
    static void paint(QPainter& painter, const QSizeF& size);
};
