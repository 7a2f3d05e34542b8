#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class QFile;

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

// The picture folders of the service (companies, employees, vehicles) under DIR/images. Every name that comes
// from a request is checked against the three folders and "<digits>.<ext>", so nothing outside them is touched;
// a symbolic link or anything else that is not a regular file in a real folder is never read, written or removed.
class ImageStore {
public:
    explicit ImageStore(const QString& rootDir);

    // Throws std::runtime_error when the picture folder or one of its folders is a symbolic link or not a folder.
    void checkFolders() const;

    // The IMAGES upload body: path, filename, base64_image, maxWidth, forceType. Stores a JPEG; gives its path.
    QString upload(const nlohmann::ordered_json& body);
    // The IMAGES removal body: filePath. Throws 404 when there is no such picture.
    void remove(const nlohmann::ordered_json& body);

    // A picture open for reading (unbuffered: readers seek to their own place), shared by every answer that sends
    // it while the stored file stays the same one; its size when it was opened.
    struct Picture {
        std::shared_ptr<QFile> file;
        qint64 size = 0;
        QByteArray contentType;
    };
    // One picture by folder and file name; empty when absent. Throws 400 on a name outside the folders.
    std::optional<Picture> read(const QString& folder, const QString& fileName) const;

private:
    QString filePath(const QString& folder, const QString& fileName) const;
    bool realFolder(const QString& folder) const; // DIR/images and DIR/images/<folder> are folders, not links

    QString _root;
    struct OpenPicture;
    mutable QHash<QString, std::weak_ptr<OpenPicture>> _open; // by path
};
