#include "core/api/app_exception.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/failure_of.h"
#include "support/repository_fixture.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

template <class Link> QList<int> linkIds(const QList<Link>& links) {
    QList<int> ids;
    for (const auto& each : links)
        ids << each.id;
    std::sort(ids.begin(), ids.end());
    return ids;
}

// "engagement:resource" of every row, sorted.
QStringList bookings(const Json& rows, const char* engagementKey, const char* resourceKey) {
    QStringList list;
    for (const auto& row : rows)
        list << QString("%1:%2").arg(row[engagementKey].get<int>()).arg(row[resourceKey].get<int>());
    list.sort();
    return list;
}

const Json operatorLinks =
    Json::array({linkRow("LK01", 1, 4, 5, 10), linkRow("LK01", 2, 4, 5, 11), linkRow("LK01", 3, 4, 6, 10),
                 linkRow("LK01", 4, 4, 5, 12, 1), linkRow("LK01", 5, 9, 5, 10)});
const Json vehicleLinks = Json::array({linkRow("LK02", 1, 4, 5, 20), linkRow("LK02", 2, 4, 6, 20),
                                       linkRow("LK02", 3, 4, 5, 21, 1), linkRow("LK02", 4, 9, 5, 20)});

} // namespace

class TestLinkEngagementRepositories : public QObject {
    Q_OBJECT
private slots:
    void readsGiveLiveLinksOnlineAndOffline_data();
    void readsGiveLiveLinksOnlineAndOffline();
    void createAndDeleteLink();
    void newLinksAreLive_data();
    void newLinksAreLive();
    void employeeMove();
    void vehicleMove_data();
    void vehicleMove();
    void failedRemovalTakesTheNewLinkBack();
};

void TestLinkEngagementRepositories::readsGiveLiveLinksOnlineAndOffline_data() {
    QTest::addColumn<bool>("offline");
    QTest::addColumn<std::optional<QList<int>>>("engagementIds");
    QTest::addColumn<QList<int>>("operatorLinkIds");
    QTest::addColumn<QList<int>>("vehicleLinkIds");
    for (const bool offline : {false, true}) {
        const char* mode = offline ? "offline" : "online";
        QTest::addRow("%s, no list", mode)
            << offline << std::optional<QList<int>>() << QList<int>{1, 2, 3} << QList<int>{1, 2};
        QTest::addRow("%s, empty list", mode)
            << offline << std::optional<QList<int>>(QList<int>{}) << QList<int>{1, 2, 3} << QList<int>{1, 2};
        QTest::addRow("%s, one engagement twice", mode)
            << offline << std::optional<QList<int>>(QList<int>{5, 5}) << QList<int>{1, 2} << QList<int>{1};
    }
}

void TestLinkEngagementRepositories::readsGiveLiveLinksOnlineAndOffline() {
    QFETCH(bool, offline);
    QFETCH(std::optional<QList<int>>, engagementIds);
    QFETCH(QList<int>, operatorLinkIds);
    QFETCH(QList<int>, vehicleLinkIds);
    RepositoryFixture world({{"LK01", operatorLinks}, {"LK02", vehicleLinks}});
    if (offline) {
        awaitTask(world.db.batchInsert("LK01_LINKS_EN01_EM01", operatorLinks));
        awaitTask(world.db.batchInsert("LK02_LINKS_EN01_VE01", vehicleLinks));
        world.goOffline();
    }
    LinkEngagementEmployeeRepository operators(world.api, world.db);
    LinkEngagementVehicleRepository vehicles(world.api, world.db);
    ConsoleCapture console;
    QCOMPARE(linkIds(awaitTask(operators.getLinksByCompany(4, engagementIds))), operatorLinkIds);
    QCOMPARE(linkIds(awaitTask(vehicles.getLinksByCompany(4, engagementIds))), vehicleLinkIds);
    QCOMPARE(linkIds(awaitTask(operators.getLinksByEmployee(10, 4))), (QList<int>{1, 3}));
    const QString refusal = "SocketException: App is in Offline Mode";
    QCOMPARE(console.count("Errore API LinkEmpl getLinksByCompany, tento offline: " + refusal), offline ? 1 : 0);
    QCOMPARE(console.count("Errore API LinkVeh getLinksByCompany, tento offline: " + refusal), offline ? 1 : 0);
    QCOMPARE(console.count("Errore API LinkEmpl getLinksByEmployee, tento offline: " + refusal), offline ? 1 : 0);
    if (!offline) // written through
        QCOMPARE(awaitTask(world.db.query("LK02_LINKS_EN01_VE01")).size(), size_t(vehicleLinkIds.size()));
}

void TestLinkEngagementRepositories::createAndDeleteLink() {
    RepositoryFixture world;
    LinkEngagementVehicleRepository vehicles(world.api, world.db);
    LinkEngagementVehicle fresh;
    fresh.companyId = 4;
    fresh.engagementId = 5;
    fresh.vehicleId = 20;
    awaitTask(vehicles.createLink(fresh));
    const Json rows = world.service.rows("LK02_LINKS_EN01_VE01");
    QCOMPARE(rows.size(), size_t(1));
    QVERIFY(rows[0]["LK02_ID"].get<int>() > 0);
    QCOMPARE(bookings(rows, "LK02_ID_EN01", "LK02_ID_VE01"), QStringList{"5:20"});
    awaitTask(vehicles.deleteLink(rows[0]["LK02_ID"].get<int>()));
    QVERIFY(world.service.rows("LK02_LINKS_EN01_VE01").empty());
}

// A link made or moved here is read back by the live-link reads: the service stores the flag as sent, and an absent
// flag is none, which a read for flag 0 leaves out.
void TestLinkEngagementRepositories::newLinksAreLive_data() {
    QTest::addColumn<bool>("vehicle");
    QTest::addColumn<bool>("move"); // false: a link created as every caller builds it (the ids only)
    QTest::addColumn<QList<int>>("resources");
    QTest::newRow("vehicle link created") << true << false << QList<int>{20, 22};
    QTest::newRow("vehicle link moved") << true << true << QList<int>{22};
    QTest::newRow("operator link created") << false << false << QList<int>{10, 13};
    QTest::newRow("operator link moved") << false << true << QList<int>{13};
}

void TestLinkEngagementRepositories::newLinksAreLive() {
    QFETCH(bool, vehicle);
    QFETCH(bool, move);
    QFETCH(QList<int>, resources);
    RepositoryFixture world(
        {{"LK01", Json::array({linkRow("LK01", 1, 4, 5, 10)})}, {"LK02", Json::array({linkRow("LK02", 1, 4, 5, 20)})}});
    LinkEngagementEmployeeRepository operators(world.api, world.db);
    LinkEngagementVehicleRepository vehicles(world.api, world.db);
    const std::optional<QList<int>> only = QList<int>{5};
    QList<int> read;
    if (vehicle) {
        if (move) {
            awaitTask(vehicles.moveEngagement(4, 5, 22, 20));
        } else {
            LinkEngagementVehicle fresh;
            fresh.companyId = 4;
            fresh.engagementId = 5;
            fresh.vehicleId = 22;
            awaitTask(vehicles.createLink(fresh));
        }
        for (const auto& link : awaitTask(vehicles.getLinksByCompany(4, only)))
            read << link.vehicleId;
    } else {
        if (move) {
            awaitTask(operators.moveEngagement(4, 5, 13, 10));
        } else {
            LinkEngagementEmployee fresh;
            fresh.companyId = 4;
            fresh.engagementId = 5;
            fresh.employeeId = 13;
            awaitTask(operators.createLink(fresh));
        }
        for (const auto& link : awaitTask(operators.getLinksByCompany(4, only)))
            read << link.employeeId;
        QCOMPARE(awaitTask(operators.getLinksByEmployee(13, 4)).size(), qsizetype(1));
    }
    std::sort(read.begin(), read.end());
    QCOMPARE(read, resources);
    const QString table = vehicle ? "LK02_LINKS_EN01_VE01" : "LK01_LINKS_EN01_EM01";
    const std::string flag = vehicle ? "LK02_ISDELETED" : "LK01_ISDELETED";
    for (const auto& row : world.service.rows(table))
        QCOMPARE(row[flag], Json(0));
}

void TestLinkEngagementRepositories::employeeMove() {
    RepositoryFixture world({{"LK01", operatorLinks}});
    LinkEngagementEmployeeRepository operators(world.api, world.db);
    const auto current = [&] {
        Json live = Json::array();
        for (const auto& row : world.service.rows("LK01_LINKS_EN01_EM01"))
            if (row["LK01_ID_CM01"] == 4 && row["LK01_ISDELETED"] == 0)
                live.push_back(row);
        return bookings(live, "LK01_ID_EN01", "LK01_ID_EM01");
    };
    const QStringList before{"5:10", "5:11", "6:10"};
    QCOMPARE(current(), before);

    // Onto an operator that already holds the engagement, or onto the same one: nothing happens.
    awaitTask(operators.moveEngagement(4, 5, 11, 10));
    awaitTask(operators.moveEngagement(4, 5, 10, 10));
    QCOMPARE(current(), before);

    // The deleted link to operator 12 is not taken for a live one.
    QCOMPARE(failureOf(operators.moveEngagement(4, 5, 13, 12)),
             QString("Exception: Nessun link trovato per l'intervento 5 e l'operatore 12."));

    awaitTask(operators.moveEngagement(4, 5, 13, 10));
    QCOMPARE(current(), (QStringList{"5:11", "5:13", "6:10"}));
    QCOMPARE(world.service.rows("LK01_LINKS_EN01_EM01")[0]["LK01_ID_EM01"], 13); // the same link, re-pointed

    world.goOffline();
    QCOMPARE(failureOf(operators.moveEngagement(4, 5, 10, 13)), QString("SocketException: App is in Offline Mode"));
    QCOMPARE(current(), (QStringList{"5:11", "5:13", "6:10"}));
}

void TestLinkEngagementRepositories::vehicleMove_data() {
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("source");
    QTest::addColumn<QStringList>("failing"); // "METHOD RESOURCE" answered with 500
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("failure");        // expected start of the printed error; empty: success
    QTest::addColumn<QStringList>("afterwards"); // the company's live vehicle bookings
    const QStringList before{"5:20", "6:20"};
    QTest::newRow("moved") << 22 << 20 << QStringList{} << false << "" << QStringList{"5:22", "6:20"};
    QTest::newRow("onto the vehicle it already has") << 20 << 20 << QStringList{} << false << "" << before;
    QTest::newRow("no link to the source")
        << 22 << 21 << QStringList{} << false << "Exception: Link originale non trovato per veicolo 21 e intervento 5"
        << before;
    QTest::newRow("the new link cannot be made")
        << 22 << 20 << QStringList{"POST LK02_LINKS_EN01_VE01"} << false << "Exception: " << before;
    QTest::newRow("the old link cannot be removed: both stay, and the removal's error is raised")
        << 22 << 20 << QStringList{"DELETE LK02_LINKS_EN01_VE01"} << false
        << "Exception: Errore nell'eliminare i dati da LK02_LINKS_EN01_VE01/" << QStringList{"5:20", "5:22", "6:20"};
    QTest::newRow("offline: read from the cache, then refused")
        << 22 << 20 << QStringList{} << true << "SocketException: App is in Offline Mode" << before;
}

void TestLinkEngagementRepositories::vehicleMove() {
    QFETCH(int, target);
    QFETCH(int, source);
    QFETCH(QStringList, failing);
    QFETCH(bool, offline);
    QFETCH(QString, failure);
    QFETCH(QStringList, afterwards);
    const Json links = Json::array({linkRow("LK02", 1, 4, 5, 20), linkRow("LK02", 2, 4, 6, 20)});
    RepositoryFixture world({{"LK02", links}});
    awaitTask(world.db.batchInsert("LK02_LINKS_EN01_VE01", links));
    for (const QString& rule : failing) {
        const QStringList parts = rule.split(' ');
        world.service.faults().failWith(parts[0].toLatin1(), parts[1], 500);
    }
    if (offline)
        world.goOffline();
    LinkEngagementVehicleRepository vehicles(world.api, world.db);
    const QString printed = failureOf(vehicles.moveEngagement(4, 5, target, source));
    if (failure.isEmpty())
        QCOMPARE(printed, QString());
    else
        QVERIFY2(printed.startsWith(failure), qPrintable(printed));
    QCOMPARE(bookings(world.service.rows("LK02_LINKS_EN01_VE01"), "LK02_ID_EN01", "LK02_ID_VE01"), afterwards);
}

// A stale cache: the old link is no longer on the service, so removing it fails after the new one was made, and
// the new one is taken back.
void TestLinkEngagementRepositories::failedRemovalTakesTheNewLinkBack() {
    RepositoryFixture world({{"LK02", Json::array({linkRow("LK02", 2, 4, 6, 20)})}});
    awaitTask(world.db.batchInsert("LK02_LINKS_EN01_VE01", Json::array({linkRow("LK02", 7, 4, 5, 20)})));
    world.service.faults().failWith("GET", "LK02_LINKS_EN01_VE01", 500);
    LinkEngagementVehicleRepository vehicles(world.api, world.db);
    const QString printed = failureOf(vehicles.moveEngagement(4, 5, 22, 20));
    QVERIFY2(printed.contains("404"), qPrintable(printed));
    QCOMPARE(bookings(world.service.rows("LK02_LINKS_EN01_VE01"), "LK02_ID_EN01", "LK02_ID_VE01"), QStringList{"6:20"});
    QCOMPARE(world.service.requestCount("LK02_LINKS_EN01_VE01"), 4); // read, create, failed removal, undo
}

QTEST_GUILESS_MAIN(TestLinkEngagementRepositories)
#include "tst_link_engagement_repositories.moc"
