#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <string>

// A small JPEG picture of one colour as an upload's base64_image: a data URL.
inline std::string jpegDataUrl(const QColor& color = Qt::red) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return "data:image/jpeg;base64," + buffer.data().toBase64().toStdString();
}
