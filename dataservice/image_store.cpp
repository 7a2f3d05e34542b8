#include "image_store.h"

#include "service_error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>

using nlohmann::ordered_json;

namespace {

const QStringList kFolders = {QStringLiteral("companies"), QStringLiteral("employees"), QStringLiteral("vehicles")};

QString requireString(const ordered_json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        throw ServiceError(400, QStringLiteral("The key '%1' must be a text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

void requireObject(const ordered_json& body) {
    if (!body.is_object())
        throw ServiceError(400, QStringLiteral("The body must be a JSON object"));
}

// "/images/<folder>/" (the trailing slash optional) to the folder name.
QString folderOfPath(const QString& path) {
    static const QRegularExpression pattern(QStringLiteral("^/images/([a-z]+)/?$"));
    const auto match = pattern.match(path);
    if (!match.hasMatch() || !kFolders.contains(match.captured(1)))
        throw ServiceError(400, QStringLiteral("Unknown image folder '%1'").arg(path));
    return match.captured(1);
}

} // namespace

ImageStore::ImageStore(const QString& rootDir) : _root(rootDir) {}

QString ImageStore::filePath(const QString& folder, const QString& fileName) const {
    static const QRegularExpression namePattern(QStringLiteral("^[0-9]{1,18}\\.[A-Za-z0-9]{1,5}$"));
    if (!kFolders.contains(folder))
        throw ServiceError(400, QStringLiteral("Unknown image folder '%1'").arg(folder));
    if (!namePattern.match(fileName).hasMatch())
        throw ServiceError(400, QStringLiteral("Bad picture name '%1'").arg(fileName));
    return QDir(_root).filePath(folder + u'/' + fileName);
}

QString ImageStore::upload(const ordered_json& body) {
    requireObject(body);
    const QString folder = folderOfPath(requireString(body, "path"));
    const QString fileName = requireString(body, "filename");
    const QString target = filePath(folder, fileName);

    QString data = requireString(body, "base64_image");
    static const QRegularExpression dataUrl(QStringLiteral("^data:[A-Za-z0-9.+/-]*;base64,"));
    data.remove(dataUrl);
    const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw ServiceError(400, QStringLiteral("base64_image is not valid Base64"));

    std::optional<int> maxWidth;
    if (const auto it = body.find("maxWidth"); it != body.end() && !it->is_null()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 1 || it->get<std::int64_t>() > 10000)
            throw ServiceError(400, QStringLiteral("maxWidth must be a positive integer"));
        maxWidth = int(it->get<std::int64_t>());
    }
    if (const auto it = body.find("forceType"); it != body.end() && !it->is_null()) {
        const QString type = it->is_string() ? QString::fromStdString(it->get<std::string>()).toLower() : QString();
        if (type != u"jpg" && type != u"jpeg")
            throw ServiceError(400, QStringLiteral("forceType must be jpg"));
    }

    QImage image;
    if (!image.loadFromData(decoded.decoded))
        throw ServiceError(400, QStringLiteral("base64_image is not a picture"));
    if (maxWidth && image.width() > *maxWidth)
        image = image.scaledToWidth(*maxWidth, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        // JPEG has no alpha: flatten on white rather than on black.
        QImage flat(image.size(), QImage::Format_RGB32);
        QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < source.height(); ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            QRgb* out = reinterpret_cast<QRgb*>(flat.scanLine(y));
            for (int x = 0; x < source.width(); ++x) {
                const int a = qAlpha(in[x]);
                out[x] = qRgb(qRed(in[x]) + (255 - a), qGreen(in[x]) + (255 - a), qBlue(in[x]) + (255 - a));
            }
        }
        image = std::move(flat);
    }

    if (!QDir().mkpath(QDir(_root).filePath(folder)))
        throw std::runtime_error("Cannot create the image folder");
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPEG", 90) || !file.commit())
        throw std::runtime_error(QStringLiteral("Cannot store %1").arg(target).toStdString());
    return QStringLiteral("/images/%1/%2").arg(folder, fileName);
}

void ImageStore::remove(const ordered_json& body) {
    requireObject(body);
    const QString path = requireString(body, "filePath");
    static const QRegularExpression pattern(QStringLiteral("^/images/([^/]*)/([^/]*)$"));
    const auto match = pattern.match(path);
    if (!match.hasMatch())
        throw ServiceError(400, QStringLiteral("Bad picture path '%1'").arg(path));
    const QString target = filePath(match.captured(1), match.captured(2));
    if (!QFile::exists(target))
        throw ServiceError(404, QStringLiteral("No picture at '%1'").arg(path));
    if (!QFile::remove(target))
        throw std::runtime_error(QStringLiteral("Cannot remove %1").arg(target).toStdString());
}

std::optional<ImageStore::Picture> ImageStore::read(const QString& folder, const QString& fileName) const {
    QFile file(filePath(folder, fileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString ext = fileName.section(u'.', -1).toLower();
    QByteArray type = "application/octet-stream";
    if (ext == u"jpg" || ext == u"jpeg")
        type = "image/jpeg";
    else if (ext == u"png")
        type = "image/png";
    return Picture{file.readAll(), type};
}
