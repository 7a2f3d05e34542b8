/*
 * Keeps a record's image file on the service in step with the columns of its row. The row changes
 * all go through _write, which sends them to the service and then patches the cached row with the
 * same body. File work comes before the row write, so a failed upload or a failed required removal
 * leaves the row as it was.
 */
#include "data/repositories/detail/record_images.h"

#include "core/api/app_exception.h"
#include "core/api/general_exception.h"
#include "core/utils/task_group.h"
#include "data/repositories/detail/cache_mirror.h"
#include "data/repositories/detail/repository_helper.h"

#include <QFile>

// The strings are taken by value so that they live in the coroutine's frame across the suspension;
// api is a reference and must outlive the task.
QCoro::Task<> RecordImages::upload(ApiClient& api, QString folder, int id, QString filePath, CreateKeys keys) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw GeneralException(QStringLiteral("Impossibile leggere il file ") + filePath + QStringLiteral(": ") +
                               file.errorString());
    const QByteArray bytes = file.readAll();
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["path"] = (QStringLiteral("/images/") + folder + QLatin1Char('/')).toStdString();
    // The name depends on the id alone, so id 12 gives 12.jpg whatever the local file is called;
    // changeImage stores the matching extension.
    body["filename"] = (QString::number(id) + QStringLiteral(".jpg")).toStdString();
    body["base64_image"] = "data:image/jpeg;base64," + bytes.toBase64().toStdString();
    body["maxWidth"] = 500;
    body["forceType"] = "jpg";
    auto request = api.postImage(body, keys);
    co_await request;
}

// The extension comes without its dot: folder f, id 12 and "jpg" give /images/f/12.jpg.
QCoro::Task<> RecordImages::remove(ApiClient& api, QString folder, int id, QString extension) {
    nlohmann::ordered_json body = {{"filePath", (QStringLiteral("/images/") + folder + QLatin1Char('/') +
                                                 QString::number(id) + QLatin1Char('.') + extension)
                                                    .toStdString()}};
    auto request = api.deleteImage(body);
    co_await request;
}

namespace {

QString byId(const RecordImages::Owner& owner, int id) {
    return owner.resource + QLatin1Char('/') + QString::number(id);
}

// Prefix "EM01" and name "POSITION" give "EM01_POSITION", which lets one set of methods serve
// tables that differ in prefix.
std::string column(const RecordImages::Owner& owner, const char* name) {
    return (owner.prefix + QLatin1Char('_') + QLatin1String(name)).toStdString();
}

} // namespace

QCoro::Task<> RecordImages::_write(ApiClient& api, DatabaseHelper& db, Owner owner, int id,
                                   nlohmann::ordered_json body) {
    const QString endpoint = byId(owner, id);
    auto request = api.put(endpoint, body);
    // If the put throws, the patch below is not reached, so the cache does not take a change the
    // service refused.
    co_await request;
    const CacheTable table{owner.resource, owner.prefix + QStringLiteral("_ID")};
    CacheMirror::patch(db, table, id, body);
}

QCoro::Task<> RecordImages::changeImage(ApiClient& api, DatabaseHelper& db, Owner owner, int id, QString imageFile,
                                        CreateKeys keys) {
    // Awaited before the row is written, so the row does not name a jpg whose upload failed.
    auto sending = upload(api, owner.folder, id, imageFile, keys);
    co_await sending;
    nlohmann::ordered_json body = {{column(owner, "IMG_EXT"), "jpg"}};
    auto write = _write(api, db, owner, id, body);
    co_await write;
}

QCoro::Task<> RecordImages::deleteImage(ApiClient& api, DatabaseHelper& db, Owner owner, int id, QString imageExtension,
                                        Removal removal) {
    // A required removal lets its failure out here, before the row is touched. Otherwise settle
    // holds the failure, which is printed, and the extension is cleared all the same.
    if (removal == Removal::Required) {
        auto fileRemoval = remove(api, owner.folder, id, imageExtension);
        co_await fileRemoval;
    } else {
        auto fileRemoval = settle(remove(api, owner.folder, id, imageExtension));
        const Settled<void> removed = co_await fileRemoval;
        if (!removed.ok())
            RepositoryHelper::print(
                QStringLiteral("Attenzione: Errore durante cancellazione file immagine (potrebbe non esistere): ") +
                AppException::describe(removed.failure));
    }
    // An empty extension stands for no image, and softDelete then skips the file removal.
    nlohmann::ordered_json body = {{column(owner, "IMG_EXT"), ""}};
    auto write = _write(api, db, owner, id, body);
    co_await write;
}

QCoro::Task<> RecordImages::softDelete(ApiClient& api, DatabaseHelper& db, Owner owner, int id,
                                       std::optional<QString> imageExtension, QString label) {
    if (imageExtension && !imageExtension->isEmpty()) {
        const QString extension = *imageExtension;
        auto removal = settle(remove(api, owner.folder, id, extension));
        // A failure to remove the file is only printed, so it cannot keep the record from being
        // marked deleted; a failure of the row write below still reaches the caller.
        const Settled<void> removed = co_await removal;
        if (!removed.ok())
            RepositoryHelper::print(QStringLiteral("Impossibile cancellare l'immagine per ") + label +
                                    QLatin1Char(' ') + QString::number(id) +
                                    QStringLiteral(", ma si procede con il soft delete. Errore: ") +
                                    AppException::describe(removed.failure));
    }
    // Both columns travel in one put, so the deleted mark and the cleared extension are sent
    // together.
    nlohmann::ordered_json body = {{column(owner, "ISDELETED"), 1}, {column(owner, "IMG_EXT"), ""}};
    auto write = _write(api, db, owner, id, body);
    co_await write;
}

QCoro::Task<> RecordImages::updatePosition(ApiClient& api, DatabaseHelper& db, Owner owner, int id, double position) {
    nlohmann::ordered_json body = {{column(owner, "POSITION"), position}};
    auto write = _write(api, db, owner, id, body);
    co_await write;
}
