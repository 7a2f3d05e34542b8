/*
 * Checks how operator and vehicle links to engagements are read, created, deleted and moved
 * through their two repositories. Each test builds its own RepositoryFixture, whose service holds
 * the seeded rows and whose db acts as the local cache, then hands both to the repositories.
 * Results are checked from two sides: through the repositories' own reads, and directly in the
 * service's tables, where deleted rows and other companies' rows can also be seen. Going offline
 * cuts the repositories off from the service, so reads fall back to the cache while a move fails.
 */
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/failure_of.h"
#include "support/repository_fixture.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

// Sorts because the tests do not depend on the order of an answer. Duplicates are kept, so a link
// returned twice makes the comparison fail.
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
    // The sort is by text, which is enough here because the expected lists are written in the same
    // order.
    list.sort();
    return list;
}

// Arguments after the prefix are link id, company, engagement and operator, with an optional
// deleted flag. For company 4 the live links are 1, 2 and 3: link 4 is flagged deleted, and link 5
// repeats booking 5:10 under company 9.
const Json operatorLinks =
    Json::array({linkRow("LK01", 1, 4, 5, 10), linkRow("LK01", 2, 4, 5, 11), linkRow("LK01", 3, 4, 6, 10),
                 linkRow("LK01", 4, 4, 5, 12, 1), linkRow("LK01", 5, 9, 5, 10)});
// Same layout with vehicles: links 1 and 2 are live for company 4, link 3 is deleted and link 4
// belongs to company 9.
const Json vehicleLinks = Json::array({linkRow("LK02", 1, 4, 5, 20), linkRow("LK02", 2, 4, 6, 20),
                                       linkRow("LK02", 3, 4, 5, 21, 1), linkRow("LK02", 4, 9, 5, 20)});

} // namespace

class TestLinkEngagementRepositories : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its table by the _data suffix, so the two names must change
    // together.
    void readsGiveLiveLinksOnlineAndOffline_data();
    void readsGiveLiveLinksOnlineAndOffline();
    void createAndDeleteLink();
    void newLinksAreLive_data();
    void newLinksAreLive();
    void employeeMove();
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
        // An empty list filters nothing, exactly like no list at all; it does not mean "no
        // engagements".
        QTest::addRow("%s, empty list", mode)
            << offline << std::optional<QList<int>>(QList<int>{}) << QList<int>{1, 2, 3} << QList<int>{1, 2};
        // Asking for engagement 5 twice must still give each link once: operator links 1 and 2,
        // vehicle link 1.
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
        // The cache gets the deleted and foreign rows too, so the offline reads have to filter by
        // flag, company and engagement themselves to match the online answers.
        awaitTask(world.db.batchInsert("LK01_LINKS_EN01_EM01", operatorLinks));
        awaitTask(world.db.batchInsert("LK02_LINKS_EN01_VE01", vehicleLinks));
        world.goOffline();
    }
    LinkEngagementEmployeeRepository operators(world.api, world.db);
    LinkEngagementVehicleRepository vehicles(world.api, world.db);
    // Capture starts before the reads, since each fallback message is expected exactly once
    // offline and not at all online.
    ConsoleCapture console;
    QCOMPARE(linkIds(awaitTask(operators.getLinksByCompany(4, engagementIds))), operatorLinkIds);
    QCOMPARE(linkIds(awaitTask(vehicles.getLinksByCompany(4, engagementIds))), vehicleLinkIds);
    // Operator 10 also has link 5, but under company 9, so only 1 and 3 come back. The parentheses
    // keep the macro from splitting the list at its comma.
    QCOMPARE(linkIds(awaitTask(operators.getLinksByEmployee(10, 4))), (QList<int>{1, 3}));
    const QString refusal = "SocketException: App is in Offline Mode";
    QCOMPARE(console.count("Errore API LinkEmpl getLinksByCompany, tento offline: " + refusal), offline ? 1 : 0);
    QCOMPARE(console.count("Errore API LinkVeh getLinksByCompany, tento offline: " + refusal), offline ? 1 : 0);
    QCOMPARE(console.count("Errore API LinkEmpl getLinksByEmployee, tento offline: " + refusal), offline ? 1 : 0);
    // The cache started empty, so its row count must equal what the single vehicle read returned:
    // two rows without a filter, one for engagement 5.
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
    // The row is gone from the table altogether, not merely flagged as deleted.
    QVERIFY(world.service.rows("LK02_LINKS_EN01_VE01").empty());
}

// A link made or moved here is read back by the live-link reads: the service stores the flag as sent, and an absent
// flag is none, which a read for flag 0 leaves out.
void TestLinkEngagementRepositories::newLinksAreLive_data() {
    QTest::addColumn<bool>("vehicle");
    // false: a link created as every caller builds it (the ids only); true: an operator link moved, a vehicle link
    // posted for its id and the old one deleted, as a vehicle move does
    QTest::addColumn<bool>("move");
    // Resource ids expected on engagement 5 afterwards. A creation adds to the seeded 20 or 10,
    // while a move leaves just the new 22 or 13.
    QTest::addColumn<QList<int>>("resources");
    QTest::newRow("vehicle link created") << true << false << QList<int>{20, 22};
    QTest::newRow("vehicle link posted in place of the old one") << true << true << QList<int>{22};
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
        LinkEngagementVehicle fresh;
        fresh.companyId = 4;
        fresh.engagementId = 5;
        fresh.vehicleId = 22;
        // Stays empty for a plain creation, which skips the id check below.
        std::optional<int> posted;
        if (move) {
            posted = awaitTask(vehicles.postLink(fresh));
            // Link 1 is the seeded one to vehicle 20; it is removed only after the replacement has
            // been posted.
            awaitTask(vehicles.deleteLink(1));
        } else {
            awaitTask(vehicles.createLink(fresh));
        }
        for (const auto& link : awaitTask(vehicles.getLinksByCompany(4, only))) {
            read << link.vehicleId;
            if (posted) // the id answered is the new link's, so that a move can take it back
                QCOMPARE(link.id, *posted);
        }
    } else {
        if (move) {
            // The new operator comes before the old one: engagement 5 of company 4 goes from 10 to
            // 13.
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
    // Reads the service's table directly on every call, so it still works once the repositories
    // are offline. Without the company filter, link 5 would add a second "5:10".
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

    // Only the link for engagement 5 changes; operator 10 keeps engagement 6.
    awaitTask(operators.moveEngagement(4, 5, 13, 10));
    QCOMPARE(current(), (QStringList{"5:11", "5:13", "6:10"}));
    QCOMPARE(world.service.rows("LK01_LINKS_EN01_EM01")[0]["LK01_ID_EM01"], 13); // the same link, re-pointed

    world.goOffline();
    // Unlike the reads, a move has no offline fallback: the refusal reaches the caller and the
    // service's rows stay as they were.
    QCOMPARE(failureOf(operators.moveEngagement(4, 5, 10, 13)), QString("SocketException: App is in Offline Mode"));
    QCOMPARE(current(), (QStringList{"5:11", "5:13", "6:10"}));
}

// Runs without a GUI application. The moc include below is needed because the Q_OBJECT class is
// defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestLinkEngagementRepositories)
#include "tst_link_engagement_repositories.moc"
