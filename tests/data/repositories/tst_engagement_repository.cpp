/*
 * Tests the engagement repository against a simulated data service and a local cache, both
 * supplied by a fixture that each test builds for itself. Rows are seeded either into the service,
 * through the fixture's constructor, or straight into the cache with batchInsert. The test then
 * calls the repository and checks the ids returned, the number of requests and the console lines.
 * Going offline, or making the service fail, pushes a read onto the cache. Reads and writes that
 * the service answers are also checked for the rows they leave in the cache.
 */
#include "data/repositories/engagement_repository.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/failure_of.h"
#include "support/ids_of.h"
#include "support/repository_fixture.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

// Builds a row in the column layout that both the service and the cache take. Dates are stored
// exactly as given, so a test can pass a malformed text or a blank in place of the T. A null
// pointer leaves the column as JSON null. By default the row is live and its series is 0.
Json engagementRow(int id, int company, const char* ini, const char* end, int deleted = 0, int series = 0) {
    Json row = {{"EN01_ID", id},
                {"EN01_ID_CM01", company},
                {"EN01_TITLE", "Intervento " + std::to_string(id)},
                {"EN01_DATE_INI", nullptr},
                {"EN01_DATE_END", nullptr},
                {"EN01_ISDELETED", deleted},
                {"EN01_ID_DUPLICA", series}};
    // The guard is required: building a JSON string from a null char pointer is undefined
    // behaviour.
    if (ini)
        row["EN01_DATE_INI"] = ini;
    if (end)
        row["EN01_DATE_END"] = end;
    return row;
}

// Keeps the order of the rows, so the caller's sort order can be checked too. Each row must hold
// the key as a number, because reading a const JSON object by index does not create a missing
// column.
QList<int> columnOf(const Json& rows, const char* key) {
    QList<int> values;
    for (const auto& row : rows)
        values << row[key].get<int>();
    return values;
}

// A text without an offset is read as local time, so the instants behind these tests move with the
// machine's time zone.
QDateTime local(const QString& text) {
    return QDateTime::fromString(text, Qt::ISODate);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name.
class TestEngagementRepository : public QObject {
    Q_OBJECT
private slots:
    void requestKey();
    void identicalRunningReadsShareOneRequest_data();
    void identicalRunningReadsShareOneRequest();
    void serviceDateRules_data();
    void serviceDateRules();
    void offlineWindowRule_data();
    void offlineWindowRule();
    void offlineCompanyReadDropsBadRowsAndSurvivesABrokenCache();
    void readsByIdsSeriesAndId();
    void offlineReadsByIdsSeriesAndId();
    void createAndUpdate();
    void deleteIsOneRequest();
};

void TestEngagementRepository::requestKey() {
    const QDateTime start = local("2024-05-10T09:00:00");
    // A missing date is spelled "null" in its place, so the key always has the same five parts for
    // these calls.
    QCOMPARE(EngagementRepository::requestKey(7, std::nullopt, std::nullopt), QString("7_null_null_null_null"));
    // The start goes in as milliseconds since the epoch, which is what makes the key independent
    // of the time zone it is expressed in.
    QCOMPARE(EngagementRepository::requestKey(7, start, std::nullopt),
             QString("7_%1_null_null_null").arg(start.toMSecsSinceEpoch()));
    // The same instant in another zone is the same request.
    QCOMPARE(EngagementRepository::requestKey(7, start.toUTC(), start.addDays(1)),
             EngagementRepository::requestKey(7, start, start.addDays(1).toUTC()));
}

void TestEngagementRepository::identicalRunningReadsShareOneRequest_data() {
    QTest::addColumn<bool>("serviceFails");
    QTest::newRow("answered") << false;
    QTest::newRow("failing: the fallback runs once") << true;
}

void TestEngagementRepository::identicalRunningReadsShareOneRequest() {
    QFETCH(bool, serviceFails);
    RepositoryFixture world(
        {{"EN01", Json::array({engagementRow(1, 4, "2024-05-10T10:00:00.000", "2024-05-10T12:00:00.000"),
                               engagementRow(2, 4, "2024-05-11T10:00:00.000", "2024-05-11T12:00:00.000")})}});
    // The cache needs the same two rows before the service starts failing, so the fallback can
    // return ids 1 and 2 just as the service would.
    if (serviceFails) {
        awaitTask(world.db.batchInsert("EN01_ENGAGEMENTS", world.service.rows("EN01_ENGAGEMENTS")));
        world.service.faults().failWith("EN01_ENGAGEMENTS", 500);
    }
    // Two separate objects are used on purpose: a running read is shared across repository
    // instances, not just within one.
    EngagementRepository first(world.api, world.db);
    EngagementRepository second(world.api, world.db);
    const QDateTime start = local("2024-05-10T00:00:00");
    const QDateTime end = local("2024-05-12T00:00:00");

    ConsoleCapture console;
    // Both reads are asked for before either is awaited, so the second finds the first still
    // running. Its dates are the same instants in UTC, which give the same key.
    auto a = first.getEngagementsByCompany(4, start, end);
    auto b = second.getEngagementsByCompany(4, start.toUTC(), end.toUTC());
    const QList<int> fromA = idsOf(awaitTask(std::move(a)));
    const QList<int> fromB = idsOf(awaitTask(std::move(b)));
    QCOMPARE(fromA, (QList<int>{1, 2}));
    QCOMPARE(fromB, fromA);
    // One request is expected in the failing case as well, so the joined read neither sends its
    // own nor repeats the failed one.
    QCOMPARE(world.service.requestCount("EN01_ENGAGEMENTS"), 1);
    QCOMPARE(console.startingWith("ENGAGEMENT REPO: Richiesta duplicata intercettata (Key: 4_").size(), 1);
    QCOMPARE(console.startingWith("Errore API getEngagementsByCompany, tento offline: ").size(), serviceFails ? 1 : 0);

    // Once the first read has ended nothing is shared any more.
    awaitTask(first.getEngagementsByCompany(4, start, end));
    QCOMPARE(world.service.requestCount("EN01_ENGAGEMENTS"), 2);
}

void TestEngagementRepository::serviceDateRules_data() {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QList<int>>("expected");
    // 1: 9 May 23:00, 2: 10 May 00:00, 3: 10 May 09:00:00, 4: 10 May 09:00:01, 5: 12 May 23:30, 6: 13 May 00:00
    QTest::newRow("two dates take in the whole end day")
        << local("2024-05-10T15:00:00") << local("2024-05-12T08:00:00") << QList<int>{2, 3, 4, 5};
    // A board's window ends at the midnight after its last day: the request asks its days only.
    QTest::newRow("an end at midnight closes the day before")
        << local("2024-05-10T00:00:00") << local("2024-05-13T00:00:00") << QList<int>{2, 3, 4, 5};
    // Only row 5, at 23:30 on 12 May, is inside; row 6 sits exactly on the closing midnight and
    // stays out.
    QTest::newRow("one day's window") << local("2024-05-12T00:00:00") << local("2024-05-13T00:00:00") << QList<int>{5};
    // The midnight end steps back to 12 May, before the start day, so even row 6, at that very
    // midnight, is not returned.
    QTest::newRow("a window ending at its start asks no day")
        << local("2024-05-13T00:00:00") << local("2024-05-13T00:00:00") << QList<int>{};
    // Row 3 is exactly at the start and is left out, while row 4, one second later, is taken.
    QTest::newRow("start only compares as a date-time")
        << local("2024-05-10T09:00:00") << QDateTime() << QList<int>{4, 5, 6};
    // All six live rows come back although most of them start after the given end.
    QTest::newRow("end only asks no date condition")
        << QDateTime() << local("2024-05-10T00:00:00") << QList<int>{1, 2, 3, 4, 5, 6};
}

void TestEngagementRepository::serviceDateRules() {
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QList<int>, expected);
    // Row 7 is deleted and row 8 belongs to company 5. Both fall on 11 May, inside several of the
    // windows, yet no expected list names them.
    RepositoryFixture world({{"EN01", Json::array({engagementRow(1, 4, "2024-05-09T23:00:00.000", nullptr),
                                                   engagementRow(2, 4, "2024-05-10T00:00:00.000", nullptr),
                                                   engagementRow(3, 4, "2024-05-10T09:00:00.000", nullptr),
                                                   engagementRow(4, 4, "2024-05-10 09:00:01", nullptr),
                                                   engagementRow(5, 4, "2024-05-12T23:30:00.000", nullptr),
                                                   engagementRow(6, 4, "2024-05-13T00:00:00.000", nullptr),
                                                   engagementRow(7, 4, "2024-05-11T10:00:00.000", nullptr, 1),
                                                   engagementRow(8, 5, "2024-05-11T10:00:00.000", nullptr)})}});
    EngagementRepository repository(world.api, world.db);
    // The data table marks an absent date with an invalid QDateTime, which has to become an empty
    // optional before the call.
    const auto optional = [](const QDateTime& value) {
        return value.isValid() ? std::optional<QDateTime>(value) : std::nullopt;
    };
    QList<int> ids = idsOf(awaitTask(repository.getEngagementsByCompany(4, optional(start), optional(end))));
    // Sorting keeps the check independent of the order in which the service answers.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, expected);
    // What came back was written through.
    QCOMPARE(awaitTask(world.db.query("EN01_ENGAGEMENTS")).size(), size_t(expected.size()));
}

void TestEngagementRepository::offlineWindowRule_data() {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QList<int>>("expected");
    // 1: 10 May 08:00, 2: 10 May 09:00, 3: 12 May 23:59:58, 4: 12 May 23:59:59, 5: no start, 6: 11 May (deleted)
    QTest::newRow("start as an instant, end day up to 23:59:59")
        << local("2024-05-10T09:00:00") << local("2024-05-12T00:00:00") << QList<int>{2, 3};
    // The end is 01:00 UTC on 12 May. Converted to local time west of UTC it could become 11 May,
    // and row 3 would be lost.
    QTest::newRow("end day read in the end's own zone")
        << local("2024-05-10T09:00:00") << QDateTime(QDate(2024, 5, 12), QTime(1, 0), Qt::UTC) << QList<int>{2, 3};
    // Row 3 at 23:59:58 is in and row 4 at 23:59:59 is out, so the end bound is exclusive. Row 5,
    // having no start, cannot match once a date is given.
    QTest::newRow("end only: the start does not apply")
        << QDateTime() << local("2024-05-12T10:00:00") << QList<int>{1, 2, 3};
    QTest::newRow("no dates: every live engagement with or without start")
        << QDateTime() << QDateTime() << QList<int>{5, 1, 2, 3, 4};
}

void TestEngagementRepository::offlineWindowRule() {
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QList<int>, expected);
    RepositoryFixture world;
    // The rows go in out of order so that the expected lists prove the sort by start rather than
    // the insertion order.
    awaitTask(world.db.batchInsert(
        "EN01_ENGAGEMENTS",
        Json::array({engagementRow(4, 4, "2024-05-12T23:59:59.000", nullptr),
                     engagementRow(3, 4, "2024-05-12T23:59:58.000", nullptr),
                     engagementRow(1, 4, "2024-05-10T08:00:00.000", nullptr),
                     engagementRow(2, 4, "2024-05-10T09:00:00.000", nullptr), engagementRow(5, 4, nullptr, nullptr),
                     engagementRow(6, 4, "2024-05-11T10:00:00.000", nullptr, 1),
                     engagementRow(9, 8, "2024-05-11T10:00:00.000", nullptr)})));
    world.goOffline();
    EngagementRepository repository(world.api, world.db);
    const auto optional = [](const QDateTime& value) {
        return value.isValid() ? std::optional<QDateTime>(value) : std::nullopt;
    };
    ConsoleCapture console;
    const QList<Engagement> engagements =
        awaitTask(repository.getEngagementsByCompany(4, optional(start), optional(end)));
    QCOMPARE(idsOf(engagements), expected); // ordered by start, the one without start first
    QCOMPARE(
        console.count("Errore API getEngagementsByCompany, tento offline: SocketException: App is in Offline Mode"), 1);
    // The six are rows 1 to 6, including the deleted one and the one without a start: the count is
    // taken before those filters. Row 9 belongs to another company and is not counted.
    QCOMPARE(console.count("OFFLINE ENGAGEMENT: Trovati 6 record totali per azienda nel DB."), 1);
    QCOMPARE(world.service.requestCount(), 0);
}

void TestEngagementRepository::offlineCompanyReadDropsBadRowsAndSurvivesABrokenCache() {
    RepositoryFixture world;
    awaitTask(
        world.db.batchInsert("EN01_ENGAGEMENTS", Json::array({engagementRow(1, 4, "2024-05-10T08:00:00.000", nullptr),
                                                              engagementRow(2, 4, "not a date", nullptr)})));
    world.goOffline();
    EngagementRepository repository(world.api, world.db);
    ConsoleCapture console;
    // No dates are passed, so row 2 can only be missing because its start failed to parse, not
    // because a window excluded it.
    QCOMPARE(idsOf(awaitTask(repository.getEngagementsByCompany(4))), QList<int>{1});
    QCOMPARE(console.startingWith("OFFLINE ENGAGEMENT: Errore parsing JSON intervento: ").size(), 1);
    // The same row makes the strict reads fail.
    QVERIFY(!failureOf(repository.getEngagementsByIds({1, 2}, 4)).isEmpty());

    // A cache that cannot be opened gives the empty list, never a failure.
    DatabaseHelper broken(world.dir.filePath("prefs.json/cache.db"));
    // The fixture is still offline, so this read has to turn to the cache that cannot be opened.
    EngagementRepository overBroken(world.api, broken);
    console.clear();
    QCOMPARE(awaitTask(overBroken.getEngagementsByCompany(4)).size(), 0);
    QCOMPARE(console.startingWith("Errore query locale EngagementRepository: ").size(), 1);
}

void TestEngagementRepository::readsByIdsSeriesAndId() {
    RepositoryFixture world({{"EN01", Json::array({engagementRow(1, 4, "2024-05-10T08:00:00.000", nullptr, 0, 1),
                                                   engagementRow(2, 4, "2024-05-11T08:00:00.000", nullptr, 0, 1),
                                                   engagementRow(3, 4, "2024-05-12T08:00:00.000", nullptr, 1, 1),
                                                   engagementRow(4, 5, "2024-05-12T08:00:00.000", nullptr, 0, 1)})}});
    EngagementRepository repository(world.api, world.db);
    // An empty id list is answered without asking the service, as the request count below
    // confirms.
    QCOMPARE(awaitTask(repository.getEngagementsByIds({}, 4)).size(), 0);
    QCOMPARE(world.service.requestCount(), 0);

    // The list repeats 2 and names a deleted row, 3, and a row of another company, 4. Only 1 and 2
    // remain, each once.
    QList<int> ids = idsOf(awaitTask(repository.getEngagementsByIds({2, 1, 2, 3, 4}, 4)));
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<int>{1, 2}));
    // The arguments are the company, then the series. All four rows share series 1, so the deleted
    // flag removes row 3 and the company removes row 4.
    ids = idsOf(awaitTask(repository.getEngagementsByDuplicateId(4, 1)));
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<int>{1, 2}));
    // Reading by id applies neither filter, so the deleted row comes back with its flag set.
    const Engagement one = awaitTask(repository.getEngagementById(3));
    QCOMPARE(one.id, 3);
    QCOMPARE(one.isDeleted, std::optional<bool>(true));
    // Rows 1 and 2 were written by the list reads and row 3 by the read by id. Repeated reads
    // replace a cached row instead of adding another, and row 4 was never returned, so it is not
    // cached.
    QCOMPARE(columnOf(awaitTask(world.db.query("EN01_ENGAGEMENTS", {}, {}, "EN01_ID ASC")), "EN01_ID"),
             (QList<int>{1, 2, 3}));
    QVERIFY(failureOf(repository.getEngagementById(99)).contains("404"));
}

void TestEngagementRepository::offlineReadsByIdsSeriesAndId() {
    RepositoryFixture world;
    awaitTask(world.db.batchInsert("EN01_ENGAGEMENTS",
                                   Json::array({engagementRow(1, 4, "2024-05-10T08:00:00.000", nullptr, 0, 1),
                                                engagementRow(2, 4, "2024-05-11T08:00:00.000", nullptr, 1, 1),
                                                engagementRow(3, 5, "2024-05-11T08:00:00.000", nullptr, 0, 1)})));
    world.goOffline();
    EngagementRepository repository(world.api, world.db);
    ConsoleCapture console;
    QCOMPARE(idsOf(awaitTask(repository.getEngagementsByIds({1, 2, 3}, 4))), QList<int>{1});
    // An id missing from the cache gives an empty list here, whereas the read of a single id
    // fails.
    QCOMPARE(idsOf(awaitTask(repository.getEngagementsByIds({7}, 4))), QList<int>{});
    QCOMPARE(idsOf(awaitTask(repository.getEngagementsByDuplicateId(4, 1))), QList<int>{1});
    // By id the cached row is given whatever its company or deleted flag.
    QCOMPARE(awaitTask(repository.getEngagementById(2)).id, 2);
    // When the cache has no such row either, the caller receives the original network failure.
    QCOMPARE(failureOf(repository.getEngagementById(9)), QString("SocketException: App is in Offline Mode"));
    // The two lines come from ids 2 and 9: the failure is logged before the cache is tried,
    // whether or not the row is found there.
    QCOMPARE(console.count("Errore API getEngagementById, tento offline: SocketException: App is in Offline Mode"), 2);
    QCOMPARE(world.service.requestCount(), 0);
}

void TestEngagementRepository::createAndUpdate() {
    RepositoryFixture world;
    EngagementRepository repository(world.api, world.db);
    Engagement fresh;
    fresh.companyId = 4;
    fresh.title = "Trasloco";
    fresh.dateIni = local("2024-05-10T08:00:00");
    fresh.dateEnd = local("2024-05-10T12:00:00");
    const Engagement created = awaitTask(repository.createEngagement(fresh));
    QVERIFY(created.id > 0);
    QCOMPARE(created.dateIni, fresh.dateIni);

    // Only the start is set in the changes, so copyWith keeps the id and the title, which the
    // checks after the update rely on.
    Engagement::Changes changes;
    changes.dateIni = local("2024-05-11T08:00:00");
    Engagement moved = created.copyWith(changes);
    const Engagement updated = awaitTask(repository.updateEngagement(moved));
    QCOMPARE(updated.id, created.id);
    QCOMPARE(updated.dateIni, std::optional<QDateTime>(local("2024-05-11T08:00:00")));
    QCOMPARE(updated.title, std::optional<QString>("Trasloco"));
    // The cache holds the engagement as the service last answered it.
    const Json cached = awaitTask(world.db.query("EN01_ENGAGEMENTS"));
    // A single row shows that the update replaced the one cached by the create.
    QCOMPARE(cached.size(), size_t(1));
    QCOMPARE(cached[0]["EN01_ID"].get<int>(), created.id);
    // The cached row is parsed back, so the starts are compared as date-times and not as texts.
    QCOMPARE(Engagement::fromJson(cached[0]).dateIni, updated.dateIni);

    world.goOffline();
    // A create has no offline fallback; it fails with the network error.
    QCOMPARE(failureOf(repository.createEngagement(fresh)), QString("SocketException: App is in Offline Mode"));
}

// The repository deletes the engagement alone; its links are the changer's.
void TestEngagementRepository::deleteIsOneRequest() {
    RepositoryFixture world({{"EN01", Json::array({engagementRow(1, 4, "2024-05-10T08:00:00.000", nullptr)})},
                             {"LK01", Json::array({linkRow("LK01", 1, 4, 1, 10)})}});
    // The row is copied into the cache first, otherwise the empty cache at the end would prove
    // nothing.
    awaitTask(world.db.batchInsert("EN01_ENGAGEMENTS", world.service.rows("EN01_ENGAGEMENTS")));
    EngagementRepository repository(world.api, world.db);
    // Counting restarts here, so that only the delete's own request is measured.
    world.service.faults().resetCounts();
    awaitTask(repository.deleteEngagement(1));
    QCOMPARE(world.service.requestCount(), 1);
    QVERIFY(world.service.rows("EN01_ENGAGEMENTS").empty());
    // The link to the engagement is still on the service, so the delete does not cascade to it.
    QCOMPARE(world.service.rows("LK01_LINKS_EN01_EM01").size(), size_t(1));
    QVERIFY(awaitTask(world.db.query("EN01_ENGAGEMENTS")).empty());
}

// Runs the tests under a core application, without a display. The moc include that follows is
// needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestEngagementRepository)
#include "tst_engagement_repository.moc"
