#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The picture of a company, operator or vehicle on the image store ("/images/<folder>/<id>.<extension>"), and the
// small per-record writes the three share. Each of those writes, once acknowledged, sets the same columns of the
// cached row (the cache table is named as the resource).
class RecordImages {
public:
    // A record that has a picture: its resource, image folder and column prefix ("VE01" for VE01_IMG_EXT).
    struct Owner {
        QString resource;
        QString folder;
        QString prefix;
    };

    // How a failed removal of the file is taken when the record is cleared.
    enum class Removal { Required, BestEffort };

    // Uploads the file's bytes as they are, to be stored as "<id>.jpg" at most 500 pixels wide. The upload is a
    // create: the keys are those of the user action (the change of the picture and its retries).
    static QCoro::Task<> upload(ApiClient& api, QString folder, int id, QString filePath, CreateKeys keys);
    static QCoro::Task<> remove(ApiClient& api, QString folder, int id, QString extension);

    // Uploads the picture, then marks the record as having a "jpg".
    static QCoro::Task<> changeImage(ApiClient& api, DatabaseHelper& db, Owner owner, int id, QString imageFile,
                                     CreateKeys keys);
    // Removes the picture, then clears the record's extension. Required: a refused removal fails and leaves the
    // extension as it was; BestEffort: it is only printed (the file may already be gone).
    static QCoro::Task<> deleteImage(ApiClient& api, DatabaseHelper& db, Owner owner, int id, QString imageExtension,
                                     Removal removal = Removal::Required);
    // Marks the record deleted without its picture; a failed removal of the picture is printed, naming the record
    // as `label` ("il veicolo"), and does not stop the delete.
    static QCoro::Task<> softDelete(ApiClient& api, DatabaseHelper& db, Owner owner, int id,
                                    std::optional<QString> imageExtension, QString label);
    static QCoro::Task<> updatePosition(ApiClient& api, DatabaseHelper& db, Owner owner, int id, double position);

private:
    // PUTs the columns to the record, then sets them in its cached row.
    static QCoro::Task<> _write(ApiClient& api, DatabaseHelper& db, Owner owner, int id, nlohmann::ordered_json body);
};
