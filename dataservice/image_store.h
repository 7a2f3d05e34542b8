#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The picture folders of the service (companies, employees, vehicles) under DIR/images. Every name that comes
// from a request is checked against the three folders and "<digits>.<ext>", so nothing outside them is touched.
class ImageStore {
public:
    explicit ImageStore(const QString& rootDir);

    // The IMAGES upload body: path, filename, base64_image, maxWidth, forceType. Stores a JPEG; gives its path.
    QString upload(const nlohmann::ordered_json& body);
    // The IMAGES removal body: filePath. Throws 404 when there is no such picture.
    void remove(const nlohmann::ordered_json& body);

    struct Picture {
        QByteArray bytes;
        QByteArray contentType;
    };
    // One picture by folder and file name; empty when absent. Throws 400 on a name outside the folders.
    std::optional<Picture> read(const QString& folder, const QString& fileName) const;

private:
    QString filePath(const QString& folder, const QString& fileName) const;

    QString _root;
};
