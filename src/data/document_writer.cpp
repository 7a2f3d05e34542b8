/*
 * Keeps a document's table record and its drive file in step, for four tables with one flow.
 * tableOf picks a set of function pointers by the writer's kind, and the private record and file
 * methods call through it, so the flows above them never ask which table they serve. An upload
 * creates the record, stores the file and links the two, and undoes the earlier steps when a later
 * one fails. The result is shared state between the steps: done says what must be undone, and
 * failedStep names the step under way.
 */
#include "data/document_writer.h"

#include "core/api/app_exception.h"
#include "core/services/google_drive_service.h"
#include "core/utils/task_group.h"
#include "data/repositories/company_document_repository.h"
#include "data/repositories/employee_document_repository.h"
#include "data/repositories/engagement_document_repository.h"
#include "data/repositories/vehicle_document_repository.h"

#include <QDebug>

#include <memory>
#include <type_traits>

namespace {

// The company's table keeps its writes in the cache; the parents' tables are online only.
template <class Repository> Repository repositoryOver(ApiClient& api, DatabaseHelper& db) {
    // The constructor decides: a repository that accepts client and cache gets both. The test must
    // be if constexpr inside a template, because the branch not taken would not compile for the
    // other kind of repository.
    if constexpr (std::is_constructible_v<Repository, ApiClient&, DatabaseHelper&>)
        return Repository(api, db);
    else
        return Repository(api);
}

// The calls of one document table: the record's, over its repository, and the drive's upload into the kind's
// folder.
struct TableCalls {
    // The client and the cache are passed on each call, so a table holds no reference to a writer
    // and one static copy can serve them all.
    QCoro::Task<DocumentFields> (*create)(ApiClient&, DatabaseHelper&, DocumentFields, CreateKeys);
    QCoro::Task<> (*update)(ApiClient&, DatabaseHelper&, DocumentFields);
    QCoro::Task<> (*remove)(ApiClient&, DatabaseHelper&, int);
    QCoro::Task<QString> (*upload)(GoogleDriveService&, int parentId, QByteArray, QString fileName,
                                   std::optional<QString> contentType, QString rootFolderId);
};

// Adapts one repository and its record type to the common signatures, converting from
// DocumentFields on the way in and, for a create, back to it on the way out.
template <class Repository, class Record> struct Table {
    static QCoro::Task<DocumentFields> create(ApiClient& api, DatabaseHelper& db, DocumentFields fields,
                                              CreateKeys keys) {
        // The repository lives in this coroutine's frame until the awaited call ends. Returning
        // the inner task directly would destroy the repository while its call might still be
        // running.
        Repository repository = repositoryOver<Repository>(api, db);
        const Record record{fields};
        auto created = repository.createDocument(record, keys);
        const Record stored = co_await created;
        DocumentFields result = stored;
        co_return result;
    }

    // The company's repository answers the stored row, which no caller needs.
    static QCoro::Task<> update(ApiClient& api, DatabaseHelper& db, DocumentFields fields) {
        Repository repository = repositoryOver<Repository>(api, db);
        const Record record{fields};
        auto updated = repository.updateDocument(record);
        co_await updated;
    }

    static QCoro::Task<> remove(ApiClient& api, DatabaseHelper& db, int documentId) {
        Repository repository = repositoryOver<Repository>(api, db);
        auto removed = repository.deleteDocument(documentId);
        co_await removed;
    }

    // The upload comes in as an argument because it belongs to the drive and cannot be derived
    // from the repository or record type.
    static constexpr TableCalls calls(decltype(TableCalls::upload) upload) {
        return {&create, &update, &remove, upload};
    }
};

// The company's own folder names no parent.
QCoro::Task<QString> uploadCompanyFile(GoogleDriveService& drive, int, QByteArray bytes, QString fileName,
                                       std::optional<QString> contentType, QString rootFolderId) {
    return drive.uploadFile(std::move(bytes), std::move(fileName), std::move(contentType), std::move(rootFolderId));
}

// The upload into a parent's folder: the operator's, the vehicle's or the engagement's.
template <auto upload>
QCoro::Task<QString> uploadToParent(GoogleDriveService& drive, int parentId, QByteArray bytes, QString fileName,
                                    std::optional<QString> contentType, QString rootFolderId) {
    // The member pointer is a template argument, so each instantiation is an ordinary function
    // whose address fits TableCalls::upload.
    return (drive.*upload)(parentId, std::move(bytes), std::move(fileName), std::move(contentType),
                           std::move(rootFolderId));
}

// The four tables are built on the first call and live until the program ends, so the returned
// reference stays valid across awaits.
const TableCalls& tableOf(DocumentWriter::Kind kind) {
    static const TableCalls company = Table<CompanyDocumentRepository, CompanyDocument>::calls(&uploadCompanyFile);
    static const TableCalls employee = Table<EmployeeDocumentRepository, EmployeeDocument>::calls(
        &uploadToParent<&GoogleDriveService::uploadEmployeeFile>);
    static const TableCalls vehicle = Table<VehicleDocumentRepository, VehicleDocument>::calls(
        &uploadToParent<&GoogleDriveService::uploadVehicleFile>);
    static const TableCalls engagement = Table<EngagementDocumentRepository, EngagementDocument>::calls(
        &uploadToParent<&GoogleDriveService::uploadEngagementFile>);
    switch (kind) {
    case DocumentWriter::Kind::company:
        return company;
    case DocumentWriter::Kind::employee:
        return employee;
    case DocumentWriter::Kind::vehicle:
        return vehicle;
    case DocumentWriter::Kind::engagement:
        // Leaves the switch for the return below it, which gives the function a return on every
        // path without a default label.
        break;
    }
    return engagement;
}

void printTakeBackFailure(const QString& what, const std::exception_ptr& failure) {
    qInfo().noquote() << QStringLiteral("Errore annullamento upload (") + what + QStringLiteral("): ") +
                             AppException::describe(failure);
}

} // namespace

QCoro::Task<DocumentFields> DocumentWriter::_createRecord(DocumentFields fields) {
    return tableOf(_kind).create(_api, _db, std::move(fields), _keys);
}

QCoro::Task<> DocumentWriter::_updateRecord(DocumentFields fields) {
    return tableOf(_kind).update(_api, _db, std::move(fields));
}

QCoro::Task<> DocumentWriter::_removeRecord(int documentId) {
    return tableOf(_kind).remove(_api, _db, documentId);
}

QCoro::Task<QString> DocumentWriter::_storeFile(int parentId, QByteArray bytes, QString fileName,
                                                std::optional<QString> contentType, QString rootFolderId) {
    return tableOf(_kind).upload(_drive, parentId, std::move(bytes), std::move(fileName), std::move(contentType),
                                 std::move(rootFolderId));
}

QCoro::Task<DocumentChange> DocumentWriter::upload(DocumentUpload upload) {
    auto result = std::make_shared<DocumentChange>();
    return DocumentChange::concluded(_upload(std::move(upload), *result), result);
}

QCoro::Task<> DocumentWriter::_upload(DocumentUpload upload, DocumentChange& result) {
    // Nothing is written unless the file can go to the drive.
    if (upload.rootFolderId.isEmpty())
        throw GoogleDriveException(QStringLiteral("Cartella Google Drive dell'azienda non configurata."));
    if (!_drive.refreshToken || _drive.refreshToken->isEmpty())
        throw GoogleDriveException(GoogleDriveService::noRefreshTokenMessage());

    // failedStep is set before each step and cleared after the last one, so a throw at any await
    // leaves it naming the step that failed. The two checks above throw before it is set.
    result.failedStep = Write::create;
    auto creating = _createRecord(upload.fields);
    const DocumentFields stored = co_await creating;
    // Must come before the file is sent: _takeBack reads the id to remove from the result's
    // record.
    result.noteStored(Write::create, stored);

    // The id makes the name, so the record has to exist first: id 42 with extension pdf gives
    // "42.pdf", and without an extension the name is "42.", dot included.
    const QString driveName = QString::number(stored.id) + u'.' + upload.fields.fileExtension.value_or(QString());
    const int parentId = upload.fields.parentId;
    result.failedStep = Write::file;
    // Settled rather than awaited directly, since a throw here would leave the coroutine before
    // the record is taken back.
    auto storing = settle(_storeFile(parentId, upload.bytes, driveName, upload.contentType, upload.rootFolderId));
    const Settled<QString> file = co_await storing;
    std::exception_ptr failure = file.failure;
    QString driveFileId;
    if (file.ok()) {
        driveFileId = *file.value;
        result.done << Write::file;
        // The record is sent again as the service stored it, with only the drive id added.
        DocumentFields linked = stored;
        linked.gDriveFileId = driveFileId;
        result.failedStep = Write::update;
        auto linking = settle(_updateRecord(linked));
        const Settled<void> updated = co_await linking;
        if (updated.ok()) {
            result.failedStep.reset();
            result.noteStored(Write::update, linked);
            co_return;
        }
        failure = updated.failure;
    }
    // When the file step failed, driveFileId is still empty, but _takeBack does not use it then
    // because done lists no file.
    auto undo = _takeBack(driveFileId, result);
    co_await undo;
    // Raised only after the take-back, so the result carries the failure of the file or link step,
    // and failedStep still names that step.
    std::rethrow_exception(failure);
}

QCoro::Task<> DocumentWriter::_takeBack(QString driveFileId, DocumentChange& result) {
    // Works from what done lists. If linking failed, done is [create, file]; when both removals
    // succeed it ends empty and undone is [file, create].
    if (result.done.contains(Write::file)) {
        auto removal = settle(_drive.deleteFile(driveFileId));
        const Settled<void> removed = co_await removal;
        if (removed.ok()) {
            result.takeBack(Write::file);
        } else {
            result.undoFailure = removed.failure;
            printTakeBackFailure(QStringLiteral("file"), removed.failure);
        }
    }
    const int id = result.record ? result.record->id : 0;
    // Tried even when the file could not be removed, so one failed removal does not stop the
    // other.
    auto removal = settle(_removeRecord(id));
    const Settled<void> removed = co_await removal;
    if (removed.ok()) {
        result.takeBack(Write::create);
        // The row is gone from the table, so the result must no longer offer it as the stored
        // document.
        result.record.reset();
    } else {
        // undoFailure has room for one failure and keeps the first, the file's; a later one for
        // the record is only printed.
        if (!result.undoFailure)
            result.undoFailure = removed.failure;
        printTakeBackFailure(QStringLiteral("record"), removed.failure);
    }
}

QCoro::Task<DocumentChange> DocumentWriter::updateDocument(DocumentFields document) {
    // This coroutine owns its result and settles the single step itself, so it needs no shared
    // pointer. The update answers no row, and the document as sent becomes the result's record.
    DocumentChange result;
    auto updating = settle(_updateRecord(document));
    const Settled<void> updated = co_await updating;
    if (updated.ok())
        result.noteStored(Write::update, document);
    result.conclude(updated.failure);
    co_return result;
}

QCoro::Task<DocumentChange> DocumentWriter::deleteDocument(DocumentFields document) {
    auto result = std::make_shared<DocumentChange>();
    return DocumentChange::concluded(_delete(std::move(document), *result), result);
}

QCoro::Task<> DocumentWriter::_delete(DocumentFields document, DocumentChange& result) {
    // The drive's answer is awaited: a file it still has keeps its record.
    result.failedStep = Write::file;
    auto removingFile = _drive.deleteFile(document.gDriveFileId);
    // A throw here ends the coroutine before the record is touched, with failedStep at file and
    // done empty.
    co_await removingFile;
    // The file's deletion is not undone. If removing the record then fails, the outcome is failed
    // while done still lists the file.
    result.done << Write::file;
    result.failedStep = Write::remove;
    const int id = document.id;
    auto removingRecord = _removeRecord(id);
    co_await removingRecord;
    result.done << Write::remove;
    result.failedStep.reset();
}
