#pragma once

#include "core/api/create_keys.h"
#include "data/models/company.h"
#include "data/models/documents.h"
#include "data/repositories/repositories.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class GoogleDriveService;

// One document as the sheets handle it, whatever its table: the fields the four records share.
using DocumentEntry = DocumentFields;

// What sets the four document sheets apart: the table's repository, the drive folder of the uploads, the title
// and the readers' header. The operations take the repositories of one action; keep them alive while they run.
struct DocumentKind {
    QString title;
    // The company's sheet names no parent: its list is the company's.
    bool hasParent = true;
    // A reader sees the title at the right end of the header (the company's), or centred (the others).
    bool readerTitleAtRight = false;

    std::function<QCoro::Task<QList<DocumentEntry>>(Repositories& repos, int ownerId)> list;
    // Gives the stored record with its new id; the keys are those of the user action (the upload and its retries).
    std::function<QCoro::Task<DocumentEntry>(Repositories& repos, DocumentEntry entry, CreateKeys keys)> create;
    std::function<QCoro::Task<>(Repositories& repos, DocumentEntry entry)> update;
    std::function<QCoro::Task<>(Repositories& repos, int documentId)> remove;
    // Stores the content in the kind's folder under the root; gives the drive file's id.
    std::function<QCoro::Task<QString>(GoogleDriveService& drive, int parentId, QByteArray bytes, QString fileName,
                                       std::optional<QString> contentType, QString rootFolderId)>
        upload;

    static const DocumentKind& company();
    static const DocumentKind& employee();
    static const DocumentKind& vehicle();
    // Its owner id is the series id for an engagement of a series, so that the series shares one list and one
    // drive folder.
    static const DocumentKind& engagement();
};
