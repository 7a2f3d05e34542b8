// The board's reads through the repositories, with no board around them: the resources, the window's engagements
// and their links, online from the stand-in service and offline from the cache file the online read wrote.
#include "data/repositories/repositories.h"
#include "presentation/pages/boards/board_fixture.h"
#include "presentation/pages/boards/board_reads.h"
#include "support/await_task.h"
#include "support/repository_fixture.h"
#include "support/wait_until.h"

#include <QTest>

#include <set>
#include <utility>

using Pairs = std::set<std::pair<int, int>>;
Q_DECLARE_METATYPE(BoardKind)

namespace {

BoardQuery windowQuery(const QDate& first, int days) {
    BoardQuery query;
    query.companyId = 1;
    query.start = QDateTime(first, QTime(0, 0));
    query.end = QDateTime(first.addDays(days), QTime(0, 0));
    return query;
}

QList<int> resourceIds(BoardKind kind, const BoardReads::ResourcesRead& read) {
    QList<int> ids;
    if (kind == BoardKind::vehicle)
        for (const Vehicle& vehicle : read.vehicles)
            ids << vehicle.id;
    else
        for (const Employee& employee : read.employees)
            ids << employee.id;
    return ids;
}

std::set<int> engagementIds(const QList<Engagement>& engagements) {
    std::set<int> ids;
    for (const Engagement& engagement : engagements)
        ids.insert(engagement.id);
    return ids;
}

Pairs pairsOf(const QList<BoardLink>& links) {
    Pairs pairs;
    for (const BoardLink& link : links)
        pairs.insert({link.engagementId, link.resourceId});
    return pairs;
}

// The board's world with engagement 105 early on the day after the window: inside the days the cache's query
// reaches, outside the window itself.
nlohmann::ordered_json seed() {
    nlohmann::ordered_json data = BoardFixture::seed();
    data["EN01"].push_back(BoardFixture::engagementRow(105, QDate(2025, 5, 2), 0, 1, "Dopo"));
    data["LK02"].push_back(linkRow("LK02", 6, 1, 105, 2));
    data["LK01"].push_back(linkRow("LK01", 4, 1, 105, 11));
    return data;
}

QString linkTable(BoardKind kind) {
    return kind == BoardKind::vehicle ? QStringLiteral("LK02_LINKS_EN01_VE01") : QStringLiteral("LK01_LINKS_EN01_EM01");
}

} // namespace

class TestBoardReads : public QObject {
    Q_OBJECT

private slots:
    void readsTheBoard_data();
    void readsTheBoard();
    void resourcesFollowTheFilters_data();
    void resourcesFollowTheFilters();
    void anEmptyWindowAsksForNoLink();
    void linkRowsAsTheBoardReadsThem_data();
    void linkRowsAsTheBoardReadsThem();
};

void TestBoardReads::readsTheBoard_data() {
    QTest::addColumn<BoardKind>("kind");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QList<int>>("resources");
    QTest::addColumn<Pairs>("links");
    // Engagement 103 lies 70 days ahead, 105 just after the window: their links are not read.
    const Pairs vehicleLinks{{100, 1}, {101, 1}, {102, 2}, {104, 1}};
    const Pairs operatorLinks{{100, 11}, {102, 12}, {104, 11}};
    QTest::newRow("vehicles, online") << BoardKind::vehicle << false << QList<int>{1, 2, 3} << vehicleLinks;
    QTest::newRow("vehicles, from the cache") << BoardKind::vehicle << true << QList<int>{1, 2, 3} << vehicleLinks;
    QTest::newRow("operators, online") << BoardKind::employee << false << QList<int>{11, 12} << operatorLinks;
    QTest::newRow("operators, from the cache") << BoardKind::employee << true << QList<int>{11, 12} << operatorLinks;
}

void TestBoardReads::readsTheBoard() {
    QFETCH(BoardKind, kind);
    QFETCH(bool, offline);
    QFETCH(QList<int>, resources);
    QFETCH(Pairs, links);
    RepositoryFixture f(seed());
    const Repositories repos(f.db);
    BoardQuery query = windowQuery(QDate(2025, 3, 3), 59);
    // Offline the links come from the cache with the engagements, in one query of their own.
    query.connectivity = &f.connectivity.service();
    if (offline) {
        // What the online reads write through is what the offline one finds: the next window's too, with 105.
        awaitTask(BoardReads::readBoard(kind, repos, query));
        BoardQuery next = windowQuery(QDate(2025, 5, 2), 59);
        next.connectivity = query.connectivity;
        QCOMPARE(awaitTask(BoardReads::readWindow(kind, repos, next)).engagements.size(), 2);
        QVERIFY(waitUntil([&] { return f.db.idle(); }));
        f.goOffline();
        f.service.faults().resetCounts();
    }
    const BoardReads::BoardRead read = awaitTask(BoardReads::readBoard(kind, repos, query));
    QVERIFY(!read.failure());
    QCOMPARE(resourceIds(kind, *read.resources.value), resources);
    const BoardReads::WindowRead& window = *read.window.value;
    QCOMPARE(engagementIds(window.engagements), (std::set<int>{100, 101, 102, 104}));
    QVERIFY(window.links.ok());
    QCOMPARE(pairsOf(*window.links.value), links);
    if (offline)
        QCOMPARE(f.service.requestCount(), 0);
}

void TestBoardReads::resourcesFollowTheFilters_data() {
    QTest::addColumn<BoardKind>("kind");
    QTest::addColumn<std::optional<int>>("calendar");
    QTest::addColumn<bool>("onlyActive");
    QTest::addColumn<QList<int>>("resources");
    // Vehicle 2 is in calendar 4 by its link, 1 and 3 in "Default"; 3 and operator 12 are inactive.
    QTest::newRow("vehicles, calendar 4") << BoardKind::vehicle << std::optional<int>(4) << false << QList<int>{2};
    QTest::newRow("vehicles, default calendar, active")
        << BoardKind::vehicle << std::optional<int>(0) << true << QList<int>{1};
    QTest::newRow("operators, active") << BoardKind::employee << std::optional<int>() << true << QList<int>{11};
    QTest::newRow("vehicles, an empty calendar")
        << BoardKind::vehicle << std::optional<int>(9) << false << QList<int>{};
}

void TestBoardReads::resourcesFollowTheFilters() {
    QFETCH(BoardKind, kind);
    QFETCH(std::optional<int>, calendar);
    QFETCH(bool, onlyActive);
    QFETCH(QList<int>, resources);
    RepositoryFixture f(seed());
    const Repositories repos(f.db);
    BoardQuery query = windowQuery(QDate(2025, 3, 3), 59);
    query.calendarId = calendar;
    query.onlyActive = onlyActive;
    const BoardReads::ResourcesRead read = awaitTask(BoardReads::readResources(kind, repos, query));
    QCOMPARE(resourceIds(kind, read), resources);
}

void TestBoardReads::anEmptyWindowAsksForNoLink() {
    // No ids would ask for every link of the company; a window without engagements asks for none.
    RepositoryFixture f(seed());
    const Repositories repos(f.db);
    for (BoardKind kind : {BoardKind::vehicle, BoardKind::employee}) {
        f.service.faults().resetCounts();
        const BoardReads::WindowRead read =
            awaitTask(BoardReads::readWindow(kind, repos, windowQuery(QDate(2026, 1, 1), 59)));
        QVERIFY(read.engagements.isEmpty());
        QVERIFY(read.links.ok());
        QVERIFY(read.links.value->isEmpty());
        QCOMPARE(f.service.requestCount(linkTable(kind)), 0);
        const QList<BoardLink> none = awaitTask(BoardReads::readLinks(kind, repos, 1, {}));
        QVERIFY(none.isEmpty());
        QCOMPARE(f.service.requestCount(linkTable(kind)), 0);
    }
}

void TestBoardReads::linkRowsAsTheBoardReadsThem_data() {
    QTest::addColumn<BoardKind>("kind");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value"); // JSON
    QTest::addColumn<Pairs>("links");
    // A board places a link by its ids and shows none of its stamps: a stamp it cannot read does not keep the board
    // from its bookings, online or from the cache. A link without its booked record is no booking: the answer is
    // refused, and the empty cache answers in its place.
    const Pairs vehicleLinks{{100, 1}, {101, 1}, {102, 2}, {104, 1}};
    const Pairs operatorLinks{{100, 11}, {102, 12}, {104, 11}};
    QTest::newRow("vehicles, an unreadable creation date") << BoardKind::vehicle << "LK02_CREATION_DATE"
                                                           << R"("not a date")" << vehicleLinks;
    QTest::newRow("operators, an unreadable change date") << BoardKind::employee << "LK01_CHANGE_DATE"
                                                          << R"("2025-02-31 25:00:00")" << operatorLinks;
    QTest::newRow("vehicles, no booked vehicle") << BoardKind::vehicle << "LK02_ID_VE01"
                                                 << "null" << Pairs{};
    QTest::newRow("operators, no booked operator") << BoardKind::employee << "LK01_ID_EM01"
                                                   << "null" << Pairs{};
}

void TestBoardReads::linkRowsAsTheBoardReadsThem() {
    QFETCH(BoardKind, kind);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(Pairs, links);
    nlohmann::ordered_json data = seed();
    const std::string table = kind == BoardKind::vehicle ? "LK02" : "LK01";
    bool changed = false;
    for (nlohmann::ordered_json& row : data[table])
        if (row[table + "_ID_EN01"] == 100) {
            row[column.toStdString()] = nlohmann::ordered_json::parse(value.toStdString());
            changed = true;
        }
    QVERIFY(changed);
    RepositoryFixture f(data);
    const Repositories repos(f.db);
    BoardQuery query = windowQuery(QDate(2025, 3, 3), 59);
    query.connectivity = &f.connectivity.service();
    const BoardReads::WindowRead online = awaitTask(BoardReads::readWindow(kind, repos, query));
    QVERIFY(online.links.ok());
    QCOMPARE(pairsOf(*online.links.value), links);
    QVERIFY(waitUntil([&] { return f.db.idle(); }));
    f.goOffline();
    const BoardReads::WindowRead offline = awaitTask(BoardReads::readWindow(kind, repos, query));
    QVERIFY(offline.links.ok());
    QCOMPARE(pairsOf(*offline.links.value), links);
}

QTEST_MAIN(TestBoardReads)
#include "tst_board_reads.moc"
