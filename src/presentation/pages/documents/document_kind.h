#pragma once

#include "core/api/create_keys.h"
#include "data/document_writer.h"
#include "data/models/company.h"
#include "data/models/document_record.h"
#include "data/repositories/repositories.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

class GoogleDriveService;

// One document as the sheets handle it, whatever its table: the fields the four records share.
using DocumentEntry = DocumentFields;

// What sets the four document sheets apart: the table's repository for the list and its writer for the changes,
// the title and the readers' header. The operations take the repositories of one action; keep them alive while
// they run, and the writer with them.
struct DocumentKind {
    QString title;
    // The company's sheet names no parent: its list is the company's.
    bool hasParent = true;
    // A reader sees the title at the right end of the header (the company's), or centred (the others).
    bool readerTitleAtRight = false;
    // The table the writer writes, and the drive folder of its uploads.
    DocumentWriter::Kind table = DocumentWriter::Kind::company;

    std::function<QCoro::Task<QList<DocumentEntry>>(Repositories& repos, int ownerId)> list;

    // The writer of the kind's documents over the action's repositories and the sheet's drive; the keys are those
    // of the user action (an upload and its retries).
    DocumentWriter writer(Repositories& repos, GoogleDriveService& drive, CreateKeys keys = CreateKeys()) const {
        return DocumentWriter(table, repos.api(), repos.database(), drive, std::move(keys));
    }

    static const DocumentKind& company();
    static const DocumentKind& employee();
    static const DocumentKind& vehicle();
    // Its owner id is the series id for an engagement of a series, so that the series shares one list and one
    // drive folder.
    static const DocumentKind& engagement();
};
