#include "core/api/app_exception.h"
#include "data/repositories/conflict_repository.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/repository_fixture.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

Json engagementRow(int id, int company, const char* ini, const char* end, int deleted = 0) {
    Json row = {{"EN01_ID", id},
                {"EN01_ID_CM01", company},
                {"EN01_DATE_INI", ini},
                {"EN01_DATE_END", nullptr},
                {"EN01_ISDELETED", deleted}};
    if (end)
        row["EN01_DATE_END"] = end;
    return row;
}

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
Json seed() {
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

QDateTime at(const QString& text) {
    return QDateTime::fromString("2024-05-" + text, Qt::ISODate);
}

// "resource:engagement" per entry, in the result's order.
QStringList entries(const ConflictCheckResult& result, bool vehicles) {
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

class TestConflictRepository : public QObject {
    Q_OBJECT
private slots:
    void overlapTable_data();
    void overlapTable();
    void nothingAskedSendsNothing();
    void requestsOnlyWhatIsNeeded();
    void operatorOnTwoClashingEngagements();
    void offlineFails();
};

void TestConflictRepository::overlapTable_data() {
    QTest::addColumn<int>("company");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<int>("exclude"); // 0: none
    QTest::addColumn<QList<int>>("operators");
    QTest::addColumn<QList<int>>("vehicles");
    QTest::addColumn<QStringList>("busyOperators");
    QTest::addColumn<QStringList>("busyVehicles");
    QTest::newRow("touching ends do not clash") << 4 << at("10T12:00") << at("10T14:00") << 0 << QList<int>{10}
                                                << QList<int>{20} << QStringList{} << QStringList{};
    QTest::newRow("touching the other end neither") << 4 << at("10T08:00") << at("10T10:00") << 0 << QList<int>{10}
                                                    << QList<int>{20} << QStringList{} << QStringList{};
    QTest::newRow("one minute of overlap") << 4 << at("10T11:59") << at("10T14:00") << 0 << QList<int>{10}
                                           << QList<int>{} << QStringList{"10:1"} << QStringList{};
    QTest::newRow("identical span, nothing left out") << 4 << at("10T10:00") << at("10T12:00") << 0 << QList<int>{10}
                                                      << QList<int>{20} << QStringList{"10:1"} << QStringList{"20:1"};
    QTest::newRow("the edited engagement is left out") << 4 << at("10T10:00") << at("10T12:00") << 1 << QList<int>{10}
                                                       << QList<int>{20} << QStringList{} << QStringList{};
    QTest::newRow("inside another") << 4 << at("10T10:30") << at("10T11:00") << 0 << QList<int>{10} << QList<int>{}
                                    << QStringList{"10:1"} << QStringList{};
    QTest::newRow("around another") << 4 << at("10T09:00") << at("10T13:00") << 0 << QList<int>{10} << QList<int>{}
                                    << QStringList{"10:1"} << QStringList{};
    QTest::newRow("started the day before") << 4 << at("11T17:00") << at("11T19:00") << 0 << QList<int>{11}
                                            << QList<int>{} << QStringList{"11:2"} << QStringList{};
    QTest::newRow("started two weeks before") << 4 << at("15T08:00") << at("15T09:00") << 0 << QList<int>{}
                                              << QList<int>{21} << QStringList{} << QStringList{"21:3"};
    QTest::newRow("deleted engagements and deleted links book nothing")
        << 4 << at("10T10:00") << at("10T12:00") << 0 << QList<int>{12} << QList<int>{} << QStringList{}
        << QStringList{};
    QTest::newRow("without an end: a moment inside the span")
        << 4 << at("10T12:30") << at("10T13:30") << 0 << QList<int>{12} << QList<int>{} << QStringList{"12:7"}
        << QStringList{};
    QTest::newRow("without an end: a moment at the start")
        << 4 << at("10T13:00") << at("10T14:00") << 0 << QList<int>{12} << QList<int>{} << QStringList{}
        << QStringList{};
    QTest::newRow("several operators and vehicles at once")
        << 4 << at("10T10:00") << at("10T12:00") << 0 << QList<int>{12, 11, 10, 11} << QList<int>{21, 20}
        << QStringList{"11:2", "10:1"} << QStringList{"21:3", "20:1"};
    QTest::newRow("another company's engagements") << 5 << at("10T10:00") << at("10T12:00") << 0 << QList<int>{10}
                                                   << QList<int>{20} << QStringList{"10:6"} << QStringList{};
}

void TestConflictRepository::overlapTable() {
    QFETCH(int, company);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(int, exclude);
    QFETCH(QList<int>, operators);
    QFETCH(QList<int>, vehicles);
    QFETCH(QStringList, busyOperators);
    QFETCH(QStringList, busyVehicles);
    RepositoryFixture world(seed());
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
    QCOMPARE(result.hasConflicts(), !busyOperators.isEmpty() || !busyVehicles.isEmpty());
}

void TestConflictRepository::nothingAskedSendsNothing() {
    RepositoryFixture world(seed());
    world.goOffline();
    ConflictRepository conflicts(world.api);
    const auto result =
        awaitTask(conflicts.checkResourceConflicts(4, std::nullopt, at("10T10:00"), at("10T12:00"), {}, {}));
    QVERIFY(!result.hasConflicts());
    QCOMPARE(world.service.requestCount(), 0);
}

void TestConflictRepository::requestsOnlyWhatIsNeeded() {
    RepositoryFixture world(seed());
    ConflictRepository conflicts(world.api);
    // Nothing overlaps: only the candidate reads.
    awaitTask(conflicts.checkResourceConflicts(4, std::nullopt, at("25T10:00"), at("25T12:00"), {10}, {20}));
    QCOMPARE(world.service.requestCount(), 2);
    QCOMPARE(world.service.requestCount("EN01_ENGAGEMENTS"), 2);

    // Vehicle 20 is booked only on engagement 1, which ends before 13:00: no vehicle read.
    world.service.faults().resetCounts();
    const auto result =
        awaitTask(conflicts.checkResourceConflicts(4, std::nullopt, at("10T13:00"), at("10T14:00"), {11}, {20}));
    QCOMPARE(entries(result, false), QStringList{"11:2"});
    QCOMPARE(world.service.requestCount("EM01_EMPLOYEES"), 1);
    QCOMPARE(world.service.requestCount("VE01_VEHICLES"), 0);
    QCOMPARE(world.service.requestCount(), 5);
}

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

void TestConflictRepository::offlineFails() {
    RepositoryFixture world(seed());
    world.goOffline();
    ConflictRepository conflicts(world.api);
    QCOMPARE(failureOf(conflicts.checkResourceConflicts(4, std::nullopt, at("10T10:00"), at("10T12:00"), {10}, {})),
             QString("SocketException: App is in Offline Mode"));
}

QTEST_GUILESS_MAIN(TestConflictRepository)
#include "tst_conflict_repository.moc"
