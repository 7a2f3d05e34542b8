// Records made straight from the cache's columns against the same rows read as JSON and then fromJson: the same
// values (dates keeping local against UTC) and, for a row that does not build, the same failure.
#include "core/api/app_exception.h"
#include "core/database/database_helper.h"
#include "data/models/employee.h"
#include "data/models/engagement.h"
#include "data/models/link_engagement_vehicle.h"
#include "data/models/vehicle.h"
#include "support/await_task.h"
#include "support/temp_store.h"

#include <QTest>

#include <ctime>

using Json = nlohmann::ordered_json;

namespace {

// Each value a column of the table may hold, and some it should not.
Json engagementRows() {
    Json rows = Json::array();
    rows.push_back(Json{{"EN01_ID", 1},
                        {"EN01_ID_CM01", 4},
                        {"EN01_TITLE", "Trasloco \"€\" Città\n"},
                        {"EN01_DATE_INI", "2024-03-05T08:30:00.000"},
                        {"EN01_DATE_END", "2024-03-05T10:00:00.000Z"},
                        {"EN01_DEST_NAME", ""},
                        {"EN01_ISDELETED", false},
                        {"EN01_COLOR_ENG", "&h00ff0000"},
                        {"EN01_ID_DUPLICA", 7}});
    // Every optional column NULL.
    rows.push_back(Json{{"EN01_ID", 2}, {"EN01_ID_CM01", 4}});
    rows.push_back(Json{{"EN01_ID", 3},
                        {"EN01_ID_CM01", 4},
                        {"EN01_DATE_INI", "2024-03-31T01:30:00+02:00"},
                        {"EN01_DATE_END", "20240331 0330"},
                        {"EN01_CREATION_DATE", "2024-01-01 12:00:00,5z"},
                        {"EN01_ISDELETED", true},
                        {"EN01_ID_DUPLICA", 0}});
    // Numbers of other kinds: a real id and series, a flag of 2, a flag as text, a real flag of 1; texts for numbers.
    rows.push_back(Json{
        {"EN01_ID", 4}, {"EN01_ID_CM01", 4.75}, {"EN01_ISDELETED", 2}, {"EN01_ID_DUPLICA", -3.5}, {"EN01_TITLE", 12}});
    rows.push_back(Json{{"EN01_ID", 5}, {"EN01_ID_CM01", 4}, {"EN01_ISDELETED", "sì"}, {"EN01_TITLE", 2.5}});
    rows.push_back(Json{{"EN01_ID", 6},
                        {"EN01_ID_CM01", 4},
                        {"EN01_ISDELETED", 1.0},
                        {"EN01_GUID", "a-b"},
                        {"EN01_CHANGE_DATE", "2024-03-05T08:30:00.250\n"}});
    // Rows that do not build: a date that is no date, a company that is text, a company missing, a huge series.
    rows.push_back(Json{{"EN01_ID", 7}, {"EN01_ID_CM01", 4}, {"EN01_DATE_INI", "5 marzo"}});
    // Its message counts characters, not bytes.
    rows.push_back(Json{{"EN01_ID", 11}, {"EN01_ID_CM01", 4}, {"EN01_DATE_END", "5 març 2024"}});
    rows.push_back(Json{{"EN01_ID", 8}, {"EN01_ID_CM01", "quattro"}});
    rows.push_back(Json{{"EN01_ID", 9}});
    rows.push_back(Json{{"EN01_ID", 10}, {"EN01_ID_CM01", 4}, {"EN01_ID_DUPLICA", 1e12}});
    return rows;
}

Json linkRows() {
    Json rows = Json::array();
    rows.push_back(Json{{"LK02_ID", 1},
                        {"LK02_ID_CM01", 1},
                        {"LK02_ID_EN01", 100},
                        {"LK02_ID_VE01", 4},
                        {"LK02_CREATION_DATE", "2024-03-05T08:30:00.000Z"},
                        {"LK02_CHANGE_DATE", "2024-03-05T08:30:00.000"},
                        {"LK02_GUID", "g"},
                        {"LK02_ISDELETED", 0}});
    rows.push_back(Json{{"LK02_ID", 2}, {"LK02_ID_CM01", 1}, {"LK02_ID_EN01", 100.9}, {"LK02_ID_VE01", 5}});
    rows.push_back(Json{{"LK02_ID", 3}, {"LK02_ID_CM01", 1}, {"LK02_ID_EN01", 101}, {"LK02_ISDELETED", true}});
    rows.push_back(Json{{"LK02_ID", 4}, {"LK02_ID_CM01", 1}, {"LK02_ID_EN01", "cento"}, {"LK02_ID_VE01", 5}});
    return rows;
}

// Registers' rows: every kind of their columns (flags, dates, counts, texts), the columns the cache does not keep,
// and rows that do not build.
Json vehicleRows() {
    Json rows = Json::array();
    rows.push_back(Json{{"VE01_ID", 1},
                        {"VE01_ID_CM01", 4},
                        {"VE01_NAME", "Iveco \"Daily\" €"},
                        {"VE01_PLATE", "AB123CD"},
                        {"VE01_DATE_NEXT_REV", "2025-03-05T00:00:00.000"},
                        {"VE01_ALERT_NEXT_REV", 1},
                        {"VE01_ALERT_DAYS_BEF_REV", 30},
                        {"VE01_ISDELETED", 0},
                        {"VE01_ISACTIVE", 1},
                        {"VE01_POSITION", 3},
                        {"VE01_DATE_NEXT_BOLLO", "2025-01-01T00:00:00.000"},
                        {"VE01_IMG_EXT", "jpg"},
                        {"VE01_ID_CM02", 2}});
    rows.push_back(Json{{"VE01_ID", 2}, {"VE01_ID_CM01", 4}});
    rows.push_back(Json{{"VE01_ID", 3},
                        {"VE01_ID_CM01", 4},
                        {"VE01_ISACTIVE", true},
                        {"VE01_ALERT_NEXT_ISPESL", 2},
                        {"VE01_POSITION", 1.5},
                        {"VE01_CHANGE_DATE", "2024-03-31T01:30:00+02:00"}});
    rows.push_back(Json{{"VE01_ID", 4}, {"VE01_ID_CM01", 4}, {"VE01_ISACTIVE", "sì"}, {"VE01_NAME", 12}});
    rows.push_back(Json{{"VE01_ID", 5}, {"VE01_ID_CM01", 4}, {"VE01_DATE_LAST_REV", "5 marzo"}});
    rows.push_back(Json{{"VE01_ID", 6}, {"VE01_ID_CM01", "quattro"}});
    rows.push_back(Json{{"VE01_ID", 7}});
    return rows;
}

Json employeeRows() {
    Json rows = Json::array();
    rows.push_back(Json{{"EM01_ID", 1},
                        {"EM01_ID_CM01", 4},
                        {"EM01_MOBILE_PHONE", "3331112222"},
                        {"EM01_PASSWORD", "hash"},
                        {"EM01_ISACTIVE", 1},
                        {"EM01_ISADMIN", 0},
                        {"EM01_SURNAME", "Rossi"},
                        {"EM01_NAME", "Mario Ünal"},
                        {"EM01_HIDDEN", 0},
                        {"EM01_POSITION", 2},
                        {"EM01_DATE_NEXT_LICENSE", "2026-03-05T00:00:00.000Z"},
                        {"EM01_ALERT_DAYS_BEF_MEDICAL", 15},
                        {"EM01_LAST_LOGIN_DATE", "2024-03-05 08:30:00"},
                        {"EM01_ID_CM02", 0}});
    rows.push_back(Json{{"EM01_ID", 2}, {"EM01_ID_CM01", 4}});
    rows.push_back(Json{{"EM01_ID", 3}, {"EM01_ID_CM01", 4}, {"EM01_ISADMIN", true}, {"EM01_HIDDEN", 2.0}});
    rows.push_back(Json{{"EM01_ID", 4}, {"EM01_ID_CM01", 4}, {"EM01_DATE_NEXT_MEDICAL", "domani"}});
    rows.push_back(Json{{"EM01_ID", 5}, {"EM01_ID_CM01", 4.5}, {"EM01_NAME", 2.5}});
    rows.push_back(Json{{"EM01_ID", 6}});
    return rows;
}

QString dateKind(const std::optional<QDateTime>& value) {
    return value ? QString::number(int(value->timeSpec())) + QLatin1Char(' ') + value->toString(Qt::ISODateWithMs)
                 : QStringLiteral("none");
}

// A record as text: its JSON and its dates' kinds.
QString described(const Engagement& engagement) {
    return QString::fromStdString(engagement.toJson().dump()) + dateKind(engagement.dateIni) +
           dateKind(engagement.dateEnd) + dateKind(engagement.creationDate);
}

QString described(const LinkEngagementVehicle& link) {
    return QString::fromStdString(link.toJson().dump()) + dateKind(link.creationDate) + dateKind(link.changeDate);
}

QString described(const Vehicle& vehicle) {
    return QString::fromStdString(vehicle.toJson().dump()) + dateKind(vehicle.dateNextRevision) +
           dateKind(vehicle.changeDate);
}

QString described(const Employee& employee) {
    return QString::fromStdString(employee.toJson().dump()) + dateKind(employee.dateNextLicense) +
           dateKind(employee.lastLoginDate);
}

// The table's rows read both ways, as texts: (records, failures) through JSON and (records, failures) from columns.
template <class Record> std::pair<QStringList, QStringList> viaJson(DatabaseHelper& helper, const QString& table) {
    QStringList records, failures;
    for (const Json& row : awaitTask(helper.query(table, {}, {}, "1 ASC"))) {
        try {
            records << described(Record::fromJson(row));
        } catch (const std::exception&) {
            failures << QString::fromStdString(row.dump()) + AppException::describe(std::current_exception());
        }
    }
    return {records, failures};
}

template <class Record> std::pair<QStringList, QStringList> viaColumns(DatabaseHelper& helper, const QString& table) {
    const CachedRecords<Record> read = awaitTask(helper.records<Record>(table, {}, {}, "1 ASC"));
    QStringList records, failures;
    for (const Record& record : read.records)
        records << described(record);
    for (const auto& [row, failure] : read.unbuilt)
        failures << QString::fromStdString(row.dump()) + AppException::describe(failure);
    return {records, failures};
}

// The rows read both ways from the cache's table: the same records and the same failures, as many as given.
template <class Record>
void sameBothWays(DatabaseHelper& helper, const QString& table, const Json& rows, qsizetype built, qsizetype unbuilt) {
    awaitTask(helper.batchInsert(table, rows));
    const auto json = viaJson<Record>(helper, table);
    const auto columns = viaColumns<Record>(helper, table);
    QCOMPARE(columns.first, json.first);
    QCOMPARE(columns.second, json.second);
    QCOMPARE(json.first.size(), built);
    QCOMPARE(json.second.size(), unbuilt);
}

} // namespace

class TestCacheRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        qputenv("TZ", "Europe/Rome");
        tzset();
    }
    void engagementsReadBothWaysAreEqual();
    void linksReadBothWaysAreEqual();
    void longReadsBuildAsShortOnes_data();
    void longReadsBuildAsShortOnes();
    void registersReadBothWaysAreEqual();
};

void TestCacheRecords::engagementsReadBothWaysAreEqual() {
    TempStore dir;
    DatabaseHelper helper(dir.filePath("flottaxis_cache.db"));
    sameBothWays<Engagement>(helper, "EN01_ENGAGEMENTS", engagementRows(), 6, 5);
    if (QTest::currentTestFailed())
        return;

    const CachedRecords<Engagement> read = awaitTask(helper.records<Engagement>("EN01_ENGAGEMENTS", {}, {}, "1 ASC"));
    QVERIFY(read.first.has_value());
    QCOMPARE(*read.first, awaitTask(helper.query("EN01_ENGAGEMENTS", {}, {}, "1 ASC"))[0]);
    // The kinds the rows were meant to carry reached the records.
    QCOMPARE(read.records[0].dateIni->timeSpec(), Qt::LocalTime);
    QCOMPARE(read.records[0].dateEnd->timeSpec(), Qt::UTC);
    QCOMPARE(read.records[2].isDeleted, std::optional<bool>(true));
    QCOMPARE(read.records[3].isDeleted, std::optional<bool>(false));
    QCOMPARE(read.records[3].companyId, 4);
    QVERIFY(!read.records[1].title.has_value());
}

void TestCacheRecords::linksReadBothWaysAreEqual() {
    TempStore dir;
    DatabaseHelper helper(dir.filePath("flottaxis_cache.db"));
    sameBothWays<LinkEngagementVehicle>(helper, "LK02_LINKS_EN01_VE01", linkRows(), 2, 2);
}

void TestCacheRecords::longReadsBuildAsShortOnes_data() {
    QTest::addColumn<int>("copies");
    // Eleven rows to a copy, five of which do not build: so failures fall among the first rows, at the edges of
    // the later rows' chunks and in the last, short one.
    QTest::newRow("short") << 40;
    QTest::newRow("just past the rows built in place") << 47;
    QTest::newRow("several chunks and a short last one") << 330;
}

// A long read's rows come out as a short read's do: every record, in order, and every failure, in order, each with
// its own row.
void TestCacheRecords::longReadsBuildAsShortOnes() {
    QFETCH(int, copies);
    const Json once = engagementRows();
    Json rows = Json::array();
    for (int copy = 0; copy < copies; ++copy)
        for (Json row : once) {
            row["EN01_ID"] = copy * 100 + row["EN01_ID"].get<int>();
            rows.push_back(std::move(row));
        }
    TempStore dir;
    DatabaseHelper helper(dir.filePath("flottaxis_cache.db"));
    sameBothWays<Engagement>(helper, "EN01_ENGAGEMENTS", rows, 6 * copies, 5 * copies);
    const CachedRecords<Engagement> read = awaitTask(helper.records<Engagement>("EN01_ENGAGEMENTS", {}, {}, "1 ASC"));
    QVERIFY(read.first.has_value());
    QCOMPARE(*read.first, awaitTask(helper.query("EN01_ENGAGEMENTS", {}, {}, "1 ASC"))[0]);
}

void TestCacheRecords::registersReadBothWaysAreEqual() {
    TempStore dir;
    DatabaseHelper helper(dir.filePath("flottaxis_cache.db"));
    sameBothWays<Vehicle>(helper, "VE01_VEHICLES", vehicleRows(), 4, 3);
    sameBothWays<Employee>(helper, "EM01_EMPLOYEES", employeeRows(), 5, 1);
}

QTEST_GUILESS_MAIN(TestCacheRecords)
#include "tst_cache_records.moc"
