/*
 * Paints a picture with a hairline edge and, for the current theme, an outer ring; a static helper
 * makes the rounded square pictures.
 */
#include "presentation/pages/settings/theme_preview.h"

#include "core/theme/neumorphic_constants.h"

#include <QPainter>
#include <QPainterPath>

ThemePreview::ThemePreview(const QPixmap& picture, QWidget* parent) : QWidget(parent), _picture(picture) {
    // The ring's room is always reserved, so marking a theme current does not move the layout: a
    // 100 pixel picture gives a 110 pixel widget.
    setFixedSize(picture.width() + 2 * ringRoom, picture.height() + 2 * ringRoom);
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThemePreview::setCurrent(bool current) {
    _current = current;
    update();
}

void ThemePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF image = QRectF(rect()).adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
    painter.drawPixmap(image.topLeft(), _picture);
    QColor edge = NeumorphicConstants::getTextColor();
    edge.setAlphaF(0.3);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(edge, 1));
    painter.drawRoundedRect(image.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (_current) {
        painter.setPen(QPen(NeumorphicConstants::accentColor, 3));
        // A pen 3 wide, centred 1.5 inside the border, fills the outer 3 pixels and leaves 2 free
        // before the picture.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 15, 15);
    }
}

QPixmap ThemePreview::rounded(const QString& path, int size) {
    QPixmap source(path);
    QPixmap result(size, size);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), 12, 12);
    painter.setClipPath(clip);
    if (!source.isNull()) {
        // The shorter side is fitted and the overflow centred: 200 x 100 at size 100 stays 200
        // wide, is drawn from x = -50, and the clip cuts both ends.
        const QPixmap scaled = source.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawPixmap((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    } else {
        painter.fillRect(QRect(0, 0, size, size), QColor(0x9E, 0x9E, 0x9E));
    }
    return result;
}
