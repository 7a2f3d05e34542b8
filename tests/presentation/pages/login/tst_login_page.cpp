/*
 * Drives the login page with simulated typing and clicks against a local data service, then checks
 * the page entered, the notices shown and what was remembered or written. Rows, preferences, saved
 * credentials and addresses are put in place before the page opens, because opening it may start
 * the automatic login at once. openLogin shows a fresh page, typeLogin fills and sends the form,
 * and currentRoute is polled until the expected page comes up. A PageTestContext local to the test
 * carries the service, preferences, credentials, clock and notices. The time limit of the public
 * address lookup is static, outside that context, so init sets it again before a test runs.
 */
#include "core/services/installation_settings.h"
#include "core/services/public_ip_service.h"
#include "data/models/record_json.h"
#include "data/repositories/employee_repository.h"
#include "presentation/app/credential_store.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/login/accent_button.h"
#include "presentation/pages/login/login_page.h"
#include "presentation/pages/login/login_rules.h"
#include "presentation/pages/shell/offline_banner.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/pickers/neumorphic_company_selector.h"
#include "support/console_capture.h"
#include "support/page_test_context.h"
#include "support/raw_http_server.h"
#include "support/test_tls.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using nlohmann::ordered_json;

namespace {
// A company row as the service stores it. With the defaults it is active and has no picture; a
// non-empty ext makes the login fetch a logo.
ordered_json company(int id, const char* name, int deleted = 0, const char* ext = "") {
    return {{"CM01_ID", id}, {"CM01_COMPANY_NAME", name}, {"CM01_ISDELETED", deleted}, {"CM01_IMG_EXT", ext}};
}

// An active, visible operator. The password is given in plain text and stored encrypted, so a test
// can type the same text it seeds. The admin flag is 1 unless given; firstPageTable passes a bool,
// which becomes 1 or 0.
ordered_json employee(int id, int companyId, const char* phone, const char* password, int admin = 1) {
    return {{"EM01_ID", id},
            {"EM01_ID_CM01", companyId},
            {"EM01_MOBILE_PHONE", phone},
            {"EM01_PASSWORD", EmployeeRepository::encryptPassword(QString::fromUtf8(password)).toStdString()},
            {"EM01_ISACTIVE", 1},
            {"EM01_ISADMIN", admin},
            {"EM01_NAME", "Mario"},
            {"EM01_SURNAME", "Rossi"},
            {"EM01_HIDDEN", 0},
            {"EM01_ISDELETED", 0},
            {"EM01_POSITION", 10.0},
            {"EM01_IMG_EXT", ""},
            {"EM01_COMPANY_CREATOR", 1}};
}

// Accepts connections and never answers.
class SilentServer : public QTcpServer {
public:
    // Port 0 lets the system pick a free port, so serverPort() has a usable value only once listen
    // has run here.
    SilentServer() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Takes the waiting connections and keeps them open with the server as parent. A
            // client therefore connects, gets no error and no data, and has to run into its own
            // time limit.
            while (QTcpSocket* s = nextPendingConnection())
                s->setParent(this);
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
};

// Opens a new login page on the context's navigator. Preferences, credentials and settings have to
// be ready before this call. The cast relies on the factory returning a LoginPage. A successful
// login replaces the page, so the pointer is for use while the login is on show.
LoginPage* openLogin(PageTestContext& t) {
    auto* page = static_cast<LoginPage*>(PageFactory::loginPage(*t.context));
    t.show(page);
    return page;
}

// Sends the form as a user would. The click returns before the login is decided, so callers wait
// for a route, a notice or the end of the busy state.
void typeLogin(LoginPage* page, const QString& phone, const QString& password) {
    // An automatic login may still be running just after opening. A failed wait here leaves this
    // helper only; the calling test goes on to its own checks.
    QTRY_VERIFY_WITH_TIMEOUT(!page->isAutoLogin(), 30000);
    // keyClicks adds to the text already there, and the page may have filled in the remembered
    // number or password, so the fields are emptied first.
    page->phoneField()->lineEdit()->clear();
    QTest::keyClicks(page->phoneField()->lineEdit(), phone);
    page->passwordField()->lineEdit()->clear();
    QTest::keyClicks(page->passwordField()->lineEdit(), password);
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
}

// Gives an empty route when there is no current page, so the polling macros can call it at any
// moment without reading a null page.
QString currentRoute(PageTestContext& t) {
    Page* page = t.currentPage();
    return page ? page->routeName() : QString();
}

// Points the page's world at another service, as a desktop's installation.ini would.
void pointAt(PageTestContext& t, const TestDataService& service) {
    // The two addresses and the two keys are taken over together, since they describe one service.
    // Other settings, such as the public address lookup, stay as the context had them. Call it
    // before opening the page that should use the new service.
    const InstallationSettings other = service.installationSettings();
    t.changeInstallation([&](InstallationSettings& settings) {
        settings.dataServiceBase = other.dataServiceBase;
        settings.imageStoreBase = other.imageStoreBase;
        settings.accessKey = other.accessKey;
        settings.scramblerKey = other.scramblerKey;
    });
}
} // namespace

class TestLoginPage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before each test function and each data row. publicIpEcho shortens the
    // static limit to 300 ms, and without this reset the tests after it would keep that short
    // limit.
    void init() { PublicIpService::setTimeLimit(std::chrono::milliseconds(5000)); }

    void typedLogin_data();
    void typedLogin();
    void firstPageTable_data();
    void firstPageTable();
    void cleanPhoneNumber();
    void autoLoginWithStaleCompanyId();
    void autoLoginFromTheCacheWithTheServiceStopped();
    void savePasswordOffRemovesTheEntry();
    void logoOnlyForACompanyWithAPicture();
    void publicIpEcho_data();
    void publicIpEcho();
    void filledPasswordCannotBeRevealed();
    void registerWhileOffline();
    void busyRingKeepsTheFormStill();
    void loginOverTls();
    void refusedCertificateIsSaid_data();
    void refusedCertificateIsSaid();
};

// A row gives what is typed, what is done with the company dialog, and the outcome. An empty route
// means the login page stays, and then companyId is not looked at.
void TestLoginPage::typedLogin_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("dialog"); // "", "second", "cancel"
    QTest::addColumn<QString>("route");  // the page entered; empty: still the login
    QTest::addColumn<int>("companyId");
    QTest::addColumn<QString>("notice");
    // Cleaning turns this into "+393331112222", the stored number of operator 10 in company 1. The
    // plus is kept because it is part of the stored number.
    QTest::newRow("blanks, dashes, brackets, plus") << "+39 (333) 111-2222"
                                                    << "segreto"
                                                    << ""
                                                    << "HomePage" << 1 << "";
    // Operators 11 and 12 share this number and password, but 11 belongs to company 2, which is
    // deleted. One candidate remains, so the login goes straight to company 3 without a dialog.
    QTest::newRow("one company deleted") << "3335556666"
                                         << "segreto"
                                         << ""
                                         << "HomePage" << 3 << "";
    // Operators 13 and 14 match, in the active companies 1 and 3, so the page has to ask. The
    // second line of the dialog is company 3.
    QTest::newRow("company chosen") << "3337778888"
                                    << "segreto"
                                    << "second"
                                    << "HomePage" << 3 << "";
    // Cancelling is not an error: the login page stays and no notice appears.
    QTest::newRow("company dialog cancelled") << "3337778888"
                                              << "segreto"
                                              << "cancel"
                                              << "" << 0 << "";
    // The number exists, yet the notice does not say which part was wrong. It is the same sentence
    // for bad credentials and for having no active company.
    QTest::newRow("wrong password") << "+393331112222"
                                    << "sbagliata"
                                    << ""
                                    << "" << 0 << "Credenziali errate o nessuna azienda attiva associata.";
}

void TestLoginPage::typedLogin() {
    QFETCH(QString, typed);
    QFETCH(QString, password);
    QFETCH(QString, dialog);
    QFETCH(QString, route);
    QFETCH(int, companyId);
    QFETCH(QString, notice);
    PageTestContext t;
    // Company 2 is the deleted one. The numbers are shared out so that one, two or no usable
    // operators match, depending on the row.
    t.service.service().seed({{"CM01", {company(1, "Alfa"), company(2, "Beta", 1), company(3, "Gamma")}},
                              {"EM01",
                               {employee(10, 1, "+393331112222", "segreto"), employee(11, 2, "3335556666", "segreto"),
                                employee(12, 3, "3335556666", "segreto"), employee(13, 1, "3337778888", "segreto"),
                                employee(14, 3, "3337778888", "segreto")}}});
    LoginPage* page = openLogin(t);
    typeLogin(page, typed, password);
    if (!dialog.isEmpty()) {
        NeumorphicCompanySelector* selector = nullptr;
        // The dialog is created only after the service has answered, so the search is repeated.
        // The assignment inside the condition keeps the pointer for the steps below.
        QTRY_VERIFY_WITH_TIMEOUT((selector = t.window->findChild<NeumorphicCompanySelector*>()) != nullptr, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(selector->isVisible(), 30000);
        // Two lines, one for each matching operator with an active company. The count is checked
        // before row(1) is used.
        QCOMPARE(selector->rowCount(), 2);
        if (dialog == "second")
            QTest::mouseClick(selector->row(1), Qt::LeftButton);
        else
            QTest::mouseClick(selector->cancelButton(), Qt::LeftButton);
    }
    if (!route.isEmpty()) {
        // The route is awaited first: the operator, the preferences and the stamp read below are
        // results of the finished login.
        QTRY_COMPARE_WITH_TIMEOUT(currentRoute(t), route, 30000);
        QCOMPARE(t.navigator().depth(), 1); // the login page is gone
        QCOMPARE(t.context->employee()->companyId, companyId);
        QCOMPARE(t.prefs.getInt(LoginPage::lastCompanyKey), std::optional<qint64>(companyId));
        QVERIFY(t.context->employee()->mobilePhone.has_value());
        // The number is remembered in its cleaned form, not as typed.
        QCOMPARE(t.prefs.getString(LoginPage::lastNumberKey), LoginRules::cleanPhoneNumber(typed));
        // The login was stamped on the operator's record, at the context's clock.
        QString stamp;
        // dump() writes a JSON string with its quotes, and a missing column as null. That is why
        // quotes are put around the expected time below, and why an unstamped record fails the
        // comparison.
        for (const auto& row : t.service.rows("EM01_EMPLOYEES"))
            if (row["EM01_ID"] == t.context->employee()->id)
                stamp = QString::fromStdString(row.value("EM01_LAST_LOGIN_DATE", ordered_json()).dump());
        QCOMPARE(stamp, u'"' + RecordJson::dateTimeToText(t.clock->now()) + u'"');
    } else {
        // The route is the login's from the start, so it proves nothing by itself. Waiting for the
        // busy state to end makes sure the attempt is over before the page is checked.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 30000);
        QCOMPARE(currentRoute(t), QStringLiteral("LoginPage"));
        QVERIFY(page->loginButton()->isVisible());
    }
    // The whole history is compared, so an extra notice fails the row as well as a missing one.
    if (!notice.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts(), QStringList{notice}, 30000);
    else
        QVERIFY(t.notices().historyTexts().isEmpty());
}

// For an administrator the three calendar settings choose the page, and the dashboard, no setting
// or an unknown value leads to HomePage. A plain user gets the monthly calendar with both settings
// tried here.
void TestLoginPage::firstPageTable_data() {
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("page");
    QTest::newRow("admin, vehicle board") << true << "vehicle_calendar"
                                          << "VehicleCalendarPage";
    QTest::newRow("admin, operator board") << true << "employee_calendar"
                                           << "EmployeeCalendarPage";
    QTest::newRow("admin, monthly") << true << "monthly_calendar"
                                    << "MonthlyCalendarPage";
    QTest::newRow("admin, dashboard") << true << "dashboard"
                                      << "HomePage";
    QTest::newRow("admin, unset") << true << ""
                                  << "HomePage";
    // A value the rules do not know must not leave the user without a page; it falls back to the
    // dashboard.
    QTest::newRow("admin, unknown") << true << "statistiche"
                                    << "HomePage";
    QTest::newRow("user, vehicle board") << false << "vehicle_calendar"
                                         << "MonthlyCalendarPage";
    QTest::newRow("user, dashboard") << false << "dashboard"
                                     << "MonthlyCalendarPage";
}

void TestLoginPage::firstPageTable() {
    QFETCH(bool, admin);
    QFETCH(QString, setting);
    QFETCH(QString, page);
    PageTestContext t;
    t.service.service().seed({{"CM01", {company(1, "Alfa")}}, {"EM01", {employee(10, 1, "3331112222", "pw", admin)}}});
    // For the unset row the key is left out altogether instead of being stored as empty text.
    if (!setting.isEmpty())
        t.prefs.setString("default_page_after_login", setting);
    LoginPage* login = openLogin(t);
    typeLogin(login, "3331112222", "pw");
    QTRY_COMPARE_WITH_TIMEOUT(currentRoute(t), page, 30000);
    // The same table is checked on the rule itself, without the page. firstPageFor is given
    // "dashboard" in the unset case, the default that the page's own result has to agree with.
    Employee e;
    e.isAdmin = admin;
    QCOMPARE(LoginRules::firstPageFor(e, setting.isEmpty() ? "dashboard" : setting), page);
}

void TestLoginPage::cleanPhoneNumber() {
    // Blanks, the tab, brackets and the dash go, also at both ends; the leading plus and the
    // digits stay.
    QCOMPARE(LoginRules::cleanPhoneNumber(" +39 (333) 111-22\t22 "), QStringLiteral("+393331112222"));
    // A dot is not among the removed characters, so such a number stays different from "333111".
    QCOMPARE(LoginRules::cleanPhoneNumber("333.111"), QStringLiteral("333.111"));
}

// The remembered company no longer exists while number and password still fit three operators. The
// automatic login has to choose by itself, without a dialog.
void TestLoginPage::autoLoginWithStaleCompanyId() {
    PageTestContext t;
    t.service.service().seed({{"CM01", {company(1, "Alfa", 1), company(2, "Beta"), company(3, "Gamma")}},
                              {"EM01",
                               {employee(10, 1, "3331112222", "segreto"), employee(11, 2, "3331112222", "segreto"),
                                employee(12, 3, "3331112222", "segreto")}}});
    t.prefs.setString(LoginPage::lastNumberKey, "3331112222");
    // No seeded company has id 99, so the remembered choice matches none of the three operators.
    t.prefs.setInt(LoginPage::lastCompanyKey, 99);
    t.credentials.set(CredentialStore::savedPasswordKey, "segreto");
    LoginPage* page = openLogin(t);
    // Checked at once, without waiting: the page has to be in its automatic state as soon as it is
    // shown, before the login has had time to end.
    QVERIFY(page->isAutoLogin());
    QTRY_COMPARE_WITH_TIMEOUT(currentRoute(t), QStringLiteral("HomePage"), 30000);
    // Company 1 is deleted: the first valid operator is company 2's.
    QCOMPARE(t.context->employee()->companyId, 2);
    // The stale 99 is replaced, so the next start finds a company that exists.
    QCOMPARE(t.prefs.getInt(LoginPage::lastCompanyKey), std::optional<qint64>(2));
    QVERIFY(t.notices().historyTexts().isEmpty());
}

void TestLoginPage::autoLoginFromTheCacheWithTheServiceStopped() {
    PageTestContext t;
    t.service.service().seed({{"CM01", {company(1, "Alfa")}}, {"EM01", {employee(10, 1, "3331112222", "segreto")}}});
    t.prefs.setString(LoginPage::lastNumberKey, "3331112222");
    t.credentials.set(CredentialStore::savedPasswordKey, "segreto");
    // A first automatic login online fills the cache.
    openLogin(t);
    QTRY_COMPARE_WITH_TIMEOUT(currentRoute(t), QStringLiteral("HomePage"), 30000);
    // The stamp of operator 10 as JSON text: "null" if the login never wrote one, an empty string
    // if the row is missing.
    const auto stampOf = [&t] {
        for (const auto& row : t.service.rows("EM01_EMPLOYEES"))
            if (row["EM01_ID"] == 10)
                return QString::fromStdString(row.value("EM01_LAST_LOGIN_DATE", ordered_json()).dump());
        return QString();
    };
    const QString firstStamp = stampOf();
    QVERIFY(firstStamp != "null");

    // Stopped only now, because the login above needed the service to fill the cache.
    t.service.stop();
    ConsoleCapture console;
    openLogin(t);
    QTRY_COMPARE_WITH_TIMEOUT(currentRoute(t), QStringLiteral("HomePage"), 30000);
    QCOMPARE(t.context->employee()->id, 10);
    QVERIFY(t.notices().historyTexts().isEmpty());
    // The service has to run again before its rows are read. The stamp must still be the one from
    // the online login.
    t.service.restart();
    QCOMPARE(stampOf(), firstStamp);
}

// Follows the saved password over three logins: an old entry is removed with the switch off, the
// next start has nothing to fill in, and turning the switch on stores the password again.
void TestLoginPage::savePasswordOffRemovesTheEntry() {
    PageTestContext t;
    t.service.service().seed({{"CM01", {company(1, "Alfa")}}, {"EM01", {employee(10, 1, "3331112222", "segreto")}}});
    // A password without a remembered number is not enough for an automatic login, so the form
    // appears.
    t.credentials.set(CredentialStore::savedPasswordKey, "vecchia");
    LoginPage* page = openLogin(t);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isAutoLogin(), 30000); // no number remembered
    QVERIFY(!page->savePasswordSwitch()->value());
    typeLogin(page, "333 111 2222", "segreto");
    QTRY_COMPARE_WITH_TIMEOUT(currentRoute(t), QStringLiteral("HomePage"), 30000);
    // Logging in with the switch off does more than skip the saving: it deletes the entry that was
    // there before.
    QVERIFY(!t.credentials.contains(CredentialStore::savedPasswordKey));

    // The next start shows the form with only the number.
    LoginPage* next = openLogin(t);
    QTRY_VERIFY_WITH_TIMEOUT(!next->isAutoLogin(), 30000);
    // Typed as "333 111 2222", remembered without the blanks.
    QCOMPARE(next->phoneField()->text(), QStringLiteral("3331112222"));
    QCOMPARE(next->passwordField()->text(), QString());

    // With the switch on the password is kept for the next start.
    QTest::mouseClick(next->savePasswordSwitch(), Qt::LeftButton);
    QVERIFY(next->savePasswordSwitch()->value());
    typeLogin(next, "3331112222", "segreto");
    QTRY_COMPARE_WITH_TIMEOUT(currentRoute(t), QStringLiteral("HomePage"), 30000);
    QCOMPARE(t.credentials.value(CredentialStore::savedPasswordKey), QStringLiteral("segreto"));
}

void TestLoginPage::logoOnlyForACompanyWithAPicture() {
    PageTestContext t;
    RawHttpServer images;
    // The body is not a real picture. The test looks at the requests made and at the file kept,
    // not at what is drawn.
    images.answerAll({200, "image/png", QByteArray("PNGDATA")});
    t.changeInstallation([&](InstallationSettings& s) { s.imageStoreBase = images.baseUrl(); });
    t.service.service().seed(
        {{"CM01", {company(1, "Alfa"), company(2, "Beta", 0, "png")}},
         {"EM01", {employee(10, 1, "3331112222", "segreto"), employee(11, 2, "3334445555", "segreto")}}});
    LoginPage* page = openLogin(t);
    typeLogin(page, "3331112222", "segreto");
    QTRY_COMPARE_WITH_TIMEOUT(currentRoute(t), QStringLiteral("HomePage"), 30000);
    // Company 1 has an empty picture extension, so its login must not ask the image store for
    // anything.
    QVERIFY(images.requests().isEmpty());

    page = openLogin(t);
    typeLogin(page, "3334445555", "segreto");
    QTRY_COMPARE_WITH_TIMEOUT(currentRoute(t), QStringLiteral("HomePage"), 30000);
    QCOMPARE(images.requests().size(), 1);
    // The path is built from the company's id and its picture extension: 2 and "png" give 2.png.
    QCOMPARE(images.requests().first().path(), QByteArray("/images/companies/2.png"));
    QVERIFY(QFile::exists(t.dir.filePath("documents/company_2_logo.png")));

    // A logo already kept is not fetched again.
    page = openLogin(t);
    typeLogin(page, "3334445555", "segreto");
    // The logo step is awaited before the home page opens.
    QTRY_COMPARE_WITH_TIMEOUT(currentRoute(t), QStringLiteral("HomePage"), 30000);
    QCOMPARE(images.requests().size(), 1);
}

// "silent" means that no address is obtained, so it is true both for the server that never answers
// and for the row without a lookup address.
void TestLoginPage::publicIpEcho_data() {
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("set"); // false: no public_ip_base, so no lookup at all
    QTest::newRow("answers") << false << true;
    QTest::newRow("never answers") << true << true;
    QTest::newRow("no address set") << true << false;
}

void TestLoginPage::publicIpEcho() {
    QFETCH(bool, silent);
    QFETCH(bool, set);
    PageTestContext t;
    RawHttpServer echo;
    echo.answerAll({200, "application/json", QByteArray(R"({"ip":"203.0.113.7"})")});
    SilentServer quiet;
    t.changeInstallation([&](InstallationSettings& s) {
        // Both servers run in each row and the setting decides which one is asked. An empty base
        // stands for no address set.
        s.publicIpBase = !set ? QString() : silent ? quiet.baseUrl() : echo.baseUrl();
    });
    // Comes after init, so it replaces the 5000 ms. The row with the silent server then gives up
    // after 300 ms.
    PublicIpService::setTimeLimit(std::chrono::milliseconds(300));
    t.service.service().seed({{"CM01", {company(1, "Alfa")}}, {"EM01", {employee(10, 1, "3331112222", "segreto")}}});
    ConsoleCapture console;
    LoginPage* page = openLogin(t);
    typeLogin(page, "3331112222", "segreto");
    // HomePage must open in all three rows: a lookup that fails or is not set up does not stop the
    // login.
    QTRY_COMPARE_WITH_TIMEOUT(currentRoute(t), QStringLiteral("HomePage"), 30000);
    QString lastIp;
    // A record without the column reads as empty text here, the result expected when no address
    // was obtained.
    for (const auto& row : t.service.rows("EM01_EMPLOYEES"))
        if (row["EM01_ID"] == 10)
            lastIp = QString::fromStdString(row.value("EM01_LAST_IP", std::string()));
    if (silent) {
        QCOMPARE(lastIp, QString());
        // The prefix has to match the logged text letter for letter. Exactly one line is expected,
        // from the time limit or from the missing setting.
        const QStringList lines = console.startingWith("Errore recupero IP pubbllico: ");
        QCOMPARE(lines.size(), 1);
        if (!set)
            QVERIFY2(lines.first().contains("non impostato"), qPrintable(lines.first()));
        QVERIFY(echo.requests().isEmpty());
    } else {
        QCOMPARE(lastIp, QStringLiteral("203.0.113.7"));
        QCOMPARE(echo.requests().size(), 1);
        QCOMPARE(echo.requests().first().target, QByteArray("/?format=json"));
        // The lookup goes to an outside service, so the request must not carry an X-Api-Key
        // header.
        QVERIFY(echo.requests().first().header("X-Api-Key").isEmpty());
    }
}

void TestLoginPage::filledPasswordCannotBeRevealed() {
    PageTestContext t;
    t.service.service().seed({{"CM01", {company(1, "Alfa")}}, {"EM01", {employee(10, 1, "3331112222", "nuova")}}});
    // A remembered password that no longer matches: the form shows, prefilled.
    t.prefs.setString(LoginPage::lastNumberKey, "3331112222");
    t.credentials.set(CredentialStore::savedPasswordKey, "vecchia");
    LoginPage* page = openLogin(t);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isAutoLogin(), 30000);
    QLineEdit* edit = page->passwordField()->lineEdit();
    QCOMPARE(page->passwordField()->text(), QStringLiteral("vecchia"));
    QVERIFY(page->savePasswordSwitch()->value());
    QVERIFY(page->isPasswordFromStore());
    // While the password comes from the store, the eye button has no effect and the text stays
    // masked.
    QTest::mouseClick(page->passwordField()->suffixButton(), Qt::LeftButton);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QVERIFY(!page->isPasswordVisible());

    // Typing starts a new password, which the eye may show.
    edit->setFocus();
    // Puts the cursor at the end with nothing selected. Ordinary typing would now give "vecchian",
    // so the "n" alone shows that the first key replaces the filled password as a whole.
    edit->end(false);
    QTest::keyClicks(edit, "n");
    QCOMPARE(edit->text(), QStringLiteral("n"));
    // Empties the field again, so that the next keys are plain typing into a field the user
    // already owns.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "nuova");
    QCOMPARE(edit->text(), QStringLiteral("nuova"));
    QTest::mouseClick(page->passwordField()->suffixButton(), Qt::LeftButton);
    QCOMPARE(edit->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(currentRoute(t), QStringLiteral("HomePage"), 30000);
    // The switch was on, so the successful login overwrites "vecchia" in the store.
    QCOMPARE(t.credentials.value(CredentialStore::savedPasswordKey), QStringLiteral("nuova"));
}

void TestLoginPage::registerWhileOffline() {
    PageTestContext t;
    LoginPage* page = openLogin(t);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isAutoLogin(), 30000);
    QVERIFY(!page->offlineBanner()->isVisible());
    // An empty list of connections means offline. The banner follows the report with a delay,
    // hence the wait.
    t.connectivity.monitor().report({});
    QTRY_VERIFY_WITH_TIMEOUT(page->offlineBanner()->isVisible(), 30000);
    QTest::mouseClick(page->registerButton(), Qt::LeftButton);
    // Checked right after the click, so the refusal has to come without asking the service. The
    // leading blanks belong to the text.
    QCOMPARE(t.notices().historyTexts(), QStringList{"     Sei offline. Impossibile registrarsi."});
    QCOMPARE(t.notices().current()->background, Notices::orange());
    // The depth stays 1: the registration page was not pushed.
    QCOMPARE(t.navigator().depth(), 1);
    t.connectivity.monitor().report({FakeConnectivityMonitor::Kind::Ethernet});
    QTRY_VERIFY_WITH_TIMEOUT(!page->offlineBanner()->isVisible(), 30000);
    QTest::mouseClick(page->registerButton(), Qt::LeftButton);
    QCOMPARE(currentRoute(t), QStringLiteral("RegistrationPage"));
}

// The ring takes the place of "Accedi" without moving what is below it.
void TestLoginPage::busyRingKeepsTheFormStill() {
    PageTestContext t;
    t.service.service().seed({{"CM01", {company(1, "Alfa")}}, {"EM01", {employee(10, 1, "3331112222", "segreto")}}});
    LoginPage* page = openLogin(t);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isAutoLogin(), 30000);
    QPushButton* registration = nullptr;
    // Finds the button by its visible text among the page's children; its position is the measure
    // of whether the form moved.
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("REGISTRATI"))
            registration = b;
    QVERIFY(registration);
    // Layout changes are posted as events. Delivering them now gives the button its final place
    // before it is measured, and the same is done again once the ring is shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint before = registration->mapTo(page, QPoint(0, 0));
    typeLogin(page, "3331112222", "segreto");
    // Has to follow the click directly. Once the event loop runs, the login may finish and the
    // busy state would be gone.
    QVERIFY(page->isBusy());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY(!page->loginButton()->isVisible());
    QCOMPARE(registration->mapTo(page, QPoint(0, 0)), before);
    QTRY_VERIFY_WITH_TIMEOUT(currentRoute(t) == QStringLiteral("HomePage"), 30000);
}

void TestLoginPage::loginOverTls() {
    // Set up before any connection is made. Being declared first, it is destroyed last, so the
    // authority stays trusted for as long as the service and the page exist.
    const TestTls::TrustedAuthority trusted;
    TestDataService secure(TestDataService::tlsOptions());
    PageTestContext t;
    pointAt(t, secure);
    QVERIFY(t.context->installation().dataServiceBase.startsWith("https://"));
    // Only the TLS service gets rows; the context's own service has none. A login that went to the
    // wrong one could not succeed.
    secure.service().seed({{"CM01", {company(1, "Alfa")}}, {"EM01", {employee(10, 1, "3331112222", "segreto")}}});
    LoginPage* page = openLogin(t);
    typeLogin(page, "3331112222", "segreto");
    QTRY_COMPARE_WITH_TIMEOUT(currentRoute(t), QStringLiteral("HomePage"), 30000);
    QCOMPARE(t.context->employee()->id, 10);
    QVERIFY(secure.requestCount("VIEW_LOGIN_DETAILS") > 0);
}

// A row pairs a certificate with the reason the notice must give. Typed and remembered logins are
// both covered, as they start in different ways.
void TestLoginPage::refusedCertificateIsSaid_data() {
    QTest::addColumn<QString>("certificate"); // the service's (TestTls)
    QTest::addColumn<bool>("trusted");        // the tests' authority is trusted
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("automatic"); // the remembered login; else the typed one
    const QString unknownIssuer = "emesso da un'autorità non riconosciuta da questo computer";
    QTest::newRow("self-signed, typed") << "self-signed" << true << unknownIssuer << false;
    // The one row in which the tests' authority is not trusted. It gives the same reason as a
    // self-signed certificate.
    QTest::newRow("issuer not trusted here, typed") << "service" << false << unknownIssuer << false;
    QTest::newRow("another host's name, typed") << "other-name" << true << "intestato a un altro nome" << false;
    QTest::newRow("expired, typed") << "expired" << true << "scaduto" << false;
    QTest::newRow("self-signed, remembered") << "self-signed" << true << unknownIssuer << true;
    QTest::newRow("expired, remembered") << "expired" << true << "scaduto" << true;
}

// A service whose certificate cannot be verified gets nothing, not even the login's number: the login page says so in
// its notice and stays, online, rather than logging in from the cache as it would with the service out of reach.
void TestLoginPage::refusedCertificateIsSaid() {
    QFETCH(QString, certificate);
    QFETCH(bool, trusted);
    QFETCH(QString, reason);
    QFETCH(bool, automatic);
    // Filled in only for the rows that trust the authority, and kept in the function's scope so
    // that the trust lasts until the test ends.
    std::optional<TestTls::TrustedAuthority> trust;
    if (trusted)
        trust.emplace();
    TestDataService secure(TestDataService::tlsOptions(certificate));
    PageTestContext t;
    const ordered_json rows = {{"CM01", {company(1, "Alfa")}}, {"EM01", {employee(10, 1, "3331112222", "segreto")}}};
    t.service.service().seed(rows);
    // A first login, with the service the desktop had before, fills the cache: a fallback to it would log in.
    t.prefs.setString(LoginPage::lastNumberKey, "3331112222");
    t.credentials.set(CredentialStore::savedPasswordKey, "segreto");
    openLogin(t);
    QTRY_COMPARE_WITH_TIMEOUT(currentRoute(t), QStringLiteral("HomePage"), 30000);
    // Without the saved password the page shows the form, which the typed rows need. The cache
    // filled by the first login is left in place.
    if (!automatic)
        t.credentials.clear();
    // The switch comes after the cache is filled and before the new page opens. Both services hold
    // the same rows, so missing data cannot be what stops the login.
    pointAt(t, secure);
    secure.service().seed(rows);
    t.notices().clearHistory();

    LoginPage* page = openLogin(t);
    if (!automatic)
        typeLogin(page, "3331112222", "segreto");
    // %1 is the port the service was given and %2 the row's reason, so the notice names the
    // address that was refused.
    const QString expected = QStringLiteral("Il certificato del servizio dati su 127.0.0.1:%1 non è valido o non è "
                                            "riconosciuto (%2): connessione rifiutata.")
                                 .arg(secure.port())
                                 .arg(reason);
    QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts(), QStringList{expected}, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy() && !page->isAutoLogin(), 30000);
    QCOMPARE(currentRoute(t), QStringLiteral("LoginPage"));
    // The handshake fails before any HTTP request is sent, so the service must have counted none.
    QCOMPARE(secure.requestCount(), 0);
    // A refused certificate must not count as being offline, since that state would open the way
    // to the cached login.
    QVERIFY(!t.connectivity.service().isOffline());
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because a class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestLoginPage)
#include "tst_login_page.moc"
