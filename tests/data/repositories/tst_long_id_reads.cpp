// Reads of many ids go in chunks and a read that reaches its row limit fails instead of giving a short list.
#include "data/repositories/engagement_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "support/console_capture.h"
#include "support/failure_of.h"
#include "support/repository_fixture.h"
#include "support/scoped_read_limits.h"

#include <QTest>

#include <algorithm>

class TestLongIdReads : public QObject {
    Q_OBJECT

private slots:
    void chunkedReadsAnswerEveryRow();
    void aReadAtItsLimitFails_data();
    void aReadAtItsLimitFails();
};

// 1,201 engagements with two vehicle links each, asked by id with repeats: every row once, over several requests.
void TestLongIdReads::chunkedReadsAnswerEveryRow() {
    RepositoryFixture f;
    f.service.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1300) "
                   "INSERT INTO EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, EN01_ISDELETED) "
                   "SELECT i, 1, 'E' || i, '2025-03-05T08:00:00.000', i = 7 FROM n");
    f.service.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2600) "
                   "INSERT INTO LK02_LINKS_EN01_VE01 (LK02_ID, LK02_ID_CM01, LK02_ID_EN01, LK02_ID_VE01, "
                   "LK02_ISDELETED) SELECT i, 1, (i + 1) / 2, i % 5, 0 FROM n");
    QList<int> ids;
    for (int id = 1; id <= 1201; ++id)
        ids << id;
    ids << 5 << 900; // repeats
    const int before = f.service.requestCount();

    EngagementRepository engagements(f.api, f.db);
    const QList<Engagement> read = awaitTask(engagements.getEngagementsByIds(ids, 1));
    QCOMPARE(read.size(), 1200); // engagement 7 is deleted
    QSet<int> seen;
    for (const Engagement& e : read)
        seen.insert(e.id);
    QCOMPARE(seen.size(), 1200);
    QVERIFY(!seen.contains(7));

    LinkEngagementVehicleRepository links(f.api, f.db);
    const std::optional<QList<int>> asked = ids;
    const QList<LinkEngagementVehicle> linkRead = awaitTask(links.getLinksByCompany(1, asked));
    QCOMPARE(linkRead.size(), 2402);
    QSet<int> linkIds;
    for (const LinkEngagementVehicle& link : linkRead)
        linkIds.insert(link.id);
    QCOMPARE(linkIds.size(), 2402);
    QCOMPARE(f.service.requestCount() - before, 6); // three requests of at most 500 ids each

    // The same reads offline answer the same rows from what was written through.
    f.goOffline();
    QCOMPARE(awaitTask(engagements.getEngagementsByIds(ids, 1)).size(), 1200);
    QCOMPARE(awaitTask(links.getLinksByCompany(1, asked)).size(), 2402);
}

// The link reads ask for at most their row limit (here 3 rows): an answer of exactly that many is taken as cut and
// fails, with the rows still written through; one row fewer is a whole answer.
void TestLongIdReads::aReadAtItsLimitFails_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("cut");
    QTest::newRow("one under the limit") << 2 << false;
    QTest::newRow("at the limit") << 3 << true;
    QTest::newRow("over the limit") << 5 << true;
}

void TestLongIdReads::aReadAtItsLimitFails() {
    QFETCH(int, rows);
    QFETCH(bool, cut);
    const ScopedReadLimits limits(3);
    RepositoryFixture f;
    f.service.exec(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO LK01_LINKS_EN01_EM01 (LK01_ID, LK01_ID_CM01, LK01_ID_EN01, LK01_ID_EM01, "
                           "LK01_ISDELETED) SELECT i, 1, i, 11, 0 FROM n")
                       .arg(rows));
    LinkEngagementEmployeeRepository links(f.api, f.db);
    ConsoleCapture console;
    if (!cut) {
        QCOMPARE(awaitTask(links.getLinksByEmployee(11, 1)).size(), rows);
        QCOMPARE(awaitTask(links.getLinksByCompany(1)).size(), rows);
        return;
    }
    const QString expected = "Exception: LinkEmpl getLinksByEmployee: la risposta ha raggiunto il limite di 3 "
                             "righe e potrebbe essere incompleta";
    QCOMPARE(failureOf(links.getLinksByEmployee(11, 1)), expected);
    QVERIFY(console.lines().join(u'\n').contains("Errore API LinkEmpl getLinksByEmployee: " + expected));
    QVERIFY(!console.lines().join(u'\n').contains("tento offline"));
    QCOMPARE(failureOf(links.getLinksByCompany(1)),
             QString(expected).replace("getLinksByEmployee", "getLinksByCompany"));
    const auto cached = awaitTask(f.db.query("LK01_LINKS_EN01_EM01", "", {}));
    QCOMPARE(int(cached.size()), 3);
}

QTEST_GUILESS_MAIN(TestLongIdReads)
#include "tst_long_id_reads.moc"
