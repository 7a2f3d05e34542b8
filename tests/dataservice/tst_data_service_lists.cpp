// List answers at board scale: long membership lists, date windows over an index, and bodies written straight from
// the rows that keep every byte of the JSON tree's text.
#include "data_store.h"
#include "query_translator.h"
#include "support/http_probe.h"
#include "support/test_data_service.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <algorithm>
#include <set>

using nlohmann::ordered_json;

namespace {

const QString kApi = QStringLiteral("/api-new/v1/");

// The rows of a SELECT as the service encoded them before: Qt's values into a JSON tree, then its text.
std::string treeText(DataStore& store, const QString& sql) {
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    if (!query.exec(sql))
        qFatal("reference query failed");
    const QSqlRecord record = query.record();
    ordered_json rows = ordered_json::array();
    while (query.next()) {
        ordered_json row = ordered_json::object();
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = query.value(i);
            const std::string name = record.fieldName(i).toStdString();
            if (value.isNull())
                row.emplace(name, nullptr);
            else if (value.typeId() == QMetaType::LongLong)
                row.emplace(name, value.toLongLong());
            else if (value.typeId() == QMetaType::Double)
                row.emplace(name, value.toDouble());
            else
                row.emplace(name, value.toString().toStdString());
        }
        rows.push_back(std::move(row));
    }
    return rows.dump();
}

std::set<qlonglong> ids(const std::string& body, const char* key) {
    std::set<qlonglong> found;
    for (const auto& row : ordered_json::parse(body))
        found.insert(row[key].get<qlonglong>());
    return found;
}

} // namespace

class TestDataServiceLists : public QObject {
    Q_OBJECT

private slots:
    void goldenBody();
    void bodiesMatchTheTreeText_data();
    void bodiesMatchTheTreeText();
    void longMembershipLists();
    void sameReadAsItsTableGrowsAndShrinks();
    void dateWindowsOverBothFormsUseTheIndex_data();
    void dateWindowsOverBothFormsUseTheIndex();
};

// One fixed answer, byte for byte: key order, integer and real kinds ("10.0"), nulls, escapes and UTF-8.
void TestDataServiceLists::goldenBody() {
    TestDataService service({{"VE01",
                              {{{"VE01_ID", 3},
                                {"VE01_ID_CM01", 1},
                                {"VE01_NAME", "Gru \"grande\"\n\tà€"},
                                {"VE01_PLATE", "AB123CD"},
                                {"VE01_ALERT_NEXT_REV", 1},
                                {"VE01_GUID", "g-3"},
                                {"VE01_CREATION_DATE", "2024-05-10T08:00:00.000"},
                                {"VE01_CHANGE_DATE", "2024-05-10 08:00:00"},
                                {"VE01_ISDELETED", 0},
                                {"VE01_POSITION", 10.0}},
                               {{"VE01_ID", 4},
                                {"VE01_ID_CM01", 1},
                                {"VE01_NAME", "a\\b/\x01"},
                                {"VE01_GUID", "g-4"},
                                {"VE01_CREATION_DATE", "2024-05-10T08:00:00.000"},
                                {"VE01_CHANGE_DATE", "2024-05-10T08:00:00.000"},
                                {"VE01_POSITION", 0.1}}}}});
    HttpProbe http(service.baseUrl(), service.accessKey());
    const auto result = http.get(kApi + "VE01_VEHICLES?VE01_ID_CM01=1&order_by=VE01_ID%20ASC");
    QCOMPARE(result.status, 200);
    const QByteArray golden =
        R"([{"VE01_ID":3,"VE01_ID_CM01":1,"VE01_NAME":"Gru \"grande\"\n\tà€","VE01_SERIAL":null,"VE01_PLATE":"A)"
        R"(B123CD","VE01_TYPE":null,"VE01_DATE_LAST_REV":null,"VE01_DATE_NEXT_REV":null,"VE01_ALERT_NEXT_REV":1)"
        R"(,"VE01_ALERT_DAYS_BEF_REV":null,"VE01_CREATION_DATE":"2024-05-10T08:00:00.000","VE01_CHANGE_DATE":"2)"
        R"(024-05-10 08:00:00","VE01_GUID":"g-3","VE01_ISDELETED":0,"VE01_ISACTIVE":null,"VE01_POSITION":10.0,")"
        R"(VE01_DATE_NEXT_ISPESL":null,"VE01_DATE_LAST_ISPESL":null,"VE01_ALERT_NEXT_ISPESL":0,"VE01_ALERT_DAYS)"
        R"(_BEF_ISPESL":null,"VE01_DATE_NEXT_BOLLO":null,"VE01_DATE_LAST_BOLLO":null,"VE01_ALERT_NEXT_BOLLO":0,)"
        R"("VE01_ALERT_DAYS_BEF_BOLLO":null,"VE01_DATE_NEXT_INSURANCE":null,"VE01_DATE_LAST_INSURANCE":null,"VE)"
        R"(01_ALERT_NEXT_INSURANCE":0,"VE01_ALERT_DAYS_BEF_INSURANCE":null,"VE01_IMG_EXT":null,"VE01_ID_CM02":n)"
        R"(ull},{"VE01_ID":4,"VE01_ID_CM01":1,"VE01_NAME":"a\\b/\u0001","VE01_SERIAL":null,"VE01_PLATE":null,"V)"
        R"(E01_TYPE":null,"VE01_DATE_LAST_REV":null,"VE01_DATE_NEXT_REV":null,"VE01_ALERT_NEXT_REV":0,"VE01_ALE)"
        R"(RT_DAYS_BEF_REV":null,"VE01_CREATION_DATE":"2024-05-10T08:00:00.000","VE01_CHANGE_DATE":"2024-05-10T)"
        R"(08:00:00.000","VE01_GUID":"g-4","VE01_ISDELETED":0,"VE01_ISACTIVE":null,"VE01_POSITION":0.1,"VE01_DA)"
        R"(TE_NEXT_ISPESL":null,"VE01_DATE_LAST_ISPESL":null,"VE01_ALERT_NEXT_ISPESL":0,"VE01_ALERT_DAYS_BEF_IS)"
        R"(PESL":null,"VE01_DATE_NEXT_BOLLO":null,"VE01_DATE_LAST_BOLLO":null,"VE01_ALERT_NEXT_BOLLO":0,"VE01_A)"
        R"(LERT_DAYS_BEF_BOLLO":null,"VE01_DATE_NEXT_INSURANCE":null,"VE01_DATE_LAST_INSURANCE":null,"VE01_ALER)"
        R"(T_NEXT_INSURANCE":0,"VE01_ALERT_DAYS_BEF_INSURANCE":null,"VE01_IMG_EXT":null,"VE01_ID_CM02":null}])";
    QCOMPARE(result.body, golden);
    // The golden text is the tree's text of the same rows.
    QCOMPARE(golden.toStdString(), treeText(service.service().store(),
                                            "SELECT * FROM VE01_VEHICLES WHERE VE01_ID_CM01 = 1 ORDER BY VE01_ID"));
    const auto one = http.get(kApi + "VE01_VEHICLES/3");
    QCOMPARE(one.status, 200);
    QCOMPARE(one.body, golden.mid(1, golden.indexOf("},{")));
}

// Values written by other clients (any kind in any column, every control character, text that is not UTF-8)
// come out as the tree wrote them.
void TestDataServiceLists::bodiesMatchTheTreeText_data() {
    QTest::addColumn<QString>("values");
    QTest::newRow("numbers") << "(1, 1, -9007199254740991, 1e300, 12.5), (2, 1, 0, -0.0, 3.0e-7), "
                                "(3, 1, 9223372036854775807, 123456789012345680000.0, 1e16)";
    QTest::newRow("kinds in other columns") << "(1, 1, 'text in an integer', 7, 'x'), (2, 1, NULL, '', 2.5)";
    QTest::newRow("control characters") << "(1, 1, 1, char(0, 1, 8, 9, 10, 12, 13, 31, 34, 47, 92, 127, 128, 8232), 0)";
    // Texts longer than a word, each with one escape or multi-byte sequence, at offsets inside and across the
    // eight-byte words they are scanned in.
    QTest::newRow("escapes across words")
        << "(1, 1, 1, 'abc\"efghijklmnop', 'abcdefghijkl\\nop'), "
           "(2, 1, 1, 'abcdefg' || char(9) || 'ijklmnop', 'abcdefgh' || char(31) || 'jklmnopq'), "
           "(3, 1, 1, 'abcdefghijklmnop' || char(34), char(127) || 'bcdefghijklmnopq')";
    QTest::newRow("UTF-8 across words")
        << "(1, 1, 1, 'abcdefgà', 'abcdefghijklmno€'), (2, 1, 1, 'abcdefgh😀ijklmnop', 'é'), "
           "(3, 1, 1, 'abcdefghijklmnopqrstuvwxyz0123456789', 'abcdefg' || char(8232))";
    QTest::newRow("not UTF-8 after a plain word")
        << "(1, 1, 1, CAST(X'414243444546474849FF' AS TEXT), CAST(X'41424344454647C3' AS TEXT))";
    QTest::newRow("not UTF-8") << "(1, 1, 1, CAST(X'41C328FF' AS TEXT), CAST(X'EDA080' AS TEXT)), "
                                  "(2, 1, 1, CAST(X'F4908080' AS TEXT), CAST(X'E282' AS TEXT))";
}

void TestDataServiceLists::bodiesMatchTheTreeText() {
    QFETCH(QString, values);
    TestDataService service;
    service.exec("INSERT INTO VE01_VEHICLES (VE01_ID, VE01_ID_CM01, VE01_ALERT_NEXT_REV, VE01_NAME, VE01_POSITION) "
                 "VALUES " +
                 values);
    DataStore& store = service.service().store();
    const std::string body = store.list(*store.resource("VE01_VEHICLES"), "VE01_ID_CM01=1&order_by=VE01_ID");
    QCOMPARE(QByteArray::fromStdString(body),
             QByteArray::fromStdString(treeText(store, "SELECT * FROM VE01_VEHICLES ORDER BY VE01_ID")));
}

// A long list is one bound value: every listed row and no other, whatever the count.
void TestDataServiceLists::longMembershipLists() {
    TestDataService service;
    service.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                 "INSERT INTO LK01_LINKS_EN01_EM01 (LK01_ID, LK01_ID_CM01, LK01_ID_EN01, LK01_ID_EM01, "
                 "LK01_ISDELETED) SELECT i, 1 + (i % 40 = 0), i, i % 7, 0 FROM n");
    DataStore& store = service.service().store();
    const ResourceInfo& links = *store.resource("LK01_LINKS_EN01_EM01");
    QByteArray list;
    std::set<qlonglong> expected;
    for (int id = 2; id <= 40000; id += 2) { // 20,000 ids, a quarter of them beyond the table
        list += (list.isEmpty() ? "" : ",") + QByteArray::number(id);
        if (id <= 30000 && id % 40 != 0)
            expected.insert(id);
    }
    const std::string body = store.list(links, "LK01_ID_CM01=1&LK01_ID_EN01_in=" + list);
    QCOMPARE(ids(body, "LK01_ID_EN01"), expected);

    // Text columns compare as text, and the list's encoded commas and blanks are read as ever.
    const std::string texts = store.list(links, "LK01_ID_CM01=1&LK01_GUID_in=a%2C%20b");
    QCOMPARE(texts, std::string("[]"));
    const std::string none = store.list(links, "LK01_ID_EN01_in=");
    QCOMPARE(none, std::string("[]"));
}

// A read is written into a buffer of its last answer's size: an answer past that size, one far below it and an
// empty one keep every byte.
void TestDataServiceLists::sameReadAsItsTableGrowsAndShrinks() {
    TestDataService service;
    DataStore& store = service.service().store();
    // Looked up at each read: a statement run by hand reloads the store's resources.
    const auto read = [&] { return store.list(*store.resource("VE01_VEHICLES"), "VE01_ID_CM01=1&order_by=VE01_ID"); };
    const auto insert = [&](int from, int to) {
        service.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                                    "INSERT INTO VE01_VEHICLES (VE01_ID, VE01_ID_CM01, VE01_NAME, VE01_POSITION) "
                                    "SELECT i, 1, 'Furgone ' || i || char(10) || 'due', i * 0.5 FROM n")
                         .arg(from)
                         .arg(to));
    };
    const QString reference = QStringLiteral("SELECT * FROM VE01_VEHICLES WHERE VE01_ID_CM01 = 1 ORDER BY VE01_ID");
    insert(1, 2000);
    QCOMPARE(read(), treeText(store, reference));
    insert(2001, 6000);
    QCOMPARE(read(), treeText(store, reference));
    service.exec(QStringLiteral("DELETE FROM VE01_VEHICLES WHERE VE01_ID > 30"));
    QCOMPARE(read(), treeText(store, reference));
    service.exec(QStringLiteral("DELETE FROM VE01_VEHICLES"));
    QCOMPARE(read(), std::string("[]"));
    insert(1, 3);
    QCOMPARE(read(), treeText(store, reference));
}

// Stored starts in the blank form and the ISO form fall in the same windows, and the window is a range of the
// index on the company and the normalised start.
void TestDataServiceLists::dateWindowsOverBothFormsUseTheIndex_data() {
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QList<qlonglong>>("expected");
    QTest::newRow("between days") << QByteArray("EN01_DATE_INI_between=2024-05-10,2024-05-11")
                                  << QList<qlonglong>{2, 3, 4, 5, 6, 7};
    QTest::newRow("between times") << QByteArray("EN01_DATE_INI_between=2024-05-10T09:00:00,2024-05-11%2010:00:00")
                                   << QList<qlonglong>{4, 5, 6};
    QTest::newRow("after") << QByteArray("EN01_DATE_INI_gt=2024-05-11%2008:00:00") << QList<qlonglong>{6, 7, 8};
}

void TestDataServiceLists::dateWindowsOverBothFormsUseTheIndex() {
    QFETCH(QByteArray, query);
    QFETCH(QList<qlonglong>, expected);
    TestDataService service;
    service.exec("INSERT INTO EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_DATE_INI, EN01_ISDELETED) VALUES "
                 "(1, 1, '2024-05-09 23:59:59', 0), (2, 1, '2024-05-10T00:00:00.000', 0), "
                 "(3, 1, '2024-05-10 08:30:00', 0), (4, 1, '2024-05-10T09:30:00.000', 0), "
                 "(5, 1, '2024-05-11 07:00:00', 0), (6, 1, '2024-05-11T09:59:59.999', 0), "
                 "(7, 1, '2024-05-11 23:59:59', 0), (8, 1, '2024-05-12T00:00:00.000', 0), "
                 "(9, 2, '2024-05-10 10:00:00', 0)");
    DataStore& store = service.service().store();
    const ResourceInfo& engagements = *store.resource("EN01_ENGAGEMENTS");
    const QByteArray full = "EN01_ID_CM01=1&EN01_ISDELETED=0&" + query + "&order_by=EN01_DATE_INI%20ASC";
    const ordered_json rows = ordered_json::parse(store.list(engagements, full));
    QList<qlonglong> found;
    for (const auto& row : rows)
        found << row["EN01_ID"].get<qlonglong>();
    std::sort(found.begin(), found.end());
    QCOMPARE(found, expected);
    // The stored text is left as it was written.
    for (const auto& row : rows)
        if (row["EN01_ID"] == 3)
            QCOMPARE(row["EN01_DATE_INI"].get<std::string>(), std::string("2024-05-10 08:30:00"));

    const QueryTranslator::Result clauses = QueryTranslator::translate(engagements, full);
    QSqlQuery plan(store.database());
    QVERIFY(plan.prepare("EXPLAIN QUERY PLAN SELECT * FROM EN01_ENGAGEMENTS" + clauses.where + clauses.orderBy));
    for (const QVariant& value : clauses.values)
        plan.addBindValue(value);
    QVERIFY(plan.exec());
    QStringList steps;
    while (plan.next())
        steps << plan.value(3).toString();
    QVERIFY2(steps.join('\n').contains(QRegularExpression("USING INDEX EN01_BY_COMPANY_START \\(EN01_ID_CM01=\\? AND "
                                                          "<expr>[><]\\?")),
             qPrintable(steps.join('\n')));
}

QTEST_GUILESS_MAIN(TestDataServiceLists)
#include "tst_data_service_lists.moc"
