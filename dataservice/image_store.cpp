/*
 * Turns Base64 pictures from request bodies into JPEG files under one root folder, deletes them
 * and opens them for reading. Text from a request becomes a path through filePath(), which checks
 * folder and name; after that the root and the folder are examined on disk before the picture
 * itself is touched. Bad input leaves as a ServiceError with a 4xx status and failed disk work in
 * upload() and remove() as std::runtime_error, while read() answers an absent picture with an
 * empty optional. Open pictures are shared through the weak pointers in _open, which read()
 * changes without taking a lock, so calls on one store must not overlap.
 */
#include "image_store.h"

#include "service_error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

using nlohmann::ordered_json;

namespace {

// The execute bit is what lets the owner enter a folder; without it the files inside could not be
// reached.
constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A name from a request as error messages show it: long ones are cut.
QString shown(const QString& text) {
    // 117 characters plus the three dots make 120, so a cut text is as long as the longest uncut
    // one.
    return text.size() <= 120 ? text : text.left(117) + QStringLiteral("...");
}

enum class Entry { Absent, Folder, File, Other };

// What is at the path itself, links not followed.
Entry entryAt(const QString& path) {
    struct stat info {};
    // A failure of any kind counts as Absent, so a path that cannot be examined looks the same as
    // one that is not there.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Entry::Absent;
    if (S_ISDIR(info.st_mode))
        return Entry::Folder;
    if (S_ISREG(info.st_mode))
        return Entry::File;
    // Symbolic links end up here, even those leading to a folder or a regular file, because lstat
    // describes the link itself.
    return Entry::Other;
}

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
    // The pattern gives only the shape, the list decides: "/images/vehicles" and
    // "/images/vehicles/" both give "vehicles", while "/images/other/" matches the pattern and is
    // still refused.
    if (!match.hasMatch() || !kFolders.contains(match.captured(1)))
        throw ServiceError(400, QStringLiteral("Unknown image folder '%1'").arg(shown(path)));
    return match.captured(1);
}

} // namespace

ImageStore::ImageStore(const QString& rootDir) : _root(rootDir) {}

// Folders that are absent pass, since upload() creates them when it first needs them.
void ImageStore::checkFolders() const {
    QStringList paths = {_root};
    for (const QString& folder : kFolders)
        paths << QDir(_root).filePath(folder);
    for (const QString& path : paths) {
        const Entry entry = entryAt(path);
        if (entry != Entry::Absent && entry != Entry::Folder)
            throw std::runtime_error(QStringLiteral("The picture folder %1 is a symbolic link or not a folder: "
                                                    "make it a plain folder inside the data folder")
                                         .arg(path)
                                         .toStdString());
        // Done only for what proved to be a real folder: changing permissions through a link would
        // alter the folder it leads to.
        if (entry == Entry::Folder)
            QFile::setPermissions(path, kOwnerFolder);
    }
}

bool ImageStore::realFolder(const QString& folder) const {
    // Both levels need their own check, because lstat spares only the last part of a path from
    // being followed: a link in place of the root would go unnoticed when looking at the inner
    // folder alone.
    return entryAt(_root) == Entry::Folder && entryAt(QDir(_root).filePath(folder)) == Entry::Folder;
}

// Joins folder and name once both have passed. "12.jpg" is accepted; a name with a slash or a
// leading dot is not, which keeps the path directly inside the folder.
QString ImageStore::filePath(const QString& folder, const QString& fileName) const {
    static const QRegularExpression namePattern(QStringLiteral("^[0-9]{1,18}\\.[A-Za-z0-9]{1,5}$"));
    if (!kFolders.contains(folder))
        throw ServiceError(400, QStringLiteral("Unknown image folder '%1'").arg(shown(folder)));
    if (!namePattern.match(fileName).hasMatch())
        throw ServiceError(400, QStringLiteral("Bad picture name '%1'").arg(shown(fileName)));
    return QDir(_root).filePath(folder + u'/' + fileName);
}

// Checks the whole body and decodes the picture before it creates anything on disk, so a request
// refused with 400 leaves the folders as they were.
QString ImageStore::upload(const ordered_json& body) {
    requireObject(body);
    const QString folder = folderOfPath(requireString(body, "path"));
    const QString fileName = requireString(body, "filename");
    const QString target = filePath(folder, fileName);

    QString data = requireString(body, "base64_image");
    // Strips a prefix such as "data:image/png;base64,"; plain Base64 passes unchanged. The type
    // named there is not used, as the picture format is found from the decoded bytes.
    static const QRegularExpression dataUrl(QStringLiteral("^data:[A-Za-z0-9.+/-]*;base64,"));
    data.remove(dataUrl);
    // By default Qt skips characters that are not Base64; with this option they make the decoding
    // fail, so damaged text is refused instead of giving other bytes.
    const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw ServiceError(400, QStringLiteral("base64_image is not valid Base64"));

    std::optional<int> maxWidth;
    if (const auto it = body.find("maxWidth"); it != body.end() && !it->is_null()) {
        // The range is checked on 64 bits before the value is narrowed to int: 4294967297 is
        // refused here, where a bare conversion would make it 1. An explicit null counts as not
        // given.
        if (!it->is_number_integer() || it->get<std::int64_t>() < 1 || it->get<std::int64_t>() > 10000)
            throw ServiceError(400, QStringLiteral("maxWidth must be a positive integer"));
        maxWidth = int(it->get<std::int64_t>());
    }
    if (const auto it = body.find("forceType"); it != body.end() && !it->is_null()) {
        // Anything but a text becomes an empty type and is refused below. The key has no further
        // effect, since the picture is saved as JPEG with or without it.
        const QString type = it->is_string() ? QString::fromStdString(it->get<std::string>()).toLower() : QString();
        if (type != u"jpg" && type != u"jpeg")
            throw ServiceError(400, QStringLiteral("forceType must be jpg"));
    }

    QImage image;
    if (!image.loadFromData(decoded.decoded))
        throw ServiceError(400, QStringLiteral("base64_image is not a picture"));
    // Pictures are only made smaller, with the height in proportion: 4000x3000 with a maxWidth of
    // 800 becomes 800x600, while one 600 wide stays as it is.
    if (maxWidth && image.width() > *maxWidth)
        image = image.scaledToWidth(*maxWidth, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        // JPEG has no alpha: flatten on white rather than on black.
        QImage flat(image.size(), QImage::Format_RGB32);
        // Premultiplied channels already hold colour times alpha, so adding 255 - a lays them over
        // white. Black at alpha 128 gives 0 + 127 = 127, a mid grey; a fully transparent pixel
        // gives 255. No channel exceeds its alpha, so the sum stays within 255.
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

    const QString folderPath = QDir(_root).filePath(folder);
    // mkdir makes a single level, so the parent of the root must exist. A failure is not reported
    // here; the realFolder() check below turns it into a 409.
    if (entryAt(_root) == Entry::Absent && QDir().mkdir(_root))
        QFile::setPermissions(_root, kOwnerFolder);
    if (entryAt(folderPath) == Entry::Absent && QDir().mkdir(folderPath))
        QFile::setPermissions(folderPath, kOwnerFolder);
    if (!realFolder(folder))
        throw ServiceError(409, QStringLiteral("The picture folder %1 is not a plain folder").arg(folder));
    const Entry existing = entryAt(target);
    if (existing != Entry::Absent && existing != Entry::File)
        throw ServiceError(409, QStringLiteral("/images/%1/%2 is not a regular picture file").arg(folder, fileName));
    // Written beside the target (owner-only) and renamed over it: a rename replaces a link, never follows it.
    QTemporaryFile file(QDir(folderPath).filePath(QStringLiteral(".upload-XXXXXX")));
    // The flush hands the buffered bytes to the system before the rename, so that a write error
    // found here leaves the earlier picture in place.
    if (!file.open() || !image.save(&file, "JPEG", 90) || !file.flush())
        throw std::runtime_error(QStringLiteral("Cannot store %1").arg(target).toStdString());
    // The system's rename replaces an existing file in one step, whereas QFile::rename refuses
    // when the target exists. Both names lie in the same folder, so nothing has to be copied.
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        throw std::runtime_error(QStringLiteral("Cannot store %1").arg(target).toStdString());
    // Up to here an early exit deletes the temporary file; from now on its data lives under the
    // target name and there is nothing left to clean up.
    file.setAutoRemove(false);
    return QStringLiteral("/images/%1/%2").arg(folder, fileName);
}

void ImageStore::remove(const ordered_json& body) {
    requireObject(body);
    const QString path = requireString(body, "filePath");
    // Splits the path loosely; filePath() then applies the strict rules, so an unknown folder
    // gives 400 and only a well-formed name can lead to the 404.
    static const QRegularExpression pattern(QStringLiteral("^/images/([^/]*)/([^/]*)$"));
    const auto match = pattern.match(path);
    if (!match.hasMatch())
        throw ServiceError(400, QStringLiteral("Bad picture path '%1'").arg(shown(path)));
    const QString target = filePath(match.captured(1), match.captured(2));
    if (!realFolder(match.captured(1)) || entryAt(target) != Entry::File)
        throw ServiceError(404, QStringLiteral("No picture at '%1'").arg(path));
    if (!QFile::remove(target))
        throw std::runtime_error(QStringLiteral("Cannot remove %1").arg(target).toStdString());
}

// An open file together with the device and inode that identify it, so read() can tell whether the
// path still leads to the same file.
struct ImageStore::OpenPicture {
    QFile file;
    dev_t device = 0;
    ino_t inode = 0;
};

std::optional<ImageStore::Picture> ImageStore::read(const QString& folder, const QString& fileName) const {
    const QString path = filePath(folder, fileName);
    if (!realFolder(folder))
        return std::nullopt;
    // O_NOFOLLOW makes the open fail when the last part of the path is a link, even one put there
    // after the folder check.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat info {};
    // Asks the descriptor rather than the path, so the type and size belong to the very file that
    // will be read.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    const QString ext = fileName.section(u'.', -1).toLower();
    QByteArray type = "application/octet-stream";
    if (ext == u"jpg" || ext == u"jpeg")
        type = "image/jpeg";
    else if (ext == u"png")
        type = "image/png";
    // Many clients reading one picture share one descriptor; an upload renames a new file over the path, which
    // then opens anew.
    std::shared_ptr<OpenPicture> open = _open.value(path).lock();
    // While the shared file is open its inode number cannot be given to another file, so equal
    // numbers mean the same file. The new descriptor has then served its purpose and is closed.
    if (open && open->device == info.st_dev && open->inode == info.st_ino) {
        ::close(descriptor);
    } else {
        open = std::make_shared<OpenPicture>();
        // Once this succeeds the QFile closes the descriptor; when it fails the descriptor still
        // belongs to this method.
        if (!open->file.open(descriptor, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(descriptor);
            return std::nullopt;
        }
        open->device = info.st_dev;
        open->inode = info.st_ino;
        // Entries whose last reader has gone are swept whenever a picture is opened anew, which
        // keeps the map from growing with every path ever read.
        _open.removeIf([](const auto& entry) { return entry.value().expired(); });
        _open.insert(path, open);
    }
    // The returned pointer leads to the QFile but shares ownership of the whole OpenPicture, so
    // the weak entry in _open lasts until the last reader lets go.
    return Picture{std::shared_ptr<QFile>(open, &open->file), qint64(info.st_size), type};
}
