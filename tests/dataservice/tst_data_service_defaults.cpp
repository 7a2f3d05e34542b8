/*
 * Starts a data service inside the test process, writes rows over its HTTP interface and checks
 * which values come back for the columns the client left out, sent as null or emptied. The simpler
 * tests run on TestDataService with a fresh or seeded store. The two that cover older stores build
 * a database file by hand, close it, and only then start DataService on the same directory, so the
 * start itself has to bring the store up to date. Results are compared in the answer to the write,
 * and in places again by a later GET, through rows() or with direct SQL, since a right answer
 * alone would not prove what was stored.
 */
#include "data_service.h"
#include "data_store.h"
#include "store_schema.h"
#include "support/http_probe.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using nlohmann::ordered_json;

namespace {

// Ends with a slash, so a resource name or a whole list query can be appended as it is; an id
// needs its own slash in between.
const QString kDefaultsApi = QStringLiteral("/api-new/v1/");

// Null or a value that is not text gives an invalid QDateTime, so callers test isValid() and do
// not run into an exception from get<std::string>().
QDateTime storedTime(const ordered_json& value) {
    return value.is_string()
               ? QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs)
               : QDateTime();
}

// The service's own stamp: the stored text form, and no earlier than the moment before the write.
bool stampedSince(const ordered_json& value, const QDateTime& since) {
    // The order of the tests matters: isValid() is false for null, so the text is read only once
    // the value is known to be a string.
    const QDateTime at = storedTime(value);
    // 23 is the length of a form such as 2020-02-03T04:05:06.000: ten characters of date, the T
    // and twelve of time. A stamp without milliseconds or with a zone suffix fails here. A stamp
    // in the same millisecond as the start is accepted.
    return at.isValid() && at >= since && QString::fromStdString(value.get<std::string>()).size() == 23;
}

// A resource that cannot be opened gives an empty string rather than an error. The contains()
// checks on the schema text in the migration tests catch that case.
QString readResource(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// What the service fills in that the client did not send: flags default to 0, the dates of the row are stamped.
class TestDataServiceDefaults : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first and then calls the test of the same name once for
    // each row, so the two names must stay in step.
    void rowsWithoutFlagsAreListed_data();
    void rowsWithoutFlagsAreListed();
    void writesStampTheChangeDate_data();
    void writesStampTheChangeDate();
    void emptiedDateIsStoredAsNone();
    void emptiedNumberIsStoredAsNone_data();
    void emptiedNumberIsStoredAsNone();
    void oldStoreWithEmptyFlagsIsMigrated();
    void idsAreNeverGivenTwice_data();
    void idsAreNeverGivenTwice();
};

// The list queries compare flags with 0. In SQL a NULL is not equal to 0, so a row whose flags
// stayed empty would drop out of its own list.
void TestDataServiceDefaults::rowsWithoutFlagsAreListed_data() {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QByteArray>("body");   // created without its flags
    QTest::addColumn<QString>("list");      // a list query as the repositories write it
    // Must not be empty, and its first entry must also be a filter in the list query: the test
    // later sends that flag as null and lists again.
    QTest::addColumn<QStringList>("flags"); // read as 0 in the answer

    // EM01_ISACTIVE and EM01_ISADMIN are sent as 1 here, so they are not among the flags expected
    // to read 0.
    QTest::newRow("operator, as the registration used to send it")
        << "EM01_EMPLOYEES"
        << QByteArray(R"({"EM01_ID_CM01":1,"EM01_MOBILE_PHONE":"333","EM01_ISACTIVE":1,"EM01_ISADMIN":1})")
        << "EM01_EMPLOYEES?EM01_ID_CM01=1&EM01_ISDELETED=0&EM01_HIDDEN=0&EM01_ISADMIN_in=0,1"
        << QStringList{"EM01_HIDDEN", "EM01_ISDELETED", "EM01_COMPANY_CREATOR", "EM01_ALERT_NEXT_LICENSE",
                       "EM01_ALERT_NEXT_MEDICAL"};
    // EM01_ISADMIN is left out while EM01_HIDDEN is null, so both ways of giving no value are
    // covered. The _in=0,1 filter also needs a real 0, as NULL is in no list.
    QTest::newRow("operator, a flag sent as null")
        << "EM01_EMPLOYEES" << QByteArray(R"({"EM01_ID_CM01":1,"EM01_HIDDEN":null})")
        << "EM01_EMPLOYEES?EM01_ID_CM01=1&EM01_ISDELETED=0&EM01_HIDDEN=0&EM01_ISADMIN_in=0,1"
        << QStringList{"EM01_HIDDEN", "EM01_ISADMIN"};
    // Only VE01_ISDELETED is filtered on; the alert flags are checked in the answer to the create
    // alone.
    QTest::newRow("vehicle") << "VE01_VEHICLES" << QByteArray(R"({"VE01_ID_CM01":1,"VE01_NAME":"Furgone"})")
                             << "VE01_VEHICLES?VE01_ID_CM01=1&VE01_ISDELETED=0"
                             << QStringList{"VE01_ISDELETED", "VE01_ALERT_NEXT_REV", "VE01_ALERT_NEXT_ISPESL",
                                            "VE01_ALERT_NEXT_BOLLO", "VE01_ALERT_NEXT_INSURANCE"};
    QTest::newRow("engagement") << "EN01_ENGAGEMENTS" << QByteArray(R"({"EN01_ID_CM01":1,"EN01_TITLE":"Giro"})")
                                << "EN01_ENGAGEMENTS?EN01_ID_CM01=1&EN01_ISDELETED=0" << QStringList{"EN01_ISDELETED"};
    QTest::newRow("operator link") << "LK01_LINKS_EN01_EM01"
                                   << QByteArray(R"({"LK01_ID_CM01":1,"LK01_ID_EN01":1,"LK01_ID_EM01":1})")
                                   << "LK01_LINKS_EN01_EM01?LK01_ID_CM01=1&LK01_ISDELETED=0"
                                   << QStringList{"LK01_ISDELETED"};
    QTest::newRow("vehicle link") << "LK02_LINKS_EN01_VE01"
                                  << QByteArray(R"({"LK02_ID_CM01":1,"LK02_ID_EN01":1,"LK02_ID_VE01":1})")
                                  << "LK02_LINKS_EN01_VE01?LK02_ID_CM01=1&LK02_ISDELETED=0"
                                  << QStringList{"LK02_ISDELETED"};
    // The query names no company id, so the expected single row relies on a store that holds no
    // other company.
    QTest::newRow("company") << "CM01_COMPANY" << QByteArray(R"({"CM01_COMPANY_NAME":"Alfa"})")
                             << "CM01_COMPANY?CM01_ISDELETED=0"
                             << QStringList{"CM01_ISDELETED", "CM01_GOOGLEDRIVE_ACTIVE"};
}

// Each row gets its own service, which is what makes the counts of one exact. The id for the
// update is the first member of the create answer: ordered_json keeps the order received, so the
// id column has to come first there.
void TestDataServiceDefaults::rowsWithoutFlagsAreListed() {
    QFETCH(QString, resource);
    QFETCH(QByteArray, body);
    QFETCH(QString, list);
    QFETCH(QStringList, flags);
    TestDataService service;
    HttpProbe http(service.baseUrl(), service.accessKey());

    const auto created = http.send("POST", kDefaultsApi + resource, body);
    QVERIFY2(created.status == 201, created.body.constData());
    for (const QString& flag : flags)
        QVERIFY2(created.json()[flag.toStdString()] == 0, qPrintable(flag));
    // The active flags have no default: absent means something of its own to the app.
    const std::string active = resource.left(4).toStdString() + "_ISACTIVE";
    // The name comes from the first four letters, EM01_EMPLOYEES giving EM01_ISACTIVE. The check
    // is skipped for tables whose answer has no such column and for the operator row that sends it
    // as 1.
    if (created.json().contains(active) && !body.contains(active.c_str()))
        QVERIFY(created.json()[active].is_null());
    const auto listed = http.get(kDefaultsApi + list);
    QCOMPARE(listed.status, 200);
    QCOMPARE(listed.json().size(), size_t(1));

    // An update that sends a flag as null leaves it 0, not empty.
    const QString id = QString::number(created.json().begin().value().get<qlonglong>());
    // This flag is also a filter of the list query, so the last count of one shows that the row
    // still matches after the null.
    const ordered_json nulled = {{flags.first().toStdString(), nullptr}};
    const auto updated = http.put(kDefaultsApi + resource + u'/' + id, nulled);
    QVERIFY2(updated.status == 200, updated.body.constData());
    QCOMPARE(updated.json()[flags.first().toStdString()], 0);
    QCOMPARE(http.get(kDefaultsApi + list).json().size(), size_t(1));
}

void TestDataServiceDefaults::writesStampTheChangeDate_data() {
    QTest::addColumn<QString>("resource");
    // The prefix of the table's columns, from which the test builds the names of both dates and
    // the SQL that ages the row.
    QTest::addColumn<QString>("code");
    // Must hold neither date: the first create sends it unchanged and expects both to be stamped.
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("engagement") << "EN01_ENGAGEMENTS"
                                << "EN01" << QByteArray(R"({"EN01_ID_CM01":1,"EN01_TITLE":"Giro"})");
    QTest::newRow("operator") << "EM01_EMPLOYEES"
                              << "EM01" << QByteArray(R"({"EM01_ID_CM01":1,"EM01_NAME":"Ada"})");
    QTest::newRow("vehicle") << "VE01_VEHICLES"
                             << "VE01" << QByteArray(R"({"VE01_ID_CM01":1,"VE01_NAME":"Furgone"})");
    QTest::newRow("company") << "CM01_COMPANY"
                             << "CM01" << QByteArray(R"({"CM01_COMPANY_NAME":"Alfa"})");
}

void TestDataServiceDefaults::writesStampTheChangeDate() {
    QFETCH(QString, resource);
    QFETCH(QString, code);
    QFETCH(QByteArray, body);
    const std::string creation = (code + "_CREATION_DATE").toStdString();
    const std::string change = (code + "_CHANGE_DATE").toStdString();
    TestDataService service;
    HttpProbe http(service.baseUrl(), service.accessKey());

    // A create without dates gets both; one that brings them keeps its creation date only.
    QDateTime before = QDateTime::currentDateTime();
    // The time is taken before the request, so it is a lower bound for this create and for the
    // next one too.
    const ordered_json bare = http.send("POST", kDefaultsApi + resource, body).json();
    QVERIFY(stampedSince(bare[creation], before));
    QVERIFY(stampedSince(bare[change], before));
    ordered_json dated = ordered_json::parse(body.toStdString());
    dated[creation] = "2020-02-03T04:05:06.000";
    // Years before the test runs, so a change date merely copied from the client would fail the
    // stamp check.
    dated[change] = "2020-02-03T04:05:06.000";
    const ordered_json withDates = http.post(kDefaultsApi + resource, dated).json();
    QCOMPARE(withDates[creation], "2020-02-03T04:05:06.000");
    QVERIFY(stampedSince(withDates[change], before));

    // An update that sends back the change date it loaded moves it all the same.
    const QString id = QString::number(withDates.begin().value().get<qlonglong>());
    // Written by SQL, past the service, so the old date stays. It is far enough back that the
    // update's new stamp cannot be confused with the one from the create. Without a WHERE clause
    // it ages both rows made above.
    service.exec(QStringLiteral("UPDATE %1 SET %2_CHANGE_DATE = '2021-01-01T00:00:00.000'").arg(resource, code));
    ordered_json loaded = http.get(kDefaultsApi + resource + u'/' + id).json();
    QCOMPARE(loaded[change], "2021-01-01T00:00:00.000");
    // Taken anew, as the earlier moment would also accept a stamp left from the create.
    before = QDateTime::currentDateTime();
    const ordered_json updated = http.put(kDefaultsApi + resource + u'/' + id, loaded).json();
    QVERIFY(stampedSince(updated[change], before));
    QCOMPARE(updated[creation], "2020-02-03T04:05:06.000");
    // Reading the row again shows that the date in the answer is the one that was stored.
    QCOMPARE(http.get(kDefaultsApi + resource + u'/' + id).json()[change], updated[change]);
}

void TestDataServiceDefaults::emptiedDateIsStoredAsNone() {
    // Two dates are seeded and only one is emptied, so the other shows that an update leaves
    // columns it was not sent alone.
    TestDataService service({{"VE01",
                              {{{"VE01_ID", 7},
                                {"VE01_ID_CM01", 1},
                                {"VE01_DATE_NEXT_REV", "2030-05-01T00:00:00.000"},
                                {"VE01_DATE_LAST_REV", "2029-05-01T00:00:00.000"}}}}});
    HttpProbe http(service.baseUrl(), service.accessKey());
    const auto updated = http.put(kDefaultsApi + "VE01_VEHICLES/7", {{"VE01_DATE_NEXT_REV", ""}});
    QVERIFY2(updated.status == 200, updated.body.constData());
    QVERIFY(updated.json()["VE01_DATE_NEXT_REV"].is_null());
    QCOMPARE(updated.json()["VE01_DATE_LAST_REV"], "2029-05-01T00:00:00.000");
    QVERIFY(service.rows("VE01_VEHICLES")[0]["VE01_DATE_NEXT_REV"].is_null());
    // An empty text that is not a date stays as sent.
    QCOMPARE(http.put(kDefaultsApi + "VE01_VEHICLES/7", {{"VE01_PLATE", ""}}).json()["VE01_PLATE"], "");
    // A create with an empty creation date is stamped like one without.
    const ordered_json created =
        http.post(kDefaultsApi + "VE01_VEHICLES",
                  {{"VE01_ID_CM01", 1}, {"VE01_CREATION_DATE", ""}, {"VE01_DATE_LAST_REV", ""}})
            .json();
    // The client sent no usable date, so a valid time can only have come from the service. The
    // other empty date in the same body has no stamp and becomes null.
    QVERIFY(storedTime(created["VE01_CREATION_DATE"]).isValid());
    QVERIFY(created["VE01_DATE_LAST_REV"].is_null());
}

// A client empties a number as it empties a date, by the empty text (its null would be dropped from the body): the
// column then holds none, or its default where it has one, as after a null.
void TestDataServiceDefaults::emptiedNumberIsStoredAsNone_data() {
    QTest::addColumn<QString>("column");
    // JSON kept as text lets one column carry an integer, a real or null; the test parses it
    // before use.
    QTest::addColumn<QByteArray>("stored");    // before, as JSON
    QTest::addColumn<QByteArray>("afterText"); // once emptied, as JSON
    QTest::newRow("an integer") << "VE01_ALERT_DAYS_BEF_REV" << QByteArray("99999") << QByteArray("null");
    QTest::newRow("a real") << "VE01_POSITION" << QByteArray("30.5") << QByteArray("null");
    // Starts from 1, so a 0 afterwards shows that the column went to its default and was not just
    // left as it was.
    QTest::newRow("a flag, to its default") << "VE01_ALERT_NEXT_REV" << QByteArray("1") << QByteArray("0");
}

void TestDataServiceDefaults::emptiedNumberIsStoredAsNone() {
    QFETCH(QString, column);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, afterText);
    const ordered_json after = ordered_json::parse(afterText.toStdString());
    const std::string name = column.toStdString();
    // The column name varies by row, so the seed is built with a computed key beside the fixed id
    // and company.
    TestDataService service(
        {{"VE01", {{{"VE01_ID", 7}, {"VE01_ID_CM01", 1}, {name, ordered_json::parse(stored.toStdString())}}}}});
    HttpProbe http(service.baseUrl(), service.accessKey());
    const auto updated = http.put(kDefaultsApi + "VE01_VEHICLES/7", {{name, ""}});
    QVERIFY2(updated.status == 200, updated.body.constData());
    QCOMPARE(updated.json()[name], after);
    // The same value is expected in the answer, in the stored row and in a later GET, so a
    // conversion made in only one of them would show.
    QCOMPARE(service.rows("VE01_VEHICLES")[0][name], after);
    QCOMPARE(http.get(kDefaultsApi + "VE01_VEHICLES/7").json()[name], after);
    // A text in a number column is still refused.
    QCOMPARE(http.put(kDefaultsApi + "VE01_VEHICLES/7", {{name, "dieci"}}).status, 400);
}

// The old store is made from the current schema by removing its defaults, so it follows later
// changes to the tables without a second copy of the schema.
void TestDataServiceDefaults::oldStoreWithEmptyFlagsIsMigrated() {
    TempStore dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("flottaxis_service.db"));
    {
        // A store as made before the flags had their default, with a view over a table that is rebuilt.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old_store"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QString schema = readResource(QStringLiteral(":/dataservice/schema.sql"));
        // Guards the replace below: if the schema were missing or worded differently, nothing
        // would be removed and the test would pass without having an old store.
        QVERIFY(schema.contains(QStringLiteral(" DEFAULT 0")));
        schema.replace(QStringLiteral(" DEFAULT 0"), QString());
        // The view goes after the tables it reads.
        QString script = schema + readResource(QStringLiteral(":/dataservice/views/view_login_details.sql"));
        QSqlQuery query(db);
        // The SQLite driver runs one statement per exec(), so the script has to be split first.
        for (const QString& statement : StoreSchema::splitStatements(script))
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        // Ada has a NULL EM01_ISDELETED and no EM01_HIDDEN, so she is listed only if both end up
        // as 0. Nascosto has EM01_HIDDEN at 1, which the migration must not reset. The ids 12 and
        // 30 are looked for again after the start.
        for (const char* sql :
             {"INSERT INTO CM01_COMPANY (CM01_ID, CM01_COMPANY_NAME) VALUES (4, 'Alfa')",
              "INSERT INTO EM01_EMPLOYEES (EM01_ID, EM01_ID_CM01, EM01_NAME, EM01_ISADMIN, EM01_ISDELETED) VALUES "
              "(12, 4, 'Ada', 1, NULL)",
              "INSERT INTO EM01_EMPLOYEES (EM01_ID, EM01_ID_CM01, EM01_NAME, EM01_ISADMIN, EM01_HIDDEN) VALUES "
              "(13, 4, 'Nascosto', 0, 1)",
              "INSERT INTO VE01_VEHICLES (VE01_ID, VE01_ID_CM01, VE01_NAME) VALUES (30, 4, 'Furgone')",
              "INSERT INTO EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI) VALUES "
              "(50, 4, 'Giro', '2024-05-10T09:00:00.000')"})
            QVERIFY2(query.exec(QString::fromLatin1(sql)), qPrintable(query.lastError().text()));
        query.finish();
        db.close();
    }
    // The block above ends first so that the connection object is gone; Qt warns about a
    // connection still in use if it is removed while a copy exists.
    QSqlDatabase::removeDatabase(QStringLiteral("old_store"));

    DataService::Options options;
    options.dataDir = dir.path();
    // Port 0 lets the system pick a free one, so the address is read from baseUrl() after the
    // start.
    options.port = 0;
    options.passwordIterations = 1000;
    DataService service(options);
    service.start();
    HttpProbe http(service.baseUrl(), service.accessKey());
    const auto operators =
        http.get(kDefaultsApi + "EM01_EMPLOYEES?EM01_ID_CM01=4&EM01_ISDELETED=0&EM01_HIDDEN=0&EM01_ISADMIN_in=0,1");
    QVERIFY2(operators.status == 200, operators.body.constData());
    // One row and not two: Ada's empty flags now count as 0, while the hidden operator is still
    // left out.
    QCOMPARE(operators.json().size(), size_t(1));
    QCOMPARE(operators.json()[0]["EM01_ID"], 12);
    QCOMPARE(operators.json()[0]["EM01_NAME"], "Ada");
    QCOMPARE(http.get(kDefaultsApi + "VE01_VEHICLES?VE01_ID_CM01=4&VE01_ISDELETED=0").json().size(), size_t(1));
    QCOMPARE(http.get(kDefaultsApi + "EN01_ENGAGEMENTS?EN01_ID_CM01=4&EN01_ISDELETED=0").json().size(), size_t(1));
    QCOMPARE(http.get(kDefaultsApi + "CM01_COMPANY?CM01_ISDELETED=0").json().size(), size_t(1));
    // Only the status matters: a view left broken by the rebuild of a table under it would fail to
    // answer.
    QCOMPARE(http.get(kDefaultsApi + "VIEW_LOGIN_DETAILS?EM01_ID_CM01=4").status, 200);

    // The rebuilt tables keep their indexes and now default their flags themselves, ids going on from the old.
    QSqlQuery check(service.store().database());
    QVERIFY(
        check.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'EN01_%'")));
    QVERIFY(check.next());
    // An exact count, so an index added to or dropped from this table in the schema changes the
    // number here.
    QCOMPARE(check.value(0).toInt(), 2);
    // Inserted by SQL rather than over HTTP, so a 0 in the flag comes from the column's own
    // default and not from what the service fills in.
    QVERIFY(check.exec(QStringLiteral("INSERT INTO VE01_VEHICLES (VE01_ID_CM01) VALUES (4)")));
    QVERIFY(check.exec(QStringLiteral("SELECT VE01_ID, VE01_ISDELETED FROM VE01_VEHICLES ORDER BY VE01_ID DESC")));
    QVERIFY(check.next());
    // The old store's vehicle had id 30, so the next one is 31; numbering that began again would
    // give another value.
    QCOMPARE(check.value(0).toInt(), 31);
    QCOMPARE(check.value(1).toInt(), 0);
    // Releases the statement before the service stops, so no open read is left on its connection.
    check.finish();

    // A second start over the migrated store changes nothing more.
    service.stop();
    // Taken after the first start's migration and compared whole, so a second migration that
    // altered any operator value would show.
    const ordered_json rows = service.store().rows(QStringLiteral("EM01_EMPLOYEES"));
    DataService again(options);
    again.start();
    QCOMPARE(again.store().rows(QStringLiteral("EM01_EMPLOYEES")), rows);
}

void TestDataServiceDefaults::idsAreNeverGivenTwice_data() {
    QTest::addColumn<bool>("oldStore"); // made before the keys were AUTOINCREMENT
    // Both rows run the same steps; the second first builds a store whose keys lack AUTOINCREMENT.
    QTest::newRow("new store") << false;
    QTest::newRow("store migrated at start") << true;
}

// A hard-deleted last row's id is not given to the next row, also across a restart: a kept answer of a create
// names that row and no other.
void TestDataServiceDefaults::idsAreNeverGivenTwice() {
    // With a plain integer key SQLite gives the highest existing id plus one, so deleting row 32
    // would let the next row be 32 again. AUTOINCREMENT remembers the highest id ever given, so
    // the next is 33.
    QFETCH(bool, oldStore);
    TempStore dir;
    if (oldStore) {
        const QString file = QDir(dir.path()).filePath(QStringLiteral("flottaxis_service.db"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old_keys"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QString schema = readResource(QStringLiteral(":/dataservice/schema.sql"));
        // As with the defaults, stops the test if the replace would remove nothing and leave a
        // current store.
        QVERIFY(schema.contains(QStringLiteral(" AUTOINCREMENT")));
        schema.replace(QStringLiteral(" AUTOINCREMENT"), QString());
        QSqlQuery query(db);
        for (const QString& statement : StoreSchema::splitStatements(schema))
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO VE01_VEHICLES (VE01_ID, VE01_ID_CM01, VE01_NAME) VALUES "
                                          "(30, 4, 'Furgone')")));
        query.finish();
        db.close();
        // The variable is still in scope here, so it is emptied by hand to let go of the
        // connection before that is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("old_keys"));
    }
    DataService::Options options;
    options.dataDir = dir.path();
    options.port = 0;
    options.passwordIterations = 1000;
    // Gives the new row's id, or -1 when the create is refused, which then fails the greater-than
    // checks. The key is built from the first four letters, VE01_VEHICLES giving VE01_ID.
    const auto created = [](HttpProbe& http, const char* resource, const ordered_json& body) {
        const auto answer = http.post(kDefaultsApi + resource, body);
        return answer.status == 201 ? answer.json().at(std::string(resource).substr(0, 4) + "_ID").get<int>() : -1;
    };

    // Filled in the order of the loop below: vehicles at 0, holidays at 1.
    QList<int> deleted;
    {
        DataService service(options);
        service.start();
        HttpProbe http(service.baseUrl(), service.accessKey());
        for (const char* resource : {"VE01_VEHICLES", "CM03_HOLIDAYS"}) {
            const std::string company = std::string(resource).substr(0, 4) + "_ID_CM01";
            // This row stays, so deleting the one after it removes the last row without emptying
            // the table. Its id is not needed.
            created(http, resource, {{company, 4}});
            const int last = created(http, resource, {{company, 4}});
            // Rules out the -1 of a failed create, which would make the later comparison pass for
            // nothing.
            QVERIFY(last > 0);
            // Dividing by 100 accepts any success status, 200 and 204 alike.
            QCOMPARE(http.del(kDefaultsApi + resource + "/" + QString::number(last)).status / 100, 2);
            const int next = created(http, resource, {{company, 4}});
            QVERIFY(next > last);
            // The last row goes again, just before the service stops.
            QCOMPARE(http.del(kDefaultsApi + resource + "/" + QString::number(next)).status / 100, 2);
            // The id is kept only after its row is gone, so after the restart no row is left to
            // show that it was used.
            deleted << next;
        }
        service.stop();
    }
    // The first service has been stopped and destroyed by now, so what it knew of the ids can only
    // come from the store.
    DataService again(options);
    again.start();
    HttpProbe http(again.baseUrl(), again.accessKey());
    QVERIFY(created(http, "VE01_VEHICLES", {{"VE01_ID_CM01", 4}}) > deleted[0]);
    QVERIFY(created(http, "CM03_HOLIDAYS", {{"CM03_ID_CM01", 4}}) > deleted[1]);
    // The old store held vehicle 30, so a lower id would mean that the migration lost count.
    if (oldStore)
        QVERIFY(deleted[0] > 30);
}

// Provides a main with a QCoreApplication and no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(TestDataServiceDefaults)
#include "tst_data_service_defaults.moc"
