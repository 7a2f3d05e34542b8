#include "core/services/google_drive_service.h"
#include "core/services/preferences_store.h"
#include "core/services/settings_service.h"
#include "support/await_task.h"
#include "support/console_capture.h"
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

namespace {

const QString kNoToken = QStringLiteral("Nessun metodo di autenticazione configurato. Refresh Token mancante.");
const QString kFolderType = QStringLiteral("application/vnd.google-apps.folder");
const QString kTimedOut = QStringLiteral("Google Drive non risponde: connessione lenta o assente. Riprova più tardi.");

// Plays the user's browser: when the service opens the authorization address it first sends the given requests
// to the loopback listener, then follows the address and its redirects to the end.
class TestBrowser {
public:
    QStringList earlyVisits; // queries sent straight to the listener before the real redirect
    bool follow = true;
    bool canOpen = true;

    QList<QUrl> opened;
    std::optional<QUrl> landedOn;

    GoogleDriveService::BrowserOpener opener() {
        return [this](const QUrl& url) {
            opened << url;
            if (!canOpen)
                return false;
            QTimer::singleShot(0, [this, url] { _visit(url); });
            return true;
        };
    }
    quint16 listenerPort() const {
        const QUrl redirect(QUrlQuery(opened.last()).queryItemValue("redirect_uri", QUrl::FullyDecoded));
        return quint16(redirect.port());
    }

private:
    void _visit(const QUrl& url) {
        for (const QString& query : earlyVisits) {
            QUrl early(QStringLiteral("http://127.0.0.1:%1/").arg(listenerPort()));
            early.setQuery(query);
            _http.get(QNetworkRequest(early));
        }
        if (!follow)
            return;
        // The requests above reach the listener first. The listener answers none of them (a wrong state is passed
        // over in silence), so nothing shows that it has read them: the wait is a pace, not a condition. Should the
        // redirect come first on a loaded machine, the login still ends as the row expects; only the early requests
        // then find the listener closed.
        QTimer::singleShot(earlyVisits.isEmpty() ? 0 : 150, [this, url] {
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            QNetworkReply* reply = _http.get(request);
            QObject::connect(reply, &QNetworkReply::finished, [this, reply] {
                landedOn = reply->url();
                reply->deleteLater();
            });
        });
    }

    QNetworkAccessManager _http;
};

QString decodedQuery(const QUrl& url) {
    QStringList items;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        items << key + '=' + value;
    return items.join('&');
}

FakeDriveServer::Answer json(int status, const QByteArray& body) {
    return {status, "application/json", body, {}};
}

} // namespace

class TestGoogleDriveService : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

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

    void uploads_data();
    void uploads();
    void uploadUnderAQuotedRootId();
    void downloadGivesTheBytes();
    void deletes_data();
    void deletes();
    void withoutRefreshTokenNothingIsSent_data();
    void withoutRefreshTokenNothingIsSent();
    void failuresReachTheCaller_data();
    void failuresReachTheCaller();
    void stalledRequestsEndAtTheTimeLimit_data();
    void stalledRequestsEndAtTheTimeLimit();

private:
    GoogleDriveService::Config config() const;
    std::unique_ptr<GoogleDriveService> service(TestBrowser* browser = nullptr) const;
    QString seedRoot(const QString& id = {});
    QString folderIn(const QString& parent, const QString& name) const;

    std::unique_ptr<FakeDriveServer> _drive;
    std::unique_ptr<TempStore> _dir;
    std::unique_ptr<PreferencesStore> _preferences;
};

void TestGoogleDriveService::init() {
    _drive = std::make_unique<FakeDriveServer>();
    // The time-out comes from the behaviour settings: the test's own store, never the user's.
    _dir = std::make_unique<TempStore>();
    _preferences = std::make_unique<PreferencesStore>(_dir->filePath("preferences.json"));
    PreferencesStore::setInstance(_preferences.get());
}

void TestGoogleDriveService::cleanup() {
    PreferencesStore::setInstance(nullptr);
    _preferences.reset();
    _dir.reset();
}

GoogleDriveService::Config TestGoogleDriveService::config() const {
    GoogleDriveService::Config config;
    config.clientId = _drive->clientId;
    config.clientSecret = _drive->clientSecret;
    config.authBase = _drive->baseUrl();
    config.tokenBase = _drive->baseUrl();
    config.apiBase = _drive->baseUrl();
    config.productWebSite = _drive->baseUrl();
    config.loopbackPort = 0;
    config.loginTimeout = 10s;
    return config;
}

std::unique_ptr<GoogleDriveService> TestGoogleDriveService::service(TestBrowser* browser) const {
    GoogleDriveService::BrowserOpener opener;
    if (browser)
        opener = browser->opener();
    return std::make_unique<GoogleDriveService>(config(), opener);
}

QString TestGoogleDriveService::seedRoot(const QString& id) {
    return _drive->addFile({id, "Flottaxis App", kFolderType, {}, false, {}});
}

// The id of the one folder of that name in the parent; empty when there is none, a failure when there are more.
QString TestGoogleDriveService::folderIn(const QString& parent, const QString& name) const {
    QStringList found;
    for (const auto& file : _drive->files()) {
        if (file.name == name && file.mimeType == kFolderType && file.parents == QStringList{parent})
            found << file.id;
    }
    if (found.size() > 1)
        qWarning() << "more than one folder" << name;
    return found.size() == 1 ? found.first() : QString();
}

// --- Login ---------------------------------------------------------------------------------------------------------

void TestGoogleDriveService::login_data() {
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
    QTest::newRow("missing and other state first")
        << true << "" << QVariant() << QStringList{"code=stolen", "code=stolen&state=other", "", "state=other"} << true
        << QByteArray() << true << "/login-drive-success/"
        << "";
    QTest::newRow("error with description")
        << false << "access_denied" << QVariant("The user said no & left") << none << true << QByteArray() << false
        << "/login-drive-failed/?error=access_denied&error_description=The user said no & left"
        << "Errore login web: Nessun codice.";
    QTest::newRow("error without description") << false << "access_denied" << QVariant() << none << true << QByteArray()
                                               << false << "/login-drive-failed/?error=access_denied"
                                               << "Errore login web: Nessun codice.";
    QTest::newRow("code and error") << true << "access_denied" << QVariant() << none << true << QByteArray() << true
                                    << "/login-drive-success/"
                                    << "";
    QTest::newRow("no refresh token") << true << "" << QVariant() << none << false << QByteArray() << false
                                      << "/login-drive-success/"
                                      << "Errore login web: Il login non ha concesso un refresh token.";
    QTest::newRow("token endpoint 400") << true << "" << QVariant() << none << true << QByteArray("/token") << false
                                        << "/login-drive-success/"
                                        << "Errore login web: Errore scambio token: 400 invalid_grant (Bad Request)";
    QTest::newRow("folder listing fails")
        << true << "" << QVariant() << none << true << QByteArray("/drive/v3/files") << false << "/login-drive-success/"
        << "Errore login web: Errore Google Drive: 500 Backend Error";
}

void TestGoogleDriveService::login() {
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
    QTRY_VERIFY(browser.landedOn.has_value());
    QCOMPARE(browser.landedOn->path(), page.section('?', 0, 0));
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
    QCOMPARE(exchanges.size(), grantCode ? 1 : 0);
    for (const auto& exchange : exchanges)
        QVERIFY(exchange.form().queryItemValue("code", QUrl::FullyDecoded).startsWith("4/code-"));
    // No token, code or token answer on the console.
    static const QRegularExpression secret("ya29\\.|1//refresh|4/code|stolen");
    for (const QString& line : capture.lines())
        QVERIFY2(!secret.match(line).hasMatch(), qPrintable(line));
}

void TestGoogleDriveService::authorizationRequestAndExchangeCarryPkce() {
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
    QCOMPARE(form.queryItemValue("redirect_uri", QUrl::FullyDecoded), redirect);
    const QString verifier = form.queryItemValue("code_verifier", QUrl::FullyDecoded);
    QCOMPARE(verifier.size(), 64);
    QVERIFY(QRegularExpression("^[A-Za-z0-9._~-]{64}$").match(verifier).hasMatch());
    const QByteArray challenge = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QCOMPARE(query.queryItemValue("code_challenge"), QString::fromLatin1(challenge));
    // The setup ran on the exchanged access token: no refresh during a login.
    QCOMPARE(_drive->refreshCount(), 0);
}

void TestGoogleDriveService::listenerIsOnLoopbackOnlyAndTimesOut() {
    ConsoleCapture capture;
    TestBrowser browser;
    browser.follow = false; // the user abandons the browser page
    auto settings = config();
    settings.loginTimeout = 400ms;
    GoogleDriveService drive(settings, browser.opener());
    auto login = drive.loginAndSetupDrive();
    QCOMPARE(browser.opened.size(), 1);
    const quint16 port = browser.listenerPort();
    QVERIFY(port > 0);

    QTcpSocket loopback;
    loopback.connectToHost(QHostAddress("127.0.0.1"), port);
    QVERIFY(loopback.waitForConnected(2000));
    // Another address of this machine (all of 127/8 reaches it) finds nobody listening.
    QTcpSocket other;
    other.connectToHost(QHostAddress("127.0.0.2"), port);
    QVERIFY(!other.waitForConnected(2000));
    QCOMPARE(other.error(), QAbstractSocket::ConnectionRefusedError);
    QTcpSocket v6;
    v6.connectToHost(QHostAddress::LocalHostIPv6, port);
    QVERIFY(!v6.waitForConnected(2000));

    QVERIFY(!awaitTask(std::move(login)).has_value());
    QCOMPARE(capture.startingWith("Errore login web: "), QStringList{"Errore login web: Nessun codice."});
    QTcpServer again;
    QVERIFY2(again.listen(QHostAddress::LocalHost, port), "the port stays taken after the time-out");
    QVERIFY(_drive->requests().isEmpty());
}

// Any local program can connect to the listener: it holds eight connections at once and drops the ninth, and the
// redirect still gets through on a connection it holds.
void TestGoogleDriveService::listenerHoldsAFewConnectionsAtOnce() {
    TestBrowser browser;
    browser.follow = false; // the redirect is sent by hand, over the first connection
    auto drive = service(&browser);
    auto login = drive->loginAndSetupDrive();
    QCOMPARE(browser.opened.size(), 1);
    const quint16 port = browser.listenerPort();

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
    QTRY_COMPARE_WITH_TIMEOUT(ninth->state(), QAbstractSocket::UnconnectedState, 30000);
    for (const auto& socket : held)
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);

    // The drive's answer to the authorization request names the redirect; the browser would follow it.
    QNetworkAccessManager http;
    QNetworkRequest authorize(browser.opened.first());
    authorize.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> answer(http.get(authorize));
    QTRY_VERIFY_WITH_TIMEOUT(answer->isFinished(), 30000);
    const QUrl redirect(QString::fromUtf8(answer->rawHeader("Location")));
    QCOMPARE(redirect.host(), QString("127.0.0.1"));
    QTcpSocket* good = held.front().get();
    good->write("GET /?" + redirect.query(QUrl::FullyEncoded).toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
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

void TestGoogleDriveService::loginThatCannotStart_data() {
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("console");
    QTest::newRow("port taken") << "port" << false << "Errore login web: ";
    QTest::newRow("no client id") << "client" << false
                                  << "Errore login web: client OAuth non configurato (impostazione drive_client_id)";
    QTest::newRow("browser cannot open") << "browser" << true << "Errore login web: Impossibile aprire browser";
}

void TestGoogleDriveService::loginThatCannotStart() {
    QFETCH(QString, why);
    QFETCH(bool, opened);
    QFETCH(QString, console);
    QTcpServer holder;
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
void TestGoogleDriveService::loginSaysHowItEnded_data() {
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

void TestGoogleDriveService::loginSaysHowItEnded() {
    QFETCH(QString, how);
    QFETCH(int, end);
    QFETCH(QString, notice);
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    auto settings = config();
    TestBrowser browser;
    // A login that waits for the browser waits for the test, not for its time-out.
    settings.loginTimeout = how == "time-out" ? 50ms : 1h;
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
    if (how == "cancel at exchange")
        _drive->fault = [&drive](const FakeDriveServer::Request& request) -> std::optional<FakeDriveServer::Answer> {
            if (request.path() == "/token")
                drive.cancelLogin();
            return std::nullopt;
        };
    ConsoleCapture capture;
    auto login = drive.loginWithOutcome();
    if (how == "cancel") {
        QTRY_COMPARE_WITH_TIMEOUT(browser.opened.size(), 1, 30000);
        drive.cancelLogin();
    }
    const GoogleDriveService::LoginOutcome outcome = awaitTask(std::move(login));
    QCOMPARE(int(outcome.end), end);
    QCOMPARE(outcome.result.has_value(), end == int(GoogleDriveService::LoginEnd::connected));
    QCOMPARE(outcome.notice().value_or(QString()), notice.arg(settings.loopbackPort));
    if (outcome.result) {
        QVERIFY(capture.startingWith("Errore login web").isEmpty());
        return;
    }
    QCOMPARE(capture.startingWith("Errore login web: ").size(), 1);
    if (how.startsWith("cancel"))
        QVERIFY(_drive->files().isEmpty()); // no folder made for a login given up
    if (!browser.opened.isEmpty() && how != "port") {
        QTcpServer again; // the listener let its port go
        QVERIFY(again.listen(QHostAddress::LocalHost, browser.listenerPort()));
    }
    // Nothing to give up any more: a late cancel changes nothing.
    drive.cancelLogin();
}

void TestGoogleDriveService::secondConnectCreatesNothing() {
    TestBrowser browser;
    auto drive = service(&browser);
    const auto first = awaitTask(drive->loginAndSetupDrive());
    QVERIFY(first.has_value());
    _drive->clearRequests();
    const auto second = awaitTask(drive->loginAndSetupDrive());
    QVERIFY(second.has_value());
    QCOMPARE(second->value("folderId"), first->value("folderId"));
    QCOMPARE(_drive->files().size(), 5);
    QVERIFY(_drive->requestsTo("/drive/v3/files", "POST").isEmpty());
    QCOMPARE(_drive->requestsTo("/drive/v3/files", "GET").size(), 5);
}

void TestGoogleDriveService::rootFolderLookup_data() {
    QTest::addColumn<QString>("seed");
    QTest::newRow("trashed root is skipped") << "trashed";
    QTest::newRow("two roots: the first") << "two";
    QTest::newRow("same name, not a folder") << "file";
}

void TestGoogleDriveService::rootFolderLookup() {
    QFETCH(QString, seed);
    QString expected;
    if (seed == "trashed") {
        _drive->addFile({"", "Flottaxis App", kFolderType, {}, true, {}});
    } else if (seed == "two") {
        expected = seedRoot("root-a");
        const QString parent = _drive->addFile({"", "Elsewhere", kFolderType, {}, false, {}});
        _drive->addFile({"root-b", "Flottaxis App", kFolderType, {parent}, false, {}});
    } else {
        _drive->addFile({"", "Flottaxis App", "text/plain", {}, false, "x"});
    }
    TestBrowser browser;
    auto drive = service(&browser);
    const auto result = awaitTask(drive->loginAndSetupDrive());
    QVERIFY(result.has_value());
    const QString root = result->value("folderId");
    if (!expected.isEmpty()) {
        QCOMPARE(root, expected);
    } else {
        const auto made = _drive->file(root);
        QVERIFY(made.has_value());
        QVERIFY(!made->trashed);
        QCOMPARE(made->mimeType, kFolderType);
        QVERIFY(made->parents.isEmpty());
    }
    for (const char* name : {"Company", "Employees", "Vehicles", "Tasks"})
        QVERIFY2(!folderIn(root, name).isEmpty(), name);
}

// --- File operations ---------------------------------------------------------------------------------------------

void TestGoogleDriveService::uploads_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("recordId");
    QTest::addColumn<QVariant>("contentType"); // null: none given
    QTest::addColumn<QString>("kindFolder");
    QTest::addColumn<QString>("storedType");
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
    drive->refreshToken = _drive->issueRefreshToken();
    QByteArray bytes("%PDF-1.4\r\n--not-a-boundary\r\n");
    bytes.append('\0').append("\xff\xfe end");
    const std::optional<QString> type = contentType.isNull() ? std::nullopt : std::optional(contentType.toString());
    const QString name = QStringLiteral("55.PDF");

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
    const QString folder = kind == "company" ? kindId : folderIn(kindId, QString::number(recordId));
    QVERIFY(!folder.isEmpty());
    const auto stored = _drive->file(id);
    QVERIFY(stored.has_value());
    QCOMPARE(stored->name, name);
    QCOMPARE(stored->parents, QStringList{folder});
    QCOMPARE(stored->content, bytes);
    QCOMPARE(stored->mimeType, storedType);
    QCOMPARE(_drive->refreshCount(), 1);

    const auto sent = _drive->requestsTo("/upload/drive/v3/files").first();
    QCOMPARE(sent.target, QByteArray("/upload/drive/v3/files?uploadType=multipart"));
    QVERIFY(sent.header("Content-Type").startsWith("multipart/related"));
    QVERIFY(sent.header("Authorization").startsWith("Bearer ya29."));

    // A second upload for the same record finds its folders, and refreshes once more.
    const int filesBefore = int(_drive->files().size());
    const QString second = upload();
    QVERIFY(second != id);
    QCOMPARE(int(_drive->files().size()), filesBefore + 1);
    QCOMPARE(_drive->file(second)->parents, QStringList{folder});
    QCOMPARE(_drive->refreshCount(), 2);
}

void TestGoogleDriveService::uploadUnderAQuotedRootId() {
    const QString root = seedRoot(QStringLiteral("it's\\root"));
    auto drive = service();
    drive->refreshToken = _drive->issueRefreshToken();
    const QString id = awaitTask(drive->uploadVehicleFile(3, "abc", "9.txt", QString("text/plain"), root));
    const QString vehicles = folderIn(root, "Vehicles");
    QVERIFY(!vehicles.isEmpty());
    QCOMPARE(_drive->file(id)->parents, QStringList{folderIn(vehicles, "3")});
}

void TestGoogleDriveService::downloadGivesTheBytes() {
    QByteArray content(300 * 1024, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 % 256);
    const QString id = _drive->addFile({"file/with?odd#id", "1.bin", "application/octet-stream", {}, false, content});
    auto drive = service();
    drive->refreshToken = _drive->issueRefreshToken();
    QCOMPARE(awaitTask(drive->downloadFile(id)), content);
    QCOMPARE(_drive->refreshCount(), 1);
    const auto sent = _drive->requestsTo("/drive/v3/files/").first();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.path(), QString("/drive/v3/files/") + id);
    QCOMPARE(sent.query().queryItemValue("alt"), QString("media"));
    QVERIFY(sent.header("Authorization").startsWith("Bearer ya29."));
}

void TestGoogleDriveService::deletes_data() {
    QTest::addColumn<QString>("fileId");
    QTest::addColumn<int>("driveStatus"); // 0: the fake's own answer
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("failure");
    QTest::newRow("existing file, 204") << "doc-1" << 0 << 2 << "";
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
            if (request.method != "DELETE")
                return std::nullopt;
            return json(driveStatus, R"({"error":{"code":0,"message":"Backend Error"}})");
        };
    }
    auto drive = service();
    drive->refreshToken = _drive->issueRefreshToken();
    QCOMPARE(failureOf(drive->deleteFile(fileId)), failure);
    QCOMPARE(int(_drive->requests().size()), requests);
    if (requests) {
        QCOMPARE(_drive->requests().last().method, QByteArray("DELETE"));
        QCOMPARE(_drive->requests().last().path(), "/drive/v3/files/" + fileId);
    }
    QCOMPARE(_drive->file("doc-1").has_value(), fileId != "doc-1" || driveStatus != 0);
}

void TestGoogleDriveService::withoutRefreshTokenNothingIsSent_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("emptyText"); // the token set to "" rather than left absent
    for (const char* operation : {"upload", "uploadEmployee", "download", "delete", "delete empty id"}) {
        QTest::addRow("%s, absent", operation) << operation << false;
        QTest::addRow("%s, empty", operation) << operation << true;
    }
}

void TestGoogleDriveService::withoutRefreshTokenNothingIsSent() {
    QFETCH(QString, operation);
    QFETCH(bool, emptyText);
    auto drive = service();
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
    QVERIFY(_drive->requests().isEmpty());
}

void TestGoogleDriveService::failuresReachTheCaller_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("faultPath"); // prefix of the path whose answer is replaced
    QTest::addColumn<QByteArray>("faultMethod");
    QTest::addColumn<int>("faultStatus");
    QTest::addColumn<QByteArray>("faultBody");
    QTest::addColumn<QString>("failure");

    const QByteArray unauthorized =
        R"({"error":{"code":401,"message":"Invalid Credentials","status":"UNAUTHENTICATED"}})";
    const QByteArray backend = R"({"error":{"code":503,"message":"Backend Error"}})";
    QTest::newRow("revoked refresh token") << "upload"
                                           << "" << QByteArray() << 0 << QByteArray()
                                           << "Errore aggiornamento token: 400 invalid_grant (Token has been expired "
                                              "or revoked.)";
    QTest::newRow("token answer garbage")
        << "download"
        << "/token" << QByteArray("POST") << 200 << QByteArray("<html>oops") << "Risposta del token non valida.";
    QTest::newRow("token answer without access token")
        << "delete"
        << "/token" << QByteArray("POST") << 200 << QByteArray(R"({"expires_in":3599})")
        << "Risposta del token senza access_token.";
    QTest::newRow("token endpoint 500, no JSON")
        << "upload"
        << "/token" << QByteArray("POST") << 500 << QByteArray("Internal") << "Errore aggiornamento token: 500";
    QTest::newRow("list 401") << "upload"
                              << "/drive/v3/files" << QByteArray("GET") << 401 << unauthorized
                              << "Errore Google Drive: 401 Invalid Credentials";
    QTest::newRow("list garbage") << "upload"
                                  << "/drive/v3/files" << QByteArray("GET") << 200 << QByteArray("{\"files\":[{\"id\":")
                                  << "Risposta non valida di Google Drive.";
    QTest::newRow("list without ids") << "upload"
                                      << "/drive/v3/files" << QByteArray("GET") << 200
                                      << QByteArray(R"({"files":[{"name":"Company"}]})")
                                      << "Risposta non valida di Google Drive.";
    QTest::newRow("folder create 5xx") << "upload"
                                       << "/drive/v3/files" << QByteArray("POST") << 503 << backend
                                       << "Errore Google Drive: 503 Backend Error";
    QTest::newRow("upload 5xx") << "upload"
                                << "/upload/" << QByteArray("POST") << 503 << backend
                                << "Errore Google Drive: 503 Backend Error";
    QTest::newRow("upload answer garbage")
        << "upload"
        << "/upload/" << QByteArray("POST") << 200 << QByteArray("not json") << "Risposta non valida di Google Drive.";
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
    const QString file = _drive->addFile({"", "1.txt", "text/plain", {}, false, "x"});
    auto drive = service();
    drive->refreshToken = faultStatus || operation != "upload" ? _drive->issueRefreshToken() : "1//revoked";
    if (faultStatus) {
        _drive->fault = [=](const FakeDriveServer::Request& request) -> std::optional<FakeDriveServer::Answer> {
            if (request.path().startsWith(faultPath) && request.method == faultMethod)
                return json(faultStatus, faultBody);
            return std::nullopt;
        };
    }
    QString got;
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
    QTest::newRow("upload: the file, 2 s") << "upload"
                                           << "/upload/" << QByteArray("POST") << 2;
    QTest::newRow("download") << "download"
                              << "/drive/v3/files/" << QByteArray("GET") << 1;
    QTest::newRow("delete") << "delete"
                            << "/drive/v3/files/" << QByteArray("DELETE") << 1;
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
    awaitTask(SettingsService::setApiTimeout(seconds));
    const QString root = seedRoot();
    const QString file = _drive->addFile({"", "1.pdf", "application/pdf", {}, false, "x"});
    _drive->stall = [=](const FakeDriveServer::Request& request) {
        return request.path().startsWith(stalledPath) && request.method == stalledMethod;
    };
    ConsoleCapture capture;
    TestBrowser browser;
    auto drive = service(&browser);
    drive->refreshToken = _drive->issueRefreshToken();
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
        QVERIFY(!awaitTask(drive->loginAndSetupDrive()).has_value());
        QCOMPARE(capture.startingWith("Errore login web: "), QStringList{"Errore login web: " + kTimedOut});
        got = kTimedOut;
    }
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(got, kTimedOut);
    QVERIFY(!_drive->requestsTo(stalledPath, stalledMethod).isEmpty());
    // Not before the limit (timers may fire a little early); the end itself is what the awaiting proves.
    QVERIFY2(elapsed >= seconds * 900, qPrintable(QString::number(elapsed)));
    if (operation == "upload")
        QVERIFY(_drive->filesNamed("3.pdf").isEmpty());
}

QTEST_GUILESS_MAIN(TestGoogleDriveService)
#include "tst_google_drive_service.moc"
