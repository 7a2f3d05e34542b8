/*
 * Checks which operators and vehicles are already booked in a requested time span, by calling
 * checkResourceConflicts and reducing its result to "resource:engagement" strings. Most tests run
 * against a seeded service; two others put a ScriptedService in front, which returns fixed bodies
 * to exercise the reading of JSON and its error messages. The check works in stages that the
 * request counts make visible: candidate engagements first, then their links, then the records of
 * the busy resources. A stage with nothing to look up sends no request. The last test switches the
 * process time zone, so its steps must keep their order.
 */
#include "data/repositories/conflict_repository.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/raw_http_server.h"
#include "support/repository_fixture.h"

#include <QScopeGuard>
#include <QTest>

#include <ctime>

using Json = nlohmann::ordered_json;

namespace {

// Builds an engagement whose dates are local times without an offset. A null end gives an
// engagement without an end, stored as JSON null and not as a missing key.
Json engagementRow(int id, int company, const char* ini, const char* end, int deleted = 0) {
    Json row = {{"EN01_ID", id},
                {"EN01_ID_CM01", company},
                {"EN01_DATE_INI", ini},
                {"EN01_DATE_END", nullptr},
                {"EN01_ISDELETED", deleted}};
    // The null is set first and replaced only here, because making a JSON string from a null char
    // pointer would be undefined behaviour.
    if (end)
        row["EN01_DATE_END"] = end;
    return row;
}

// Operators always belong to company 4, even operator 10, who is also linked to engagement 6 of
// company 5.
Json employeeRow(int id) {
    return {
        {"EM01_ID", id}, {"EM01_ID_CM01", 4}, {"EM01_NAME", "Operatore " + std::to_string(id)}, {"EM01_ISDELETED", 0}};
}

Json vehicleRow(int id) {
    return {{"VE01_ID", id}, {"VE01_ID_CM01", 4}, {"VE01_NAME", "Mezzo " + std::to_string(id)}, {"VE01_ISDELETED", 0}};
}

// 1: 10 May 10-12, operator 10, vehicle 20
// 2: 9 May 08:00 to 11 May 18:00, operator 11
// 3: 1 May to 20 May (started long before), vehicle 21
// 4: deleted, 10 May 10-12, operator 12
// 5: 10 May 10-12, a deleted link to operator 12 and vehicle 21
// 6: another company, 10 May 10-12, operator 10
// 7: no end, 10 May 13:00, operator 12
Json conflictSeed() {
    // The arguments of linkRow are the table, link id, company, engagement, resource and an
    // optional deleted flag. So ("LK01", 4, 4, 5, 12, 1) is link 4 of company 4, tying engagement
    // 5 to operator 12, deleted.
    return {{"EN01", Json::array({engagementRow(1, 4, "2024-05-10T10:00:00.000", "2024-05-10T12:00:00.000"),
                                  engagementRow(2, 4, "2024-05-09T08:00:00.000", "2024-05-11T18:00:00.000"),
                                  engagementRow(3, 4, "2024-05-01T08:00:00.000", "2024-05-20T18:00:00.000"),
                                  engagementRow(4, 4, "2024-05-10T10:00:00.000", "2024-05-10T12:00:00.000", 1),
                                  engagementRow(5, 4, "2024-05-10T10:00:00.000", "2024-05-10T12:00:00.000"),
                                  engagementRow(6, 5, "2024-05-10T10:00:00.000", "2024-05-10T12:00:00.000"),
                                  engagementRow(7, 4, "2024-05-10T13:00:00.000", nullptr)})},
            {"LK01", Json::array({linkRow("LK01", 1, 4, 1, 10), linkRow("LK01", 2, 4, 2, 11),
                                  linkRow("LK01", 3, 4, 4, 12), linkRow("LK01", 4, 4, 5, 12, 1),
                                  linkRow("LK01", 5, 5, 6, 10), linkRow("LK01", 6, 4, 7, 12)})},
            {"LK02", Json::array({linkRow("LK02", 1, 4, 1, 20), linkRow("LK02", 2, 4, 3, 21),
                                  linkRow("LK02", 3, 4, 5, 21, 1)})},
            {"EM01", Json::array({employeeRow(10), employeeRow(11), employeeRow(12)})},
            {"VE01", Json::array({vehicleRow(20), vehicleRow(21)})}};
}

// Takes day and time within May 2024: "10T12:00" becomes 10 May 12:00 in local time, the same
// reading as the seeded dates. A malformed text gives an invalid QDateTime and no error.
QDateTime at(const QString& text) {
    return QDateTime::fromString("2024-05-" + text, Qt::ISODate);
}

// "resource:engagement" per entry, in the result's order.
QStringList entries(const ConflictCheckResult& result, bool vehicles) {
    // The resource comes first: "11:2" means that operator 11 is busy on engagement 2.
    QStringList list;
    if (vehicles)
        for (const auto& conflict : result.conflictingVehicles())
            list << QString("%1:%2").arg(conflict.vehicle.id).arg(conflict.engagement.id);
    else
        for (const auto& conflict : result.conflictingEmployees())
            list << QString("%1:%2").arg(conflict.employee.id).arg(conflict.engagement.id);
    return list;
}

} // namespace

// Slots ending in _data supply the rows for the test of the same name. Every test builds its own
// service, so none depends on rows written by another.
class TestConflictRepository : public QObject {
    Q_OBJECT
private slots:
    void overlapTable_data();
    void overlapTable();
    void nothingAskedSendsNothing();
    void requestsOnlyWhatIsNeeded();
    void operatorOnTwoClashingEngagements();
    void offlineFails();
    void resultRecordsCarryTheServiceText();
    void answersReadAsJson();
    void faultyAnswersFail_data();
    void faultyAnswersFail();
    void spansAcrossClockChanges_data();
    void spansAcrossClockChanges();
};

// The rows pin down one rule: an engagement clashes when it starts before the asked end and ends
// after the asked start, both strictly. Deleted engagements, deleted links, other companies and
// the excluded engagement do not count.
void TestConflictRepository::overlapTable_data() {
    QTest::addColumn<int>("company");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    // No seeded engagement has id 0, so 0 can stand for "none"; overlapTable turns it into an
    // empty optional.
    QTest::addColumn<int>("exclude"); // 0: none
    QTest::addColumn<QList<int>>("operators");
    QTest::addColumn<QList<int>>("vehicles");
    QTest::addColumn<QStringList>("busyOperators");
    QTest::addColumn<QStringList>("busyVehicles");
    // Engagement 1 ends at 12:00, exactly when the asked span starts, and an end equal to the
    // start is not an overlap.
    QTest::newRow("touching ends do not clash") << 4 << at("10T12:00") << at("10T14:00") << 0 << QList<int>{10}
                                                << QList<int>{20} << QStringList{} << QStringList{};
    QTest::newRow("touching the other end neither") << 4 << at("10T08:00") << at("10T10:00") << 0 << QList<int>{10}
                                                    << QList<int>{20} << QStringList{} << QStringList{};
    // Engagement 1 ends at 12:00, after 11:59, and starts at 10:00, before 14:00, so both
    // conditions hold by a single minute.
    QTest::newRow("one minute of overlap") << 4 << at("10T11:59") << at("10T14:00") << 0 << QList<int>{10}
                                           << QList<int>{} << QStringList{"10:1"} << QStringList{};
    // Operator 10 is also on engagement 6 at the same hours, but that belongs to company 5 and is
    // not reported for company 4.
    QTest::newRow("identical span, nothing left out") << 4 << at("10T10:00") << at("10T12:00") << 0 << QList<int>{10}
                                                      << QList<int>{20} << QStringList{"10:1"} << QStringList{"20:1"};
    // Same span as the row above, with engagement 1 excluded: saving an engagement again must not
    // clash with itself.
    QTest::newRow("the edited engagement is left out") << 4 << at("10T10:00") << at("10T12:00") << 1 << QList<int>{10}
                                                       << QList<int>{20} << QStringList{} << QStringList{};
    QTest::newRow("inside another") << 4 << at("10T10:30") << at("10T11:00") << 0 << QList<int>{10} << QList<int>{}
                                    << QStringList{"10:1"} << QStringList{};
    QTest::newRow("around another") << 4 << at("10T09:00") << at("10T13:00") << 0 << QList<int>{10} << QList<int>{}
                                    << QStringList{"10:1"} << QStringList{};
    // Engagement 2 starts on 9 May and ends on 11 May at 18:00, one hour into the asked span.
    QTest::newRow("started the day before") << 4 << at("11T17:00") << at("11T19:00") << 0 << QList<int>{11}
                                            << QList<int>{} << QStringList{"11:2"} << QStringList{};
    // Engagement 3 started on 1 May, 14 days earlier. A search limited to engagements that start
    // near the asked day would miss it.
    QTest::newRow("started two weeks before") << 4 << at("15T08:00") << at("15T09:00") << 0 << QList<int>{}
                                              << QList<int>{21} << QStringList{} << QStringList{"21:3"};
    // Operator 12 has a live link to the deleted engagement 4 and a deleted link to the live
    // engagement 5. Either one alone is enough to leave the operator free.
    QTest::newRow("deleted engagements and deleted links book nothing")
        << 4 << at("10T10:00") << at("10T12:00") << 0 << QList<int>{12} << QList<int>{} << QStringList{}
        << QStringList{};
    // Engagement 7 has no end and counts as the single moment 13:00, which lies strictly between
    // 12:30 and 13:30.
    QTest::newRow("without an end: a moment inside the span")
        << 4 << at("10T12:30") << at("10T13:30") << 0 << QList<int>{12} << QList<int>{} << QStringList{"12:7"}
        << QStringList{};
    // The moment 13:00 equals the asked start, so it is not after it and does not clash.
    QTest::newRow("without an end: a moment at the start")
        << 4 << at("10T13:00") << at("10T14:00") << 0 << QList<int>{12} << QList<int>{} << QStringList{}
        << QStringList{};
    // Operator 11 is asked twice and reported once, while operator 12 is free. Vehicle 21 is busy
    // through engagement 3, as its link to engagement 5 is deleted.
    QTest::newRow("several operators and vehicles at once")
        << 4 << at("10T10:00") << at("10T12:00") << 0 << QList<int>{12, 11, 10, 11} << QList<int>{21, 20}
        << QStringList{"11:2", "10:1"} << QStringList{"21:3", "20:1"};
    // The company selects the engagements, not the resources: operator 10 is recorded under
    // company 4 and still shows up. Vehicle 20 is free, because its booking belongs to company 4.
    QTest::newRow("another company's engagements") << 5 << at("10T10:00") << at("10T12:00") << 0 << QList<int>{10}
                                                   << QList<int>{20} << QStringList{"10:6"} << QStringList{};
}

// Runs one row of the table against a newly seeded service.
void TestConflictRepository::overlapTable() {
    QFETCH(int, company);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(int, exclude);
    QFETCH(QList<int>, operators);
    QFETCH(QList<int>, vehicles);
    QFETCH(QStringList, busyOperators);
    QFETCH(QStringList, busyVehicles);
    RepositoryFixture world(conflictSeed());
    ConflictRepository conflicts(world.api);
    const ConflictCheckResult result = awaitTask(conflicts.checkResourceConflicts(
        company, exclude ? std::optional<int>(exclude) : std::nullopt, start, end, operators, vehicles));
    QStringList gotOperators = entries(result, false);
    QStringList gotVehicles = entries(result, true);
    // Entries follow the service's link order; compare them as sets.
    gotOperators.sort();
    gotVehicles.sort();
    busyOperators.sort();
    busyVehicles.sort();
    QCOMPARE(gotOperators, busyOperators);
    QCOMPARE(gotVehicles, busyVehicles);
    // One entry in either list is enough for hasConflicts to be true.
    QCOMPARE(result.hasConflicts(), !busyOperators.isEmpty() || !busyVehicles.isEmpty());
}

void TestConflictRepository::nothingAskedSendsNothing() {
    RepositoryFixture world(conflictSeed());
    // With the service offline any request would raise an error, so an ordinary result already
    // shows that nothing was sent; the count confirms it.
    world.goOffline();
    ConflictRepository conflicts(world.api);
    const auto result =
        awaitTask(conflicts.checkResourceConflicts(4, std::nullopt, at("10T10:00"), at("10T12:00"), {}, {}));
    QVERIFY(!result.hasConflicts());
    QCOMPARE(world.service.requestCount(), 0);
}

void TestConflictRepository::requestsOnlyWhatIsNeeded() {
    RepositoryFixture world(conflictSeed());
    ConflictRepository conflicts(world.api);
    // Nothing overlaps: only the candidate reads.
    awaitTask(conflicts.checkResourceConflicts(4, std::nullopt, at("25T10:00"), at("25T12:00"), {10}, {20}));
    // Both requests go to the engagements resource. With no candidates found, neither links nor
    // resource records are read.
    QCOMPARE(world.service.requestCount(), 2);
    QCOMPARE(world.service.requestCount("EN01_ENGAGEMENTS"), 2);

    // Vehicle 20 is booked only on engagement 1, which ends before 13:00: no vehicle read.
    world.service.faults().resetCounts();
    // At 13:00 to 14:00 operator 11 is still on engagement 2, which runs until 11 May. The five
    // requests are two candidate reads, one read of each link table and one of the employees.
    const auto result =
        awaitTask(conflicts.checkResourceConflicts(4, std::nullopt, at("10T13:00"), at("10T14:00"), {11}, {20}));
    QCOMPARE(entries(result, false), QStringList{"11:2"});
    QCOMPARE(world.service.requestCount("EM01_EMPLOYEES"), 1);
    QCOMPARE(world.service.requestCount("VE01_VEHICLES"), 0);
    QCOMPARE(world.service.requestCount(), 5);
}

// Both engagements fall within 09:00 to 14:00, yet the operator gets a single entry: the result
// holds one engagement per resource, and a later link replaces an earlier one.
void TestConflictRepository::operatorOnTwoClashingEngagements() {
    RepositoryFixture world(
        {{"EN01", Json::array({engagementRow(1, 4, "2024-05-10T10:00:00.000", "2024-05-10T12:00:00.000"),
                               engagementRow(2, 4, "2024-05-10T11:00:00.000", "2024-05-10T13:00:00.000")})},
         {"LK01", Json::array({linkRow("LK01", 1, 4, 1, 10), linkRow("LK01", 2, 4, 2, 10)})},
         {"EM01", Json::array({employeeRow(10)})}});
    ConflictRepository conflicts(world.api);
    const auto result =
        awaitTask(conflicts.checkResourceConflicts(4, std::nullopt, at("10T09:00"), at("10T14:00"), {10}, {}));
    QCOMPARE(entries(result, false), QStringList{"10:2"}); // the engagement of the last link
    QCOMPARE(result.conflictingEmployees().first().employee.name, std::optional<QString>("Operatore 10"));
}

// The repository has no cache database, so offline the check fails instead of reporting that
// everyone is free.
void TestConflictRepository::offlineFails() {
    RepositoryFixture world(conflictSeed());
    world.goOffline();
    ConflictRepository conflicts(world.api);
    QCOMPARE(failureOf(conflicts.checkResourceConflicts(4, std::nullopt, at("10T10:00"), at("10T12:00"), {10}, {})),
             QString("SocketException: App is in Offline Mode"));
}

void TestConflictRepository::resultRecordsCarryTheServiceText() {
    Json row = engagementRow(1, 4, "2024-05-10T10:00:00.000", "2024-05-10T12:00:00.000");
    // Quotes, a backslash, a newline, an accented letter and a character outside the basic plane
    // all have to survive JSON escaping and come back unchanged.
    row["EN01_TITLE"] = "Ritiro \"urgente\" \\ caffè 😀\nseconda riga";
    row["EN01_NOTE"] = "Portare i documenti";
    RepositoryFixture world({{"EN01", Json::array({row})},
                             {"LK01", Json::array({linkRow("LK01", 1, 4, 1, 10)})},
                             {"EM01", Json::array({employeeRow(10)})}});
    ConflictRepository conflicts(world.api);
    const auto result =
        awaitTask(conflicts.checkResourceConflicts(4, std::nullopt, at("10T11:00"), at("10T13:00"), {10}, {}));
    QCOMPARE(entries(result, false), QStringList{"10:1"});
    const Engagement& engagement = result.conflictingEmployees().first().engagement;
    QCOMPARE(engagement.title,
             std::optional<QString>(QString::fromUtf8("Ritiro \"urgente\" \\ caffè 😀\nseconda riga")));
    QCOMPARE(engagement.note, std::optional<QString>("Portare i documenti"));
    // The service text has no offset, so it is read as local time and matches the local value from
    // at().
    QCOMPARE(engagement.dateIni, std::optional<QDateTime>(at("10T10:00")));
    QCOMPARE(engagement.dateEnd, std::optional<QDateTime>(at("10T12:00")));
}

namespace {
// Answers each read with set bodies (by resource), for answers the service never gives.
struct ScriptedService {
    // Starts from the settings of the fixture's service and changes only the data address, so the
    // fixture must exist first. The member server is already constructed when this body runs,
    // although it is declared last.
    explicit ScriptedService(RepositoryFixture& world) {
        InstallationSettings settings = world.service.installationSettings();
        settings.dataServiceBase = server.baseUrl();
        InstallationSettings::setInstance(settings);
    }
    // The body depends on the resource alone and not on the query, so no filtering happens on the
    // server side and the check has to drop unwanted rows itself.
    void answer(const QByteArray& resource, const QByteArray& body) {
        RawHttpServer::Answer answer;
        answer.body = body;
        server.answer("/api-new/v1/" + resource, answer);
    }
    RawHttpServer server;
};
} // namespace

void TestConflictRepository::answersReadAsJson() {
    RepositoryFixture world;
    ScriptedService scripted(world);
    // An escaped key, spaces, nested values of fields the check skips, a deleted engagement and a link without a
    // deleted flag; both candidate reads get the same rows.
    scripted.answer("EN01_ENGAGEMENTS", R"( [
        { "EN01_\u0049D" : 1, "EN01_ID_CM01": 4, "EN01_TITLE" : "Via \"Roma\" \\ \u00e8 \ud83d\ude00\n",
          "EXTRA" : {"a": [1, -2.5e3, {"b": null}], "c": true, "d": false},
          "EN01_DATE_INI": "2024-05-10T10:00:00.000", "EN01_DATE_END": "2024-05-10T12:00:00.000", "EN01_ISDELETED": 0 },
        {"EN01_ID":2,"EN01_ID_CM01":4,"EN01_DATE_INI":"2024-05-10T10:00:00.000",
         "EN01_DATE_END":"2024-05-10T12:00:00.000","EN01_ISDELETED":1},
        {"EN01_ID":3,"EN01_ID_CM01":4,"EN01_DATE_INI":"2024-05-10T09:00:00.000","EN01_DATE_END":"2024-05-10T11:00:00.000"}
    ] )");
    // Link 2 has no deleted flag and counts as live, so operator 11 is busy on engagement 3.
    // Operator 12 stays free, because link 3 leads to a deleted engagement and link 4 is deleted
    // itself.
    scripted.answer("LK01_LINKS_EN01_EM01", R"([{"LK01_ID":1,"LK01_ID_EN01":1,"LK01_ID_EM01":10,"LK01_ISDELETED":0},
        {"LK01_ID":2,"LK01_ID_EN01":3,"LK01_ID_EM01":11},{"LK01_ID":3,"LK01_ID_EN01":2,"LK01_ID_EM01":12},
        {"LK01_ID":4,"LK01_ID_EN01":3,"LK01_ID_EM01":12,"LK01_ISDELETED":1}])");
    scripted.answer("LK02_LINKS_EN01_VE01", "[]");
    scripted.answer("EM01_EMPLOYEES", R"([{"EM01_ID":10,"EM01_ID_CM01":4,"EM01_NAME":"A","EM01_ISDELETED":0},
        {"EM01_ID":11,"EM01_ID_CM01":4,"EM01_NAME":"B","EM01_ISDELETED":0},
        {"EM01_ID":12,"EM01_ID_CM01":4,"EM01_NAME":"C","EM01_ISDELETED":0}])");
    ConflictRepository conflicts(world.api);
    // Engagement 1 (10:00 to 12:00) and engagement 3 (09:00 to 11:00) both reach past 10:30. They
    // arrive in both candidate reads but must not be reported twice.
    const auto result =
        awaitTask(conflicts.checkResourceConflicts(4, std::nullopt, at("10T10:30"), at("10T13:00"), {10, 11, 12}, {}));
    QCOMPARE(entries(result, false), (QStringList{"10:1", "11:3"}));
    QCOMPARE(result.conflictingEmployees().first().engagement.title,
             std::optional<QString>(QString::fromUtf8("Via \"Roma\" \\ è 😀\n")));
}

// Each row breaks one of the two answers and leaves the other valid. The expected text is a
// prefix, so some rows give the byte position and others stop before it.
void TestConflictRepository::faultyAnswersFail_data() {
    QTest::addColumn<QByteArray>("engagements");
    QTest::addColumn<QByteArray>("links");
    QTest::addColumn<QString>("error"); // the start of the printed failure
    // A valid engagement from 10:00 to 12:00, the span asked in faultyAnswersFail. It has to
    // overlap, or the check would end before reading the links.
    const QByteArray good = R"([{"EN01_ID":1,"EN01_DATE_INI":"2024-05-10T10:00:00.000",)"
                            R"("EN01_DATE_END":"2024-05-10T12:00:00.000","EN01_ISDELETED":0}])";
    const QByteArray links = R"([{"LK01_ID":1,"LK01_ID_EN01":1,"LK01_ID_EM01":10}])";
    const QString invalid = "Exception: Risposta del server non valida: ";
    QTest::newRow("an object, not a list") << QByteArray(R"({"EN01_ID":1})") << links << invalid + "attesa una lista";
    QTest::newRow("a row that is not an object") << QByteArray("[1]") << links << invalid + "atteso un oggetto";
    // Positions count from 1: with 40 bytes kept, the fault is at byte 41, just past the end.
    QTest::newRow("cut short") << good.left(40) << links << invalid + "testo JSON non valido al byte 41";
    QTest::newRow("text after the list") << good + " ]" << links << invalid + "testo JSON non valido al byte";
    // The text [{"EN01_ID":0 takes 13 bytes, so the digit that may not follow the zero is byte 14.
    QTest::newRow("a number with a leading zero")
        << QByteArray(R"([{"EN01_ID":01}])") << links << invalid + "testo JSON non valido al byte 14";
    QTest::newRow("a lone surrogate") << QByteArray(R"([{"EN01_ID":1,"EN01_TITLE":"\ud800"}])") << links
                                      << invalid + "testo JSON non valido";
    // Written as an ordinary literal and not a raw one, so \t puts a real tab byte inside the JSON
    // string, where JSON demands an escape.
    QTest::newRow("a raw control character")
        << QByteArray("[{\"EN01_ID\":1,\"EN01_TITLE\":\"a\tb\"}]") << links << invalid + "testo JSON non valido";
    QTest::newRow("an id given as text") << QByteArray(R"([{"EN01_ID":"1"}])") << links
                                         << invalid + "EN01_ID manca o non è un numero";
    QTest::newRow("a start given as a number") << QByteArray(R"([{"EN01_ID":1,"EN01_DATE_INI":20240510}])") << links
                                               << invalid + "EN01_DATE_INI non è una data";
    QTest::newRow("a link without its operator") << good << QByteArray(R"([{"LK01_ID":1,"LK01_ID_EN01":1}])")
                                                 << invalid + "LK01_ID_EM01 manca o non è un numero";
    // The same cut as for the engagements, here at 20 bytes, to show that the link answer is
    // checked too.
    QTest::newRow("links cut short") << good << links.left(20) << invalid + "testo JSON non valido al byte 21";
}

void TestConflictRepository::faultyAnswersFail() {
    QFETCH(QByteArray, engagements);
    QFETCH(QByteArray, links);
    QFETCH(QString, error);
    RepositoryFixture world;
    ScriptedService scripted(world);
    scripted.answer("EN01_ENGAGEMENTS", engagements);
    scripted.answer("LK01_LINKS_EN01_EM01", links);
    scripted.answer("LK02_LINKS_EN01_VE01", "[]");
    ConflictRepository conflicts(world.api);
    const QString failure =
        failureOf(conflicts.checkResourceConflicts(4, std::nullopt, at("10T10:00"), at("10T12:00"), {10}, {}));
    // The whole message is shown when the prefix does not match, since a bare comparison would
    // hide what was raised.
    QVERIFY2(failure.startsWith(error), qPrintable(failure));
}

// Spans are given in UTC because this function runs before the test sets its zone; local times
// built here would follow the zone of the machine.
void TestConflictRepository::spansAcrossClockChanges_data() {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QStringList>("busy");
    const auto utc = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::UTC);
    };
    // Engagement 1 runs 01:30 to 03:30 on the day the clocks go forward: 00:30Z to 01:30Z.
    QTest::newRow("spring: after its end") << utc(3, 31, 1, 45) << utc(3, 31, 2, 30) << QStringList{};
    // From 01:15Z the span covers the last quarter of an hour of engagement 1, which ends at
    // 01:30Z, and the whole of engagement 3, from 01:30Z to 01:45Z.
    QTest::newRow("spring: over its last quarter")
        << utc(3, 31, 1, 15) << utc(3, 31, 2, 0) << (QStringList{"10:1", "11:3"});
    // Engagement 2 runs 05:00 to 06:00 on the day the clocks go back: 04:00Z to 05:00Z.
    QTest::newRow("autumn: inside it") << utc(10, 27, 4, 30) << utc(10, 27, 5, 30) << QStringList{"10:2"};
    // The winter offset of one hour puts the end at 05:00Z. With the summer offset engagement 2
    // would run from 03:00Z to 04:00Z, and the row above would find nothing.
    QTest::newRow("autumn: touching its end") << utc(10, 27, 5, 0) << utc(10, 27, 6, 0) << QStringList{};
    // Engagement 3 (operator 11) is set 02:30 to 02:45, in the hour the clocks skip: read with the offset before,
    // 01:30Z to 01:45Z.
    QTest::newRow("spring: the skipped hour") << utc(3, 31, 1, 40) << utc(3, 31, 1, 50) << QStringList{"11:3"};
}

// Runs the check with the zone of Rome in force, so that stored local times must be converted with
// the offset valid on their own date. Engagement 1 lasts two hours by the clock but only one in
// real time.
void TestConflictRepository::spansAcrossClockChanges() {
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QStringList, busy);
    // The zone of Rome for this test: its clocks change on 31 March and 27 October 2024.
    const QByteArray zone = qgetenv("TZ");
    // qgetenv gives an empty value both for an empty and for an unset variable, so this flag is
    // needed to put the environment back exactly.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Rome");
    // Makes the C library read TZ again; setting the variable alone may leave the old zone in use.
    tzset();
    // A failing QCOMPARE returns from the function early, so the zone is restored by a guard and
    // not by a last statement. Declared before the fixture, it runs after the fixture is
    // destroyed.
    const auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        tzset();
    });
    RepositoryFixture world(
        {{"EN01", Json::array({engagementRow(1, 4, "2024-03-31T01:30:00.000", "2024-03-31T03:30:00.000"),
                               engagementRow(2, 4, "2024-10-27T05:00:00.000", "2024-10-27T06:00:00.000"),
                               engagementRow(3, 4, "2024-03-31T02:30:00.000", "2024-03-31T02:45:00.000")})},
         {"LK01",
          Json::array({linkRow("LK01", 1, 4, 1, 10), linkRow("LK01", 2, 4, 2, 10), linkRow("LK01", 3, 4, 3, 11)})},
         {"EM01", Json::array({employeeRow(10), employeeRow(11)})}});
    ConflictRepository conflicts(world.api);
    const auto result = awaitTask(conflicts.checkResourceConflicts(4, std::nullopt, start, end, {10, 11}, {}));
    // Compared without sorting, so the entries must also come in link order: 10:1 before 11:3.
    QCOMPARE(entries(result, false), busy);
}

QTEST_GUILESS_MAIN(TestConflictRepository)
#include "tst_conflict_repository.moc"
