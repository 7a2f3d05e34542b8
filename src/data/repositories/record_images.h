#pragma once

#include "core/api/api_client.h"

#include <QCoro/QCoroTask>
#include <QString>

// The picture of a company, operator or vehicle on the image store: "/images/<folder>/<id>.<extension>".
class RecordImages {
public:
    // Uploads the file's bytes as they are, to be stored as "<id>.jpg" at most 500 pixels wide.
    static QCoro::Task<> upload(ApiClient& api, QString folder, int id, QString filePath);
    static QCoro::Task<> remove(ApiClient& api, QString folder, int id, QString extension);
};
