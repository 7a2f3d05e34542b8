#pragma once

#include <QRectF>
#include <QSizeF>

// Clips a sticky action bar so that its shadow may spread 50 above, to the right and below, never to the left.
class NoLeftShadowClipper {
public:
    QRectF getClip(const QSizeF& size) const {
        return QRectF(QPointF(0, -50), QPointF(size.width() + 50, size.height() + 50));
    }
    bool shouldReclip(const NoLeftShadowClipper&) const { return false; }
};
