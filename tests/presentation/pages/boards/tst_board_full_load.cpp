// A board load past the link reads' row limit reaches the cell map whole.
#include "presentation/pages/boards/board_fixture.h"
#include "support/await_task.h"
#include "support/scoped_read_limits.h"

#include <QTest>

#include <set>
#include <utility>

using namespace BoardFixture;

class TestBoardFullLoad : public QObject {
    Q_OBJECT

private slots:
    void linksPastTheRowLimitAllReachTheCells();
    void linksAreReadForTheEngagementsShown_data();
    void linksAreReadForTheEngagementsShown();
    void everyCardIsPlacedWhereverItsCellsAreMade_data();
    void everyCardIsPlacedWhereverItsCellsAreMade();
};

void TestBoardFullLoad::linksPastTheRowLimitAllReachTheCells() {
    // A row limit of 4 (above the world's three vehicles), one engagement per link read: the six links below are
    // past the limit together, and no read of them reaches it.
    const ScopedReadLimits limits(4, 1);
    World world(BoardKind::vehicle);
    // Engagements 1001..1004 within the 60 days from today, two hours each, one link each to vehicle 1 or 2 and every
    // second one a second one to the other vehicle.
    world.fixture.service.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < 1004) "
        "INSERT INTO EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, EN01_DATE_END, "
        "EN01_ISDELETED, EN01_COLOR_ENG, EN01_ID_DUPLICA) SELECT i, 1, 'E' || i, "
        "strftime('%Y-%m-%dT%H:%M:%S.000', '2025-03-03 06:00:00', '+' || (i % 60) || ' days', '+' || ((i % 40) * 15) "
        "|| ' minutes'), strftime('%Y-%m-%dT%H:%M:%S.000', '2025-03-03 08:00:00', '+' || (i % 60) || ' days', "
        "'+' || ((i % 40) * 15) || ' minutes'), 0, '&h001E88E5', 0 FROM n");
    world.fixture.service.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < 1004) "
        "INSERT INTO LK02_LINKS_EN01_VE01 (LK02_ID_CM01, LK02_ID_EN01, LK02_ID_VE01, LK02_ISDELETED) "
        "SELECT 1, i, 1 + i % 2, 0 FROM n UNION ALL SELECT 1, i, 2 - i % 2, 0 FROM n WHERE i % 2 = 0");

    world.state->initState();
    QVERIFY(world.loaded());
    std::set<std::pair<int, int>> placed;
    for (const CellMap::Cell& cell : world.state->engagementsByCell().cells())
        for (const Engagement& engagement : cell.engagements)
            if (engagement.id > 1000)
                placed.insert({engagement.id, cell.resourceId});
    std::set<std::pair<int, int>> expected;
    for (int id = 1001; id <= 1004; ++id) {
        expected.insert({id, 1 + id % 2});
        if (id % 2 == 0)
            expected.insert({id, 2 - id % 2});
    }
    QCOMPARE(placed.size(), expected.size());
    QVERIFY(placed == expected);
}

// The links' read starts on the ids of the service's answer while its records are made: once when the records are
// that answer's, and again for the cache's engagements when a row of the answer does not build and the board shows
// the cache's instead.
void TestBoardFullLoad::linksAreReadForTheEngagementsShown_data() {
    QTest::addColumn<bool>("unbuildableRow");
    QTest::newRow("the answer's records") << false;
    QTest::newRow("a row that does not build") << true;
}

void TestBoardFullLoad::linksAreReadForTheEngagementsShown() {
    QFETCH(bool, unbuildableRow);
    World world(BoardKind::vehicle);
    world.fixture.service.exec("INSERT INTO EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, "
                               "EN01_DATE_END, EN01_ISDELETED) VALUES (1001, 1, 'Trasloco', '2025-03-04T08:00:00.000', "
                               "'2025-03-04T10:00:00.000', 0)");
    world.fixture.service.exec("INSERT INTO LK02_LINKS_EN01_VE01 (LK02_ID_CM01, LK02_ID_EN01, LK02_ID_VE01, "
                               "LK02_ISDELETED) VALUES (1, 1001, 2, 0)");
    world.state->initState();
    QVERIFY(world.loaded());
    QVERIFY(world.state->engagementsByCell().find(2, QDate(2025, 3, 4)));

    const QString links = QStringLiteral("LK02_LINKS_EN01_VE01");
    if (unbuildableRow)
        world.fixture.service.exec("INSERT INTO EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, "
                                   "EN01_DATE_END, EN01_CREATION_DATE, EN01_ISDELETED) VALUES (1002, 1, 'Guasto', "
                                   "'2025-03-05T08:00:00.000', '2025-03-05T09:00:00.000', 'ieri', 0)");
    world.fixture.service.faults().resetCounts();
    awaitTask(world.state->loadData());
    QVERIFY(world.loaded());
    // The cache's engagements (the first load wrote them) with their links, or the answer's.
    const QList<Engagement>* shown = world.state->engagementsByCell().find(2, QDate(2025, 3, 4));
    QVERIFY(shown);
    QCOMPARE(shown->size(), 1);
    QCOMPARE(shown->front().id, 1001);
    QCOMPARE(world.fixture.service.requestCount(links), unbuildableRow ? 2 : 1);
}

// A board of up to two thousand cards places them on the UI thread, a larger one on a worker, which starts as soon
// as the window is in, before the vehicles: either way every card is in its cell, each cell in the order of its
// cards' starts. A load whose vehicles' read fails while the worker places the cards ends with no card shown, and
// the next load shows them all.
void TestBoardFullLoad::everyCardIsPlacedWhereverItsCellsAreMade_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("vehiclesFailFirst");
    QTest::newRow("placed here") << 1500 << false;
    QTest::newRow("placed on a worker") << 2500 << false;
    QTest::newRow("placed on a worker, after a load without vehicles") << 2500 << true;
}

void TestBoardFullLoad::everyCardIsPlacedWhereverItsCellsAreMade() {
    QFETCH(int, count);
    QFETCH(bool, vehiclesFailFirst);
    World world(BoardKind::vehicle);
    const QString last = QString::number(10000 + count);
    world.fixture.service.exec(
        "WITH RECURSIVE n(i) AS (SELECT 10001 UNION ALL SELECT i + 1 FROM n WHERE i < " + last +
        ") INSERT INTO EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, EN01_DATE_END, "
        "EN01_ISDELETED, EN01_COLOR_ENG, EN01_ID_DUPLICA) SELECT i, 1, 'E' || i, "
        "strftime('%Y-%m-%dT%H:%M:%S.000', '2025-03-03 06:00:00', '+' || (i % 60) || ' days', '+' || ((i * 7) % 600) "
        "|| ' minutes'), strftime('%Y-%m-%dT%H:%M:%S.000', '2025-03-03 08:00:00', '+' || (i % 60) || ' days', "
        "'+' || ((i * 7) % 600) || ' minutes'), 0, '&h001E88E5', 0 FROM n");
    world.fixture.service.exec("WITH RECURSIVE n(i) AS (SELECT 10001 UNION ALL SELECT i + 1 FROM n WHERE i < " + last +
                               ") INSERT INTO LK02_LINKS_EN01_VE01 (LK02_ID_CM01, LK02_ID_EN01, LK02_ID_VE01, "
                               "LK02_ISDELETED) SELECT 1, i, 1 + i % 2, 0 FROM n");
    if (vehiclesFailFirst) {
        world.fixture.service.faults().failWith("GET", "VE01_VEHICLES", 500);
        world.state->initState();
        QVERIFY(world.loaded());
        QVERIFY(world.state->engagementsByCell().cells().empty());
        world.fixture.service.faults().clear();
        awaitTask(world.state->loadData());
    } else {
        world.state->initState();
    }
    QVERIFY(world.loaded());
    int placed = 0;
    for (const CellMap::Cell& cell : world.state->engagementsByCell().cells()) {
        for (qsizetype i = 0; i < cell.engagements.size(); ++i) {
            const Engagement& engagement = cell.engagements[i];
            if (engagement.id <= 10000)
                continue;
            ++placed;
            QCOMPARE(cell.resourceId, 1 + engagement.id % 2);
        }
        for (qsizetype i = 1; i < cell.engagements.size(); ++i)
            QVERIFY(*cell.engagements[i - 1].dateIni <= *cell.engagements[i].dateIni);
    }
    QCOMPARE(placed, count);
}

QTEST_MAIN(TestBoardFullLoad)
#include "tst_board_full_load.moc"
