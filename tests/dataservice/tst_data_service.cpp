/*
 * Runs a data service over real HTTP on the local machine and checks its answers together with the
 * rows left in its store. Except for queries(), which shares one service because it only reads, a
 * test that sends requests starts its own TestDataService, so writes in one test or data row can't
 * reach another. Requests go through HttpProbe with the service's base URL and access key; the
 * HEAD test writes to a raw socket instead. Tests that write or expect a refusal compare the
 * answer with service.rows() or with a later GET, since a correct status alone doesn't prove what
 * was stored. The fault and restart tests depend on their order of calls: a fault is set before
 * the request it affects and cleared before normal answers are expected again.
 */
#include "data_service.h"
#include "installation_file.h"
#include "support/http_probe.h"
#include "support/test_data_service.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using nlohmann::ordered_json;

namespace {

// Ends with a slash, so a resource name, with an optional id or query, is appended directly.
const QString kApi = QStringLiteral("/api-new/v1/");

// Engagements around one day, with a stored value in the blank form and one of another company.
ordered_json engagementSeed() {
    // Builds one live row; columns not named here are left for the store to fill.
    const auto row = [](int id, int company, const char* title, const char* start) {
        return ordered_json{{"EN01_ID", id},
                            {"EN01_ID_CM01", company},
                            {"EN01_TITLE", title},
                            {"EN01_DATE_INI", start},
                            {"EN01_ISDELETED", 0}};
    };
    // Rows 1 and 5 lie just outside 10 May, one second before its start and at the next midnight,
    // while rows 2 and 4 are its first and last millisecond. Row 6 belongs to company 2, and row 7
    // has a blank instead of T and no milliseconds. The id lists in queries_data() and the counts
    // in viewsAreReadOnly() are worked out from these values, so a changed row means changing them
    // too.
    return {{"EN01",
             {row(1, 1, "B", "2024-05-09T23:59:59.000"), row(2, 1, "A", "2024-05-10T00:00:00.000"),
              row(3, 1, "A", "2024-05-10T09:30:00.000"), row(4, 1, "C", "2024-05-10T23:59:59.999"),
              row(5, 1, "B", "2024-05-11T00:00:00.000"), row(6, 2, "A", "2024-05-10T10:00:00.000"),
              row(7, 1, "D", "2024-05-10 12:00:00")}}};
}

// One vehicle with id 1. The tests rely on that: ids such as 98 and 99 are absent, and a created
// row must get an id above 1.
ordered_json vehicleSeed() {
    return {{"VE01",
             {{{"VE01_ID", 1},
               {"VE01_ID_CM01", 1},
               {"VE01_NAME", "Furgone"},
               {"VE01_PLATE", "AB123CD"},
               {"VE01_POSITION", 10.0},
               {"VE01_ISDELETED", 0}}}}};
}

// Keeps the order of the answer, so comparing the list checks the sorting as well as the
// selection. A missing or non-numeric value makes get<int>() throw instead of passing unnoticed.
QList<int> ids(const HttpProbe::Result& result, const char* key) {
    QList<int> list;
    for (const auto& row : result.json())
        list << row[key].get<int>();
    return list;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named with _data fills the table for the
// slot of the same name, which then runs once per row.
class TestDataServiceRoutes : public QObject {
    Q_OBJECT

    // The query table's rows share one service, ended with the test case (a function's static would end after the
    // application, too late for its store to close).
    std::unique_ptr<TestDataService> _queryService;

private slots:
    // Called once after the last test. Resetting an empty pointer does nothing, so this also holds
    // when queries() was not among the tests run.
    void cleanupTestCase() { _queryService.reset(); }
    void queries_data();
    void queries();
    void methodsAndStatuses_data();
    void methodsAndStatuses();
    void answersKeepJsonKinds();
    void putMergesOnlySentKeys();
    void keyIsChecked_data();
    void keyIsChecked();
    void faultsStallFailAndDrop();
    void stopAndRestartKeepPortAndStore();
    void installationFileKeepsKeys();
    void seedPlaceholdersAndEmptyStoreOnly();
    void viewsAreReadOnly();
    void writesArrivingTogetherStayApart();
    void headAnswersAsGetWithoutBody_data();
    void headAnswersAsGetWithoutBody();
};

// For status 200 the expected ids count, in order; for 400 only errorMentions counts, as a part of
// the error text, and the expected list is ignored.
void TestDataServiceRoutes::queries_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("errorMentions");
    // Starts with an ampersand so that it can follow another condition. It fixes the order of the
    // rows, which the exact list comparison in queries() needs.
    const QString order = QStringLiteral("&order_by=EN01_ID%20ASC");

    QTest::newRow("equality") << "EN01_ID_CM01=2" << 200 << QList<int>{6} << "";
    QTest::newRow("text equality") << "EN01_TITLE=A" + order << 200 << QList<int>{2, 3, 6} << "";
    QTest::newRow("in, raw commas") << "EN01_ID_in=1,3,5" + order << 200 << QList<int>{1, 3, 5} << "";
    // Form encoding turns the commas into %2C; the list must be split after decoding to give the
    // same three ids as the raw form above.
    QTest::newRow("in, form-encoded") << "EN01_ID_in=1%2C3%2C5" + order << 200 << QList<int>{1, 3, 5} << "";
    // An empty list matches no row; it neither drops the condition, which would return all seven
    // rows, nor counts as an error.
    QTest::newRow("in, empty list") << "EN01_ID_in=" << 200 << QList<int>{} << "";
    // Decoded, the list is " 1 ,, 3,+5, ,007". Blanks around an item are trimmed, the empty and
    // blank items are skipped, and +5 and 007 are read as 5 and 7.
    QTest::newRow("in, blanks, signs and empty items")
        << "EN01_ID_in=%201%20,,+3,%2B5,%20,007" + order << 200 << QList<int>{1, 3, 5, 7} << "";
    QTest::newRow("in, only commas") << "EN01_ID_in=,%20," << 200 << QList<int>{} << "";
    // One bad item refuses the whole request, instead of answering with rows 1 and 3, and the
    // error quotes that item.
    QTest::newRow("in, an item that is no integer") << "EN01_ID_in=1,2x,3" << 400 << QList<int>{} << "'2x'";
    QTest::newRow("between integers") << "EN01_ID_between=2,4" + order << 200 << QList<int>{2, 3, 4} << "";
    // A bare day as the upper bound reaches to its last millisecond: row 4 at 23:59:59.999 is in
    // and row 5 at the next midnight is out. Row 7 must be found despite its blank form, and row 6
    // is kept out by the company.
    QTest::newRow("between days takes the whole end day")
        << "EN01_ID_CM01=1&EN01_DATE_INI_between=2024-05-10,2024-05-10" + order << 200 << QList<int>{2, 3, 4, 7} << "";
    // Both bounds are inclusive: row 3 at 09:30:00.000 equals the upper bound although that is
    // written without milliseconds. Row 6 at 10:00 is beyond it.
    QTest::newRow("between date-times, %20")
        << "EN01_DATE_INI_between=2024-05-10%2009:00:00,2024-05-10%2009:30:00" + order << 200 << QList<int>{3} << "";
    QTest::newRow("between date-times, form")
        << "EN01_DATE_INI_between=2024-05-10+09:00:00%2C2024-05-10+09:30:00" + order << 200 << QList<int>{3} << "";
    // Row 7 is the delicate one: a blank sorts before T, so comparing its stored text with a bound
    // written with T would place 12:00 before 09:00. Row 2 at midnight stays out.
    QTest::newRow("gt date-time") << "EN01_ID_CM01=1&EN01_DATE_INI_gt=2024-05-10%2009:00:00" + order << 200
                                  << QList<int>{3, 4, 5, 7} << "";
    // Here a bare day means its midnight, unlike the end of a between: row 2 at exactly 00:00 is
    // not greater, but the rest of 10 May is.
    QTest::newRow("gt day") << "EN01_ID_CM01=1&EN01_DATE_INI_gt=2024-05-10" + order << 200 << QList<int>{3, 4, 5, 7}
                            << "";
    QTest::newRow("gt integer") << "EN01_ID_gt=5" + order << 200 << QList<int>{6, 7} << "";
    // Titles ascend and ids descend within a title: A gives 3, 2, then B gives 5, 1, then C gives
    // 4 and D gives 7. The blank after the comma must not become part of the second column name.
    QTest::newRow("order on two columns, %20")
        << "EN01_ID_CM01=1&order_by=EN01_TITLE%20ASC,%20EN01_ID%20DESC" << 200 << QList<int>{3, 2, 5, 1, 4, 7} << "";
    QTest::newRow("order on two columns, form")
        << "EN01_ID_CM01=1&order_by=EN01_TITLE+ASC%2C+EN01_ID+DESC" << 200 << QList<int>{3, 2, 5, 1, 4, 7} << "";
    // The limit applies after the sorting, so the two highest ids come back rather than two
    // arbitrary rows.
    QTest::newRow("limit") << "order_by=EN01_ID%20DESC&limit=2" << 200 << QList<int>{7, 6} << "";
    QTest::newRow("no limit by default") << "order_by=EN01_ID%20ASC" << 200 << QList<int>{1, 2, 3, 4, 5, 6, 7} << "";
    // The parameter is split at its first equals sign, and the rest is one text that no title
    // equals. Were it read as SQL, the condition would hold for every row and seven ids would come
    // back.
    QTest::newRow("injection in a value is a value") << "EN01_TITLE=A'%20OR%20'1'='1" << 200 << QList<int>{} << "";
    QTest::newRow("injection in an in-list is a value") << "EN01_TITLE_in=A)%20OR%20(1=1" << 200 << QList<int>{} << "";

    // From here on the requests are refused, and the last column holds the piece of the input that
    // the error has to name.
    QTest::newRow("unknown column") << "NOPE=1" << 400 << QList<int>{} << "NOPE";
    QTest::newRow("unknown column of an operator") << "EN01_NOPE_in=1" << 400 << QList<int>{} << "EN01_NOPE";
    QTest::newRow("column of another table") << "VE01_ID=1" << 400 << QList<int>{} << "VE01_ID";
    // The split at the first equals sign leaves "EN01_ID OR 1" as the column name, which must be
    // looked up as a whole and not by its first word.
    QTest::newRow("injection in a column name") << "EN01_ID%20OR%201=1" << 400 << QList<int>{} << "EN01_ID OR 1";
    QTest::newRow("injection in an operator's column")
        << "EN01_ID%20OR%201_gt=0" << 400 << QList<int>{} << "EN01_ID OR 1";
    QTest::newRow("unknown direction") << "order_by=EN01_ID%20SIDEWAYS" << 400 << QList<int>{} << "SIDEWAYS";
    // Besides the 400, the row count at the end of queries() shows that the table is still there
    // and complete.
    QTest::newRow("injection in order_by")
        << "order_by=EN01_ID;DROP%20TABLE%20EN01_ENGAGEMENTS" << 400 << QList<int>{} << "EN01_ID;DROP";
    QTest::newRow("subquery in order_by") << "order_by=(SELECT%201)" << 400 << QList<int>{} << "(SELECT";
    QTest::newRow("text for an integer column") << "EN01_ID=abc" << 400 << QList<int>{} << "abc";
    // Both bounds are required. The error names the parameter, as there is no single wrong value
    // to quote.
    QTest::newRow("between with one bound")
        << "EN01_DATE_INI_between=2024-05-10" << 400 << QList<int>{} << "EN01_DATE_INI_between";
    QTest::newRow("gt on a non-date") << "EN01_DATE_INI_gt=yesterday" << 400 << QList<int>{} << "yesterday";
    QTest::newRow("negative limit") << "limit=-1" << 400 << QList<int>{} << "-1";
    QTest::newRow("limit with SQL") << "limit=1;DELETE%20FROM%20EN01_ENGAGEMENTS" << 400 << QList<int>{} << "limit";
}

void TestDataServiceRoutes::queries() {
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QList<int>, expected);
    QFETCH(QString, errorMentions);
    // Created by the first data row that runs, so running a single row by name works too.
    if (!_queryService)
        _queryService = std::make_unique<TestDataService>(engagementSeed());
    TestDataService& service = *_queryService;
    HttpProbe http(service.baseUrl(), service.accessKey());

    const auto result = http.get(kApi + "EN01_ENGAGEMENTS?" + query);
    QCOMPARE(result.status, status);
    QCOMPARE(result.contentType, QByteArray("application/json; charset=utf-8"));
    if (status == 200) {
        // Compares the ids in the order of the answer; a right set in the wrong order fails.
        QCOMPARE(ids(result, "EN01_ID"), expected);
    } else {
        const QString error = QString::fromStdString(result.json()["error"].get<std::string>());
        QVERIFY2(error.contains(errorMentions), qPrintable(error));
    }
    // Checked after every query because the service is shared: a changed table would also falsify
    // the rows that follow.
    QCOMPARE(service.rows("EN01_ENGAGEMENTS").size(), size_t(7));
}

// The store starts with one vehicle, so rowsAfter is 2 after a create, 0 after the delete and 1 in
// the other cases.
void TestDataServiceRoutes::methodsAndStatuses_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("rowsAfter");

    const QByteArray newVehicle = R"({"VE01_ID_CM01":1,"VE01_NAME":"Camion"})";
    QTest::newRow("list") << QByteArray("GET") << "VE01_VEHICLES" << QByteArray() << 200 << 1;
    QTest::newRow("by id") << QByteArray("GET") << "VE01_VEHICLES/1" << QByteArray() << 200 << 1;
    QTest::newRow("by id, absent") << QByteArray("GET") << "VE01_VEHICLES/99" << QByteArray() << 404 << 1;
    QTest::newRow("by id, not a number") << QByteArray("GET") << "VE01_VEHICLES/x1" << QByteArray() << 400 << 1;
    QTest::newRow("unknown resource") << QByteArray("GET") << "XX01_NOTHING" << QByteArray() << 404 << 1;
    QTest::newRow("create") << QByteArray("POST") << "VE01_VEHICLES" << newVehicle << 201 << 2;
    // An id of 0 counts as no id: the row is created, and methodsAndStatuses() then requires an
    // assigned id above 1.
    QTest::newRow("create with id 0") << QByteArray("POST") << "VE01_VEHICLES"
                                      << QByteArray(R"({"VE01_ID":0,"VE01_ID_CM01":1})") << 201 << 2;
    // A taken id is a conflict. The create must not turn into an update of the existing row, which
    // the comparison with the earlier rows confirms.
    QTest::newRow("create with a taken id")
        << QByteArray("POST") << "VE01_VEHICLES" << QByteArray(R"({"VE01_ID":1,"VE01_ID_CM01":1})") << 409 << 1;
    QTest::newRow("create, malformed JSON")
        << QByteArray("POST") << "VE01_VEHICLES" << QByteArray(R"({"VE01_NAME":)") << 400 << 1;
    QTest::newRow("create, empty body") << QByteArray("POST") << "VE01_VEHICLES" << QByteArray() << 400 << 1;
    // The body is valid JSON with a valid vehicle in it, but a create takes exactly one object.
    QTest::newRow("create, a list") << QByteArray("POST") << "VE01_VEHICLES" << QByteArray("[" + newVehicle + "]")
                                    << 400 << 1;
    QTest::newRow("create, unknown column")
        << QByteArray("POST") << "VE01_VEHICLES" << QByteArray(R"({"VE01_ID_CM01":1,"VE01_COLOUR":"red"})") << 400 << 1;
    // Kinds are strict in a body: the text "1" is not converted, although a query, where values
    // are text by nature, accepts digits for the same column.
    QTest::newRow("create, text for an integer")
        << QByteArray("POST") << "VE01_VEHICLES" << QByteArray(R"({"VE01_ID_CM01":"1"})") << 400 << 1;
    // Only a real fraction is refused; answersKeepJsonKinds() sends 3.0 for an integer column and
    // gets 201.
    QTest::newRow("create, fraction for an integer")
        << QByteArray("POST") << "VE01_VEHICLES" << QByteArray(R"({"VE01_ID_CM01":1.5})") << 400 << 1;
    QTest::newRow("create, boolean for a flag") << QByteArray("POST") << "VE01_VEHICLES"
                                                << QByteArray(R"({"VE01_ID_CM01":1,"VE01_ISACTIVE":true})") << 400 << 1;
    QTest::newRow("create, number for a text")
        << QByteArray("POST") << "VE01_VEHICLES" << QByteArray(R"({"VE01_ID_CM01":1,"VE01_PLATE":123})") << 400 << 1;
    // The text alone is 2 MiB (2 << 20 is 2097152 bytes), and the answer has to be 413 for the
    // size, not 400 for the content.
    QTest::newRow("create, over the size limit")
        << QByteArray("POST") << "VE01_VEHICLES" << QByteArray(R"({"VE01_NOTE":")" + QByteArray(2 << 20, 'x') + R"("})")
        << 413 << 1;
    // A known method on the wrong kind of path gives 405: POST belongs to the list, PUT and DELETE
    // to a single row.
    QTest::newRow("create on an id") << QByteArray("POST") << "VE01_VEHICLES/1" << newVehicle << 405 << 1;
    QTest::newRow("update") << QByteArray("PUT") << "VE01_VEHICLES/1" << QByteArray(R"({"VE01_NAME":"X"})") << 200 << 1;
    QTest::newRow("update, absent") << QByteArray("PUT") << "VE01_VEHICLES/99" << QByteArray(R"({"VE01_NAME":"X"})")
                                    << 404 << 1;
    QTest::newRow("update, wrong kind") << QByteArray("PUT") << "VE01_VEHICLES/1"
                                        << QByteArray(R"({"VE01_POSITION":"first"})") << 400 << 1;
    // The path decides which row is changed, so a body with a different id is refused instead of
    // renumbering the row.
    QTest::newRow("update, other id in the body")
        << QByteArray("PUT") << "VE01_VEHICLES/1" << QByteArray(R"({"VE01_ID":2,"VE01_NAME":"X"})") << 400 << 1;
    QTest::newRow("update without id") << QByteArray("PUT") << "VE01_VEHICLES" << QByteArray(R"({"VE01_NAME":"X"})")
                                       << 405 << 1;
    QTest::newRow("delete") << QByteArray("DELETE") << "VE01_VEHICLES/1" << QByteArray() << 204 << 0;
    QTest::newRow("delete, absent") << QByteArray("DELETE") << "VE01_VEHICLES/99" << QByteArray() << 404 << 1;
    QTest::newRow("delete without id") << QByteArray("DELETE") << "VE01_VEHICLES" << QByteArray() << 405 << 1;
    // PATCH is not offered on any path, hence 501 and not the 405 of a method that is merely
    // misplaced.
    QTest::newRow("other method") << QByteArray("PATCH") << "VE01_VEHICLES/1" << QByteArray("{}") << 501 << 1;
}

// Starts a fresh service for each data row, because many of them write and rowsAfter counts from
// the one seeded vehicle.
void TestDataServiceRoutes::methodsAndStatuses() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, rowsAfter);
    TestDataService service(vehicleSeed());
    // Taken before the request so that a refusal can be checked against the full content; the
    // count alone would miss a changed field.
    const ordered_json before = service.rows("VE01_VEHICLES");
    HttpProbe http(service.baseUrl(), service.accessKey());

    const auto result = http.send(method, kApi + path, body);
    QCOMPARE(result.status, status);
    QCOMPARE(service.rows("VE01_VEHICLES").size(), size_t(rowsAfter));
    if (status >= 400) {
        QCOMPARE(service.rows("VE01_VEHICLES"), before); // a refused request changes nothing
        QVERIFY(result.json()["error"].is_string());
    }
    if (status == 201) {
        const ordered_json row = result.json();
        QVERIFY(row["VE01_ID"].get<int>() > 1); // the store assigns a fresh id
        // The answer to a create is the complete stored row, with the assigned id and filled
        // columns, and not an echo of the body that was sent.
        QCOMPARE(service.rows("VE01_VEHICLES").back(), row);
    }
}

void TestDataServiceRoutes::answersKeepJsonKinds() {
    TestDataService service;
    HttpProbe http(service.baseUrl(), service.accessKey());
    const auto created = http.post(kApi + "EM01_EMPLOYEES", {{"EM01_ID_CM01", 3.0},
                                                             {"EM01_NAME", "Anna"},
                                                             {"EM01_POSITION", 10},
                                                             {"EM01_ISACTIVE", 1},
                                                             {"EM01_MOBILE_PHONE", "+39 333"}});
    QCOMPARE(created.status, 201);
    QCOMPARE(created.contentType, QByteArray("application/json; charset=utf-8"));
    // 10 sent for a real column is answered as a real; 3.0 for an integer column as an integer.
    QVERIFY2(created.body.contains(R"("EM01_POSITION":10.0)"), created.body.constData());
    // The comma right after the digit matters: "3.0," would not contain this text.
    QVERIFY2(created.body.contains(R"("EM01_ID_CM01":3,)"), created.body.constData());
    // A column that was not sent is answered as null and not left out.
    QVERIFY2(created.body.contains(R"("EM01_SURNAME":null)"), created.body.constData());
    const ordered_json row = created.json();
    QVERIFY(row["EM01_ID"].is_number_integer());
    QVERIFY(row["EM01_ISACTIVE"].is_number_integer());
    QVERIFY(row["EM01_MOBILE_PHONE"].is_string());
    // Works because ordered_json keeps the keys in the order they arrive; the plain json type
    // would sort them by name.
    QCOMPARE(row.begin().key(), std::string("EM01_ID")); // column order of the table
    QCOMPARE(row.size(), size_t(37));                    // every column but EM01_PASSWORD, which is never answered

    // A plus sign sent form-encoded arrives as a plus sign.
    const auto found = http.get(kApi + "EM01_EMPLOYEES?EM01_MOBILE_PHONE=%2B39+333&limit=1");
    QCOMPARE(found.status, 200);
    QCOMPARE(found.json().size(), size_t(1));
    // Reading the row back must give exactly what the create answered, which ties the POST answer
    // to the stored state.
    const auto byId = http.get(kApi + "EM01_EMPLOYEES/" + QString::number(row["EM01_ID"].get<int>()));
    QCOMPARE(byId.json(), row);
}

// An update changes the sent columns, leaves the others as they are and sets the change date
// itself.
void TestDataServiceRoutes::putMergesOnlySentKeys() {
    TestDataService service;
    HttpProbe http(service.baseUrl(), service.accessKey());
    const ordered_json created =
        http.post(kApi + "VE01_VEHICLES", {{"VE01_ID_CM01", 1}, {"VE01_NAME", "Furgone"}, {"VE01_PLATE", "AB123CD"}})
            .json();
    QVERIFY(created["VE01_GUID"].is_string());
    QVERIFY(created["VE01_CREATION_DATE"].is_string());
    // Local form with a T and exactly three digits of milliseconds, without a zone, as in the
    // seeds.
    QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)")
                .match(QString::fromStdString(created["VE01_CREATION_DATE"].get<std::string>()))
                .hasMatch());
    const QString path = kApi + "VE01_VEHICLES/" + QString::number(created["VE01_ID"].get<int>());

    // Puts the change date far in the past directly in the store. Without this, a create and an
    // update within the same millisecond could carry equal stamps and the check below would prove
    // nothing.
    service.exec("UPDATE VE01_VEHICLES SET VE01_CHANGE_DATE = '2000-01-01T00:00:00.000'");
    // A key sent as null is accepted as a value, which is different from a key that is not sent.
    const auto updated = http.put(path, {{"VE01_PLATE", "ZZ999ZZ"}, {"VE01_TYPE", nullptr}});
    QCOMPARE(updated.status, 200);
    const ordered_json row = updated.json();
    QCOMPARE(row["VE01_PLATE"], "ZZ999ZZ");
    QCOMPARE(row["VE01_NAME"], "Furgone");
    QCOMPARE(row["VE01_GUID"], created["VE01_GUID"]);
    QCOMPARE(row["VE01_CREATION_DATE"], created["VE01_CREATION_DATE"]);
    QVERIFY(row["VE01_CHANGE_DATE"] != "2000-01-01T00:00:00.000"); // the service stamps the change
    // The PUT answer must be the full stored row, including columns the request did not mention.
    QCOMPARE(http.get(path).json(), row);

    const auto stamped = http.put(path, {{"VE01_CHANGE_DATE", "2024-01-02T03:04:05.000"}});
    QVERIFY(stamped.json()["VE01_CHANGE_DATE"] != "2024-01-02T03:04:05.000"); // a sent date gives way to the stamp
}

// The key column holds a word that keyIsChecked() turns into an actual key, since the real one is
// known only once the service runs.
void TestDataServiceRoutes::keyIsChecked_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key"); // "good", "none", "wrong", "prefix", "longer"
    QTest::addColumn<int>("status");
    QTest::newRow("good key") << QByteArray("GET") << "VE01_VEHICLES"
                              << "good" << 200;
    QTest::newRow("no key") << QByteArray("GET") << "VE01_VEHICLES"
                            << "none" << 401;
    QTest::newRow("wrong key") << QByteArray("GET") << "VE01_VEHICLES"
                               << "wrong" << 401;
    QTest::newRow("prefix of the key") << QByteArray("GET") << "VE01_VEHICLES"
                                       << "prefix" << 401;
    QTest::newRow("key and more") << QByteArray("GET") << "VE01_VEHICLES"
                                  << "longer" << 401;
    QTest::newRow("no key, by id") << QByteArray("GET") << "VE01_VEHICLES/1"
                                   << "none" << 401;
    // With a key this path gives 404. Getting 401 here shows that the key is checked before the
    // resource is looked up, so an answer without a key doesn't reveal which names exist.
    QTest::newRow("no key, unknown resource") << QByteArray("GET") << "XX01_NOTHING"
                                              << "none" << 401;
    // Also guarded by the row count in keyIsChecked(): a delete that ran and then answered 401
    // would be caught.
    QTest::newRow("no key, delete") << QByteArray("DELETE") << "VE01_VEHICLES/1"
                                    << "none" << 401;
    QTest::newRow("no key, images") << QByteArray("DELETE") << "IMAGES"
                                    << "none" << 401;
}

void TestDataServiceRoutes::keyIsChecked() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, key);
    QFETCH(int, status);
    TestDataService service(vehicleSeed());
    const QByteArray good = service.accessKey().toLatin1();
    QByteArray sent;
    // "none" matches no branch and leaves the key empty. "wrong" has the right length, so length
    // alone can't be what is compared, and "prefix" and "longer" differ from the good key by just
    // one character at the end.
    if (key == "good")
        sent = good;
    else if (key == "wrong")
        sent = QByteArray(good.size(), 'A');
    else if (key == "prefix")
        sent = good.left(good.size() - 1);
    else if (key == "longer")
        sent = good + "x";
    // Built without a key; the one under test is passed with the request itself.
    HttpProbe http(service.baseUrl());
    const auto result = http.send(method, kApi + path, {}, sent);
    QCOMPARE(result.status, status);
    QCOMPARE(service.rows("VE01_VEHICLES").size(), size_t(1));
}

// The request counts further down cover every request sent up to that point, so adding one above
// them means adjusting the numbers.
void TestDataServiceRoutes::faultsStallFailAndDrop() {
    TestDataService service(vehicleSeed());
    HttpProbe http(service.baseUrl(), service.accessKey());

    // A stalled answer does not hold up other requests of the same process.
    service.faults().stall("EN01_ENGAGEMENTS", 300);
    // start() returns without waiting for the answer, so the next request overlaps the stalled
    // one.
    QNetworkReply* stalled = http.start("GET", kApi + "EN01_ENGAGEMENTS");
    QCOMPARE(http.get(kApi + "VE01_VEHICLES").status, 200);
    // Holds as long as the vehicle request takes less than the 300 ms stall; if the service
    // handled one request at a time, the stalled one would be finished by now.
    QVERIFY(!stalled->isFinished());
    const auto late = HttpProbe::wait(stalled);
    QCOMPARE(late.status, 200);
    // Only vehicles were seeded, so the delayed answer is the normal empty list.
    QCOMPARE(late.body, QByteArray("[]"));

    service.faults().failWith("VE01_VEHICLES", 503);
    const auto failed = http.get(kApi + "VE01_VEHICLES?VE01_ID_CM01=1");
    QCOMPARE(failed.status, 503);
    QVERIFY(failed.json()["error"].is_string());
    QCOMPARE(http.get(kApi + "EN01_ENGAGEMENTS").status, 200); // other resources answer normally

    service.faults().dropConnection("IMAGES");
    const auto dropped = http.send("DELETE", kApi + "IMAGES", R"({"filePath":"/images/vehicles/1.jpg"})");
    // Status 0 stands for no HTTP answer at all, as opposed to the 503 above, which is a complete
    // one.
    QCOMPARE(dropped.status, 0);
    QVERIFY(dropped.error != QNetworkReply::NoError);

    // Faulty requests count too: one stalled and one normal request here, one normal and one
    // failed request for the vehicles below, which makes the 4 of the total.
    QCOMPARE(service.requestCount("EN01_ENGAGEMENTS"), 2);
    QCOMPARE(service.requestCount("VE01_VEHICLES"), 2);
    // The client may send the request again on a fresh connection after the drop.
    const int imageRequests = service.requestCount("IMAGES");
    QVERIFY(imageRequests >= 1);
    QCOMPARE(service.requestCount(), 4 + imageRequests);

    // Removes the 503 still set for the vehicles, so the same request succeeds again without a
    // restart.
    service.faults().clear();
    QCOMPARE(http.get(kApi + "VE01_VEHICLES").status, 200);
}

// Clients keep the address they were given, so a restart has to come back on the same port with
// the same rows.
void TestDataServiceRoutes::stopAndRestartKeepPortAndStore() {
    TestDataService service(vehicleSeed());
    HttpProbe http(service.baseUrl(), service.accessKey());
    const quint16 port = service.port();
    QVERIFY(port != 0);
    QCOMPARE(service.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(port));

    // Far longer than the stop takes, so the request is certainly still open when the service goes
    // down.
    service.faults().stall("VE01_VEHICLES", 5000);
    QNetworkReply* pending = http.start("GET", kApi + "VE01_VEHICLES");
    // Waits until the service has received the request. Stopping earlier could refuse the
    // connection instead of cutting an open one, which is the other case, checked below.
    QTRY_VERIFY_WITH_TIMEOUT(service.requestCount("VE01_VEHICLES") == 1, 30000);
    service.stop();
    const auto cut = HttpProbe::wait(pending); // the open connection is dropped, not answered
    QCOMPARE(cut.status, 0);
    const auto refused = http.get(kApi + "VE01_VEHICLES");
    QCOMPARE(refused.status, 0);
    // Once stopped, nothing listens on the port, so a new request is refused at once and doesn't
    // run into a timeout.
    QCOMPARE(refused.error, QNetworkReply::ConnectionRefusedError);

    // Cleared before the restart so that the GET that follows doesn't depend on the 5 second
    // stall.
    service.faults().clear();
    service.restart();
    QCOMPARE(service.port(), port);
    // The same probe still works because the base URL is unchanged, and the row comes from the
    // kept store, as nothing is seeded again.
    const auto back = http.get(kApi + "VE01_VEHICLES/1");
    QCOMPARE(back.status, 200);
    QCOMPARE(back.json()["VE01_NAME"], "Furgone");
}

// The keys are created once and survive later starts, while the addresses follow the running
// service.
void TestDataServiceRoutes::installationFileKeepsKeys() {
    TestDataService service;
    const QString file = service.service().installationFilePath();
    // True if none of the six group and other bits is set and the owner can still read the file.
    const auto ownerOnly = [](const QString& path) {
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        const auto permissions = QFile::permissions(path);
        return (permissions & others) == 0 && (permissions & QFileDevice::ReadOwner);
    };
    QVERIFY(ownerOnly(file));
    QVERIFY(QRegularExpression("^[A-Za-z0-9]{70}$").match(service.accessKey()).hasMatch());
    QVERIFY(QRegularExpression("^[A-Za-z]{12}$").match(service.scramblerKey()).hasMatch());
    // Two keys in a row must differ, which a fixed or constantly seeded generator would fail.
    QVERIFY(InstallationFile::generateAccessKey() != InstallationFile::generateAccessKey());

    const InstallationSettings settings = service.installationSettings();
    QCOMPARE(settings.dataServiceBase, service.baseUrl());
    QCOMPARE(settings.imageStoreBase, service.baseUrl());
    QCOMPARE(settings.accessKey, service.accessKey());
    QCOMPARE(settings.scramblerKey, service.scramblerKey());

    // Another start over the same folder on another address keeps the keys and rewrites the addresses.
    const QString key = service.accessKey();
    const QString scrambler = service.scramblerKey();
    // The first service is stopped before a second one opens the same folder.
    service.stop();
    DataService::Options options;
    options.dataDir = service.dataDir();
    // Port 0 lets the system choose a free port.
    options.port = 0;
    DataService again(options);
    again.start();
    // Makes the next checks meaningful: with an equal port, an address that was never rewritten
    // would look correct.
    QVERIFY(again.port() != service.port());
    QCOMPARE(again.accessKey(), key);
    QCOMPARE(again.scramblerKey(), scrambler);
    const InstallationSettings moved = InstallationSettings::loadFrom(file, [](const QString&) { return QString(); });
    QCOMPARE(moved.dataServiceBase, again.baseUrl());
    QCOMPARE(moved.accessKey, key);
    // Checked again because rewriting a file can reset its permissions.
    QVERIFY(ownerOnly(file));
}

void TestDataServiceRoutes::seedPlaceholdersAndEmptyStoreOnly() {
    // The day is passed in, so the result is fixed: 28 February 2024 plus 1 is the 29th, as 2024
    // is a leap year, and minus 2 is the 26th. Placeholders are replaced inside longer texts and
    // more than once per text, and numbers stay as they are.
    const ordered_json expanded = DataService::expandPlaceholders(
        {{"EN01", {{{"EN01_DATE_INI", "{today+1}T08:00:00.000"}, {"EN01_NOTE", "{today-2} e {today}"}, {"N", 3}}}}},
        QDate(2024, 2, 28));
    QCOMPARE(expanded["EN01"][0]["EN01_DATE_INI"], "2024-02-29T08:00:00.000");
    QCOMPARE(expanded["EN01"][0]["EN01_NOTE"], "2024-02-26 e 2024-02-28");
    QCOMPARE(expanded["EN01"][0]["N"], 3);

    TestDataService service(vehicleSeed());
    // Seeding is refused once the store holds rows; the count at the end shows that the refused
    // attempt added nothing.
    QVERIFY_THROWS_EXCEPTION(std::exception, service.service().seed(vehicleSeed()));
    // An unknown table prefix is an error even with an empty list of rows.
    QVERIFY_THROWS_EXCEPTION(std::exception, TestDataService({{"XX99", ordered_json::array()}}));
    QCOMPARE(service.rows("VE01_VEHICLES").size(), size_t(1));
}

void TestDataServiceRoutes::viewsAreReadOnly() {
    TestDataService service(engagementSeed());
    // Company 1 has A twice, B twice, C once and D once; company 2 has A once. That gives 4 rows
    // for company 1 and 2 rows with a TOTAL of 2. The view is created while the service runs and
    // must be served without a restart.
    service.exec("CREATE VIEW VIEW_TEST_TITLES AS SELECT EN01_ID_CM01, EN01_TITLE, COUNT(*) AS TOTAL "
                 "FROM EN01_ENGAGEMENTS GROUP BY EN01_ID_CM01, EN01_TITLE");
    HttpProbe http(service.baseUrl(), service.accessKey());
    const auto list = http.get(kApi + "VIEW_TEST_TITLES?EN01_ID_CM01=1&order_by=EN01_TITLE%20ASC");
    QCOMPARE(list.status, 200);
    QCOMPARE(list.json().size(), size_t(4));
    QCOMPARE(list.json()[0]["EN01_TITLE"], "A");
    // TOTAL is computed and has no table column behind it, yet it has to filter and be answered as
    // an integer.
    const auto counted = http.get(kApi + "VIEW_TEST_TITLES?TOTAL=2&order_by=EN01_TITLE%20ASC");
    QCOMPARE(counted.status, 200);
    QCOMPARE(counted.json().size(), size_t(2)); // A and B of company 1
    QVERIFY(counted.json()[0]["TOTAL"].is_number_integer());
    QCOMPARE(http.get(kApi + "VIEW_TEST_TITLES?NOPE=1").status, 400);
    // Writes give 405 and not 404: the view exists but accepts no changes.
    QCOMPARE(http.post(kApi + "VIEW_TEST_TITLES", {{"EN01_TITLE", "X"}}).status, 405);
    QCOMPARE(http.put(kApi + "VIEW_TEST_TITLES/1", {{"EN01_TITLE", "X"}}).status, 405);
    QCOMPARE(http.del(kApi + "VIEW_TEST_TITLES/1").status, 405);
}

void TestDataServiceRoutes::writesArrivingTogetherStayApart() {
    TestDataService service(vehicleSeed());
    HttpProbe http(service.baseUrl(), service.accessKey());
    // Sent at once over several connections, so that the service takes them in one pass and one commit; the
    // refused ones (an unknown column, a missing row) must leave the others whole.
    QList<QNetworkReply*> replies;
    QList<int> expected;
    for (int i = 0; i < 12; ++i) {
        // True for 3, 7 and 11, so three refused creates are spread among nine good ones.
        const bool bad = i % 4 == 3;
        const QByteArray body =
            bad ? R"({"CM03_NOPE":1})" : R"({"CM03_ID_CM01":1,"CM03_DAY":)" + QByteArray::number(i) + "}";
        replies << http.start("POST", kApi + "CM03_HOLIDAYS", body);
        expected << (bad ? 400 : 201);
    }
    replies << http.start("PUT", kApi + "VE01_VEHICLES/1", R"({"VE01_NAME":"Camion"})");
    expected << 200;
    replies << http.start("PUT", kApi + "VE01_VEHICLES/99", R"({"VE01_NAME":"Nessuno"})");
    expected << 404;
    replies << http.start("DELETE", kApi + "VE01_VEHICLES/98");
    expected << 404;
    QList<int> statuses;
    // Waits in the order of sending, whatever order the answers arrive in, so each status lines up
    // with its entry in expected.
    for (QNetworkReply* reply : replies)
        statuses << HttpProbe::wait(reply).status;
    QCOMPARE(statuses, expected);
    const auto holidays = http.get(kApi + "CM03_HOLIDAYS?order_by=CM03_DAY%20ASC");
    QList<int> days;
    for (const auto& row : holidays.json())
        days << row["CM03_DAY"].get<int>();
    // The days of the refused creates, 3, 7 and 11, are missing and the other nine are each stored
    // once. The extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(days, (QList<int>{0, 1, 2, 4, 5, 6, 8, 9, 10}));
    QCOMPARE(http.get(kApi + "VE01_VEHICLES/1").json()["VE01_NAME"], "Camion");
}

// Covers answers made from JSON, an answer sent from a file and an error, as a HEAD must match the
// GET in each of them.
void TestDataServiceRoutes::headAnswersAsGetWithoutBody_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("contentType");
    QTest::newRow("status") << QByteArray("/") << QByteArray("application/json; charset=utf-8");
    QTest::newRow("a row") << QByteArray("/api-new/v1/VE01_VEHICLES/4")
                           << QByteArray("application/json; charset=utf-8");
    QTest::newRow("a list") << QByteArray("/api-new/v1/VE01_VEHICLES?VE01_ID_CM01=1")
                            << QByteArray("application/json; charset=utf-8");
    QTest::newRow("a picture") << QByteArray("/images/vehicles/4.jpg") << QByteArray("image/jpeg");
    QTest::newRow("no route") << QByteArray("/nowhere") << QByteArray("application/json; charset=utf-8");
}

// HEAD then GET of the same target, pipelined on one connection: the first answer is the GET's status and header
// fields with no body, so the GET's answer follows its blank line at once.
void TestDataServiceRoutes::headAnswersAsGetWithoutBody() {
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, contentType);
    TestDataService service({{"VE01", {{{"VE01_ID", 4}, {"VE01_ID_CM01", 1}, {"VE01_NAME", "Furgone"}}}}});
    // The picture is written straight into the data folder, under the path by which it is
    // requested.
    const QString folder = service.dataDir() + QStringLiteral("/images/vehicles");
    QVERIFY(QDir().mkpath(folder));
    QFile picture(folder + QStringLiteral("/4.jpg"));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write(QByteArray(300 * 1024, 'j')); // larger than one piece of a body sent from its file
    // Closing flushes the buffered bytes; the file must be complete before the service reads its
    // size.
    picture.close();

    // Shared by both requests; the empty line at its end closes the head of each, as neither has a
    // body.
    const QByteArray head = "Host: t\r\nX-Api-Key: " + service.accessKey().toLatin1() + "\r\n\r\n";
    // A raw socket shows the exact bytes, including any that wrongly follow the HEAD answer.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, service.port());
    QVERIFY(socket.waitForConnected(30000));
    socket.write("HEAD " + target + " HTTP/1.1\r\n" + head + "GET " + target + " HTTP/1.1\r\n" + head);
    QByteArray in;
    // Finds a header field whatever its case. Splitting at the line feed leaves a carriage return
    // on the line, which trimmed() removes; a missing field gives an empty array, which converts
    // to length 0.
    const auto fieldOf = [](const QByteArray& answerHead, const QByteArray& name) {
        for (const QByteArray& line : answerHead.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        return QByteArray();
    };
    qsizetype firstEnd = -1;
    qsizetype secondEnd = -1;
    qint64 length = -1;
    // The condition runs again and again until it holds, so it appends what has arrived and
    // searches from the start each time. It ends only when both heads and the announced length of
    // the GET body are there.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            in += socket.readAll();
            firstEnd = in.indexOf("\r\n\r\n");
            if (firstEnd < 0)
                return false;
            // Starts right after the first blank line, so what lies between the two ends should be
            // the GET's head alone.
            secondEnd = in.indexOf("\r\n\r\n", firstEnd + 4);
            if (secondEnd < 0)
                return false;
            length = fieldOf(in.mid(firstEnd + 4, secondEnd - firstEnd - 4), "Content-Length").toLongLong();
            return in.size() >= secondEnd + 4 + length;
        }(),
        30000);
    const QByteArray headAnswer = in.left(firstEnd);
    const QByteArray getAnswer = in.mid(firstEnd + 4, secondEnd - firstEnd - 4);
    // If the HEAD had sent a body, that body would stand here before the status line.
    QVERIFY2(getAnswer.startsWith("HTTP/1.1 "), getAnswer.left(80).constData());
    // Twelve characters cover the version and the three-digit status, as in "HTTP/1.1 200".
    QCOMPARE(headAnswer.left(12), getAnswer.left(12)); // the same status
    QCOMPARE(fieldOf(headAnswer, "Content-Type"), contentType);
    QCOMPARE(fieldOf(headAnswer, "Content-Type"), fieldOf(getAnswer, "Content-Type"));
    // The HEAD announces the size the GET really sends, not 0 for its own missing body.
    QCOMPARE(fieldOf(headAnswer, "Content-Length").toLongLong(), length);
    QCOMPARE(qint64(in.size()), secondEnd + 4 + length); // nothing after the GET's body: the HEAD sent none
    // Without this, two equal error answers would pass the comparisons above.
    if (target != "/nowhere")
        QCOMPARE(headAnswer.left(12), QByteArray("HTTP/1.1 200"));
    if (target.startsWith("/images/"))
        QCOMPARE(length, qint64(300 * 1024));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDataServiceRoutes)
#include "tst_data_service.moc"
