#pragma once

#include "core/api/api_client.h"
#include "core/api/create_keys.h"
#include "core/database/database_helper.h"
#include "data/models/document_record.h"
#include "data/record_change_result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class GoogleDriveService;

using DocumentChange = RecordChangeResult<DocumentFields>;

// A file to keep as a document: the record's fields (company, parent, name, description, dates and the file's
// extension) and what goes to the drive.
struct DocumentUpload {
    DocumentFields fields;
    QByteArray bytes;
    // What the drive is told the file is; none: octet-stream.
    std::optional<QString> contentType;
    // The company's root folder on the drive.
    QString rootFolderId;
};

// The one writer of documents, for the four tables (the company's, an operator's, a vehicle's, an engagement's):
// each document is a record of its table and one file in the company's drive, and every change of them ends in one
// DocumentChange, which carries its failure instead of raising it. The client, the cache and the drive must
// outlive every task started on the writer.
class DocumentWriter {
public:
    enum class Kind { company, employee, vehicle, engagement };
    using Write = RecordChange::Write;

    // The keys are those of the user action (an upload and its retries): a record's create whose outcome stayed
    // unknown goes out again under its key.
    DocumentWriter(Kind kind, ApiClient& api, DatabaseHelper& db, GoogleDriveService& drive,
                   CreateKeys keys = CreateKeys())
        : _kind(kind), _api(api), _db(db), _drive(drive), _keys(std::move(keys)) {}

    // The record first (its id names the drive file), then the file in the parent's folder (the company's for its
    // own), then the record naming the file, which is the result's. Nothing is written without a root folder and a
    // refresh token. A failure leaves neither a record naming no file nor a file no record names: the file, then
    // the record are taken back; what cannot be stands, with the take-back's failure as undoFailure.
    QCoro::Task<DocumentChange> upload(DocumentUpload upload);
    // The stored document with new details.
    QCoro::Task<DocumentChange> updateDocument(DocumentFields document);
    // The drive's file, then the record: a file the drive still has keeps its record.
    QCoro::Task<DocumentChange> deleteDocument(DocumentFields document);

private:
    QCoro::Task<> _upload(DocumentUpload upload, DocumentChange& result);
    // What the failed steps of an upload left: the file, then the record, taken back.
    QCoro::Task<> _takeBack(QString driveFileId, DocumentChange& result);
    QCoro::Task<> _delete(DocumentFields document, DocumentChange& result);

    // The table's own calls.
    QCoro::Task<DocumentFields> _createRecord(DocumentFields fields);
    QCoro::Task<> _updateRecord(DocumentFields fields);
    QCoro::Task<> _removeRecord(int documentId);
    QCoro::Task<QString> _storeFile(int parentId, QByteArray bytes, QString fileName,
                                    std::optional<QString> contentType, QString rootFolderId);

    Kind _kind;
    ApiClient& _api;
    DatabaseHelper& _db;
    GoogleDriveService& _drive;
    CreateKeys _keys;
};
