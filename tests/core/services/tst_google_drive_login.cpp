/*
 * Runs the Google Drive login from start to finish against a fake drive server and a test browser.
 * The service listens on a loopback port and opens the authorization address; the browser is
 * redirected back to that port with a code, the code is exchanged at /token, and the folders are
 * then looked up or created. Tests steer this path through the fake's grant fields and fault hook,
 * the browser's switches and the settings, all set before the login starts. Afterwards they
 * compare the result with the fake's files and requests, the browser's last page and the console.
 */
#include "core/services/google_drive_service.h"
#include "core/services/preferences_store.h"
#include "core/services/settings_service.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/drive_service_world.h"
#include "support/failure_of.h"
#include "support/fake_drive_server.h"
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

// The drive login: the loopback listener, the authorization request with PKCE, and how a login ends.
class TestGoogleDriveLogin : public QObject, private Fixture {
    Q_OBJECT
private slots:
    // QTest calls init() and cleanup() around each data row as well as each test function, so
    // fields set on the fake by one row are followed by a new setUp() before the next.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void login_data();
    void login();
    void authorizationRequestAndExchangeCarryPkce();
    void listenerIsOnLoopbackOnlyAndTimesOut();
    void listenerHoldsAFewConnectionsAtOnce();
    void loginThatCannotStart_data();
    void loginThatCannotStart();
    void loginSaysHowItEnded_data();
    void loginSaysHowItEnded();
    void secondConnectCreatesNothing();
    void rootFolderLookup_data();
    void rootFolderLookup();
};

// The page and the result are separate columns because the page depends on the redirect alone. A
// login that fails after the code arrived still leaves the browser on the success page.
void TestGoogleDriveLogin::login_data() {
    QTest::addColumn<bool>("grantCode");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QVariant>("description"); // null: none
    QTest::addColumn<QStringList>("earlyVisits");
    QTest::addColumn<bool>("grantRefreshToken");
    QTest::addColumn<QByteArray>("failingPath"); // answered 400 / 500 by the fake
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("page"); // where the browser ends, path and decoded query
    QTest::addColumn<QString>("console");

    const QStringList none;
    QTest::newRow("code with this state")
        << true << "" << QVariant() << none << true << QByteArray() << true << "/login-drive-success/"
        << "";
    // Four stray visits reach the listener first: a code without state, a code with another state,
    // an empty query and another state without a code. None of them may end the login, so the real
    // redirect afterwards still connects.
    QTest::newRow("missing and other state first")
        << true << "" << QVariant() << QStringList{"code=stolen", "code=stolen&state=other", "", "state=other"} << true
        << QByteArray() << true << "/login-drive-success/"
        << "";
    // The spaces and the ampersand check that the description reaches the failure page whole. The
    // console does not repeat the browser's error and just says that no code came.
    QTest::newRow("error with description")
        << false << "access_denied" << QVariant("The user said no & left") << none << true << QByteArray() << false
        << "/login-drive-failed/?error=access_denied&error_description=The user said no & left"
        << "Errore login web: Nessun codice.";
    QTest::newRow("error without description") << false << "access_denied" << QVariant() << none << true << QByteArray()
                                               << false << "/login-drive-failed/?error=access_denied"
                                               << "Errore login web: Nessun codice.";
    // A code wins over an error sent along with it: the login goes on and the error is ignored.
    QTest::newRow("code and error") << true << "access_denied" << QVariant() << none << true << QByteArray() << true
                                    << "/login-drive-success/"
                                    << "";
    // The exchange itself succeeds here, but without a refresh token the login counts as failed.
    // The check comes before the folder setup, since login() expects no files on the fake for this
    // row.
    QTest::newRow("no refresh token") << true << "" << QVariant() << none << false << QByteArray() << false
                                      << "/login-drive-success/"
                                      << "Errore login web: Il login non ha concesso un refresh token.";
    // The line is built from the HTTP status, the error field and, in brackets, the
    // error_description of the fake's answer.
    QTest::newRow("token endpoint 400") << true << "" << QVariant() << none << true << QByteArray("/token") << false
                                        << "/login-drive-success/"
                                        << "Errore login web: Errore scambio token: 400 invalid_grant (Bad Request)";
    // The exchange has already succeeded when this fails, so the row shows that an error in the
    // folder setup also fails the whole login.
    QTest::newRow("folder listing fails")
        << true << "" << QVariant() << none << true << QByteArray("/drive/v3/files") << false << "/login-drive-success/"
        << "Errore login web: Errore Google Drive: 500 Backend Error";
}

void TestGoogleDriveLogin::login() {
    QFETCH(bool, grantCode);
    QFETCH(QString, error);
    QFETCH(QVariant, description);
    QFETCH(QStringList, earlyVisits);
    QFETCH(bool, grantRefreshToken);
    QFETCH(QByteArray, failingPath);
    QFETCH(bool, connected);
    QFETCH(QString, page);
    QFETCH(QString, console);

    _drive->grantCode = grantCode;
    _drive->authorizationError = error;
    if (!description.isNull())
        _drive->authorizationErrorDescription = description.toString();
    _drive->grantRefreshToken = grantRefreshToken;
    // Returning nullopt lets the fake answer in its normal way. With an empty failingPath neither
    // condition matches, so no request is disturbed. The path is captured by value because the
    // hook is stored in the fixture and outlives this function's locals.
    _drive->fault = [failingPath](const FakeDriveServer::Request& request) -> std::optional<FakeDriveServer::Answer> {
        if (failingPath == "/token" && request.path() == "/token")
            return json(400, R"({"error":"invalid_grant","error_description":"Bad Request"})");
        if (failingPath == "/drive/v3/files" && request.path() == "/drive/v3/files")
            return json(500, R"({"error":{"code":500,"message":"Backend Error"}})");
        return std::nullopt;
    };

    ConsoleCapture capture;
    TestBrowser browser;
    browser.earlyVisits = earlyVisits;
    auto drive = service(&browser);
    const auto result = awaitTask(drive->loginAndSetupDrive());

    QCOMPARE(browser.opened.size(), 1);
    // The login can finish before the browser has loaded its last page, so the landing is waited
    // for separately.
    QTRY_VERIFY_WITH_TIMEOUT(browser.landedOn.has_value(), 30000);
    QCOMPARE(browser.landedOn->path(), page.section('?', 0, 0));
    // section('?', 1) is what follows the question mark:
    // "/login-drive-failed/?error=access_denied" gives "error=access_denied", and
    // "/login-drive-success/" gives an empty string.
    QCOMPARE(decodedQuery(*browser.landedOn), page.section('?', 1));

    QCOMPARE(result.has_value(), connected);
    if (connected) {
        QCOMPARE(result->keys(), QStringList({"folderId", "refreshToken"}));
        const auto roots = _drive->filesNamed("Flottaxis App");
        QCOMPARE(roots.size(), 1);
        QCOMPARE(result->value("folderId"), roots.first().id);
        QVERIFY(roots.first().parents.isEmpty());
        for (const char* name : {"Company", "Employees", "Vehicles", "Tasks"})
            QVERIFY2(!folderIn(roots.first().id, name).isEmpty(), name);
        // The root and its four subfolders make five, so the setup created nothing else.
        QCOMPARE(_drive->files().size(), 5);
        QVERIFY(_drive->refreshTokens().contains(result->value("refreshToken")));
        QVERIFY(capture.startingWith("Errore login web").isEmpty());
    } else {
        QCOMPARE(capture.startingWith("Errore login web: "), QStringList{console});
        if (failingPath.isEmpty())
            QVERIFY(_drive->files().isEmpty()); // nothing made for a login that did not connect
    }
    // Only the redirect with this login's state was redeemed.
    const auto exchanges = _drive->requestsTo("/token");
    // The number of exchanges follows the code and not the outcome: "code and error" has one, a
    // denied login has none, and the row with four stray visits still has one.
    QCOMPARE(exchanges.size(), grantCode ? 1 : 0);
    for (const auto& exchange : exchanges)
        QVERIFY(exchange.form().queryItemValue("code", QUrl::FullyDecoded).startsWith("4/code-"));
    // No token, code or token answer on the console.
    static const QRegularExpression secret("ya29\\.|1//refresh|4/code|stolen");
    for (const QString& line : capture.lines())
        QVERIFY2(!secret.match(line).hasMatch(), qPrintable(line));
}

// Two logins run on the same service. The first supplies the address and the exchange that are
// checked in detail; the second is there to show that the state value changes from one login to
// the next.
void TestGoogleDriveLogin::authorizationRequestAndExchangeCarryPkce() {
    TestBrowser browser;
    auto drive = service(&browser);
    QVERIFY(awaitTask(drive->loginAndSetupDrive()).has_value());
    QVERIFY(awaitTask(drive->loginAndSetupDrive()).has_value());
    QCOMPARE(browser.opened.size(), 2);

    const QUrl address = browser.opened.first();
    QCOMPARE(address.toString(QUrl::RemoveQuery), _drive->baseUrl() + "/o/oauth2/v2/auth");
    const QUrlQuery query(address);
    QStringList keys;
    for (const auto& item : query.queryItems())
        keys << item.first;
    // The exact list fixes the order of the parameters and also rules out extra or repeated ones.
    QCOMPARE(keys, QStringList({"client_id", "redirect_uri", "response_type", "scope", "access_type", "prompt", "state",
                                "code_challenge", "code_challenge_method"}));
    QCOMPARE(query.queryItemValue("client_id", QUrl::FullyDecoded), _drive->clientId);
    const QString redirect = query.queryItemValue("redirect_uri", QUrl::FullyDecoded);
    // The loopback address by number (where the listener is, whatever "localhost" resolves to), the bound port, no
    // path.
    QVERIFY2(QRegularExpression("^http://127\\.0\\.0\\.1:[1-9][0-9]*$").match(redirect).hasMatch(),
             qPrintable(redirect));
    QCOMPARE(query.queryItemValue("response_type"), QString("code"));
    QCOMPARE(query.queryItemValue("scope", QUrl::FullyDecoded), QString("https://www.googleapis.com/auth/drive.file"));
    QCOMPARE(query.queryItemValue("access_type"), QString("offline"));
    QCOMPARE(query.queryItemValue("prompt"), QString("consent"));
    QCOMPARE(query.queryItemValue("code_challenge_method"), QString("S256"));
    const QString state = query.queryItemValue("state", QUrl::FullyDecoded);
    QVERIFY(state.size() >= 32);
    QVERIFY(state != QUrlQuery(browser.opened.last()).queryItemValue("state", QUrl::FullyDecoded));

    // The first exchange belongs to the first opened address. The redirect and the verifier
    // compared below must come from the same login, or the challenge would not match.
    const auto exchange = _drive->requestsTo("/token").first();
    QCOMPARE(exchange.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    const QUrlQuery form = exchange.form();
    QStringList fields;
    for (const auto& item : form.queryItems())
        fields << item.first;
    QCOMPARE(fields,
             QStringList({"client_id", "client_secret", "code", "grant_type", "redirect_uri", "code_verifier"}));
    QCOMPARE(form.queryItemValue("grant_type"), QString("authorization_code"));
    QCOMPARE(form.queryItemValue("client_secret", QUrl::FullyDecoded), _drive->clientSecret);
    // OAuth requires the same redirect address in the exchange as in the authorization request,
    // including the port.
    QCOMPARE(form.queryItemValue("redirect_uri", QUrl::FullyDecoded), redirect);
    const QString verifier = form.queryItemValue("code_verifier", QUrl::FullyDecoded);
    QCOMPARE(verifier.size(), 64);
    QVERIFY(QRegularExpression("^[A-Za-z0-9._~-]{64}$").match(verifier).hasMatch());
    // The challenge is recomputed from the verifier as sent: SHA-256 over its 64 ASCII characters
    // gives 32 bytes, which are 43 characters in URL-safe base64 once the one padding sign is
    // dropped.
    const QByteArray challenge = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QCOMPARE(query.queryItemValue("code_challenge"), QString::fromLatin1(challenge));
    // The setup ran on the exchanged access token: no refresh during a login.
    QCOMPARE(_drive->refreshCount(), 0);
}

void TestGoogleDriveLogin::listenerIsOnLoopbackOnlyAndTimesOut() {
    ConsoleCapture capture;
    TestBrowser browser;
    browser.follow = false; // the user abandons the browser page
    auto settings = config();
    settings.loginTimeout = 400ms;
    GoogleDriveService drive(settings, browser.opener());
    auto login = drive.loginAndSetupDrive();
    // The browser has been opened by the time the call returns, so the port can be read from the
    // address without running the event loop first.
    QCOMPARE(browser.opened.size(), 1);
    const quint16 port = browser.listenerPort();
    QVERIFY(port > 0);

    QTcpSocket loopback;
    loopback.connectToHost(QHostAddress("127.0.0.1"), port);
    // waitForConnected() runs no event loop. The operating system completes the connection for a
    // listening port, so the listener does not have to accept it first.
    QVERIFY(loopback.waitForConnected(2000));
    // Another address of this machine (all of 127/8 reaches it) finds nobody listening.
    QTcpSocket other;
    other.connectToHost(QHostAddress("127.0.0.2"), port);
    QVERIFY(!other.waitForConnected(2000));
    // A refusal shows that nobody listens on that address; a time-out would leave that open.
    QCOMPARE(other.error(), QAbstractSocket::ConnectionRefusedError);
    QTcpSocket v6;
    v6.connectToHost(QHostAddress::LocalHostIPv6, port);
    QVERIFY(!v6.waitForConnected(2000));

    // The login ends through its 400 ms time-out with an empty result, and the console line is the
    // same as for a redirect without a code.
    QVERIFY(!awaitTask(std::move(login)).has_value());
    QCOMPARE(capture.startingWith("Errore login web: "), QStringList{"Errore login web: Nessun codice."});
    QTcpServer again;
    QVERIFY2(again.listen(QHostAddress::LocalHost, port), "the port stays taken after the time-out");
    // The browser never followed the address, so the fake saw neither an authorization request nor
    // an exchange.
    QVERIFY(_drive->requests().isEmpty());
}

// Any local program can connect to the listener: it holds eight connections at once and drops the ninth, and the
// redirect still gets through on a connection it holds.
void TestGoogleDriveLogin::listenerHoldsAFewConnectionsAtOnce() {
    TestBrowser browser;
    browser.follow = false; // the redirect is sent by hand, over the first connection
    auto drive = service(&browser);
    auto login = drive->loginAndSetupDrive();
    QCOMPARE(browser.opened.size(), 1);
    const quint16 port = browser.listenerPort();

    // The caller owns each socket. It has to stay alive in held, because destroying it would close
    // the connection and give its place back.
    auto connectOne = [port] {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress("127.0.0.1"), port);
        return socket;
    };
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(connectOne());
        QTRY_COMPARE_WITH_TIMEOUT(held.back()->state(), QAbstractSocket::ConnectedState, 30000);
    }
    auto ninth = connectOne();
    // connectToHost() leaves the unconnected state at once, so this wait cannot pass before the
    // attempt has ended. The listener may accept the ninth connection first and then drop it.
    QTRY_COMPARE_WITH_TIMEOUT(ninth->state(), QAbstractSocket::UnconnectedState, 30000);
    // At the limit the newcomer is dropped and the connections already held stay open.
    for (const auto& socket : held)
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);

    // The drive's answer to the authorization request names the redirect; the browser would follow it.
    QNetworkAccessManager http;
    QNetworkRequest authorize(browser.opened.first());
    // Without the manual policy the network manager could follow the redirect itself, on a
    // connection of its own, and the Location header read below would be lost.
    authorize.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> answer(http.get(authorize));
    QTRY_VERIFY_WITH_TIMEOUT(answer->isFinished(), 30000);
    const QUrl redirect(QString::fromUtf8(answer->rawHeader("Location")));
    QCOMPARE(redirect.host(), QString("127.0.0.1"));
    QTcpSocket* good = held.front().get();
    // The query is copied in its encoded form, so that special characters in the code and state
    // reach the listener still escaped. The empty line ends the request header.
    good->write("GET /?" + redirect.query(QUrl::FullyEncoded).toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // The wait also ends when the connection closes, because the listener may answer and hang up
    // together. A close without an answer then fails the comparison below.
    QTRY_VERIFY_WITH_TIMEOUT(good->bytesAvailable() > 0 || good->state() != QAbstractSocket::ConnectedState, 30000);
    QVERIFY(good->readAll().startsWith("HTTP/1.1 302 Found\r\nLocation: " + _drive->baseUrl().toUtf8() +
                                       "/login-drive-success/"));

    const auto result = awaitTask(std::move(login));
    QVERIFY(result.has_value());
    QVERIFY(!result->value("folderId").isEmpty());
    // The listener lets the others go when it closes.
    for (size_t i = 1; i < held.size(); ++i)
        QTRY_COMPARE_WITH_TIMEOUT(held[i]->state(), QAbstractSocket::UnconnectedState, 30000);
}

void TestGoogleDriveLogin::loginThatCannotStart_data() {
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("console");
    // Just the prefix is given for this row, because the rest of the line is left open; the test
    // compares with startsWith().
    QTest::newRow("port taken") << "port" << false << "Errore login web: ";
    QTest::newRow("no client id") << "client" << false
                                  << "Errore login web: client OAuth non configurato (impostazione drive_client_id)";
    QTest::newRow("browser cannot open") << "browser" << true << "Errore login web: Impossibile aprire browser";
}

void TestGoogleDriveLogin::loginThatCannotStart() {
    QFETCH(QString, why);
    QFETCH(bool, opened);
    QFETCH(QString, console);
    QTcpServer holder;
    // Port 0 asks the system for a free port. The holder listens in all rows, but only the "port"
    // row points the login at it.
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    auto settings = config();
    TestBrowser browser;
    if (why == "port") {
        settings.loopbackPort = holder.serverPort();
    } else if (why == "client") {
        settings.clientId.clear();
    } else {
        browser.canOpen = false;
    }
    ConsoleCapture capture;
    GoogleDriveService drive(settings, browser.opener());
    QVERIFY(!awaitTask(drive.loginAndSetupDrive()).has_value());
    // An address counts as opened even when the browser reports that it could not open it. The
    // other two rows fail before the browser is asked at all.
    QCOMPARE(browser.opened.isEmpty(), !opened);
    const QStringList lines = capture.startingWith("Errore login web: ");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(console), qPrintable(lines.first()));
    QVERIFY(_drive->requests().isEmpty());
    if (why == "browser") {
        QTcpServer again; // the listener was closed on the failure
        QVERIFY(again.listen(QHostAddress::LocalHost, browser.listenerPort()));
    }
}

// However a login ends, it says how, in the app's words, and leaves its port free; a login given up connects nothing,
// also when the user gives it up while the browser's code is being exchanged. The time-out is the test's own.
void TestGoogleDriveLogin::loginSaysHowItEnded_data() {
    using End = GoogleDriveService::LoginEnd;
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("notice"); // empty: none; "%1" stands for the port
    QTest::newRow("connected") << "connect" << int(End::connected) << "";
    QTest::newRow("given up while the browser is out")
        << "cancel" << int(End::cancelled) << "Accesso a Google Drive annullato.";
    QTest::newRow("given up during the exchange")
        << "cancel at exchange" << int(End::cancelled) << "Accesso a Google Drive annullato.";
    QTest::newRow("no answer in time") << "time-out" << int(End::timedOut)
                                       << "Accesso a Google Drive non completato: il browser non ha risposto in tempo.";
    QTest::newRow("port taken") << "port" << int(End::portTaken)
                                << "Impossibile avviare l'accesso a Google Drive: la porta %1 è usata da un altro "
                                   "programma. Chiudilo e riprova.";
    QTest::newRow("refused in the browser") << "refuse" << int(End::refused) << "Accesso a Google Drive negato.";
    QTest::newRow("no refresh token")
        << "no refresh token" << int(End::failed)
        << "Accesso a Google Drive non riuscito: Il login non ha concesso un refresh token.";
}

void TestGoogleDriveLogin::loginSaysHowItEnded() {
    QFETCH(QString, how);
    QFETCH(int, end);
    QFETCH(QString, notice);
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    auto settings = config();
    TestBrowser browser;
    // A login that waits for the browser waits for the test, not for its time-out.
    settings.loginTimeout = how == "time-out" ? 50ms : 1h;
    // The browser stays away in these two rows, so the login is still waiting when it is cancelled
    // or runs out of time.
    if (how == "cancel" || how == "time-out")
        browser.follow = false;
    if (how == "port")
        settings.loopbackPort = holder.serverPort();
    if (how == "refuse") {
        _drive->grantCode = false;
        _drive->authorizationError = "access_denied";
    }
    _drive->grantRefreshToken = how != "no refresh token";
    GoogleDriveService drive(settings, browser.opener());
    // The cancel happens while the fake handles the /token request, and nullopt then lets the
    // exchange be answered normally. The login must end as cancelled although a valid answer comes
    // back. The hook refers to the local drive, so it must not run after this function has
    // returned.
    if (how == "cancel at exchange")
        _drive->fault = [&drive](const FakeDriveServer::Request& request) -> std::optional<FakeDriveServer::Answer> {
            if (request.path() == "/token")
                drive.cancelLogin();
            return std::nullopt;
        };
    ConsoleCapture capture;
    auto login = drive.loginWithOutcome();
    if (how == "cancel") {
        // The cancel must meet a login that is already waiting for the browser, so the opened
        // address is awaited first.
        QTRY_COMPARE_WITH_TIMEOUT(browser.opened.size(), 1, 30000);
        drive.cancelLogin();
    }
    const GoogleDriveService::LoginOutcome outcome = awaitTask(std::move(login));
    QCOMPARE(int(outcome.end), end);
    // A result exists for a connected login and for no other end.
    QCOMPARE(outcome.result.has_value(), end == int(GoogleDriveService::LoginEnd::connected));
    // In the "port" row arg() puts the taken port in place of %1; the other texts have no marker
    // and stay as they are. A missing notice becomes an empty string, which equals the empty
    // column of the connected row.
    QCOMPARE(outcome.notice().value_or(QString()), notice.arg(settings.loopbackPort));
    if (outcome.result) {
        QVERIFY(capture.startingWith("Errore login web").isEmpty());
        return;
    }
    // Each end without a result prints exactly one line, also when the user gave the login up.
    QCOMPARE(capture.startingWith("Errore login web: ").size(), 1);
    if (how.startsWith("cancel"))
        QVERIFY(_drive->files().isEmpty()); // no folder made for a login given up
    // With a taken port the browser was never opened, so there is no address to read a port from.
    if (!browser.opened.isEmpty() && how != "port") {
        QTcpServer again; // the listener let its port go
        QVERIFY(again.listen(QHostAddress::LocalHost, browser.listenerPort()));
    }
    // Nothing to give up any more: a late cancel changes nothing.
    drive.cancelLogin();
}

void TestGoogleDriveLogin::secondConnectCreatesNothing() {
    TestBrowser browser;
    auto drive = service(&browser);
    const auto first = awaitTask(drive->loginAndSetupDrive());
    QVERIFY(first.has_value());
    // The first login created the folders with POST requests; they must be gone from the record
    // before the second login is counted.
    _drive->clearRequests();
    const auto second = awaitTask(drive->loginAndSetupDrive());
    QVERIFY(second.has_value());
    QCOMPARE(second->value("folderId"), first->value("folderId"));
    QCOMPARE(_drive->files().size(), 5);
    QVERIFY(_drive->requestsTo("/drive/v3/files", "POST").isEmpty());
    // One lookup for the root and one for each of the four subfolders. All are found, so no POST
    // follows.
    QCOMPARE(_drive->requestsTo("/drive/v3/files", "GET").size(), 5);
}

void TestGoogleDriveLogin::rootFolderLookup_data() {
    QTest::addColumn<QString>("seed");
    QTest::newRow("trashed root is skipped") << "trashed";
    QTest::newRow("two roots: the first") << "two";
    QTest::newRow("same name, not a folder") << "file";
}

void TestGoogleDriveLogin::rootFolderLookup() {
    QFETCH(QString, seed);
    QString expected;
    if (seed == "trashed") {
        // The fifth field marks the file as trashed. It has the right name and type, so a lookup
        // that ignores the mark would adopt it.
        _drive->addFile({"", "Flottaxis App", kFolderType, {}, true, {}});
    } else if (seed == "two") {
        // Both folders have the same name and type. root-a was added first, and root-b lies inside
        // another folder, so the login must return root-a.
        expected = seedRoot("root-a");
        const QString parent = _drive->addFile({"", "Elsewhere", kFolderType, {}, false, {}});
        _drive->addFile({"root-b", "Flottaxis App", kFolderType, {parent}, false, {}});
    } else {
        // The name matches but the type does not, so the login has to create a real folder beside
        // this file.
        _drive->addFile({"", "Flottaxis App", "text/plain", {}, false, "x"});
    }
    TestBrowser browser;
    auto drive = service(&browser);
    const auto result = awaitTask(drive->loginAndSetupDrive());
    QVERIFY(result.has_value());
    const QString root = result->value("folderId");
    // An empty expected id means that nothing seeded was usable. The returned root must then be a
    // new one: not trashed, of the folder type and without a parent.
    if (!expected.isEmpty()) {
        QCOMPARE(root, expected);
    } else {
        const auto made = _drive->file(root);
        QVERIFY(made.has_value());
        QVERIFY(!made->trashed);
        QCOMPARE(made->mimeType, kFolderType);
        QVERIFY(made->parents.isEmpty());
    }
    // The subfolders must exist under the adopted root as well as under a new one.
    for (const char* name : {"Company", "Employees", "Vehicles", "Tasks"})
        QVERIFY2(!folderIn(root, name).isEmpty(), name);
}

// The guiless main creates a QCoreApplication, which gives the sockets and timers an event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestGoogleDriveLogin)
#include "tst_google_drive_login.moc"
