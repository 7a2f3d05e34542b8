/*
 * Runs GoogleDriveService against a fake drive server and checks both what the caller gets back
 * and which requests the server saw. A test seeds a root folder or a file in the fake, builds the
 * service, usually gives it a refresh token the fake issued, and awaits one operation. Failures
 * are compared as text through failureOf, where an empty string means the operation succeeded.
 * Faults and stalls are set on the fake by path prefix and method before the operation starts, so
 * a data table can break the steps of a longer upload one at a time. Downloads cut halfway go
 * through a proxy in front of the fake instead.
 */
#include "core/services/google_drive_service.h"
#include "core/services/preferences_store.h"
#include "core/services/settings_service.h"
#include "core/utils/reply_answer.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/drive_service_world.h"
#include "support/failure_of.h"
#include "support/fake_drive_server.h"
#include "support/fault_proxy.h"
#include "support/temp_store.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using namespace DriveServiceWorld;

// The drive's file operations: uploads into the folders of the root, downloads, deletes, failures and stalls.
class TestGoogleDriveService : public QObject, private Fixture {
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each data row as well as each plain test, so the
    // request and refresh counts compared below belong to one row.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void uploads_data();
    void uploads();
    void uploadUnderAQuotedRootId();
    void downloadGivesTheBytes();
    void aDownloadCutOnItsWayFails_data();
    void aDownloadCutOnItsWayFails();
    void deletes_data();
    void deletes();
    void withoutRefreshTokenNothingIsSent_data();
    void withoutRefreshTokenNothingIsSent();
    void failuresReachTheCaller_data();
    void failuresReachTheCaller();
    void stalledRequestsEndAtTheTimeLimit_data();
    void stalledRequestsEndAtTheTimeLimit();
};

// The folder name does not follow from the kind (employee goes to Employees, engagement to Tasks),
// so the rows spell out both. Where no type is given, the stored type must be
// application/octet-stream.
void TestGoogleDriveService::uploads_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("recordId");
    QTest::addColumn<QVariant>("contentType"); // null: none given
    QTest::addColumn<QString>("kindFolder");
    QTest::addColumn<QString>("storedType");
    // The record number 0 is a filler: company files have no folder per record, and the upload
    // call for this kind does not take a number.
    QTest::newRow("company, pdf") << "company" << 0 << QVariant("application/pdf") << "Company"
                                  << "application/pdf";
    QTest::newRow("operator, no type") << "employee" << 12 << QVariant() << "Employees"
                                       << "application/octet-stream";
    QTest::newRow("vehicle, image") << "vehicle" << 7 << QVariant("image/jpeg") << "Vehicles"
                                    << "image/jpeg";
    QTest::newRow("engagement, no type") << "engagement" << 4031 << QVariant() << "Tasks"
                                         << "application/octet-stream";
}

void TestGoogleDriveService::uploads() {
    QFETCH(QString, kind);
    QFETCH(int, recordId);
    QFETCH(QVariant, contentType);
    QFETCH(QString, kindFolder);
    QFETCH(QString, storedType);
    const QString root = seedRoot(); // the kind folder is missing: the upload makes it
    auto drive = service();
    // The service holds only a refresh token at this point, so the first request it needs is the
    // exchange for an access token.
    drive->refreshToken = _drive->issueRefreshToken();
    // Content chosen to suffer from careless multipart building: line ends, a line that begins
    // with two dashes like a boundary, a zero byte that would end a C string, and two bytes that
    // are not valid UTF-8. It must arrive byte for byte.
    QByteArray bytes("%PDF-1.4\r\n--not-a-boundary\r\n");
    bytes.append('\0').append("\xff\xfe end");
    // A null QVariant becomes an absent type, which is not the same as passing an empty string.
    const std::optional<QString> type = contentType.isNull() ? std::nullopt : std::optional(contentType.toString());
    const QString name = QStringLiteral("55.PDF");

    // Kept as a lambda because the test runs the same upload twice, the second time with the
    // folders already there.
    auto upload = [&]() -> QString {
        if (kind == "company")
            return awaitTask(drive->uploadFile(bytes, name, type, root));
        if (kind == "employee")
            return awaitTask(drive->uploadEmployeeFile(recordId, bytes, name, type, root));
        if (kind == "vehicle")
            return awaitTask(drive->uploadVehicleFile(recordId, bytes, name, type, root));
        return awaitTask(drive->uploadEngagementFile(recordId, bytes, name, type, root));
    };
    const QString id = upload();

    const QString kindId = folderIn(root, kindFolder);
    QVERIFY(!kindId.isEmpty());
    // Company files lie directly in the kind folder, the others one level deeper in a folder named
    // by the record number. Vehicle 7 ends up in root, then Vehicles, then 7.
    const QString folder = kind == "company" ? kindId : folderIn(kindId, QString::number(recordId));
    QVERIFY(!folder.isEmpty());
    const auto stored = _drive->file(id);
    QVERIFY(stored.has_value());
    QCOMPARE(stored->name, name);
    // Comparing the whole list also proves that the file has one parent only.
    QCOMPARE(stored->parents, QStringList{folder});
    QCOMPARE(stored->content, bytes);
    QCOMPARE(stored->mimeType, storedType);
    // Looking up folders, making them and sending the file are separate requests, yet they must
    // share one access token.
    QCOMPARE(_drive->refreshCount(), 1);

    // first() is the only match here, since the second upload has not run yet.
    const auto sent = _drive->requestsTo("/upload/drive/v3/files").first();
    QCOMPARE(sent.target, QByteArray("/upload/drive/v3/files?uploadType=multipart"));
    QVERIFY(sent.header("Content-Type").startsWith("multipart/related"));
    QVERIFY(sent.header("Authorization").startsWith("Bearer ya29."));

    // A second upload for the same record finds its folders, and refreshes once more.
    const int filesBefore = int(_drive->files().size());
    // The name is the same as before, but the result must be a new file with its own id beside the
    // first one, not a replacement. The count may grow by exactly one.
    const QString second = upload();
    QVERIFY(second != id);
    QCOMPARE(int(_drive->files().size()), filesBefore + 1);
    QCOMPARE(_drive->file(second)->parents, QStringList{folder});
    QCOMPARE(_drive->refreshCount(), 2);
}

void TestGoogleDriveService::uploadUnderAQuotedRootId() {
    // The id reads it's\root. Drive's search syntax puts ids between single quotes and uses the
    // backslash as its escape, so an id put into a query unescaped would end the string early or
    // match nothing.
    const QString root = seedRoot(QStringLiteral("it's\\root"));
    auto drive = service();
    drive->refreshToken = _drive->issueRefreshToken();
    const QString id = awaitTask(drive->uploadVehicleFile(3, "abc", "9.txt", QString("text/plain"), root));
    const QString vehicles = folderIn(root, "Vehicles");
    QVERIFY(!vehicles.isEmpty());
    // The file must hang under the folder tree of that same root, which shows that lookup and
    // creation both used the id unchanged.
    QCOMPARE(_drive->file(id)->parents, QStringList{folderIn(vehicles, "3")});
}

void TestGoogleDriveService::downloadGivesTheBytes() {
    QByteArray content(300 * 1024, '\0');
    // Since 7 is odd, the pattern passes through all 256 byte values before it repeats; i = 37
    // gives 259 % 256 = 3. A lost, doubled or converted byte therefore shows up in the comparison.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 % 256);
    // The slash, question mark and hash in the id all have a meaning in a URL. They have to be
    // percent-encoded, or the path would stop at "file/with", the rest would become a query and
    // "#id" a fragment that is not sent.
    const QString id = _drive->addFile({"file/with?odd#id", "1.bin", "application/octet-stream", {}, false, content});
    auto drive = service();
    drive->refreshToken = _drive->issueRefreshToken();
    QCOMPARE(awaitTask(drive->downloadFile(id)), content);
    QCOMPARE(_drive->refreshCount(), 1);
    const auto sent = _drive->requestsTo("/drive/v3/files/").first();
    QCOMPARE(sent.method, QByteArray("GET"));
    // Equality with the raw id shows that the special characters came through as part of the path.
    QCOMPARE(sent.path(), QString("/drive/v3/files/") + id);
    // Without alt=media Drive answers with the file's metadata as JSON instead of its bytes.
    QCOMPARE(sent.query().queryItemValue("alt"), QString("media"));
    QVERIFY(sent.header("Authorization").startsWith("Bearer ya29."));
}

// A file's bytes that stop before their end are no file: the download fails, whether or not the network layer says
// that the connection closed early.
void TestGoogleDriveService::aDownloadCutOnItsWayFails_data() {
    QTest::addColumn<QByteArray>("answer"); // head and body as they come, then the connection closes
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    // Announces 5000 bytes and sends 1200, so the shortfall can be seen from the length alone.
    QTest::newRow("shorter than its length")
        << head + "Content-Length: 5000\r\nConnection: close\r\n\r\n" + QByteArray(1200, 'x');
    // 4b0 is hexadecimal for 1200 (4 * 256 + 11 * 16), so this chunk is complete. Only the missing
    // zero-length chunk at the end tells that the body was cut, and there is no length to compare
    // with.
    QTest::newRow("chunked, its last chunk missing")
        << head + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n4b0\r\n" + QByteArray(1200, 'x') + "\r\n";
}

void TestGoogleDriveService::aDownloadCutOnItsWayFails() {
    QFETCH(QByteArray, answer);
    // The file really exists in the fake with 5000 bytes, so a failure cannot come from an unknown
    // id.
    const QString id = _drive->addFile({"cut", "1.bin", "application/octet-stream", {}, false, QByteArray(5000, 'x')});
    FaultProxy proxy("127.0.0.1", quint16(QUrl(_drive->baseUrl()).port()));
    FaultProxy::Fault fault;
    // Replaces the answer to this one GET; the path must match the file's own.
    fault.kind = FaultProxy::Kind::replaceAnswer;
    fault.method = "GET";
    fault.path = "/drive/v3/files/" + id.toUtf8();
    fault.answer = answer;
    proxy.add(fault);
    GoogleDriveService::Config config = this->config();
    // Only the API base is pointed at the proxy. The other addresses of the configuration stay as
    // the fixture gave them.
    config.apiBase = proxy.baseUrl();
    GoogleDriveService drive(config, {});
    drive.refreshToken = _drive->issueRefreshToken();
    // Both rows must give the same text, so callers need not know which way the body was cut.
    QCOMPARE(failureOf(drive.downloadFile(id)), ReplyAnswer::kCutShort);
}

void TestGoogleDriveService::deletes_data() {
    QTest::addColumn<QString>("fileId");
    QTest::addColumn<int>("driveStatus"); // 0: the fake's own answer
    // Two requests are the token refresh and the DELETE itself. An empty id must succeed without
    // either of them.
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("failure");
    QTest::newRow("existing file, 204") << "doc-1" << 0 << 2 << "";
    // A file that is already gone is what the caller wanted, so 404 here and 410 in the next row
    // count as success.
    QTest::newRow("file already gone, 404") << "gone" << 0 << 2 << "";
    QTest::newRow("gone for good, 410") << "doc-1" << 410 << 2 << "";
    QTest::newRow("empty id sends nothing") << "" << 0 << 0 << "";
    QTest::newRow("drive fails, 500") << "doc-1" << 500 << 2 << "Errore Google Drive: 500 Backend Error";
    QTest::newRow("refused, 403") << "doc-1" << 403 << 2 << "Errore Google Drive: 403 Backend Error";
}

void TestGoogleDriveService::deletes() {
    QFETCH(QString, fileId);
    QFETCH(int, driveStatus);
    QFETCH(int, requests);
    QFETCH(QString, failure);
    _drive->addFile({"doc-1", "1.pdf", "application/pdf", {}, false, "x"});
    if (driveStatus) {
        _drive->fault =
            [driveStatus](const FakeDriveServer::Request& request) -> std::optional<FakeDriveServer::Answer> {
            // Returning nullopt leaves the request to the fake's normal handling, which the token
            // refresh needs to succeed.
            if (request.method != "DELETE")
                return std::nullopt;
            // The body carries code 0 on purpose: the 500 or 403 in the expected text can then
            // only come from the HTTP status, while the words come from the message field.
            return json(driveStatus, R"({"error":{"code":0,"message":"Backend Error"}})");
        };
    }
    auto drive = service();
    drive->refreshToken = _drive->issueRefreshToken();
    QCOMPARE(failureOf(drive->deleteFile(fileId)), failure);
    QCOMPARE(int(_drive->requests().size()), requests);
    // With no requests, last() would be called on an empty list, so the empty id row must skip
    // these checks.
    if (requests) {
        QCOMPARE(_drive->requests().last().method, QByteArray("DELETE"));
        QCOMPARE(_drive->requests().last().path(), "/drive/v3/files/" + fileId);
    }
    // doc-1 disappears only in the plain 204 row. In the other rows the id is a different one or
    // the fault answered before the fake could remove anything.
    QCOMPARE(_drive->file("doc-1").has_value(), fileId != "doc-1" || driveStatus != 0);
}

void TestGoogleDriveService::withoutRefreshTokenNothingIsSent_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("emptyText"); // the token set to "" rather than left absent
    // "delete empty id" fixes the order of two checks: with a token an empty id succeeds silently
    // (see deletes), but without one it must fail like the rest, so the token has to be checked
    // first.
    for (const char* operation : {"upload", "uploadEmployee", "download", "delete", "delete empty id"}) {
        QTest::addRow("%s, absent", operation) << operation << false;
        QTest::addRow("%s, empty", operation) << operation << true;
    }
}

void TestGoogleDriveService::withoutRefreshTokenNothingIsSent() {
    QFETCH(QString, operation);
    QFETCH(bool, emptyText);
    auto drive = service();
    // Assigning an empty string gives the optional a value, so a check for presence alone would
    // let this case through.
    if (emptyText)
        drive->refreshToken = QString();
    const QString root = seedRoot();
    QString failure;
    if (operation == "upload")
        failure = failureOf(drive->uploadFile("x", "1.txt", std::nullopt, root));
    else if (operation == "uploadEmployee")
        failure = failureOf(drive->uploadEmployeeFile(4, "x", "1.txt", std::nullopt, root));
    else if (operation == "download")
        failure = failureOf(drive->downloadFile("f1"));
    else if (operation == "delete")
        failure = failureOf(drive->deleteFile("f1"));
    else
        failure = failureOf(drive->deleteFile(""));
    QCOMPARE(failure, kNoToken); // printed without a prefix
    // Also relies on seedRoot writing into the fake directly, without a request of its own.
    QVERIFY(_drive->requests().isEmpty());
}

void TestGoogleDriveService::failuresReachTheCaller_data() {
    QTest::addColumn<QString>("operation");
    // A row with faultStatus 0 installs no fault and leaves these three columns unused; its
    // failure comes from the fake's own answer or from the service itself.
    QTest::addColumn<QString>("faultPath"); // prefix of the path whose answer is replaced
    QTest::addColumn<QByteArray>("faultMethod");
    QTest::addColumn<int>("faultStatus");
    QTest::addColumn<QByteArray>("faultBody");
    QTest::addColumn<QString>("failure");

    const QByteArray unauthorized =
        R"({"error":{"code":401,"message":"Invalid Credentials","status":"UNAUTHENTICATED"}})";
    const QByteArray backend = R"({"error":{"code":503,"message":"Backend Error"}})";
    // The only upload row without a fault. It gets a made-up refresh token, and the fake's own 400
    // supplies the error code and description in the expected text.
    QTest::newRow("revoked refresh token") << "upload"
                                           << "" << QByteArray() << 0 << QByteArray()
                                           << "Errore aggiornamento token: 400 invalid_grant (Token has been expired "
                                              "or revoked.)";
    QTest::newRow("token answer garbage")
        << "download"
        << "/token" << QByteArray("POST") << 200 << QByteArray("<html>oops") << "Risposta del token non valida.";
    // Valid JSON that lacks the one field needed must be told apart from an answer that cannot be
    // parsed.
    QTest::newRow("token answer without access token")
        << "delete"
        << "/token" << QByteArray("POST") << 200 << QByteArray(R"({"expires_in":3599})")
        << "Risposta del token senza access_token.";
    // Without a JSON body there is no message to add, so the text ends after the status.
    QTest::newRow("token endpoint 500, no JSON")
        << "upload"
        << "/token" << QByteArray("POST") << 500 << QByteArray("Internal") << "Errore aggiornamento token: 500";
    QTest::newRow("list 401") << "upload"
                              << "/drive/v3/files" << QByteArray("GET") << 401 << unauthorized
                              << "Errore Google Drive: 401 Invalid Credentials";
    // Status 200 with JSON broken off in the middle: the success status alone must not be
    // believed.
    QTest::newRow("list garbage") << "upload"
                                  << "/drive/v3/files" << QByteArray("GET") << 200 << QByteArray("{\"files\":[{\"id\":")
                                  << "Risposta non valida di Google Drive.";
    // The entry matches by name but has no id, so it cannot serve as a parent. It must be
    // reported, not treated as an absent folder and created again.
    QTest::newRow("list without ids") << "upload"
                                      << "/drive/v3/files" << QByteArray("GET") << 200
                                      << QByteArray(R"({"files":[{"name":"Company"}]})")
                                      << "Risposta non valida di Google Drive.";
    // The upload path starts with /upload/, so this prefix with POST hits the folder creation and
    // leaves the file upload alone.
    QTest::newRow("folder create 5xx") << "upload"
                                       << "/drive/v3/files" << QByteArray("POST") << 503 << backend
                                       << "Errore Google Drive: 503 Backend Error";
    QTest::newRow("upload 5xx") << "upload"
                                << "/upload/" << QByteArray("POST") << 503 << backend
                                << "Errore Google Drive: 503 Backend Error";
    QTest::newRow("upload answer garbage")
        << "upload"
        << "/upload/" << QByteArray("POST") << 200 << QByteArray("not json") << "Risposta non valida di Google Drive.";
    // The slash at the end limits the fault to requests for a single file; the folder listing has
    // no such slash.
    QTest::newRow("download 401") << "download"
                                  << "/drive/v3/files/" << QByteArray("GET") << 401 << unauthorized
                                  << "Errore Google Drive: 401 Invalid Credentials";
    QTest::newRow("download missing file")
        << "download missing"
        << "" << QByteArray() << 0 << QByteArray() << "Errore Google Drive: 404 File not found.";
    QTest::newRow("download of an empty id") << "download empty"
                                             << "" << QByteArray() << 0 << QByteArray()
                                             << "Il documento non ha un file su Google Drive: il caricamento non è "
                                                "terminato. Eliminalo e caricalo di nuovo.";
    QTest::newRow("delete 401") << "delete"
                                << "/drive/v3/files/" << QByteArray("DELETE") << 401 << unauthorized
                                << "Errore Google Drive: 401 Invalid Credentials";
}

void TestGoogleDriveService::failuresReachTheCaller() {
    QFETCH(QString, operation);
    QFETCH(QString, faultPath);
    QFETCH(QByteArray, faultMethod);
    QFETCH(int, faultStatus);
    QFETCH(QByteArray, faultBody);
    QFETCH(QString, failure);
    const QString root = seedRoot();
    // Added with an empty id; the id to use afterwards is the one addFile returns.
    const QString file = _drive->addFile({"", "1.txt", "text/plain", {}, false, "x"});
    auto drive = service();
    // The condition groups as (faultStatus || operation != "upload"), so the made-up token goes
    // only to the upload row without a fault.
    drive->refreshToken = faultStatus || operation != "upload" ? _drive->issueRefreshToken() : "1//revoked";
    if (faultStatus) {
        // Captures by value because the handler is stored in the fake and called later, while the
        // operation runs.
        _drive->fault = [=](const FakeDriveServer::Request& request) -> std::optional<FakeDriveServer::Answer> {
            if (request.path().startsWith(faultPath) && request.method == faultMethod)
                return json(faultStatus, faultBody);
            return std::nullopt;
        };
    }
    QString got;
    // The employee upload is used because it passes through every step the table breaks: token,
    // folder lookup, folder creation and file.
    if (operation == "upload")
        got = failureOf(drive->uploadEmployeeFile(8, "x", "1.txt", std::nullopt, root));
    else if (operation == "download")
        got = failureOf(drive->downloadFile(file));
    else if (operation == "download missing")
        got = failureOf(drive->downloadFile("nope"));
    else if (operation == "download empty")
        got = failureOf(drive->downloadFile(""));
    else
        got = failureOf(drive->deleteFile(file));
    QCOMPARE(got, failure);
    // Tokens must not leak into texts shown to the user: ya29. begins the access tokens seen in
    // the Authorization header, and 1// begins the refresh token used above.
    QVERIFY(!got.contains("ya29.") && !got.contains("1//"));
    if (operation == "download empty")
        QVERIFY(_drive->requests().isEmpty()); // an empty id would have listed the drive's files
}

void TestGoogleDriveService::stalledRequestsEndAtTheTimeLimit_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("stalledPath"); // prefix of the path the drive never answers
    QTest::addColumn<QByteArray>("stalledMethod");
    QTest::addColumn<int>("seconds"); // the behaviour settings' API time-out
    QTest::newRow("upload: token refresh") << "upload"
                                           << "/token" << QByteArray("POST") << 1;
    QTest::newRow("upload: folder lookup") << "upload"
                                           << "/drive/v3/files" << QByteArray("GET") << 1;
    QTest::newRow("upload: folder creation") << "upload"
                                             << "/drive/v3/files" << QByteArray("POST") << 1;
    // The different limit shows that the setting is really read; a fixed one-second time-out would
    // end too early for this row.
    QTest::newRow("upload: the file, 2 s") << "upload"
                                           << "/upload/" << QByteArray("POST") << 2;
    QTest::newRow("download") << "download"
                              << "/drive/v3/files/" << QByteArray("GET") << 1;
    QTest::newRow("delete") << "delete"
                            << "/drive/v3/files/" << QByteArray("DELETE") << 1;
    // The login rows stall its two later stages: the exchange of the code for tokens, and the
    // folder lookup that follows.
    QTest::newRow("login: code exchange") << "login"
                                          << "/token" << QByteArray("POST") << 1;
    QTest::newRow("login: folder setup") << "login"
                                         << "/drive/v3/files" << QByteArray("GET") << 1;
}

// A drive that takes a request and never answers fails the operation when the time-out of the behaviour settings
// has passed, with the same words whichever request it was.
void TestGoogleDriveService::stalledRequestsEndAtTheTimeLimit() {
    QFETCH(QString, operation);
    QFETCH(QString, stalledPath);
    QFETCH(QByteArray, stalledMethod);
    QFETCH(int, seconds);
    // Stored before the service is built, so the limit is in force for each request it sends.
    awaitTask(SettingsService::setApiTimeout(seconds));
    const QString root = seedRoot();
    const QString file = _drive->addFile({"", "1.pdf", "application/pdf", {}, false, "x"});
    // Only the matching request is left without an answer. The ones before it are served normally,
    // so the operation gets as far as the step under test.
    _drive->stall = [=](const FakeDriveServer::Request& request) {
        return request.path().startsWith(stalledPath) && request.method == stalledMethod;
    };
    ConsoleCapture capture;
    // Declared before the service, which gets a pointer to it, so that it is destroyed after the
    // service.
    TestBrowser browser;
    auto drive = service(&browser);
    drive->refreshToken = _drive->issueRefreshToken();
    // Started after the seeding and set-up, which would otherwise count towards the limit.
    QElapsedTimer clock;
    clock.start();
    QString got;
    if (operation == "upload") {
        got = failureOf(drive->uploadEmployeeFile(8, "content", "3.pdf", std::nullopt, root));
    } else if (operation == "download") {
        got = failureOf(drive->downloadFile(file));
    } else if (operation == "delete") {
        got = failureOf(drive->deleteFile(file));
    } else {
        // Login does not throw: it returns an empty optional and prints the reason once. The
        // printed line is checked here and got is then set by hand, so that the common comparison
        // below holds for these rows too.
        QVERIFY(!awaitTask(drive->loginAndSetupDrive()).has_value());
        QCOMPARE(capture.startingWith("Errore login web: "), QStringList{"Errore login web: " + kTimedOut});
        got = kTimedOut;
    }
    // Read before the comparisons so that they add nothing. The lower bound is nine tenths of the
    // limit: 900 ms for one second, 1800 ms for two.
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(got, kTimedOut);
    // Proves that the stalled request was really sent; otherwise a time-out in some earlier step
    // could pass for this one.
    QVERIFY(!_drive->requestsTo(stalledPath, stalledMethod).isEmpty());
    // Not before the limit (timers may fire a little early); the end itself is what the awaiting proves.
    QVERIFY2(elapsed >= seconds * 900, qPrintable(QString::number(elapsed)));
    // An upload that timed out must leave no file behind, even when the file's own request was the
    // stalled one.
    if (operation == "upload")
        QVERIFY(_drive->filesNamed("3.pdf").isEmpty());
}

// Runs on a QCoreApplication, without a GUI. The class with Q_OBJECT is defined in a .cpp file, so
// its generated moc code has to be included below it.
QTEST_GUILESS_MAIN(TestGoogleDriveService)
#include "tst_google_drive_service.moc"
