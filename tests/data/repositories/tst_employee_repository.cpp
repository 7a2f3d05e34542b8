/*
 * Runs EmployeeRepository against an in-process data service and a temporary cache, covering
 * calendar membership, the password scrambler, both logins, phone clean-up, link syncing, images,
 * soft deletes and offline behaviour. Fixture seeds operators of two companies and builds the
 * repository on top, so most tests start from the same known rows. A typical test calls the
 * repository, then looks at the service's rows, the cached row, the request counts or the console
 * lines to see which path was taken. Tests of the offline fallback have to read or log in online
 * first, since that is what fills the cache.
 */
#include "core/api/api_client.h"
#include "core/api/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/password_hasher.h"
#include "data/repositories/employee_repository.h"
#include "data_store.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/http_probe.h"
#include "support/ids_of.h"
#include "support/repository_fixture.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <set>

using nlohmann::ordered_json;

namespace {

// The main calendar is a json value so that it can be null, which is different from 0: operator 3
// has null and belongs nowhere, operator 4 has 0 and belongs to calendar 0. The position equals
// the id, so lists come back in id order until a test moves someone. No password is set here.
ordered_json operatorRow(int id, int company, const char* phone, ordered_json mainCalendar, int active = 1,
                         int deleted = 0) {
    return {{"EM01_ID", id},           {"EM01_ID_CM01", company},     {"EM01_MOBILE_PHONE", phone},
            {"EM01_ISACTIVE", active}, {"EM01_ISADMIN", 0},           {"EM01_NAME", "N" + std::to_string(id)},
            {"EM01_HIDDEN", 0},        {"EM01_ISDELETED", deleted},   {"EM01_POSITION", double(id)},
            {"EM01_IMG_EXT", ""},      {"EM01_ID_CM02", mainCalendar}};
}

// Turns an expected failure into text that can be compared. An empty string means the call threw
// no AppException, and other exception types are not caught.
QString employeeErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const AppException& error) {
        return error.toString();
    }
    return {};
}

// The in-process service with operators of two companies, their calendar links, and passwords stored the way a
// client sends them; a temp cache; connectivity the test switches.
struct Fixture : RepositoryFixture {
    // Created at the end of the constructor, after seeding. As a member of the derived struct it
    // is destroyed before the base's api and db, from which it is built.
    std::unique_ptr<EmployeeRepository> repository;

    Fixture() {
        const auto scrambled = [](const char* password) {
            return EmployeeRepository::encryptPassword(QString::fromUtf8(password)).toStdString();
        };
        ordered_json shared1 = operatorRow(10, 1, "3331112222", 1);
        shared1["EM01_PASSWORD"] = scrambled("segreto");
        ordered_json shared2 = operatorRow(11, 2, "3331112222", 0);
        shared2["EM01_PASSWORD"] = scrambled("segreto");
        // Inactive but not deleted, so it appears in the company's list and yet cannot log in.
        ordered_json inactive = operatorRow(12, 1, "3339990000", 0, 0);
        inactive["EM01_PASSWORD"] = scrambled("inattivo");
        // Active but deleted, so a refused login can be due to the deletion alone.
        ordered_json deleted = operatorRow(13, 1, "3338880000", 0, 1, 1);
        deleted["EM01_PASSWORD"] = scrambled("cancellato");
        ordered_json colleague = operatorRow(1, 1, "3330000001", 0);
        colleague["EM01_PASSWORD"] = scrambled("collega");
        // Company 2 is marked deleted, which manualLogin relies on. Only operator 1 has calendar
        // links, to 3 and 5, while its main calendar is 0; the other operators have at most a main
        // calendar. The order of the EM01 rows matters too, since some tests pick service rows by
        // index.
        service.service().seed({
            {"CM01", {{{"CM01_ID", 1}, {"CM01_ISDELETED", 0}}, {{"CM01_ID", 2}, {"CM01_ISDELETED", 1}}}},
            {"EM01",
             {colleague, operatorRow(2, 1, "3330000002", 3), operatorRow(3, 1, "3330000003", nullptr),
              operatorRow(4, 1, "3330000004", 0), shared1, shared2, inactive, deleted}},
            {"LK03",
             {{{"LK03_ID", 1}, {"LK03_ID_CM01", 1}, {"LK03_ID_EM01", 1}, {"LK03_ID_CM02", 3}},
              {{"LK03_ID", 2}, {"LK03_ID_CM01", 1}, {"LK03_ID_EM01", 1}, {"LK03_ID_CM02", 5}}}},
        });
        repository = std::make_unique<EmployeeRepository>(api, db);
    }

    // Reads the links at the service, not what the repository reports, and sorts them so that the
    // order in which links were made does not matter.
    QList<int> linkedCalendars(int employee) {
        QList<int> calendars;
        for (const auto& row : service.rows("LK03_LINKS_EM01_CM02"))
            if (row["LK03_ID_EM01"] == employee)
                calendars << row["LK03_ID_CM02"].get<int>();
        std::sort(calendars.begin(), calendars.end());
        return calendars;
    }

    // A null json means the operator is not cached at all; a cached operator without a local hash
    // gives a row whose password is null.
    ordered_json cachedRow(int id) {
        const auto rows = awaitTask(db.query("EM01_EMPLOYEES", "EM01_ID = ?", {id}));
        return rows.empty() ? ordered_json() : rows[0];
    }
};

} // namespace

// initTestCase runs once, cleanup after each test. The slots ending in _data feed the table rows
// to the tests they are named after.
class TestEmployeeRepository : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void calendarMembership_data();
    void calendarMembership();
    void calendarFilter();
    void refusedCacheWriteKeepsTheOnlineList();

    void scrambler_data();
    void scrambler();

    void automaticLogin();
    void automaticLoginOffline();
    void manualLogin();
    void phoneWithBlanks();

    void calendarSync();
    void calendarSyncFailsHalfway();

    void imagesAndSoftDelete();
    void writesAndUncachedReadsOffline();
};

void TestEmployeeRepository::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // Set before any login so that the local hashes stay cheap to make and verify.
    PasswordHasher::setIterations(1000);
}

void TestEmployeeRepository::cleanup() {
    // The scrambler test installs settings with its own key in the shared instance; the reset
    // keeps that key from reaching the next test.
    InstallationSettings::setInstance(InstallationSettings());
}

// Membership joins the main calendar and the links: operator 1 has main calendar 0 and links to 3
// and 5, giving 0, 3, 5. The list read returns a value for every row here, possibly an empty one.
// The read by id returns none for operators 2 and 3, which have no link and no main calendar 0,
// but {0} for operator 4.
void TestEmployeeRepository::calendarMembership_data() {
    QTest::addColumn<int>("employee");
    QTest::addColumn<QList<int>>("fromList");
    QTest::addColumn<std::optional<QList<int>>>("byId");

    QTest::newRow("Default and two links") << 1 << QList<int>{0, 3, 5} << std::optional(QList<int>{0, 3, 5});
    QTest::newRow("main calendar, no link") << 2 << QList<int>{3} << std::optional<QList<int>>();
    QTest::newRow("no main calendar, no link") << 3 << QList<int>{} << std::optional<QList<int>>();
    QTest::newRow("Default alone") << 4 << QList<int>{0} << std::optional(QList<int>{0});
}

void TestEmployeeRepository::calendarMembership() {
    QFETCH(int, employee);
    QFETCH(QList<int>, fromList);
    QFETCH(std::optional<QList<int>>, byId);
    Fixture f;

    const QList<Employee> list = awaitTask(f.repository->getEmployeesByCompany(1));
    // Searched by id because the index in the list follows the position; the check after it must
    // pass before the iterator is used.
    const auto it = std::find_if(list.begin(), list.end(), [&](const Employee& e) { return e.id == employee; });
    QVERIFY(it != list.end());
    QCOMPARE(it->calendarIds, std::optional(fromList));
    QCOMPARE(awaitTask(f.repository->getEmployeeById(employee)).calendarIds, byId);

    // From the cache there is no membership at all.
    f.goOffline();
    ConsoleCapture console;
    const QList<Employee> offline = awaitTask(f.repository->getEmployeesByCompany(1));
    // Membership that is not known is a missing value, not an empty list. The difference matters
    // on saving: an update leaves the links alone for the first and removes them for the second.
    QVERIFY(std::all_of(offline.begin(), offline.end(), [](const Employee& e) { return !e.calendarIds; }));
    QCOMPARE(console.startingWith("Errore API getEmployeesByCompany, tento recupero offline: ").size(), 1);
    const Employee cached = awaitTask(f.repository->getEmployeeById(employee));
    QCOMPARE(cached.id, employee);
    QVERIFY(!cached.calendarIds);
    QCOMPARE(console.count("Errore API getEmployeeById, tento offline: SocketException: App is in Offline Mode"), 1);
}

// The list's cache write (its rows and the removal of operators gone from the service) is queued: a disk that
// refuses it is printed, and the answer stands rather than the cache's older rows.
void TestEmployeeRepository::refusedCacheWriteKeepsTheOnlineList() {
    Fixture f;
    // Fills the cache with the old name, so the new name checked below can come from nowhere but
    // the online answer.
    awaitTask(f.repository->getEmployeesByCompany(1));
    f.service.exec("UPDATE EM01_EMPLOYEES SET EM01_NAME = 'Nuovo' WHERE EM01_ID = 1");
    // With query_only set, SQLite still reads but refuses to write, which imitates a cache that
    // cannot be written.
    f.db.setConnectionSetup(
        [](sqlite3* handle) { sqlite3_exec(handle, "PRAGMA query_only = 1", nullptr, nullptr, nullptr); });
    ConsoleCapture console;
    const QList<Employee> list = awaitTask(f.repository->getEmployeesByCompany(1));
    QCOMPARE(idsOf(list), (QList<int>{1, 2, 3, 4, 10, 12}));
    QCOMPARE(list[0].name, std::optional<QString>("Nuovo"));
    // This prefix belongs to the fallback to the cache, so its absence shows that the failed write
    // did not turn into a failed read.
    QVERIFY(console.startingWith("Errore API getEmployeesByCompany").isEmpty());
    // Polled because the queued write may fail after the list has already been returned.
    QTRY_COMPARE_WITH_TIMEOUT(console.startingWith("Errore caching getEmployeesByCompany: ").size(), 1, 30000);
}

void TestEmployeeRepository::calendarFilter() {
    Fixture f;
    // Visible operators of company 1: not deleted, not hidden; in list order.
    QCOMPARE(idsOf(awaitTask(f.repository->getEmployeesByCompany(1))), (QList<int>{1, 2, 3, 4, 10, 12}));
    // Operators 1, 4 and 12 have main calendar 0. The null of operator 3 does not count as 0.
    QCOMPARE(idsOf(awaitTask(f.repository->getEmployeesByCompany(1, 0))), (QList<int>{1, 4, 12}));
    // 1 matches through its link and 2 through its main calendar.
    QCOMPARE(idsOf(awaitTask(f.repository->getEmployeesByCompany(1, 3))), (QList<int>{1, 2}));
    // The third argument leaves out the inactive 12.
    QCOMPARE(idsOf(awaitTask(f.repository->getEmployeesByCompany(1, 0, true))), (QList<int>{1, 4}));

    // A failing link read still gives the operators, membership from the main calendar alone.
    f.service.faults().failWith("LK03_LINKS_EM01_CM02", 500);
    ConsoleCapture console;
    const QList<Employee> withoutLinks = awaitTask(f.repository->getEmployeesByCompany(1));
    // Operator 1 loses 3 and 5, which were known from links alone, and keeps its main calendar 0.
    QCOMPARE(withoutLinks.first().calendarIds, std::optional(QList<int>{0}));
    QCOMPARE(console.startingWith("Errore nel recupero dei link calendari (LK03): ").size(), 1);
    f.service.faults().clear();

    // Offline the filter matches the cached main calendar only; the unknown company gives nothing.
    f.goOffline();
    QCOMPARE(idsOf(awaitTask(f.repository->getEmployeesByCompany(1, 0))), (QList<int>{1, 4, 12}));
    // Online this filter also gave 1, but that match came from a link, and offline there are no
    // links to consult.
    QCOMPARE(idsOf(awaitTask(f.repository->getEmployeesByCompany(1, 3))), (QList<int>{2}));
    QCOMPARE(idsOf(awaitTask(f.repository->getEmployeesByCompany(1, 0, true))), (QList<int>{1, 4}));
    // An uncached company gives an empty list, whereas an uncached id, checked next, throws.
    QVERIFY(awaitTask(f.repository->getEmployeesByCompany(7)).isEmpty());
    // Never read by id: the offline refusal itself.
    QCOMPARE(employeeErrorOf([&] { awaitTask(f.repository->getEmployeeById(99)); }),
             QStringLiteral("SocketException: App is in Offline Mode"));
}

// Each code unit is added to the key character at its place and written with at least three
// digits. With a key starting ABC, "a1\x01" gives 97+65=162, 49+66=115 and 1+67=68, padded to 068.
// A sum of four digits is not cut: 1000+65=1065. The expected text is these digits in base64.
void TestEmployeeRepository::scrambler_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("digits"); // empty when the scramble fails

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("ordinary, with a sum below 100") << QStringLiteral("a1\x01") << QStringLiteral("162115068");
    QTest::newRow("four-digit group") << QString(QChar(1000)) << QStringLiteral("1065");
    QTest::newRow("84 code units") << QString(84, u'a') << QString();
    QTest::newRow("85 code units") << QString(85, u'a') << QString();
}

void TestEmployeeRepository::scrambler() {
    QFETCH(QString, password);
    QFETCH(QString, digits);
    InstallationSettings settings;
    // Twelve characters with codes 65 to 76, all different, so a group made with the wrong key
    // character gives a wrong number.
    settings.scramblerKey = QStringLiteral("ABCDEFGHIJKL");
    InstallationSettings::setInstance(settings);

    // One unit more than the longest password tested to work: the scramble throws instead of
    // cutting the password short.
    if (password.size() == 85) {
        const QString error = employeeErrorOf([&] { EmployeeRepository::encryptPassword(password); });
        QVERIFY2(error.startsWith("Exception: Errore nella cifratura della password: "), qPrintable(error));
        return;
    }
    const QString scrambled = EmployeeRepository::encryptPassword(password);
    if (password.size() == 84) {
        // 84 groups of three digits are 252 bytes, and base64 turns every 3 bytes into 4
        // characters: 336, or 4 times 84.
        QCOMPARE(scrambled.size(), 4 * 84);
        const QString decoded = QString::fromUtf8(QByteArray::fromBase64(scrambled.toLatin1()));
        // Seven copies of the 12-character key cover exactly 84 places, so each index can be
        // looked up directly.
        const QString key = settings.scramblerKey.repeated(7);
        // The last group starts at digit 249. Place 83 falls on the twelfth key character, L, so
        // the group is 97+76=173.
        QCOMPARE(decoded.mid(3 * 83), QString::number('a' + key[83].unicode()));
        return;
    }
    QCOMPARE(scrambled, QString::fromLatin1(digits.toUtf8().toBase64()));
}

void TestEmployeeRepository::automaticLogin() {
    Fixture f;
    // Two companies share the number and the password: both come back.
    QCOMPARE(idsOf(awaitTask(f.repository->login("3331112222", "segreto"))), (QList<int>{10, 11}));
    // The cache keeps a local hash for the two who logged in, nobody else's password.
    for (int id : {10, 11}) {
        const ordered_json row = f.cachedRow(id);
        // The prefix tells a hash made here from the scramble that the service stores.
        QVERIFY(row["EM01_PASSWORD"].get<std::string>().rfind("pbkdf2-sha256$", 0) == 0);
    }
    // A list read afterwards keeps the local hash and adds none.
    awaitTask(f.repository->getEmployeesByCompany(1));
    QVERIFY(f.cachedRow(10)["EM01_PASSWORD"].is_string());
    // Operator 1 does have a password at the service, but never logged in here, so the list read
    // must leave its cached password null.
    QVERIFY(f.cachedRow(1)["EM01_PASSWORD"].is_null());

    // A wrong password, an inactive or deleted operator, an unknown number: nothing, and no fallback.
    ConsoleCapture console;
    QVERIFY(awaitTask(f.repository->login("3331112222", "Segreto")).isEmpty());
    QVERIFY(awaitTask(f.repository->login("3339990000", "inattivo")).isEmpty());
    QVERIFY(awaitTask(f.repository->login("3338880000", "cancellato")).isEmpty());
    QVERIFY(awaitTask(f.repository->login("3000000000", "x")).isEmpty());
    // An empty answer is final. Falling back to the cache after a refusal could let in someone the
    // service has just turned away.
    QVERIFY(console.startingWith("Login API fallito").isEmpty());
    // 12 is cached by the list read, without a hash since its login was refused. 13 is deleted, so
    // neither the list nor the login brought it into the cache.
    QVERIFY(f.cachedRow(12)["EM01_PASSWORD"].is_null());
    QVERIFY(f.cachedRow(13).is_null());
}

void TestEmployeeRepository::automaticLoginOffline() {
    Fixture f;
    // Caches the operators who never log in here. Without their rows the offline logins for
    // 3330000001 and 3330000002 would throw instead of returning an empty list.
    awaitTask(f.repository->getEmployeesByCompany(1));
    awaitTask(f.repository->login("3331112222", "segreto"));
    f.goOffline();
    ConsoleCapture console;

    const QList<Employee> back = awaitTask(f.repository->login("3331112222", "segreto"));
    QCOMPARE(idsOf(back), (QList<int>{10, 11}));
    // The cached row holds the hash, but the returned operator does not carry it.
    QVERIFY(!back[0].password);
    QCOMPARE(console.count("Login API fallito, tento login offline: SocketException: App is in Offline Mode"), 1);
    QVERIFY(awaitTask(f.repository->login("3331112222", "sbagliata")).isEmpty());
    // Cached by the list read but never logged in here: no local credential, not even the empty password.
    QVERIFY(awaitTask(f.repository->login("3330000001", "collega")).isEmpty());
    QVERIFY(awaitTask(f.repository->login("3330000002", "")).isEmpty());
    // Nothing cached for the number: the failure of the online read.
    QCOMPARE(employeeErrorOf([&] { awaitTask(f.repository->login("3000000000", "x")); }),
             QStringLiteral("SocketException: App is in Offline Mode"));
}

void TestEmployeeRepository::manualLogin() {
    Fixture f;
    const QList<LoginDetails> accounts = awaitTask(f.repository->loginWithDetails("3331112222", "segreto"));
    QCOMPARE(accounts.size(), 2);
    QCOMPARE(accounts[0].id, 10);
    QVERIFY(!accounts[0].companyDeleted);
    QCOMPARE(accounts[1].id, 11);
    // An account of a deleted company is still returned, with this flag set, and not left out of
    // the result.
    QVERIFY(accounts[1].companyDeleted);
    QVERIFY(!accounts[0].password && !accounts[1].password);

    QVERIFY(awaitTask(f.repository->loginWithDetails("3331112222", "segret")).isEmpty());
    QVERIFY(awaitTask(f.repository->loginWithDetails("3339990000", "inattivo")).isEmpty());
    QVERIFY(awaitTask(f.repository->loginWithDetails("3338880000", "cancellato")).isEmpty());
    // A filter value cannot add a filter of its own.
    QVERIFY(awaitTask(f.repository->loginWithDetails("3331112222&EM01_ID_CM01=1", "segreto")).isEmpty());
    // A password too long to scramble is reported as an error, unlike a wrong one, which gives an
    // empty list.
    QVERIFY(employeeErrorOf([&] {
                awaitTask(f.repository->loginWithDetails("3331112222", QString(85, u'x')));
            }).startsWith("Exception: Errore nella cifratura della password: "));

    f.goOffline();
    // Having been accepted online a moment ago does not help: the offline refusal reaches the
    // caller.
    QCOMPARE(employeeErrorOf([&] { awaitTask(f.repository->loginWithDetails("3331112222", "segreto")); }),
             QStringLiteral("SocketException: App is in Offline Mode"));
}

void TestEmployeeRepository::phoneWithBlanks() {
    Fixture f;
    // Blanks, dashes and brackets are dropped before comparing: "333 111-2222" becomes 3331112222
    // and "(333) 000 0001" becomes 3330000001.
    QVERIFY(awaitTask(f.repository->checkIfPhoneExists("333 111-2222")));
    QVERIFY(awaitTask(f.repository->checkIfPhoneExists("(333) 000 0001")));
    QVERIFY(!awaitTask(f.repository->checkIfPhoneExists("333 000 0009")));
    QCOMPARE(idsOf(awaitTask(f.repository->login(" 333 111-2222 ", "segreto"))), (QList<int>{10, 11}));

    // A number typed with blanks is stored cleaned, a leading plus kept.
    Employee record;
    record.companyId = 1;
    record.mobilePhone = QStringLiteral("+39 (347) 555-1234");
    // Both flags are set because an inactive or deleted operator would be refused by the logins
    // below.
    record.isActive = true;
    record.isDeleted = false;
    const Employee created = awaitTask(f.repository->createEmployee(record, "nuova"));
    QCOMPARE(created.mobilePhone, std::optional(QStringLiteral("+393475551234")));
    QVERIFY(awaitTask(f.repository->checkIfPhoneExists("+39 347 5551234")));
    // The id is given by the service on creation, so the test takes it from the returned record.
    QCOMPARE(idsOf(awaitTask(f.repository->login("+39 347 555 1234", "nuova"))), (QList<int>{created.id}));
    QCOMPARE(awaitTask(f.repository->loginWithDetails("+39 347 555 1234", "nuova")).size(), 1);

    // An update with an empty password keeps the stored one.
    Employee changed = created;
    changed.name = QStringLiteral("Nuovo");
    awaitTask(f.repository->updateEmployee(changed, QString()));
    QCOMPARE(awaitTask(f.repository->loginWithDetails("+393475551234", "nuova")).size(), 1);
    awaitTask(f.repository->updateEmployee(changed, "cambiata"));
    // The old password must stop working as well; accepting the new one alone would not show that
    // the stored value was replaced.
    QVERIFY(awaitTask(f.repository->loginWithDetails("+393475551234", "nuova")).isEmpty());
    QCOMPARE(awaitTask(f.repository->loginWithDetails("+393475551234", "cambiata")).size(), 1);
}

void TestEmployeeRepository::calendarSync() {
    Fixture f;
    Employee record = awaitTask(f.repository->getEmployeeById(1));
    // Returns the id of the link between operator 1 and a calendar, or -1 if there is none. A link
    // that was deleted and made again would get a new row, so comparing ids shows whether it was
    // really left alone.
    const auto linkIdOf = [&](int calendar) {
        for (const auto& row : f.service.rows("LK03_LINKS_EM01_CM02"))
            if (row["LK03_ID_EM01"] == 1 && row["LK03_ID_CM02"] == calendar)
                return row["LK03_ID"].get<int>();
        return -1;
    };
    const int kept = linkIdOf(5);

    // null: the links are not even read.
    record.calendarIds = std::nullopt;
    // Needed because reading the operator by id has already fetched its links once.
    f.service.faults().resetCounts();
    awaitTask(f.repository->updateEmployee(record, {}));
    QCOMPARE(f.service.requestCount("LK03_LINKS_EM01_CM02"), 0);

    // Only what differs changes: 5 stays the same link, 7 is added, 3 goes; 0 is never a link.
    record.calendarIds = QList<int>{0, 5, 7};
    const Employee updated = awaitTask(f.repository->updateEmployee(record, {}));
    // The returned record repeats the requested calendars including 0, while the service stores
    // links for 5 and 7 only.
    QCOMPARE(updated.calendarIds, std::optional(QList<int>{0, 5, 7}));
    QCOMPARE(f.linkedCalendars(1), (QList<int>{5, 7}));
    QCOMPARE(linkIdOf(5), kept);

    // An empty list is a request to belong to no calendar and removes the links, unlike the
    // missing value used above.
    record.calendarIds = QList<int>{};
    awaitTask(f.repository->updateEmployee(record, {}));
    QVERIFY(f.linkedCalendars(1).isEmpty());

    // A create links the new operator to the new company's calendars.
    Employee fresh;
    fresh.companyId = 1;
    fresh.calendarIds = QList<int>{3};
    const Employee created = awaitTask(f.repository->createEmployee(fresh, ""));
    QCOMPARE(f.linkedCalendars(created.id), (QList<int>{3}));
    QCOMPARE(awaitTask(f.repository->getEmployeeById(created.id)).calendarIds, std::optional(QList<int>{3}));
}

void TestEmployeeRepository::calendarSyncFailsHalfway() {
    Fixture f;
    // The store refuses a link to calendar 9, after the link to 7 was made.
    QSqlQuery trigger(f.service.service().store().database());
    // The trigger sits in the service's own database, so the repository meets the refusal as an
    // HTTP 500. ABORT undoes the refused insert and leaves the earlier link to 7 in place.
    QVERIFY(trigger.exec("CREATE TRIGGER refuse_nine BEFORE INSERT ON LK03_LINKS_EM01_CM02 "
                         "WHEN NEW.LK03_ID_CM02 = 9 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Employee record = awaitTask(f.repository->getEmployeeById(1));
    // 3 and 5 are missing from this list, so a sync that went through would remove them.
    record.calendarIds = QList<int>{7, 9};
    record.name = QStringLiteral("Rinominato");
    ConsoleCapture console;
    const QString error = employeeErrorOf([&] { awaitTask(f.repository->updateEmployee(record, {})); });
    QVERIFY2(error.startsWith("Exception: Errore nell'inviare i dati a LK03_LINKS_EM01_CM02: 500"), qPrintable(error));
    // The failure is printed and then also thrown on to the caller, with the same text.
    QCOMPARE(console.startingWith("Errore durante la sincronizzazione dei calendari (LK03): " + error).size(), 1);
    // The record was saved; the operator is still in every calendar it was in, none was removed.
    QCOMPARE(f.service.rows("EM01_EMPLOYEES")[0]["EM01_NAME"], "Rinominato");
    // New links are made before old ones are removed. A failed addition therefore ends the sync
    // with too many calendars at worst, never with the operator missing from one it had.
    QCOMPARE(f.linkedCalendars(1), (QList<int>{3, 5, 7}));
}

void TestEmployeeRepository::imagesAndSoftDelete() {
    Fixture f;
    TempStore files;
    QImage picture(800, 400, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString file = files.filePath("photo.png");
    QVERIFY(picture.save(file));
    const QString stored = QDir(f.service.dataDir()).filePath("images/employees/2.jpg");

    awaitTask(f.repository->changeEmployeeImage(2, file));
    // The 800 pixel wide picture is scaled down on its way to the service, and the PNG is stored
    // as a JPEG named after the operator's id.
    QCOMPARE(QImage(stored).width(), 500);
    // Index 1 is operator 2, the second row seeded.
    QCOMPARE(f.service.rows("EM01_EMPLOYEES")[1]["EM01_IMG_EXT"], "jpg");

    awaitTask(f.repository->deleteEmployeeImage(2, "jpg"));
    QVERIFY(!QFile::exists(stored));
    QCOMPARE(f.service.rows("EM01_EMPLOYEES")[1]["EM01_IMG_EXT"], "");

    // The file is gone already: printed, and the extension is still cleared.
    ConsoleCapture console;
    awaitTask(f.repository->deleteEmployeeImage(2, "jpg"));
    QCOMPARE(console.startingWith("Attenzione: Errore durante cancellazione file immagine").size(), 1);

    // A failed upload sends no update.
    f.service.faults().failWith("IMAGES", 500);
    f.service.faults().resetCounts();
    QVERIFY(!employeeErrorOf([&] { awaitTask(f.repository->changeEmployeeImage(3, file)); }).isEmpty());
    // The extension is written after the upload succeeds; otherwise the record would point to an
    // image the service does not have.
    QCOMPARE(f.service.requestCount("EM01_EMPLOYEES"), 0);

    // Soft delete: a failing image removal does not stop it; without an extension only the update goes out.
    awaitTask(f.repository->softDeleteEmployee(3, QStringLiteral("jpg")));
    // The IMAGES fault set above is still active, which is what makes this removal fail.
    QCOMPARE(console.startingWith("Impossibile cancellare l'immagine per l'operatore 3, ma si procede").size(), 1);
    f.service.faults().resetCounts();
    awaitTask(f.repository->softDeleteEmployee(4, std::nullopt));
    // Without an extension there is no image to remove, so no image request is sent even though it
    // would fail here.
    QCOMPARE(f.service.requestCount("IMAGES"), 0);
    const ordered_json rows = f.service.rows("EM01_EMPLOYEES");
    QCOMPARE(rows[2]["EM01_ISDELETED"], 1);
    QCOMPARE(rows[3]["EM01_ISDELETED"], 1);
    QCOMPARE(idsOf(awaitTask(f.repository->getEmployeesByCompany(1))), (QList<int>{1, 2, 10, 12}));

    // Positions are fractions, so an operator can be moved by writing one row: 0.5 sorts before
    // the 1.0 of operator 1, and the others keep their values.
    awaitTask(f.repository->updateEmployeePosition(10, 0.5));
    QCOMPARE(idsOf(awaitTask(f.repository->getEmployeesByCompany(1))), (QList<int>{10, 1, 2, 12}));
}

void TestEmployeeRepository::writesAndUncachedReadsOffline() {
    Fixture f;
    const QDateTime loggedIn(QDate(2026, 3, 16), QTime(9, 30, 15), Qt::LocalTime);
    awaitTask(f.repository->updateLoginInfo("1.2.3", "Desktop", 10, "203.0.113.7", loggedIn));
    // Index 4 is operator 10, the fifth row seeded.
    const ordered_json row = f.service.rows("EM01_EMPLOYEES")[4];
    // The local time is stored as given, with milliseconds and without a zone offset.
    QCOMPARE(row["EM01_LAST_LOGIN_DATE"], "2026-03-16T09:30:15.000");
    QCOMPARE(row["EM01_LAST_OS"], "Windows");
    QCOMPARE(row["EM01_LAST_APP_VERSION"], "1.2.3");
    QCOMPARE(row["EM01_LAST_IP"], "203.0.113.7");

    f.goOffline();
    // The online update above was counted, so the counters are cleared before checking that the
    // offline calls send nothing.
    f.service.faults().resetCounts();
    const QString offline = QStringLiteral("SocketException: App is in Offline Mode");
    QCOMPARE(employeeErrorOf([&] { awaitTask(f.repository->checkIfPhoneExists("3331112222")); }), offline);
    QCOMPARE(employeeErrorOf([&] { awaitTask(f.repository->updateEmployeePosition(1, 2.0)); }), offline);
    ConsoleCapture console;
    awaitTask(f.repository->updateLoginInfo("1.2.3", "Desktop", 10, "203.0.113.7", loggedIn)); // never fails
    QCOMPARE(console.count("Errore durante l'aggiornamento delle info di login: " + offline), 1);
    // The offline refusal comes before any network access, so none of the three calls reached the
    // service.
    QCOMPARE(f.service.requestCount(), 0);
}

QTEST_GUILESS_MAIN(TestEmployeeRepository)
#include "tst_employee_repository.moc"
