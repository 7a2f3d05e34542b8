#include "presentation/app/prepared_picture.h"

#include "presentation/app/user_facing_exception.h"
#include "presentation/utils/private_temp_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryFile>
#include <QThread>

namespace {
const QString notAPicture = QStringLiteral("Il file scelto non è un'immagine.");

[[noreturn]] void refuse(const QString& words) {
    throw UserFacingException(words);
}

QString megabytes(qint64 bytes) {
    return QString::number(bytes >> 20);
}

const QString damaged = QStringLiteral("L'immagine scelta è danneggiata o non si può leggere.");

// The JPEG decoder goes on past damaged or missing data (a cut file comes out grey below the cut) and says so only
// as a warning: while one of these lives, the warnings of its thread are noted (and still printed).
class DecoderWarnings {
public:
    DecoderWarnings() : _thread(QThread::currentThread()) {
        _active = this;
        _previous = qInstallMessageHandler(&DecoderWarnings::handle);
    }
    ~DecoderWarnings() {
        qInstallMessageHandler(_previous);
        _active = nullptr;
    }
    DecoderWarnings(const DecoderWarnings&) = delete;
    DecoderWarnings& operator=(const DecoderWarnings&) = delete;
    bool any() const { return _count > 0; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        DecoderWarnings* watch = _active;
        if (watch && type == QtWarningMsg && QThread::currentThread() == watch->_thread)
            ++watch->_count;
        if (watch && watch->_previous)
            watch->_previous(type, context, text);
    }

    static inline DecoderWarnings* _active = nullptr;
    QThread* _thread;
    QtMessageHandler _previous = nullptr;
    int _count = 0;
};

// A whole PNG reaches its IEND chunk, walked chunk by chunk from the signature (what follows it is not read); one
// cut short ends before.
bool reachesPngEnd(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    qint64 at = 8;
    while (at + 12 <= in.size() && in.seek(at)) {
        const QByteArray head = in.read(8);
        if (head.size() < 8)
            return false;
        const quint32 length = (quint32(uchar(head[0])) << 24) | (quint32(uchar(head[1])) << 16) |
                               (quint32(uchar(head[2])) << 8) | quint32(uchar(head[3]));
        if (head.mid(4) == "IEND")
            return true;
        at += 12 + qint64(length);
    }
    return false;
}
} // namespace

ImagePicker::PreparedPicture::PreparedPicture(const QString& file, PictureSize size) {
    const QFileInfo info(file);
    if (!info.isFile())
        refuse(QStringLiteral("Il file scelto non esiste più."));

    // The content decides, not the name: a text file named .jpg is no picture.
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!reader.canRead() || !stored.isValid() || stored.isEmpty())
        refuse(notAPicture);
    const QByteArray format = reader.format();
    const bool jpeg = format == "jpeg" || format == "jpg";

    // The width asked for is the width shown, after the picture's own rotation.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const int shownWidth = turned ? stored.height() : stored.width();
    QSize decoded = stored;
    if (shownWidth > size.maxWidth) {
        const double factor = double(size.maxWidth) / shownWidth;
        decoded = QSize(std::max(1, qRound(stored.width() * factor)), std::max(1, qRound(stored.height() * factor)));
        reader.setScaledSize(decoded);
    }
    // What decoding costs: a JPEG decodes at the scaled size, other formats whole and are scaled after.
    const QSize cost = jpeg ? decoded : stored;
    if (qint64(cost.width()) * cost.height() > maxWholePixels ||
        qint64(decoded.width()) * decoded.height() > maxWholePixels)
        refuse(QStringLiteral("L'immagine ha troppi pixel (%1 × %2): scegline una più piccola.")
                   .arg(stored.width())
                   .arg(stored.height()));

    QImage picture;
    bool warned = false;
    {
        const DecoderWarnings warnings;
        picture = reader.read();
        warned = warnings.any();
    }
    // Decoded with errors, or only in part: nothing of it is sent.
    if (picture.isNull() || (jpeg && warned) || (format == "png" && !reachesPngEnd(file)))
        refuse(damaged);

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
    const qint64 prepared = out.size();
    if (prepared > maxUploadBytes) {
        out.remove();
        _path.clear();
        refuse(QStringLiteral("L'immagine è troppo grande (%1 MB): il limite è %2 MB.")
                   .arg(megabytes(prepared), megabytes(maxUploadBytes)));
    }
}

ImagePicker::PreparedPicture::~PreparedPicture() {
    if (!_path.isEmpty())
        QFile::remove(_path);
}
