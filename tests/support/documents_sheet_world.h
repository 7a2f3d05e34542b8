/*
 * Sets up a data service and a fake Google Drive that share one company, then drives a document
 * sheet against them. World points the service's drive settings at the fake drive before a sheet
 * opens, while kindNamed and documentRow supply the table, columns and folders of each kind. A
 * test goes on with World::open, which waits for the sheet to load, then upload, which picks a
 * file and confirms its details, and settled, which waits for the work to end. The file pickers
 * are replaced through DocumentFileDialogs, shared state that World clears when destroyed.
 */
#pragma once

#include "core/services/google_drive_service.h"
#include "core/services/settings_service.h"
#include "presentation/pages/documents/document_card.h"
#include "presentation/pages/documents/document_file_dialogs.h"
#include "presentation/pages/documents/documents_bottom_sheet.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/utils/private_temp_folder.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/engagement_edit_page_test_access.h"
#include "support/fake_drive_server.h"
#include "support/page_test_context.h"
#include "support/wait_for_dialog.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

// The world of the document sheets' tests: the data service, the fake drive, the four kinds of sheet and their
// owners, and the steps of an upload.
namespace DocumentsSheetWorld {

using Json = nlohmann::ordered_json;
inline const QString kFolderType = QStringLiteral("application/vnd.google-apps.folder");

// Searches the whole widget tree below w, hidden widgets included. The texts come grouped by
// class, QLabel first and NeumorphicText after, so their order says nothing of the order on
// screen.
inline QStringList labelTexts(QWidget* w) {
    QStringList texts;
    for (QLabel* label : w->findChildren<QLabel*>())
        texts << label->text();
    for (NeumorphicText* text : w->findChildren<NeumorphicText*>())
        texts << text->text();
    return texts;
}

// A missing key, a null and a number all give an empty QString. The contains check comes first
// because operator[] on a const Json must not be asked for an absent key.
inline QString text(const Json& row, const std::string& key) {
    return row.contains(key) && row[key].is_string() ? QString::fromStdString(row[key].get<std::string>()) : QString();
}

// Both users belong to company 1, the one World seeds, so only their id, name and administrator
// flag differ.
inline Employee user(bool admin) {
    Employee e;
    e.id = admin ? 1 : 2;
    e.companyId = 1;
    e.name = admin ? "Mario" : "Luca";
    e.isAdmin = admin;
    return e;
}

struct Kind {
    QString name;  // "company", "employee", "vehicle", "engagement"
    QString table; // "CM05_DOCUMENTS", ...
    std::string prefix;
    std::string parentKey; // empty for the company's
    QStringList folders;   // under the root
};

// An unrecognised name falls through to the engagement kind, as it does in World::open. The
// company's documents have no owner, so owner is ignored there; for "employee" and owner 7 the
// folders are Employees/7 and the parent column is EM02_ID_EM01.
inline Kind kindNamed(const QString& name, int owner) {
    const QString id = QString::number(owner);
    if (name == "company")
        return {name, "CM05_DOCUMENTS", "CM05", "", {"Company"}};
    if (name == "employee")
        return {name, "EM02_DOCUMENTS", "EM02", "EM02_ID_EM01", {"Employees", id}};
    if (name == "vehicle")
        return {name, "VE02_DOCUMENTS", "VE02", "VE02_ID_VE01", {"Vehicles", id}};
    return {name, "EN02_DOCUMENTS", "EN02", "EN02_ID_EN01", {"Tasks", id}};
}

// A seeded document row of the kind.
inline Json documentRow(const Kind& kind, int id, int owner, const std::string& name, const std::string& ext,
                        const std::string& driveId, const std::string& description = "") {
    const std::string p = kind.prefix;
    Json row{{p + "_ID", id},
             {p + "_ID_CM01", 1},
             {p + "_NAME", name},
             {p + "_FILE_EXT", ext},
             {p + "_GDRIVE_FILE_ID", driveId}};
    // The parent column and the description are added only when there is something to put in them;
    // otherwise the row lacks the key instead of holding an empty string.
    if (!kind.parentKey.empty())
        row[kind.parentKey] = owner;
    if (!description.empty())
        row[p + "_DESCRIPTION"] = description;
    return row;
}

// The world of a sheet: the data service, the fake drive with the company's root folder, and the company record
// pointing at both.
struct World {
    // Declared before t and so destroyed after it: the server whose address the settings hold
    // outlives the context.
    FakeDriveServer drive;
    std::unique_ptr<PageTestContext> t;
    QString root;
    QString token;
    Company company;

    explicit World(const Json& seed = Json::object()) {
        Json s = seed;
        // Replaces any CM01 in the seed, so the row agrees with the company set below. The row
        // holds just the id and name; the drive folder and token are on the company object alone.
        s["CM01"] = Json::array({Json{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}}});
        t = std::make_unique<PageTestContext>(s);
        t->changeInstallation([this](InstallationSettings& settings) {
            settings.driveClientId = drive.clientId;
            settings.driveClientSecret = drive.clientSecret;
            settings.driveAuthBase = settings.driveTokenBase = settings.driveApiBase = drive.baseUrl();
        });
        root = drive.addFile({"", "Flottaxis App", kFolderType, {}, false, {}});
        token = drive.issueRefreshToken();
        company.id = 1;
        company.companyName = "Trasporti Rossi";
        company.googleDriveId = root;
        company.googleDriveToken = token;
        company.isGoogleDriveActive = true;
        company.storageService = 1;
        t->window->show();
    }
    ~World() {
        // The backends are static, so one set by upload would otherwise still be in place for the
        // next test.
        DocumentFileDialogs::setOpenBackend({});
        DocumentFileDialogs::setSaveBackend({});
    }

    // A folder path under the root, made on the fake drive; the id of the last one.
    QString folders(const QStringList& path) {
        // Hands each new folder's id to the next one as its parent; an empty path gives the root
        // itself. Nothing is looked up first: folderAt is the call that finds an existing folder.
        QString parent = root;
        for (const QString& name : path)
            parent = drive.addFile({"", name, kFolderType, {parent}, false, {}});
        return parent;
    }
    // Company document 3, a file of `bytes` in the company's folder whose row is named `name`, with no extension
    // column when `extension` is none.
    void addCompanyFile(const QString& name, const std::optional<QString>& extension, const char* bytes) {
        // The name and type on the drive are deliberately unlike the row's, so they give no hint
        // of the document's name or extension.
        const QString fileId = drive.addFile(
            {"", "3.x", "application/octet-stream", {folders(kindNamed("company", 0).folders)}, false, bytes});
        // An extension of pdf goes in as a quoted 'pdf', none as a bare NULL. The three values are
        // filled in by a single arg call, so a "%2" inside the name is not taken for a
        // placeholder.
        t->service.exec(QString("INSERT INTO CM05_DOCUMENTS (CM05_ID, CM05_ID_CM01, CM05_NAME, CM05_FILE_EXT, "
                                "CM05_GDRIVE_FILE_ID) VALUES (3, 1, '%1', %2, '%3')")
                            .arg(name, extension ? "'" + *extension + "'" : QString("NULL"), fileId));
    }
    // The id of the folder at the path under the root; empty when missing.
    QString folderAt(const QStringList& path) const { return drive.folderAt(root, path); }
    QList<FakeDriveServer::File> storedFiles() const {
        QList<FakeDriveServer::File> files;
        for (const auto& f : drive.files())
            if (f.mimeType != kFolderType)
                files << f;
        return files;
    }

    DocumentsBottomSheet* open(const QString& kind, int owner, bool admin = true) {
        const Employee who = user(admin);
        QWidget* parent = t->window.get();
        const DocumentKind& documents = kind == "company"    ? DocumentKind::company()
                                        : kind == "employee" ? DocumentKind::employee()
                                        : kind == "vehicle"  ? DocumentKind::vehicle()
                                                             : DocumentKind::engagement();
        auto shown = DocumentsBottomSheet::open(*t->context, parent, documents, owner, company, who);
        auto* sheet = waitForDialog<DocumentsBottomSheet>();
        // A sheet that stays busy for 30 seconds is still returned, with a warning; the result is
        // null when no sheet appeared.
        if (sheet && !waitUntil([&] { return !sheet->isBusy(); }, 30000))
            qWarning("the sheet did not load");
        return sheet;
    }

    // A file to pick, in the test's folder.
    QString pickable(const QString& name, const QByteArray& content) {
        const QString path = t->dir.filePath(name);
        // Opening for writing empties a file already of that name. The content is flushed when the
        // QFile goes out of scope, before the caller gets to use the path.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }
};

inline bool settled(DocumentsBottomSheet* sheet, int timeoutMs = 30000) {
    // Asks for more than World::open does: no task may be running either, so an upload still under
    // way counts as unsettled. False means the time ran out.
    return waitUntil([&] { return sheet->runningTasks() == 0 && !sheet->isBusy(); }, timeoutMs);
}

// Picks the file, keeps the proposed details and presses "Carica".
inline void upload(World& w, DocumentsBottomSheet* sheet, const QString& path, const QString& expectName = {}) {
    // Must be in place before the click, which asks for the file. The path is captured by value
    // because the backend stays set after this function returns.
    DocumentFileDialogs::setOpenBackend([path](QWidget*) { return std::optional<QString>(path); });
    QTest::mouseClick(sheet->uploadButton(), Qt::LeftButton);
    auto* details = waitForDialog<DocumentMetadataDialog>();
    QVERIFY(details);
    if (!expectName.isEmpty())
        QCOMPARE(details->nameField()->text(), expectName);
    // Returns right after this click, without waiting for the transfer; call settled before
    // looking at the stored files or rows.
    QTest::mouseClick(details->confirmButton(), Qt::LeftButton);
    Q_UNUSED(w);
}

inline bool secretOnConsole(const ConsoleCapture& console, const QString& token) {
    // Looks for the given token and for fixed marks of other credentials. The token must not be
    // empty, since contains would then match every line.
    for (const QString& line : console.lines())
        if (line.contains(token) || line.contains("ya29.") || line.contains("4/code") ||
            line.contains("access_token") || line.contains("refresh_token"))
            return true;
    return false;
}

} // namespace DocumentsSheetWorld
