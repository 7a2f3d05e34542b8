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

namespace {
using Json = nlohmann::ordered_json;
const QString kFolderType = QStringLiteral("application/vnd.google-apps.folder");

QStringList labelTexts(QWidget* w) {
    QStringList texts;
    for (QLabel* label : w->findChildren<QLabel*>())
        texts << label->text();
    for (NeumorphicText* text : w->findChildren<NeumorphicText*>())
        texts << text->text();
    return texts;
}

QString text(const Json& row, const std::string& key) {
    return row.contains(key) && row[key].is_string() ? QString::fromStdString(row[key].get<std::string>()) : QString();
}

Employee user(bool admin) {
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

Kind kindNamed(const QString& name, int owner) {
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
Json documentRow(const Kind& kind, int id, int owner, const std::string& name, const std::string& ext,
                 const std::string& driveId, const std::string& description = "") {
    const std::string p = kind.prefix;
    Json row{{p + "_ID", id},
             {p + "_ID_CM01", 1},
             {p + "_NAME", name},
             {p + "_FILE_EXT", ext},
             {p + "_GDRIVE_FILE_ID", driveId}};
    if (!kind.parentKey.empty())
        row[kind.parentKey] = owner;
    if (!description.empty())
        row[p + "_DESCRIPTION"] = description;
    return row;
}

// The world of a sheet: the data service, the fake drive with the company's root folder, and the company record
// pointing at both.
struct World {
    FakeDriveServer drive;
    std::unique_ptr<PageTestContext> t;
    QString root;
    QString token;
    Company company;

    explicit World(const Json& seed = Json::object()) {
        Json s = seed;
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
        DocumentFileDialogs::setOpenBackend({});
        DocumentFileDialogs::setSaveBackend({});
    }

    // A folder path under the root, made on the fake drive; the id of the last one.
    QString folders(const QStringList& path) {
        QString parent = root;
        for (const QString& name : path)
            parent = drive.addFile({"", name, kFolderType, {parent}, false, {}});
        return parent;
    }
    // Company document 3, a file of `bytes` in the company's folder whose row is named `name`, with no extension
    // column when `extension` is none.
    void addCompanyFile(const QString& name, const std::optional<QString>& extension, const char* bytes) {
        const QString fileId = drive.addFile(
            {"", "3.x", "application/octet-stream", {folders(kindNamed("company", 0).folders)}, false, bytes});
        t->service.exec(QString("INSERT INTO CM05_DOCUMENTS (CM05_ID, CM05_ID_CM01, CM05_NAME, CM05_FILE_EXT, "
                                "CM05_GDRIVE_FILE_ID) VALUES (3, 1, '%1', %2, '%3')")
                            .arg(name, extension ? "'" + *extension + "'" : QString("NULL"), fileId));
    }
    // The id of the folder at the path under the root; empty when missing.
    QString folderAt(const QStringList& path) const {
        QString parent = root;
        for (const QString& name : path) {
            QString found;
            for (const auto& f : drive.files())
                if (f.name == name && f.mimeType == kFolderType && f.parents.contains(parent))
                    found = f.id;
            if (found.isEmpty())
                return {};
            parent = found;
        }
        return parent;
    }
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
        if (sheet && !waitUntil([&] { return !sheet->isBusy(); }, 30000))
            qWarning("the sheet did not load");
        return sheet;
    }

    // A file to pick, in the test's folder.
    QString pickable(const QString& name, const QByteArray& content) {
        const QString path = t->dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }
};

bool settled(DocumentsBottomSheet* sheet, int timeoutMs = 30000) {
    return waitUntil([&] { return sheet->runningTasks() == 0 && !sheet->isBusy(); }, timeoutMs);
}

// Picks the file, keeps the proposed details and presses "Carica".
void upload(World& w, DocumentsBottomSheet* sheet, const QString& path, const QString& expectName = {}) {
    DocumentFileDialogs::setOpenBackend([path](QWidget*) { return std::optional<QString>(path); });
    QTest::mouseClick(sheet->uploadButton(), Qt::LeftButton);
    auto* details = waitForDialog<DocumentMetadataDialog>();
    QVERIFY(details);
    if (!expectName.isEmpty())
        QCOMPARE(details->nameField()->text(), expectName);
    QTest::mouseClick(details->confirmButton(), Qt::LeftButton);
    Q_UNUSED(w);
}

bool secretOnConsole(const ConsoleCapture& console, const QString& token) {
    for (const QString& line : console.lines())
        if (line.contains(token) || line.contains("ya29.") || line.contains("4/code") ||
            line.contains("access_token") || line.contains("refresh_token"))
            return true;
    return false;
}
} // namespace

// The document sheets, driven by clicks over the data service and the fake drive.
class TestDocumentsBottomSheet : public QObject {
    Q_OBJECT
private slots:
    void uploadStoresRecordAndFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("owner");
        QTest::newRow("company") << "company" << 0;
        QTest::newRow("operator") << "employee" << 3;
        QTest::newRow("vehicle") << "vehicle" << 7;
        // The editor passes the series id of an engagement of a series.
        QTest::newRow("engagement series") << "engagement" << 40;
    }
    void uploadStoresRecordAndFile() {
        QFETCH(QString, kind);
        QFETCH(int, owner);
        World w;
        const Kind k = kindNamed(kind, owner);
        ConsoleCapture console;
        auto* sheet = w.open(kind, owner);
        QVERIFY(sheet);
        const QHash<QString, QString> titles{{"company", "Documenti Azienda"},
                                             {"employee", "Documenti Operatore"},
                                             {"vehicle", "Documenti Veicolo"},
                                             {"engagement", "Documenti Intervento"}};
        QCOMPARE(sheet->titleLabel()->text(), titles.value(kind));
        QVERIFY(sheet->emptyLabel()->isVisibleTo(sheet));
        upload(w, sheet, w.pickable("Libretto Auto.PDF", "%PDF-1.4 bytes"), "Libretto Auto.PDF");
        QTRY_COMPARE_WITH_TIMEOUT(sheet->cards().size(), 1, 30000);
        QVERIFY(settled(sheet));

        const Json rows = w.t->service.rows(k.table);
        QCOMPARE(int(rows.size()), 1);
        const Json row = rows[0];
        const int id = row[k.prefix + "_ID"].get<int>();
        QCOMPARE(text(row, k.prefix + "_NAME"), QString("Libretto Auto.PDF"));
        QCOMPARE(text(row, k.prefix + "_FILE_EXT"), QString("PDF"));
        if (!k.parentKey.empty())
            QCOMPARE(row[k.parentKey].get<int>(), owner);
        const auto file = w.drive.file(text(row, k.prefix + "_GDRIVE_FILE_ID"));
        QVERIFY(file);
        QCOMPARE(file->name, QString::number(id) + ".PDF");
        QCOMPARE(file->mimeType, QString("application/pdf"));
        QCOMPARE(file->content, QByteArray("%PDF-1.4 bytes"));
        QCOMPARE(file->parents, QStringList{w.folderAt(k.folders)});
        // The row shows the red PDF icon.
        QCOMPARE(sheet->cards()[0]->iconLabel()->property("iconColor").value<QColor>(), QColor(0xF4, 0x43, 0x36));
        QVERIFY(!secretOnConsole(console, w.token));
    }

    // A failure at any step of an upload leaves neither a record nor a drive file, and the dialog tells the first
    // failure.
    void failedUploadLeavesNothing_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("message"); // the start of the dialog's text
        QTest::newRow("no root folder") << "root"
                                        << "Cartella Google Drive dell'azienda non configurata.";
        QTest::newRow("no refresh token") << "token" << GoogleDriveService::noRefreshTokenMessage();
        QTest::newRow("record refused") << "create"
                                        << "";
        QTest::newRow("drive refuses the file") << "upload"
                                                << "Errore Google Drive: 500";
        QTest::newRow("record not linked") << "update"
                                           << "";
        QTest::newRow("token revoked") << "revoked"
                                       << "Errore aggiornamento token: 400";
    }
    void failedUploadLeavesNothing() {
        QFETCH(QString, step);
        QFETCH(QString, message);
        World w;
        if (step == "root")
            w.company.googleDriveId = "";
        if (step == "token")
            w.company.googleDriveToken = "";
        if (step == "revoked")
            w.drive.revoke(w.token);
        ConsoleCapture console;
        auto* sheet = w.open("vehicle", 7);
        QVERIFY(sheet);
        if (step == "create")
            w.t->service.faults().failWith("POST", "VE02_DOCUMENTS", 500);
        if (step == "update")
            w.t->service.faults().failWith("PUT", "VE02_DOCUMENTS", 500);
        if (step == "upload")
            w.drive.fault = [](const FakeDriveServer::Request& r) -> std::optional<FakeDriveServer::Answer> {
                if (r.path().startsWith("/upload/"))
                    return FakeDriveServer::Answer{500, "application/json", R"({"error":{"message":"Backend"}})", {}};
                return std::nullopt;
            };
        const int postsBefore = w.t->service.requestCount("VE02_DOCUMENTS");
        upload(w, sheet, w.pickable("Bolla.pdf", "content"));
        auto* alert = waitForDialog<NeumorphicConfirmAlert>();
        QVERIFY(alert);
        const QStringList texts = labelTexts(alert);
        QVERIFY2(texts.contains("Errore Upload"), qPrintable(texts.join('|')));
        bool told = false;
        for (const QString& t : texts)
            told |= t != "Errore Upload" && !t.isEmpty() && t.startsWith(message);
        QVERIFY2(told, qPrintable(texts.join('|')));
        QVERIFY(!alert->cancelButton());
        QTRY_VERIFY(sheet->runningTasks() <= 1);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        QCOMPARE(int(w.t->service.rows("VE02_DOCUMENTS").size()), 0);
        QVERIFY(w.storedFiles().isEmpty());
        if (step == "root" || step == "token")
            QCOMPARE(w.t->service.requestCount("VE02_DOCUMENTS"), postsBefore); // nothing was written
        QVERIFY(!sheet->isBusy());
        QVERIFY(!secretOnConsole(console, w.token));
    }

    // An upload whose failure could not be wholly taken back leaves something stored: the list is read again and
    // shows it, and one notice says what was saved and what was not, in place of the error dialog.
    void failedUploadShowsWhatStands_data() {
        QTest::addColumn<QString>("failing");  // "upload": the drive refuses the file; "link": the record's update
        QTest::addColumn<bool>("fileStays");   // the drive refuses to remove the file
        QTest::addColumn<bool>("recordStays"); // the service refuses to remove the record
        QTest::addColumn<QString>("notice");
        const QString serviceDown =
            "Il servizio dati non ha potuto completare la richiesta (errore 500). Riprova più tardi.";
        QTest::newRow("record without its file")
            << "upload" << false << true
            << "Documento salvato, ma il file non è stato caricato: Errore Google Drive: 500 Backend";
        QTest::newRow("record and a file it does not name")
            << "link" << true << true
            << "Documento salvato, ma il file caricato su Google Drive non è stato collegato: " + serviceDown;
        QTest::newRow("file alone") << "link" << true << false
                                    << "Documento non salvato, ma il file è rimasto su Google Drive: " + serviceDown;
    }
    void failedUploadShowsWhatStands() {
        QFETCH(QString, failing);
        QFETCH(bool, fileStays);
        QFETCH(bool, recordStays);
        QFETCH(QString, notice);
        World w;
        auto* sheet = w.open("vehicle", 7);
        QVERIFY(sheet);
        QVERIFY(sheet->cards().isEmpty());
        if (failing == "link")
            w.t->service.faults().failWith("PUT", "VE02_DOCUMENTS", 500);
        if (recordStays)
            w.t->service.faults().failWith("DELETE", "VE02_DOCUMENTS", 500);
        w.drive.fault = [failing,
                         fileStays](const FakeDriveServer::Request& r) -> std::optional<FakeDriveServer::Answer> {
            const bool refused =
                (failing == "upload" && r.path().startsWith("/upload/")) || (fileStays && r.method == "DELETE");
            if (refused)
                return FakeDriveServer::Answer{500, "application/json", R"({"error":{"message":"Backend"}})", {}};
            return std::nullopt;
        };
        upload(w, sheet, w.pickable("Bolla.pdf", "content"));
        QTRY_COMPARE_WITH_TIMEOUT(w.t->notices().historyTexts(), QStringList{notice}, 30000);
        QVERIFY(settled(sheet));

        // What stands, in the store and on the drive, and the sheet's list read again over it.
        const Json rows = w.t->service.rows("VE02_DOCUMENTS");
        QCOMPARE(int(rows.size()), recordStays ? 1 : 0);
        QCOMPARE(int(w.storedFiles().size()), fileStays ? 1 : 0);
        QCOMPARE(sheet->cards().size(), recordStays ? 1 : 0);
        if (recordStays) {
            QCOMPARE(text(rows[0], "VE02_GDRIVE_FILE_ID"), QString());
            DocumentCard* card = sheet->cards()[0];
            QCOMPARE(card->nameLabel()->text(), QString("Bolla.pdf"));
            QVERIFY(card->missingFileLabel());
            QVERIFY(!card->openButton()->isEnabled());
        }
        // One notice, in the colour of a change that half-succeeded, shown on the sheet too; no error dialog.
        QCOMPARE(w.t->notices().history().size(), 1);
        QCOMPARE(w.t->notices().history()[0].background, Notices::orange());
        QVERIFY(sheet->noticeLabel()->isVisible());
        QCOMPARE(sheet->noticeLabel()->text(), notice);
        QVERIFY(!waitForDialog<NeumorphicConfirmAlert>(0));
        QVERIFY(!sheet->isBusy());
    }

    // A drive that takes the file and never answers: the upload ends at the behaviour settings' time-out, the
    // record stored for it is taken back, and the dialog says why.
    void stalledUploadEndsAtTheTimeLimit() {
        World w;
        awaitTask(SettingsService::setApiTimeout(2));
        w.drive.stall = [](const FakeDriveServer::Request& r) { return r.path().startsWith("/upload/"); };
        auto* sheet = w.open("vehicle", 7);
        QVERIFY(sheet);
        upload(w, sheet, w.pickable("Bolla.pdf", "content"));
        QTRY_COMPARE_WITH_TIMEOUT(w.drive.requestsTo("/upload/").size(), 1, 30000);
        // While the drive holds the file, the record waits without a drive file id behind the busy ring.
        const Json held = w.t->service.rows("VE02_DOCUMENTS");
        QCOMPARE(int(held.size()), 1);
        QCOMPARE(text(held[0], "VE02_GDRIVE_FILE_ID"), QString());
        QVERIFY(sheet->isBusy());

        auto* alert = waitForDialog<NeumorphicConfirmAlert>(30000);
        QVERIFY(alert);
        const QStringList texts = labelTexts(alert);
        QVERIFY2(texts.contains("Errore Upload"), qPrintable(texts.join('|')));
        QVERIFY2(texts.contains("Google Drive non risponde: connessione lenta o assente. Riprova più tardi."),
                 qPrintable(texts.join('|')));
        QCOMPARE(int(w.t->service.rows("VE02_DOCUMENTS").size()), 0);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QVERIFY(settled(sheet, 30000));
        QVERIFY(sheet->cards().isEmpty());
        QVERIFY(w.storedFiles().isEmpty());
    }

    // A record left without a drive file (an upload cut short by the app's end) shows as such and is never opened:
    // an empty id would have fetched the drive's file list as the document.
    void recordWithoutDriveFileIsNeverOpened_data() {
        QTest::addColumn<QString>("driveId"); // SQL value
        QTest::newRow("empty") << "''";
        QTest::newRow("blank") << "' '";
    }
    void recordWithoutDriveFileIsNeverOpened() {
        QFETCH(QString, driveId);
        World w;
        w.t->service.exec("INSERT INTO VE02_DOCUMENTS (VE02_ID, VE02_ID_CM01, VE02_ID_VE01, VE02_NAME, VE02_FILE_EXT, "
                          "VE02_GDRIVE_FILE_ID) VALUES (5, 1, 7, 'Bolla', 'pdf', " +
                          driveId + "), (6, 1, 7, 'Polizza', 'pdf', 'f-ok')");
        auto* sheet = w.open("vehicle", 7, false);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 2);
        DocumentCard* broken = sheet->cards()[0];
        QCOMPARE(broken->nameLabel()->text(), QString("Bolla"));
        QVERIFY(broken->missingFileLabel());
        QCOMPARE(broken->missingFileLabel()->text(),
                 QString("File non caricato: elimina il documento e caricalo di nuovo."));
        QVERIFY(!broken->openButton()->isEnabled());
        QTest::mouseClick(broken->openButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        QVERIFY(w.drive.requests().isEmpty());
        QVERIFY(w.t->urlOpener.opened.isEmpty());
        QVERIFY(!sheet->cards()[1]->missingFileLabel());
        QVERIFY(sheet->cards()[1]->openButton()->isEnabled());
    }

    // The copy goes into our own folder under the cleaned name, readable by its owner only and never executable,
    // and the app's opener gets it.
    void openWritesACleanedPrivateCopy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("local");
        QTest::newRow("removed characters") << " Fattura: 3/4? Égli "
                                            << "pdf"
                                            << "Fattura 34 gli.pdf";
        QTest::newRow("nothing usable") << "?:/"
                                        << "txt"
                                        << "document.txt";
        QTest::newRow("dots only") << ".."
                                   << "txt"
                                   << "document.txt";
        QTest::newRow("extension cleaned") << "Verbale"
                                           << "p/d\\f."
                                           << "Verbale.pdf";
        // The file system takes 255 bytes of a name, and the atomic write needs 16 of them for its temporary name:
        // the name gives way, the extension stays.
        const QString longName = "Contratto " + QString(290, 'L');
        QTest::newRow("300 characters") << longName << "pdf" << longName.left(235) + ".pdf";
    }
    void openWritesACleanedPrivateCopy() {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, local);
        World w;
        const Kind k = kindNamed("vehicle", 7);
        const QString fileId = w.drive.addFile({"", "5.pdf", "application/pdf", {w.folders(k.folders)}, false, "DATA"});
        Json seed = Json::array({documentRow(k, 5, 7, name.toStdString(), ext.toStdString(), fileId.toStdString())});
        w.t->service.exec("DELETE FROM VE02_DOCUMENTS");
        for (const auto& row : seed)
            w.t->service.exec(QString("INSERT INTO VE02_DOCUMENTS (VE02_ID, VE02_ID_CM01, VE02_ID_VE01, VE02_NAME, "
                                      "VE02_FILE_EXT, VE02_GDRIVE_FILE_ID) VALUES (5, 1, 7, '%1', '%2', '%3')")
                                  .arg(QString::fromStdString(row["VE02_NAME"].get<std::string>()).replace("'", "''"),
                                       QString::fromStdString(row["VE02_FILE_EXT"].get<std::string>()), fileId));
        auto* sheet = w.open("vehicle", 7, false);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 1);
        QTest::mouseClick(sheet->cards()[0]->openButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        QCOMPARE(w.t->urlOpener.opened.size(), 1);
        const QString path = w.t->urlOpener.opened[0].toLocalFile();
        QCOMPARE(QFileInfo(path).fileName(), local);
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(PrivateTempFolder::path()).absoluteFilePath());
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("DATA"));
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                            QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QCOMPARE(copy.permissions() & others, QFileDevice::Permissions());
        const auto folder = QFileInfo(PrivateTempFolder::path()).permissions();
        QVERIFY(!(folder & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup |
                            QFileDevice::WriteGroup)));
        QVERIFY(w.t->notices().historyTexts().isEmpty());
    }

    // One name of 300 characters: it is cut with its whole text in the tooltip, and every card keeps its buttons
    // inside the sheet.
    void longNameKeepsEveryRowsButtonsInView() {
        World w;
        const Kind k = kindNamed("vehicle", 7);
        const QString fileId = w.drive.addFile({"", "5.pdf", "application/pdf", {w.folders(k.folders)}, false, "DATA"});
        const QString longName = "Contratto " + QString(290, 'L');
        w.t->service.exec("DELETE FROM VE02_DOCUMENTS");
        for (const auto& [id, name] : QList<std::pair<int, QString>>{{5, longName}, {6, "Libretto"}})
            w.t->service.exec(QString("INSERT INTO VE02_DOCUMENTS (VE02_ID, VE02_ID_CM01, VE02_ID_VE01, VE02_NAME, "
                                      "VE02_FILE_EXT, VE02_GDRIVE_FILE_ID) VALUES (%1, 1, 7, '%2', 'pdf', '%3')")
                                  .arg(id)
                                  .arg(name, fileId));
        auto* sheet = w.open("vehicle", 7, true);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 2);
        const QRect panel = sheet->panel()->rect();
        for (DocumentCard* card : sheet->cards()) {
            for (QWidget* button :
                 {static_cast<QWidget*>(card->openButton()), static_cast<QWidget*>(card->deleteButton())}) {
                QVERIFY(button && button->isVisible());
                const QRect at(button->mapTo(sheet->panel(), QPoint(0, 0)), button->size());
                QVERIFY2(panel.contains(at), qPrintable(card->nameLabel()->toolTip().left(20)));
            }
        }
        DocumentCard* longCard = nullptr;
        for (DocumentCard* card : sheet->cards())
            if (card->nameLabel()->toolTip() == longName)
                longCard = card;
        QVERIFY(longCard);
        QVERIFY(longCard->nameLabel()->text().endsWith(QChar(0x2026)));
        QVERIFY(longCard->nameLabel()->text().size() < longName.size());

        QTest::mouseClick(longCard->openButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        QVERIFY2(w.t->urlOpener.opened.size() == 1, qPrintable(w.t->notices().historyTexts().join('|')));
        QCOMPARE(QFileInfo(w.t->urlOpener.opened[0].toLocalFile()).fileName(), longName.left(235) + ".pdf");
        // And again, over the copy already there.
        QTest::mouseClick(longCard->openButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        QVERIFY2(w.t->urlOpener.opened.size() == 2, qPrintable(w.t->notices().historyTexts().join('|')));
        QVERIFY(w.t->notices().historyTexts().isEmpty());
    }

    // An opener that reports no success brings the save-as dialog with the raw name; a type that may run programs
    // is opened only when the user says so.
    void openFallbacks_data() {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("openerAnswers");
        QTest::addColumn<QString>("confirm"); // "", "yes", "no"
        QTest::newRow("no application") << "dwg" << false << "";
        QTest::newRow("no extension: bin") << "" << false << "";
        QTest::newRow("script, confirmed") << "sh" << true << "yes";
        QTest::newRow("program, refused") << "EXE" << true << "no";
    }
    void openFallbacks() {
        QFETCH(QString, ext);
        QFETCH(bool, openerAnswers);
        QFETCH(QString, confirm);
        World w;
        w.addCompanyFile("Pianta: sede", ext.isEmpty() ? std::nullopt : std::optional(ext), "BYTES");
        w.t->urlOpener.answer = openerAnswers;
        QString savedTitle, proposed;
        const QString target = w.t->dir.filePath("salvato.bin");
        DocumentFileDialogs::setSaveBackend([&](QWidget*, const QString& title, const QString& name) {
            savedTitle = title;
            proposed = name;
            return std::optional<QString>(target);
        });
        auto* sheet = w.open("company", 0);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 1);
        QTest::mouseClick(sheet->cards()[0]->openButton(), Qt::LeftButton);
        if (!confirm.isEmpty()) {
            auto* ask = waitForDialog<NeumorphicConfirmAlert>();
            QVERIFY(ask);
            const QStringList texts = labelTexts(ask);
            QVERIFY(texts.contains("Apri file"));
            QVERIFY2(texts.contains("Il file \"Pianta sede." + ext + "\" può avviare programmi. Aprirlo comunque?"),
                     qPrintable(texts.join('|')));
            QVERIFY(w.t->urlOpener.opened.isEmpty());
            QTest::mouseClick(confirm == "yes" ? ask->confirmButton() : ask->cancelButton(), Qt::LeftButton);
        }
        QVERIFY(settled(sheet));
        QCOMPARE(w.t->urlOpener.opened.size(), confirm == "no" ? 0 : 1);
        if (openerAnswers) {
            QVERIFY(proposed.isEmpty());
            QVERIFY(w.t->notices().historyTexts().isEmpty());
            return;
        }
        QCOMPARE(savedTitle, QString("Salva file come..."));
        QCOMPARE(proposed, "Pianta: sede." + (ext.isEmpty() ? QString("bin") : ext));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("BYTES"));
        QCOMPARE(w.t->notices().historyTexts(), QStringList{"File salvato in: " + target});
    }

    // The question is decided on the name of the copy written, which never ends in a dot or a blank: a program
    // hidden behind an empty extension, a trailing dot or blank, or a second extension asks before anything is
    // handed to the desktop; Escape and Enter on the fresh question open nothing.
    void openAsksByTheWrittenName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext"); // "NULL" for none
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("asks");
        QTest::newRow("empty extension") << "payload.exe"
                                         << ""
                                         << "payload.exe" << true;
        QTest::newRow("trailing dot, no extension") << "payload.exe."
                                                    << "NULL"
                                                    << "payload.exe" << true;
        QTest::newRow("trailing dot, empty extension") << "payload.exe."
                                                       << ""
                                                       << "payload.exe" << true;
        QTest::newRow("trailing blank, no extension") << "x.sh "
                                                      << "NULL"
                                                      << "x.sh" << true;
        QTest::newRow("blank in the extension") << "x"
                                                << "sh "
                                                << "x.sh" << true;
        QTest::newRow("double extension") << "fattura.exe"
                                          << "pdf"
                                          << "fattura.exe.pdf" << true;
        // The extension is added only where the name does not already end with it (case ignored).
        QTest::newRow("script named with its extension") << "x.sh"
                                                         << "sh"
                                                         << "x.sh" << true;
        QTest::newRow("script named with its extension, other case") << "x.SH"
                                                                     << "sh"
                                                                     << "x.SH" << true;
        QTest::newRow("program passed off, named with the extension") << "a.exe.pdf"
                                                                      << "pdf"
                                                                      << "a.exe.pdf" << true;
        QTest::newRow("extension inside, not at the end") << "a.pdf.exe"
                                                          << "pdf"
                                                          << "a.pdf.exe.pdf" << true;
        QTest::newRow("paper named with its extension") << "Fattura.PDF"
                                                        << "pdf"
                                                        << "Fattura.PDF" << false;
        QTest::newRow("paper") << "Fattura 12"
                               << "pdf"
                               << "Fattura 12.pdf" << false;
        QTest::newRow("paper, empty extension") << "Verbale"
                                                << ""
                                                << "Verbale" << false;
    }
    void openAsksByTheWrittenName() {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, written);
        QFETCH(bool, asks);
        World w;
        w.addCompanyFile(name, ext == "NULL" ? std::nullopt : std::optional(ext), "MZ");
        auto* sheet = w.open("company", 0);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 1);
        const QString path = QDir(PrivateTempFolder::path()).filePath(written);
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            if (!asks)
                break;
            QTest::mouseClick(sheet->cards()[0]->openButton(), Qt::LeftButton);
            auto* ask = waitForDialog<NeumorphicConfirmAlert>();
            QVERIFY(ask);
            QVERIFY2(labelTexts(ask).contains("Il file \"" + written + "\" può avviare programmi. Aprirlo comunque?"),
                     qPrintable(labelTexts(ask).join('|')));
            QVERIFY(QFileInfo::exists(path));
            QWidget* focused = ask->focusWidget() ? ask->focusWidget() : ask;
            QTest::keyClick(focused, key);
            QVERIFY(settled(sheet));
            QVERIFY(w.t->urlOpener.opened.isEmpty());
        }
        QTest::mouseClick(sheet->cards()[0]->openButton(), Qt::LeftButton);
        if (asks) {
            auto* ask = waitForDialog<NeumorphicConfirmAlert>();
            QVERIFY(ask);
            QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
        }
        QVERIFY(settled(sheet));
        QCOMPARE(w.t->urlOpener.opened.size(), 1);
        QCOMPARE(QFileInfo(w.t->urlOpener.opened[0].toLocalFile()).fileName(), written);
        for (const QString& entry : QDir(PrivateTempFolder::path()).entryList(QDir::Files)) {
            QVERIFY2(!entry.endsWith('.') && !entry.endsWith(' '), qPrintable(entry));
        }
    }

    // The drive's answer to a delete is awaited: a file it no longer has (404) or an empty id lets the record go;
    // a refusal keeps the record and is told, on every sheet.
    void deleteDocument_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("driveStatus"); // 0: the file is there
        QTest::addColumn<bool>("emptyDriveId");
        QTest::addColumn<bool>("kept");
        QTest::newRow("vehicle, file there") << "vehicle" << 0 << false << false;
        QTest::newRow("vehicle, drive 404") << "vehicle" << 404 << false << false;
        QTest::newRow("vehicle, empty drive id") << "vehicle" << 0 << true << false;
        QTest::newRow("vehicle, drive 500") << "vehicle" << 500 << false << true;
        QTest::newRow("company, drive 500") << "company" << 500 << false << true;
    }
    void deleteDocument() {
        QFETCH(QString, kind);
        QFETCH(int, driveStatus);
        QFETCH(bool, emptyDriveId);
        QFETCH(bool, kept);
        World w;
        const Kind k = kindNamed(kind, 7);
        QString fileId = emptyDriveId
                             ? QString()
                             : w.drive.addFile({"", "9.pdf", "application/pdf", {w.folders(k.folders)}, false, "X"});
        const std::string p = k.prefix;
        const QString parentColumn = k.parentKey.empty() ? QString() : QString::fromStdString(", " + k.parentKey);
        w.t->service.exec(QString("INSERT INTO %1 (%2_ID, %2_ID_CM01%3, %2_NAME, %2_FILE_EXT, %2_GDRIVE_FILE_ID) "
                                  "VALUES (9, 1%4, 'Polizza', 'pdf', '%5')")
                              .arg(k.table, QString::fromStdString(p), parentColumn,
                                   k.parentKey.empty() ? QString() : QString(", 7"), fileId));
        if (driveStatus)
            w.drive.fault = [driveStatus](const FakeDriveServer::Request& r) -> std::optional<FakeDriveServer::Answer> {
                if (r.method == "DELETE")
                    return FakeDriveServer::Answer{
                        driveStatus, "application/json", R"({"error":{"message":"Refused"}})", {}};
                return std::nullopt;
            };
        ConsoleCapture console;
        auto* sheet = w.open(kind, 7);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 1);
        QTest::mouseClick(sheet->cards()[0]->deleteButton(), Qt::LeftButton);
        auto* ask = waitForDialog<NeumorphicConfirmAlert>();
        QVERIFY(ask);
        QVERIFY(labelTexts(ask).contains("Eliminare \"Polizza\" permanentemente da Google Drive?"));
        QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        QCOMPARE(int(w.t->service.rows(k.table).size()), kept ? 1 : 0);
        QCOMPARE(sheet->cards().size(), kept ? 1 : 0);
        QCOMPARE(w.drive.requestsTo("/drive/v3/files/", "DELETE").size(), emptyDriveId ? 0 : 1);
        if (kept) {
            const QString notice = "Errore cancellazione: Errore Google Drive: 500 Refused";
            QCOMPARE(w.t->notices().historyTexts(), QStringList{notice});
            QCOMPARE(console.count(notice), 1);
            // The window's notice would stand under the sheet: the sheet shows it too.
            QVERIFY(sheet->noticeLabel()->isVisible());
            QCOMPARE(sheet->noticeLabel()->text(), notice);
        } else {
            QVERIFY(w.t->notices().historyTexts().isEmpty());
            if (driveStatus == 0)
                QVERIFY(w.storedFiles().isEmpty());
        }
    }

    // A reader lists and opens documents and reads their details, but adds, changes and deletes nothing.
    void readerView() {
        World w;
        const Kind k = kindNamed("employee", 3);
        w.t->service.exec("INSERT INTO EM02_DOCUMENTS (EM02_ID, EM02_ID_CM01, EM02_ID_EM01, EM02_NAME, EM02_FILE_EXT, "
                          "EM02_GDRIVE_FILE_ID) VALUES (4, 1, 3, 'Patente', 'jpg', 'f-x')");
        auto* sheet = w.open("employee", 3, false);
        QVERIFY(sheet);
        QVERIFY(!sheet->uploadButton());
        QCOMPARE(sheet->cards().size(), 1);
        DocumentCard* card = sheet->cards()[0];
        QVERIFY(card->openButton());
        QVERIFY(!card->deleteButton());
        const int before = w.t->service.requestCount("EM02_DOCUMENTS");
        QTest::mouseClick(card->nameLabel(), Qt::LeftButton);
        auto* details = waitForDialog<DocumentMetadataDialog>();
        QVERIFY(details);
        QCOMPARE(details->titleLabel()->text(), QString("Dettagli Documento"));
        QVERIFY(!details->confirmButton());
        QCOMPARE(details->cancelButton()->text(), QString("Chiudi"));
        QTest::mouseClick(details->cancelButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        QCOMPARE(w.t->service.requestCount("EM02_DOCUMENTS"), before);
        QCOMPARE(sheet->cards().size(), 1);
        Q_UNUSED(k);
    }

    // A name (or description) that comes with a bidirectional control shows the control written out on its card,
    // in its tooltip and in its details, never reordering the name ("invoice<U+202E>fdp.exe" never reads
    // "invoiceexe.pdf"); the details saved unchanged leave the stored name as it was.
    void bidiControlsInNamesAreShown_data() {
        QTest::addColumn<uint>("control");
        for (const uint code : {0x202Au, 0x202Bu, 0x202Cu, 0x202Du, 0x202Eu, 0x2066u, 0x2067u, 0x2068u, 0x2069u,
                                0x200Eu, 0x200Fu, 0x061Cu})
            QTest::newRow(qPrintable(QString("U+%1").arg(code, 4, 16, QChar('0')).toUpper())) << code;
    }
    void bidiControlsInNamesAreShown() {
        QFETCH(uint, control);
        const QString c{QChar(char16_t(control))};
        const QString mark = "<U+" + QString::number(control, 16).toUpper().rightJustified(4, '0') + ">";
        const QString name = "invoice" + c + "fdp.exe";
        const QString description = "nota" + c + " interna";
        World w;
        w.t->service.exec(QString("INSERT INTO CM05_DOCUMENTS (CM05_ID, CM05_ID_CM01, CM05_NAME, CM05_DESCRIPTION, "
                                  "CM05_FILE_EXT, CM05_GDRIVE_FILE_ID) VALUES (3, 1, '%1', '%2', 'pdf', 'f-3')")
                              .arg(name, description));
        const auto stored = [&] { return w.t->service.rows("CM05_DOCUMENTS")[0]; };

        // A reader: the card and "Dettagli Documento".
        auto* sheet = w.open("company", 0, false);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 1);
        DocumentCard* card = sheet->cards()[0];
        QCOMPARE(card->entry().name, name);
        QCOMPARE(card->nameLabel()->text(), "invoice" + mark + "fdp.exe");
        QCOMPARE(card->nameLabel()->toolTip(), "invoice" + mark + "fdp.exe");
        QCOMPARE(card->descriptionLabel()->text(), "nota" + mark + " interna");
        QTest::mouseClick(card->nameLabel(), Qt::LeftButton);
        auto* details = waitForDialog<DocumentMetadataDialog>();
        QVERIFY(details);
        QCOMPARE(details->titleLabel()->text(), QString("Dettagli Documento"));
        QCOMPARE(details->nameField()->text(), "invoice" + mark + "fdp.exe");
        QVERIFY(!details->nameField()->text().contains(c));
        QTest::mouseClick(details->cancelButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        sheet->dismiss();
        QTRY_VERIFY(!waitForDialog<DocumentsBottomSheet>(0));

        // An administrator keeps the details as shown: the record keeps its name and description.
        sheet = w.open("company", 0, true);
        QVERIFY(sheet);
        const int before = w.t->service.requestCount("CM05_DOCUMENTS");
        QTest::mouseClick(sheet->cards()[0]->nameLabel(), Qt::LeftButton);
        details = waitForDialog<DocumentMetadataDialog>();
        QVERIFY(details);
        QCOMPARE(details->nameField()->text(), "invoice" + mark + "fdp.exe");
        QTest::mouseClick(details->confirmButton(), Qt::LeftButton);
        QVERIFY(settled(sheet));
        QVERIFY(w.t->service.requestCount("CM05_DOCUMENTS") > before);
        QCOMPARE(text(stored(), "CM05_NAME"), name);
        QCOMPARE(text(stored(), "CM05_DESCRIPTION"), description);
        QCOMPARE(sheet->cards()[0]->nameLabel()->text(), "invoice" + mark + "fdp.exe");
    }

    // What a row shows: a long description cut at 100 characters, no description line when empty, the dates
    // present only.
    void rowTexts() {
        World w;
        const QString words = QString("abcd ").repeated(20) + "X"; // 101 characters
        w.t->service.exec(QString("INSERT INTO VE02_DOCUMENTS (VE02_ID, VE02_ID_CM01, VE02_ID_VE01, VE02_NAME, "
                                  "VE02_DESCRIPTION, VE02_FILE_EXT, VE02_GDRIVE_FILE_ID) VALUES "
                                  "(1, 1, 7, 'Lungo', '%1', 'xlsx', 'a')")
                              .arg(words));
        w.t->service.exec("INSERT INTO VE02_DOCUMENTS (VE02_ID, VE02_ID_CM01, VE02_ID_VE01, VE02_NAME, "
                          "VE02_DESCRIPTION, VE02_EXPIRATION_DATE, VE02_GDRIVE_FILE_ID) VALUES "
                          "(2, 1, 7, 'Scade', '', '2026-12-31T00:00:00.000', 'b')");
        auto* sheet = w.open("vehicle", 7);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 2);
        DocumentCard* longOne = sheet->cards()[0];
        QVERIFY(longOne->descriptionLabel());
        QString shown = longOne->descriptionLabel()->text();
        shown.remove(' ').remove('\n');
        QString expected = words.left(100) + "...";
        expected.remove(' ');
        QCOMPARE(shown, expected);
        QVERIFY(!longOne->datesLabel());
        DocumentCard* dated = sheet->cards()[1];
        QVERIFY(!dated->descriptionLabel());
        QCOMPARE(dated->datesLabel()->text(), QString("Scadenza: 31/12/2026"));
        QCOMPARE(dated->iconLabel()->property("iconColor").value<QColor>(), QColor(0x60, 0x7D, 0x8B));
        QCOMPARE(longOne->iconLabel()->property("iconColor").value<QColor>(), QColor(0x2E, 0x7D, 0x32));
    }

    // Reads may overlap (the upload button works while the first read runs): only the read started last may
    // replace the list, even when an older one ends after it.
    void onlyTheLatestReadApplies() {
        World w;
        w.t->service.faults().stall("VE02_DOCUMENTS", 1200);
        const Employee who = user(true);
        auto shown =
            DocumentsBottomSheet::open(*w.t->context, w.t->window.get(), DocumentKind::vehicle(), 7, w.company, who);
        auto* sheet = waitForDialog<DocumentsBottomSheet>();
        QVERIFY(sheet);
        QVERIFY(sheet->isBusy());
        QTRY_COMPARE_WITH_TIMEOUT(w.t->service.requestCount("VE02_DOCUMENTS"), 1, 30000); // held at the service
        w.t->service.faults().clear();
        upload(w, sheet, w.pickable("Nuovo.pdf", "n"));
        QTRY_COMPARE_WITH_TIMEOUT(sheet->cards().size(), 1, 30000);
        // The first read is still stalled; it will answer what the table holds then.
        w.t->service.exec("DELETE FROM VE02_DOCUMENTS");
        // The stalled read is one of the sheet's tasks: settled, it has answered and been dropped.
        QVERIFY(settled(sheet));
        QCOMPARE(sheet->cards().size(), 1);
        QCOMPARE(sheet->documents().size(), 1);
    }

    // The editor's "Documenti" of an engagement of a series opens the series' sheet: its documents, not the
    // engagement's own.
    void editorOpensTheSeriesSheet() {
        World w(Json{{"EN01", Json::array({Json{{"EN01_ID", 12},
                                                {"EN01_ID_CM01", 1},
                                                {"EN01_TITLE", "Trasloco"},
                                                {"EN01_DATE_INI", "2026-03-16T08:00:00.000"},
                                                {"EN01_DATE_END", "2026-03-16T10:00:00.000"},
                                                {"EN01_ISDELETED", 0},
                                                {"EN01_COLOR_ENG", "&h001e88e5"},
                                                {"EN01_ID_DUPLICA", 40}}})}});
        w.t->service.exec("UPDATE CM01_COMPANY SET CM01_STORAGE_SERVICE = 1, CM01_GOOGLEDRIVE_ACTIVE = 1, "
                          "CM01_GOOGLEDRIVE_ID = '" +
                          w.root + "', CM01_GOOGLEDRIVE_TOKEN = '" + w.token + "'");
        w.t->service.exec("INSERT INTO EN02_DOCUMENTS (EN02_ID, EN02_ID_CM01, EN02_ID_EN01, EN02_NAME, "
                          "EN02_GDRIVE_FILE_ID) VALUES (1, 1, 40, 'Della serie', 'a'), (2, 1, 12, 'Proprio', 'b')");
        w.t->show(new Page(*w.t->context));
        auto* editor = new EngagementEditPage(*w.t->context, user(true), 12);
        auto pushed = w.t->navigator().push(editor);
        QVERIFY(waitUntil([&] { return EngagementEditPageTestAccess::isSettled(editor); }, 30000));
        QVERIFY(EngagementEditPageTestAccess::documentsButton(editor));
        QTest::mouseClick(EngagementEditPageTestAccess::documentsButton(editor), Qt::LeftButton);
        auto* sheet = waitForDialog<DocumentsBottomSheet>();
        QVERIFY(sheet);
        QVERIFY(settled(sheet));
        QCOMPARE(sheet->titleLabel()->text(), QString("Documenti Intervento"));
        QCOMPARE(sheet->cards().size(), 1);
        QCOMPARE(sheet->cards()[0]->nameLabel()->text(), QString("Della serie"));
    }

    // A click on the dimmed page above the sheet, or a downward drag of its top, closes it.
    void closing_data() {
        QTest::addColumn<bool>("drag");
        QTest::newRow("click outside") << false;
        QTest::newRow("drag down") << true;
    }
    void closing() {
        QFETCH(bool, drag);
        World w;
        auto* sheet = w.open("company", 0);
        QVERIFY(sheet);
        QVERIFY(qAbs(sheet->surface()->height() - int(sheet->height() * 0.8)) <= 2);
        QPointer<DocumentsBottomSheet> alive(sheet);
        if (drag) {
            QWidget* bar = sheet->grabBar();
            QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(20, 2));
            QTest::mouseMove(bar, QPoint(20, 60));
            QVERIFY(sheet->isVisible());
            QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(20, 140));
        } else {
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 20));
        }
        QTRY_VERIFY(!alive || !alive->isVisible());
    }
};

QTEST_MAIN(TestDocumentsBottomSheet)
#include "tst_documents_bottom_sheet.moc"
