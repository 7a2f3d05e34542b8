#include "presentation/app/image_picker.h"

#include "presentation/app/user_error_text.h"
#include "presentation/utils/private_temp_folder.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {
ImagePicker::Backend& backend() {
    static ImagePicker::Backend instance;
    return instance;
}

const QString notAPicture = QStringLiteral("Il file scelto non è un'immagine.");

[[noreturn]] void refuse(const QString& words) {
    throw UserFacingException(words);
}

QString megabytes(qint64 bytes) {
    return QString::number(bytes >> 20);
}
} // namespace

QString ImagePicker::pickImage(QWidget* parent) {
    if (backend())
        return backend()(parent);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Seleziona immagine"), pictures,
                                        QStringLiteral("Immagini (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
}

void ImagePicker::setBackend(Backend backend) {
    ::backend() = std::move(backend);
}

ImagePicker::PreparedPicture::PreparedPicture(const QString& file, PictureSize size) {
    const QFileInfo info(file);
    if (!info.isFile())
        refuse(QStringLiteral("Il file scelto non esiste più."));
    if (info.size() > maxFileBytes)
        refuse(QStringLiteral("L'immagine è troppo grande (%1 MB): il limite è %2 MB.")
                   .arg(megabytes(info.size()), megabytes(maxFileBytes)));

    // The content decides, not the name: a text file named .jpg is no picture.
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!reader.canRead() || !stored.isValid() || stored.isEmpty())
        refuse(notAPicture);
    const bool scalesWhileDecoding = reader.format() == "jpeg" || reader.format() == "jpg";
    if (!scalesWhileDecoding && qint64(stored.width()) * stored.height() > maxWholePixels)
        refuse(QStringLiteral("L'immagine ha troppi pixel (%1 × %2): scegline una più piccola.")
                   .arg(stored.width())
                   .arg(stored.height()));

    // The width asked for is the width shown, after the picture's own rotation.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const int shownWidth = turned ? stored.height() : stored.width();
    if (shownWidth > size.maxWidth) {
        const double factor = double(size.maxWidth) / shownWidth;
        reader.setScaledSize(
            QSize(std::max(1, qRound(stored.width() * factor)), std::max(1, qRound(stored.height() * factor))));
    }
    QImage picture = reader.read();
    if (picture.isNull())
        refuse(QStringLiteral("L'immagine scelta è danneggiata o non si può leggere."));

    // A JPEG has no transparency: what was see-through shows white, as on the page's light panels.
    QImage opaque(picture.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, picture);
    }
    picture = QImage();

    const QString folder = PrivateTempFolder::path();
    if (folder.isEmpty())
        refuse(QStringLiteral("Cartella temporanea non disponibile."));
    QTemporaryFile out(folder + QStringLiteral("/picture-XXXXXX.jpg"));
    out.setAutoRemove(false);
    if (!out.open())
        refuse(QStringLiteral("Impossibile preparare l'immagine: ") + out.errorString());
    _path = out.fileName();
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(size.quality);
    if (!writer.write(opaque)) {
        out.remove();
        _path.clear();
        refuse(QStringLiteral("Impossibile preparare l'immagine: ") + writer.errorString());
    }
}

ImagePicker::PreparedPicture::~PreparedPicture() {
    if (!_path.isEmpty())
        QFile::remove(_path);
}
