/*
 * Looks a picture up in the pixmap cache and, on a miss, has the callback draw it, stores it and
 * returns it.
 */
#include "presentation/widgets/painting/kept_look.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QWidget>

namespace {
qint64 drawnLooks = 0;
} // namespace

qint64 KeptLook::drawn() {
    return drawnLooks;
}

QPixmap KeptLook::of(const QWidget& widget, const QString& key, const std::function<void(QPainter&)>& draw) {
    const qreal ratio = widget.devicePixelRatioF();
    const QString fullKey = QString::asprintf("%dx%d@%g:", widget.width(), widget.height(), ratio) + key;
    QPixmap look;
    if (QPixmapCache::find(fullKey, &look))
        return look;
    // Sized in device pixels: 120 by 40 at ratio 1.5 makes 180 by 60, while draw still works in
    // widget coordinates.
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The painter must end before the image is moved from.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    look = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(fullKey, look);
    ++drawnLooks;
    return look;
}
