/*
 * Checks how operators log in by phone number and password through EmployeeRepository, online
 * against an in-process service and offline against the local cache. LoginWorld seeds the service
 * and holds the repository; each test that uses it builds a fresh one, changes something here or
 * straight at the service, then reads the cached hashes back. An online login stores a local hash,
 * and that hash is what admits the operator once the fixture goes offline, so the online step has
 * to come first. The last test leaves logins aside and checks that a cut-off company answer does
 * not leak a token into errors or console output.
 */
#include "core/api/app_exception.h"
#include "core/utils/password_hasher.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/employee_repository.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/http_probe.h"
#include "support/ids_of.h"
#include "support/raw_http_server.h"
#include "support/repository_fixture.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using nlohmann::ordered_json;

namespace {

// Must stay equal to the phone seeded for operators 10 and 11 in LoginWorld, because the logins
// that expect both of them use it.
const QString kShared = QStringLiteral("3331112222");

// An empty result means no AppException was thrown. Exceptions of other types are not caught here
// and pass on to the caller.
QString errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const AppException& error) {
        return error.toString();
    }
    return {};
}

// Operators 10 and 11 of two companies share a number and the password "segreto"; 3 has no password at all, 4 an
// empty one.
struct LoginWorld {
    // Declared before the repository, which is built from its api and db: members are initialised
    // in declaration order.
    RepositoryFixture f;
    EmployeeRepository repository{f.api, f.db};

    LoginWorld() {
        // Leaves EM01_PASSWORD out on purpose. Operator 3 is seeded exactly as returned here, so
        // its password is absent, while operator 4 gets an explicit empty string.
        const auto row = [](int id, int company, const char* phone) {
            return ordered_json{{"EM01_ID", id},      {"EM01_ID_CM01", company},     {"EM01_MOBILE_PHONE", phone},
                                {"EM01_ISACTIVE", 1}, {"EM01_ISADMIN", 0},           {"EM01_ISDELETED", 0},
                                {"EM01_HIDDEN", 0},   {"EM01_POSITION", double(id)}, {"EM01_ID_CM02", 0}};
        };
        ordered_json first = row(10, 1, "3331112222");
        first["EM01_PASSWORD"] = scrambled("segreto");
        ordered_json second = row(11, 2, "3331112222");
        second["EM01_PASSWORD"] = scrambled("segreto");
        ordered_json empty = row(4, 1, "3330000004");
        empty["EM01_PASSWORD"] = "";
        f.service.service().seed({{"CM01", {{{"CM01_ID", 1}, {"CM01_ISDELETED", 0}}, {{"CM01_ID", 2}}}},
                                  {"EM01", {row(3, 1, "3330000003"), empty, first, second}}});
    }

    // Uses the repository's own scramble, so the seeded passwords match what a login sends. The
    // same text is later searched for in the cache file.
    static std::string scrambled(const char* password) {
        return EmployeeRepository::encryptPassword(QString::fromUtf8(password)).toStdString();
    }

    // Gives a null json when the id is not cached, which lets a test tell a removed row from a row
    // whose password is null.
    ordered_json cachedRow(int id) {
        const QString where = QStringLiteral("EM01_ID = ?");
        const auto rows = awaitTask(f.db.query("EM01_EMPLOYEES", where, {id}));
        return rows.empty() ? ordered_json() : rows[0];
    }
    // Ids of the cached operators that hold a local hash, sorted so they can be compared with a
    // literal list.
    QList<int> hashed() {
        QList<int> ids;
        const QString where = QStringLiteral("EM01_PASSWORD IS NOT NULL");
        for (const auto& row : awaitTask(f.db.query("EM01_EMPLOYEES", where, {}, "EM01_ID ASC")))
            ids << row["EM01_ID"].get<int>();
        return ids;
    }
    // A change made by another desk, straight to the service.
    void changeElsewhere(int id, const ordered_json& body) {
        // Goes past the repository, so the cache knows nothing of the change until a later read or
        // login.
        HttpProbe http(f.service.baseUrl(), f.service.accessKey());
        QCOMPARE(http.put("/api-new/v1/EM01_EMPLOYEES/" + QString::number(id), body).status, 200);
    }
};

} // namespace

// Qt Test runs initTestCase once before the tests and cleanup after each of them, also after a
// failed one. A slot ending in _data supplies the rows for the slot of the same name.
class TestEmployeeLogin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void emptyPasswordNeverLogsIn_data();
    void emptyPasswordNeverLogsIn();
    void staleLocalHashes_data();
    void staleLocalHashes();
    void localHashIsTheLoggedInOperators();
    void hashChangedDuringListReadStands_data();
    void hashChangedDuringListReadStands();
    void serviceErrorFallsBackToTheCache();
    void truncatedAnswerKeepsItsSecret();
};

void TestEmployeeLogin::initTestCase() {
    // Sends standard paths to test locations, so a run leaves the user's real application data
    // alone.
    QStandardPaths::setTestModeEnabled(true);
    // The cost of a local hash grows with this count, and the tests hash and verify many times. It
    // has to be set before the first login.
    PasswordHasher::setIterations(1000);
}

void TestEmployeeLogin::cleanup() {
    // The settings are one shared instance; without this reset the server address set by
    // truncatedAnswerKeepsItsSecret would outlive its test.
    InstallationSettings::setInstance(InstallationSettings());
}

void TestEmployeeLogin::emptyPasswordNeverLogsIn_data() {
    QTest::addColumn<QString>("number");
    QTest::newRow("operator with a password") << kShared;
    QTest::newRow("absent stored password") << QStringLiteral("3330000003");
    QTest::newRow("empty stored password") << QStringLiteral("3330000004");
}

void TestEmployeeLogin::emptyPasswordNeverLogsIn() {
    QFETCH(QString, number);
    LoginWorld w;
    // Both ways of logging in must answer with an empty list, not with an exception.
    QVERIFY(idsOf(awaitTask(w.repository.login(number, QString()))).isEmpty());
    QVERIFY(awaitTask(w.repository.loginWithDetails(number, QString())).isEmpty());
    // Not even the service asked with it directly lets it in.
    HttpProbe http(w.f.service.baseUrl(), w.f.service.accessKey());
    const auto answer = http.get("/api-new/v1/VIEW_LOGIN_DETAILS?EM01_MOBILE_PHONE=" + number + "&EM01_PASSWORD=");
    // The service reports a refusal as status 200 with an empty array, which is what sets it apart
    // from a service error.
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.json().size(), size_t(0));

    // Offline, with every operator of the number cached (and those with a password logged in here).
    awaitTask(w.repository.getEmployeesByCompany(1));
    // Gives 10 and 11 a hash, so the shared number is refused against a real hash and not for lack
    // of one. The rows must be cached too: for a number with no cached row the offline login
    // throws instead of returning an empty list.
    awaitTask(w.repository.login(kShared, "segreto"));
    w.f.goOffline();
    QVERIFY(idsOf(awaitTask(w.repository.login(number, QString()))).isEmpty());
}

void TestEmployeeLogin::staleLocalHashes_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<int>>("hashedAfter");
    QTest::addColumn<QList<int>>("offline"); // who logs in offline with "segreto" afterwards

    // The baseline: both operators keep their hash and both get in offline. In the other rows an
    // operator missing from hashedAfter is missing from offline as well.
    QTest::newRow("nothing changed") << "none" << QList<int>{10, 11} << QList<int>{10, 11};
    QTest::newRow("deleted here") << "soft delete here" << QList<int>{11} << QList<int>{11};
    QTest::newRow("deleted elsewhere, then listed online") << "deleted elsewhere" << QList<int>{11} << QList<int>{11};
    QTest::newRow("deactivated elsewhere, then read by id")
        << "deactivated elsewhere" << QList<int>{11} << QList<int>{11};
    QTest::newRow("password changed elsewhere, refused online")
        << "password changed elsewhere" << QList<int>{11} << QList<int>{11};
    // Both rows stay cached without a hash, so the offline login answers with an empty list and
    // does not throw.
    QTest::newRow("both changed elsewhere, refused online") << "both changed elsewhere" << QList<int>{} << QList<int>{};
    QTest::newRow("password updated here") << "password updated here" << QList<int>{11} << QList<int>{11};
}

void TestEmployeeLogin::staleLocalHashes() {
    QFETCH(QString, change);
    QFETCH(QList<int>, hashedAfter);
    QFETCH(QList<int>, offline);
    LoginWorld w;
    QCOMPARE(idsOf(awaitTask(w.repository.login(kShared, "segreto"))), (QList<int>{10, 11}));
    QCOMPARE(w.hashed(), (QList<int>{10, 11}));

    const ordered_json changed = {{"EM01_PASSWORD", LoginWorld::scrambled("cambiata")}};
    if (change == "soft delete here") {
        awaitTask(w.repository.softDeleteEmployee(10, std::nullopt));
    } else if (change == "deleted elsewhere") {
        // The cache learns of this deletion through the list read that follows, which removes
        // operators the service no longer returns.
        w.changeElsewhere(10, {{"EM01_ISDELETED", 1}});
        awaitTask(w.repository.getEmployeesByCompany(1));
        QVERIFY(w.cachedRow(10).is_null()); // the hash went with its row
    } else if (change == "deactivated elsewhere") {
        w.changeElsewhere(10, {{"EM01_ISACTIVE", 0}});
        awaitTask(w.repository.getEmployeeById(10));
    } else if (change == "password changed elsewhere") {
        w.changeElsewhere(10, changed);
        // The service still accepts 11, so the answer is not empty, yet 10 is missing from it and
        // loses its hash.
        QCOMPARE(idsOf(awaitTask(w.repository.login(kShared, "segreto"))), (QList<int>{11}));
    } else if (change == "both changed elsewhere") {
        w.changeElsewhere(10, changed);
        w.changeElsewhere(11, changed);
        // An empty answer from a working service counts as a refusal: the hashes are cleared and
        // the cache is not asked.
        QVERIFY(awaitTask(w.repository.login(kShared, "segreto")).isEmpty());
    } else if (change == "password updated here") {
        Employee record = awaitTask(w.repository.getEmployeeById(10));
        // No calendar list means the update leaves the calendar links alone, so this case changes
        // the password and nothing about membership.
        record.calendarIds = std::nullopt;
        // The update clears the hash of 10 and does not make one from the new password.
        awaitTask(w.repository.updateEmployee(record, "cambiata"));
    }
    QCOMPARE(w.hashed(), hashedAfter);

    w.f.goOffline();
    ConsoleCapture console;
    QCOMPARE(idsOf(awaitTask(w.repository.login(kShared, "segreto"))), offline);
    // One such line proves the login tried the service first and then fell back to the cache.
    QCOMPARE(console.count("Login API fallito, tento login offline: SocketException: App is in Offline Mode"), 1);
    // A new password takes an online login before it works offline.
    QVERIFY(awaitTask(w.repository.login(kShared, "cambiata")).isEmpty());
}

void TestEmployeeLogin::localHashIsTheLoggedInOperators() {
    LoginWorld w;
    awaitTask(w.repository.getEmployeesByCompany(1));
    // Fills the cache by all three routes, list, single read and login, so a service hash let in
    // by one of them would show up below.
    awaitTask(w.repository.getEmployeeById(3));
    awaitTask(w.repository.login(kShared, "segreto"));
    const ordered_json served = w.f.service.rows("EM01_EMPLOYEES");
    for (const auto& row : awaitTask(w.f.db.query("EM01_EMPLOYEES"))) {
        const int id = row["EM01_ID"].get<int>();
        if (id != 10 && id != 11) {
            // The service holds an empty string for 4 and nothing for 3; in the cache both must be
            // null.
            QVERIFY2(row["EM01_PASSWORD"].is_null(), qPrintable(QString::number(id)));
            continue;
        }
        // The local hash of the password typed here, made here: not the service's hash of that operator.
        const QString local = QString::fromStdString(row["EM01_PASSWORD"].get<std::string>());
        QVERIFY(PasswordHasher::verify("segreto", local));
        QVERIFY(!PasswordHasher::verify("Segreto", local));
        for (const auto& stored : served)
            if (stored["EM01_ID"] == id)
                QVERIFY(stored["EM01_PASSWORD"].get<std::string>() != local.toStdString());
    }
    QFile file(w.f.db.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Searching the raw bytes finds the scramble in whatever column or leftover page it might sit,
    // not just in EM01_PASSWORD.
    QVERIFY(!file.readAll().contains(QByteArray::fromStdString(LoginWorld::scrambled("segreto"))));
}

void TestEmployeeLogin::hashChangedDuringListReadStands_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<int>>("hashedAfter");
    QTest::newRow("logged in here") << QStringLiteral("login") << QList<int>{10, 11};
    QTest::newRow("password updated here") << QStringLiteral("update") << QList<int>{11};
}

// The list read takes the cached hashes while its request is out; a hash stored or cleared meanwhile is what the
// cache keeps after the read, never the one read before.
void TestEmployeeLogin::hashChangedDuringListReadStands() {
    QFETCH(QString, change);
    QFETCH(QList<int>, hashedAfter);
    LoginWorld w;
    Employee record;
    if (change == "update") {
        // Operator 10 needs a hash before the list read starts, otherwise there would be no old
        // value for the read to put back.
        awaitTask(w.repository.login(kShared, "segreto"));
        record = awaitTask(w.repository.getEmployeeById(10));
        record.calendarIds = std::nullopt;
    }
    // The read waits at the service for its calendar links, after its other reads went out.
    w.f.service.faults().stall("LK03_LINKS_EM01_CM02", 3000);
    // Started but not awaited, so that the change below can run while the read is still held at
    // the service.
    auto list = w.repository.getEmployeesByCompany(1);
    // Once the links request has arrived the read is known to be under way; changing anything
    // earlier might come before it took the cached hashes.
    QTRY_VERIFY_WITH_TIMEOUT(w.f.service.requestCount("LK03_LINKS_EM01_CM02") > 0, 30000);
    if (change == "login")
        QCOMPARE(idsOf(awaitTask(w.repository.login(kShared, "segreto"))), (QList<int>{10, 11}));
    else
        awaitTask(w.repository.updateEmployee(record, "cambiata"));
    // The read ended before the change did, so the two did not overlap as needed and the result
    // would prove nothing.
    if (list.isReady())
        QSKIP("the change outlasted the held answer");
    // 11 is not listed because it belongs to company 2; its hash, checked next, comes from the
    // login.
    QCOMPARE(idsOf(awaitTask(std::move(list))), (QList<int>{3, 4, 10}));
    QCOMPARE(w.hashed(), hashedAfter);
}

void TestEmployeeLogin::serviceErrorFallsBackToTheCache() {
    LoginWorld w;
    awaitTask(w.repository.login(kShared, "segreto"));
    // A service that answers with an error is no refusal: the hashes stay and the login goes to the cache.
    w.f.service.faults().failWith("VIEW_LOGIN_DETAILS", 500);
    ConsoleCapture console;
    QCOMPARE(idsOf(awaitTask(w.repository.login(kShared, "segreto"))), (QList<int>{10, 11}));
    QCOMPARE(console.startingWith("Login API fallito, tento login offline: ").size(), 1);
    QCOMPARE(w.hashed(), (QList<int>{10, 11}));
    // Nothing cached for the number: the online failure.
    QVERIFY(errorOf([&] { awaitTask(w.repository.login("3000000000", "x")); }).contains("500"));
}

void TestEmployeeLogin::truncatedAnswerKeepsItsSecret() {
    RepositoryFixture f;
    const QByteArray token = "1//0gRefreshTokenThatMustNeverBePrinted";
    RawHttpServer company;
    RawHttpServer::Answer cut;
    // Ends inside the token, with no closing quote or brace, so parsing fails right where the
    // secret stands.
    cut.body = R"({"CM01_ID":1,"CM01_NAME":"Trasporti","CM01_GOOGLEDRIVE_TOKEN":")" + token.left(20);
    company.answerAll(cut);
    InstallationSettings settings = f.service.installationSettings();
    // Only the data service address differs from the fixture's settings, which sends the company
    // read to the raw server.
    settings.dataServiceBase = company.baseUrl();
    InstallationSettings::setInstance(settings);

    CompanyRepository repository(f.api, f.db);
    ConsoleCapture console;
    const QString error = errorOf([&] { awaitTask(repository.getCompanyById(1)); });
    QVERIFY2(error.startsWith("Exception: Risposta del server non valida: testo JSON non valido al byte "),
             qPrintable(error));
    QVERIFY2(error.contains("CM01_GOOGLEDRIVE_TOKEN"), qPrintable(error));
    // Twenty characters of the token were sent and the first eight are searched for, so even a
    // shortened excerpt in the message would be caught.
    QVERIFY2(!error.contains(token.left(8)), qPrintable(error));
    QVERIFY2(!console.lines().join(u'\n').contains(token.left(8)), qPrintable(console.lines().join(u'\n')));
    QCOMPARE(console.startingWith("Errore API getCompanyById, tento offline: " + error).size(), 1);
}

QTEST_GUILESS_MAIN(TestEmployeeLogin)
#include "tst_employee_login.moc"
