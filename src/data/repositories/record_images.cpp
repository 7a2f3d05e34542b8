/*
 * Sends a record's picture to the image store, or asks for its removal, as a JSON body handed to
 * ApiClient. An upload reads the whole file into memory first, and a file that cannot be opened
 * throws before any request is made.
 */
#include "data/repositories/record_images.h"

#include "core/api/app_exception.h"

#include <QFile>

QCoro::Task<> RecordImages::upload(ApiClient& api, QString folder, int id, QString filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw GeneralException(QStringLiteral("Impossibile leggere il file ") + filePath + QStringLiteral(": ") +
                               file.errorString());
    const QByteArray bytes = file.readAll();
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // Folder and file name travel apart: "cars" and id 7 give "/images/cars/" and "7.jpg".
    body["path"] = (QStringLiteral("/images/") + folder + QLatin1Char('/')).toStdString();
    body["filename"] = (QString::number(id) + QStringLiteral(".jpg")).toStdString();
    body["base64_image"] = "data:image/jpeg;base64," + bytes.toBase64().toStdString();
    body["maxWidth"] = 500;
    body["forceType"] = "jpg";
    co_await api.postImage(body);
}

QCoro::Task<> RecordImages::remove(ApiClient& api, QString folder, int id, QString extension) {
    // Here the path is one string and the extension comes without its dot. A picture stored by
    // upload is named with "jpg".
    nlohmann::ordered_json body = {{"filePath", (QStringLiteral("/images/") + folder + QLatin1Char('/') +
                                                 QString::number(id) + QLatin1Char('.') + extension)
                                                    .toStdString()}};
    co_await api.deleteImage(body);
}
