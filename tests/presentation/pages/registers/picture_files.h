#pragma once

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTest>
#include <QtEndian>

#include <cstdint>

// Picture files for the photo pickers' refusals, made by the test itself.
namespace PictureFiles {

inline std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= std::uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray chunk(const char* type, const QByteArray& data) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray typed = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(typed), crc.data());
    return out + typed + crc;
}

inline bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A real, small PNG followed by padding up to `bytes` (readers stop at its end), as a huge photo would be.
inline bool paddedPng(const QString& path, qint64 bytes) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(0x33, 0x66, 0x99));
    if (!image.save(path, "PNG"))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return false;
    const QByteArray block(1 << 20, '\0');
    while (file.size() < bytes)
        file.write(block.constData(), std::min<qint64>(block.size(), bytes - file.size()));
    return file.size() == bytes;
}

// A PNG whose header claims width x height pixels with hardly any data behind it: decoded whole it would need
// width x height x 4 bytes.
inline bool bombPng(const QString& path, quint32 width, quint32 height) {
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // truecolour
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
                           chunk("IDAT", QByteArray::fromHex("789c030000000001")) + chunk("IEND", {});
    return write(path, png);
}

// A picture of the size, in the format.
inline bool picture(const QString& path, int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0xCC, 0x22, 0x11));
    return image.save(path, format);
}
// The refusals every photo picker makes, as `_data()` rows: the kind of file and the words of its notice.
inline void addRefusalRows() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("words");
    QTest::newRow("JPEG cut to its first third") << "cut jpeg"
                                                 << "L'immagine scelta è danneggiata o non si può leggere.";
    QTest::newRow("text named .jpg") << "text"
                                     << "Il file scelto non è un'immagine.";
}

// A real picture in the format with only the first `fraction` of its bytes kept: its header is whole, its data is
// not. Drawn with a gradient, so that every part of it holds data.
inline bool cutPicture(const QString& path, int width, int height, const char* format, double fraction) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, (x ^ y) & 0xFF));
    if (!image.save(path, format))
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.resize(qint64(file.size() * fraction));
}

// Writes the file of a refusal row into `folder`; its path, or an empty text when it could not be written.
inline QString writeRefused(const QString& file, const QString& folder) {
    const QString path = folder + QStringLiteral("/foto.jpg");
    const bool written =
        file == "cut jpeg" ? cutPicture(path, 600, 450, "JPEG", 1.0 / 3) : write(path, "Questo non è un'immagine.\n");
    return written ? path : QString();
}

} // namespace PictureFiles
