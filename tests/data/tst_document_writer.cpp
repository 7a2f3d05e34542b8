/*
 * Runs DocumentWriter against a test service for the records and a fake drive for the files, with
 * a World of its own for each case. A case picks its table by the kind's name, sets faults on the
 * service or the drive, awaits the writer and compares the reported steps with the rows and files
 * that are left. The tests of deletion and change first upload a document without faults and set
 * theirs afterwards, so they depend on a working upload. Faults of the service are cleared before
 * its rows are read back.
 */
#include "core/services/google_drive_service.h"
#include "data/document_writer.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/fake_drive_server.h"
#include "support/named_writes.h"
#include "support/repository_fixture.h"

#include <QStringList>
#include <QTest>

#include <memory>

using Json = nlohmann::ordered_json;

namespace {

// This type is the one thing that tells a folder from a stored file in these tests.
const QString kFolderType = QStringLiteral("application/vnd.google-apps.folder");

// The tables of the four kinds as a test row names them, and the folders under the root their files go to.
struct Table {
    // Ties a writer's kind to what the checks need: the resource for faults and rows, the prefix
    // for column names, so that VE02 gives VE02_GDRIVE_FILE_ID, and the folder path from the root
    // down.
    DocumentWriter::Kind kind;
    QString resource; // "VE02_DOCUMENTS"
    std::string prefix;
    QStringList folders;
};

// The folder 7 is the owner id that World's upload uses, so the two must agree; company documents
// have no owner folder. A name other than the first three gives the engagement table.
Table tableNamed(const QString& name) {
    if (name == "company")
        return {DocumentWriter::Kind::company, "CM05_DOCUMENTS", "CM05", {"Company"}};
    if (name == "employee")
        return {DocumentWriter::Kind::employee, "EM02_DOCUMENTS", "EM02", {"Employees", "7"}};
    if (name == "vehicle")
        return {DocumentWriter::Kind::vehicle, "VE02_DOCUMENTS", "VE02", {"Vehicles", "7"}};
    return {DocumentWriter::Kind::engagement, "EN02_DOCUMENTS", "EN02", {"Tasks", "7"}};
}

// A missing key, a null and a value that is not a string all give an empty text, so a record
// without a file reads the same however the service stores it.
QString text(const Json& row, const std::string& key) {
    return row.contains(key) && row[key].is_string() ? QString::fromStdString(row[key].get<std::string>()) : QString();
}

// The service, the fake drive with the company's root folder, and a drive service logged in to it.
struct World : RepositoryFixture {
    // The members are built before this body runs, so the fake drive's address is known when the
    // configuration is filled.
    World() : RepositoryFixture({{"CM01", Json::array({{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}}})}}) {
        GoogleDriveService::Config config;
        config.clientId = fake.clientId;
        config.clientSecret = fake.clientSecret;
        // All three addresses lead to the fake, so that signing in, refreshing the token and
        // handling files stay within the test.
        config.authBase = config.tokenBase = config.apiBase = fake.baseUrl();
        config.loopbackPort = 0;
        drive = std::make_unique<GoogleDriveService>(config, GoogleDriveService::BrowserOpener());
        // Handing over a token that the fake itself issued stands in for signing in, so the empty
        // browser opener is not needed.
        drive->refreshToken = fake.issueRefreshToken();
        root = fake.addFile({"", "Flottaxis App", kFolderType, {}, false, {}});
    }

    // A document of the kind as the sheet uploads it for owner 7.
    DocumentUpload upload(const Table& table) const {
        DocumentUpload upload;
        upload.fields.companyId = 1;
        // A company document belongs to the company itself and has no other owner, hence 0.
        upload.fields.parentId = table.kind == DocumentWriter::Kind::company ? 0 : 7;
        upload.fields.name = "Polizza";
        upload.fields.fileExtension = "pdf";
        upload.bytes = "%PDF-1.4 polizza";
        upload.contentType = "application/pdf";
        upload.rootFolderId = root;
        return upload;
    }
    // Folders are left out, so those made on the way to a refused file do not count as something
    // left behind.
    QList<FakeDriveServer::File> storedFiles() const {
        QList<FakeDriveServer::File> files;
        for (const auto& f : fake.files())
            if (f.mimeType != kFolderType)
                files << f;
        return files;
    }
    // The id of the folder at the path under the root; empty when missing.
    QString folderAt(const QStringList& path) const { return fake.folderAt(root, path); }
    // The drive refuses requests of the method to paths that start with the prefix.
    void driveRefuses(const QByteArray& method, const QString& prefix) {
        // The method and prefix are captured by value because the function is called long after
        // this one has returned. The message "Refused" is what the deletion test looks for in the
        // failure text, and a request that does not match gets no fault.
        fake.fault = [method, prefix](const FakeDriveServer::Request& r) -> std::optional<FakeDriveServer::Answer> {
            if (r.method == method && r.path().startsWith(prefix))
                return FakeDriveServer::Answer{500, "application/json", R"({"error":{"message":"Refused"}})", {}};
            return std::nullopt;
        };
    }

    // Declared before the drive service that talks to it, and so destroyed after it.
    FakeDriveServer fake;
    std::unique_ptr<GoogleDriveService> drive;
    QString root;
};

} // namespace

// The writer of the four document tables against the service and the fake drive: what an upload, a change and a
// deletion store, what they report, and that a failure leaves the service and the drive as the report says.
class TestDocumentWriter : public QObject {
    Q_OBJECT

private slots:
    // An upload stores the record, the file in the kind's folder and the record naming the file; a failed step
    // takes back what the steps before it made, and a take-back that fails leaves the record standing.
    void upload_data() {
        QTest::addColumn<QString>("kind");
        // The fault is a list of words: "drive", a method with a resource, or "drive" followed by
        // such a pair when two things must fail in one upload.
        QTest::addColumn<QString>("fault"); // "POST resource", "PUT resource", "DELETE resource", "drive"
        // Steps that were taken back move from done to undone, so done names what still stands at
        // the end.
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("undone");
        QTest::addColumn<QString>("failedStep");
        QTest::addColumn<int>("records"); // left on the service
        QTest::newRow("company") << "company"
                                 << ""
                                 << "create,file,update"
                                 << ""
                                 << "" << 1;
        QTest::newRow("operator") << "employee"
                                  << ""
                                  << "create,file,update"
                                  << ""
                                  << "" << 1;
        QTest::newRow("vehicle") << "vehicle"
                                 << ""
                                 << "create,file,update"
                                 << ""
                                 << "" << 1;
        QTest::newRow("engagement") << "engagement"
                                    << ""
                                    << "create,file,update"
                                    << ""
                                    << "" << 1;
        QTest::newRow("the record refused: nothing to take back") << "vehicle"
                                                                  << "POST VE02_DOCUMENTS"
                                                                  << ""
                                                                  << ""
                                                                  << "create" << 0;
        // The record was made before the file was tried, so it is the one step to take back.
        QTest::newRow("the drive refuses the file: the record taken back") << "vehicle"
                                                                           << "drive"
                                                                           << ""
                                                                           << "create"
                                                                           << "file" << 0;
        // The steps are taken back in reverse: the file was stored last and goes first, then the
        // record.
        QTest::newRow("the record not linked: the file and the record taken back") << "company"
                                                                                   << "PUT CM05_DOCUMENTS"
                                                                                   << ""
                                                                                   << "file,create"
                                                                                   << "update" << 0;
        // Two faults: the file is refused and then the deletion of its record too. The create step
        // therefore stays in done, nothing is undone, and the failed step is still the file, not
        // the take-back.
        QTest::newRow("the record's take-back refused: it stands without a file") << "employee"
                                                                                  << "drive DELETE EM02_DOCUMENTS"
                                                                                  << "create"
                                                                                  << ""
                                                                                  << "file" << 1;
    }
    void upload() {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        QFETCH(QString, done);
        QFETCH(QString, undone);
        QFETCH(QString, failedStep);
        QFETCH(int, records);
        World w;
        const Table table = tableNamed(kind);
        // "drive DELETE EM02_DOCUMENTS" gives three words: the first sets the drive's fault and is
        // removed, and the other two set the service's. An empty fault gives no words, for which
        // value(0) is an empty text.
        QStringList parts = fault.split(' ', Qt::SkipEmptyParts);
        if (parts.value(0) == "drive") {
            // Just the sending of a file is refused; requests to other paths of the drive still
            // work.
            w.driveRefuses("POST", "/upload/");
            parts.removeFirst();
        }
        if (parts.size() == 2)
            w.service.faults().failWith(parts[0].toLatin1(), parts[1], 500);
        ConsoleCapture console;
        DocumentWriter writer(table.kind, w.api, w.db, *w.drive);
        const DocumentChange result = awaitTask(writer.upload(w.upload(table)));
        QCOMPARE(result.succeeded(), fault.isEmpty());
        QCOMPARE(namedWrites(result.done), done);
        QCOMPARE(namedWrites(result.undone), undone);
        QCOMPARE(namedWrites(result.failedStep), failedStep);
        // DELETE appears in a fault just where the take-back is refused, so it marks the case that
        // must report and print a failed undo.
        QCOMPARE(bool(result.undoFailure), fault.contains("DELETE"));
        QCOMPARE(console.startingWith("Errore annullamento upload (record): ").size(),
                 fault.contains("DELETE") ? 1 : 0);
        // The report carries a record exactly when one is left on the service, also after a failed
        // upload.
        QCOMPARE(bool(result.record), records == 1);

        w.service.faults().clear();
        const Json rows = w.service.rows(table.resource);
        QCOMPARE(int(rows.size()), records);
        if (!fault.isEmpty()) {
            QVERIFY(w.storedFiles().isEmpty());
            // The guard keeps rows[0] from being read when no record is left. A record that stands
            // must not name a file, as none was stored.
            if (records)
                QCOMPARE(text(rows[0], table.prefix + "_GDRIVE_FILE_ID"), QString());
            return;
        }
        const Json row = rows[0];
        const int id = row[table.prefix + "_ID"].get<int>();
        QCOMPARE(result.record->id, id);
        const QString fileId = text(row, table.prefix + "_GDRIVE_FILE_ID");
        QCOMPARE(result.record->gDriveFileId, fileId);
        const auto file = w.fake.file(fileId);
        // Checked before it is used, since the lookup gives nothing for an unknown id.
        QVERIFY(file);
        // The file is named after the record, so record 12 gives 12.pdf. This is why the record
        // has to be created first, and why a later update is needed to write the file's id into
        // it.
        QCOMPARE(file->name, QString::number(id) + ".pdf");
        QCOMPARE(file->mimeType, QString("application/pdf"));
        QCOMPARE(file->content, QByteArray("%PDF-1.4 polizza"));
        // Comparing the whole list of parents shows that the file lies in the kind's folder and
        // nowhere else.
        QCOMPARE(file->parents, QStringList{w.folderAt(table.folders)});
    }

    // Without the company's root folder or a refresh token nothing is written.
    void uploadNeedsTheDrive_data() {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no root folder") << false << "Cartella Google Drive dell'azienda non configurata.";
        QTest::newRow("no refresh token") << true << GoogleDriveService::noRefreshTokenMessage();
    }
    // Both needs are checked before the first step, so a missing one costs no record that would
    // have to be taken back.
    void uploadNeedsTheDrive() {
        QFETCH(bool, root);
        QFETCH(QString, failure);
        World w;
        const Table table = tableNamed("vehicle");
        DocumentUpload upload = w.upload(table);
        // One thing is missing at a time: the first row clears the root folder and keeps the
        // token, the second does the reverse.
        if (!root)
            upload.rootFolderId.clear();
        else
            w.drive->refreshToken.reset();
        DocumentWriter writer(table.kind, w.api, w.db, *w.drive);
        const DocumentChange result = awaitTask(writer.upload(upload));
        QCOMPARE(result.outcome, RecordChange::Outcome::failed);
        QCOMPARE(result.failureText(), failure);
        QVERIFY(result.done.isEmpty());
        QCOMPARE(w.service.requestCount("VE02_DOCUMENTS"), 0);
        // The failure text alone would not show this: neither the service's document table nor the
        // drive may have been asked.
        QVERIFY(w.fake.requests().isEmpty());
    }

    // A deletion: the drive's file, then the record. A refused file keeps its record; a refused record stands
    // without its file.
    void deleteDocument_data() {
        QTest::addColumn<QString>("fault"); // "drive" or "DELETE resource"
        QTest::addColumn<QString>("done");
        QTest::addColumn<bool>("recordKept");
        QTest::addColumn<bool>("fileKept");
        QTest::newRow("deleted") << ""
                                 << "file,remove" << false << false;
        // The file goes first, so when the drive refuses, the record is not touched and still
        // leads to its file.
        QTest::newRow("the drive refuses") << "drive"
                                           << "" << true << true;
        // The file is already gone when the record is refused, so done names the file step
        // although the deletion as a whole failed.
        QTest::newRow("the record refused") << "DELETE VE02_DOCUMENTS"
                                            << "file" << true << false;
    }
    void deleteDocument() {
        QFETCH(QString, fault);
        QFETCH(QString, done);
        QFETCH(bool, recordKept);
        QFETCH(bool, fileKept);
        World w;
        const Table table = tableNamed("vehicle");
        DocumentWriter writer(table.kind, w.api, w.db, *w.drive);
        const DocumentChange stored = awaitTask(writer.upload(w.upload(table)));
        QVERIFY(stored.succeeded());
        // Set after the upload, which has to succeed for there to be something to delete.
        if (fault == "drive")
            w.driveRefuses("DELETE", "/drive/v3/files/");
        else if (!fault.isEmpty())
            w.service.faults().failWith("DELETE", "VE02_DOCUMENTS", 500);
        const DocumentChange removed = awaitTask(writer.deleteDocument(*stored.record));
        QCOMPARE(removed.succeeded(), fault.isEmpty());
        QCOMPARE(namedWrites(removed.done), done);
        // The failure names its source: the drive's own message, or the table when the service
        // refused. Without a fault the text must not name the table.
        QCOMPARE(removed.failureText().contains(fault == "drive" ? "Refused" : "VE02_DOCUMENTS"), !fault.isEmpty());
        w.service.faults().clear();
        QCOMPARE(int(w.service.rows("VE02_DOCUMENTS").size()), recordKept ? 1 : 0);
        QCOMPARE(int(w.storedFiles().size()), fileKept ? 1 : 0);
    }

    // A change of the details is written as given; a refused one is told.
    void updateDocument_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("changed") << false;
        QTest::newRow("refused") << true;
    }
    void updateDocument() {
        QFETCH(bool, refused);
        World w;
        const Table table = tableNamed("company");
        DocumentWriter writer(table.kind, w.api, w.db, *w.drive);
        const DocumentChange stored = awaitTask(writer.upload(w.upload(table)));
        QVERIFY(stored.succeeded());
        if (refused)
            w.service.faults().failWith("PUT", "CM05_DOCUMENTS", 500);
        // Starts from the stored record's fields, so the id and the file's id go along with the
        // changed name and description.
        DocumentFields changed = *stored.record;
        changed.name = "Polizza 2027";
        changed.description = "Rinnovata";
        const DocumentChange result = awaitTask(writer.updateDocument(changed));
        QCOMPARE(result.succeeded(), !refused);
        QCOMPARE(namedWrites(result.done), refused ? QString() : QString("update"));
        QCOMPARE(result.failureText().contains("CM05_DOCUMENTS"), refused);
        w.service.faults().clear();
        const Json row = w.service.rows("CM05_DOCUMENTS")[0];
        QCOMPARE(text(row, "CM05_NAME"), refused ? QString("Polizza") : QString("Polizza 2027"));
        // The link to the file has to survive both an accepted change and a refused one, or the
        // stored file could no longer be found from its record.
        QCOMPARE(text(row, "CM05_GDRIVE_FILE_ID"), stored.record->gDriveFileId);
    }
};

// Gives the test a core application without a GUI. The moc file is included below because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDocumentWriter)
#include "tst_document_writer.moc"
