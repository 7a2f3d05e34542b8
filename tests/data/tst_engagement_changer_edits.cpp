/*
 * Runs engagement changes (new, edited, copied, moved, deleted) against a seeded service and
 * checks two accounts of each: what the result reports and what rows the service really holds
 * afterwards. Most tests follow one path: build the world with its faults, await a single change,
 * compare the done and undone writes, then lift the faults and read the rows back. The data tables
 * pair a failing request with the state that has to remain, so a step's order shows in which
 * writes had to be taken back. Ids and dates in the expectations depend on the seed: engagement
 * 100 on 16 March, and the series 110, 111 and 112. Each test builds its own world, so nothing
 * carries over from one to the next.
 */
#include "data/engagement_changer.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "support/await_task.h"
#include "support/editor_seed.h"
#include "support/faulty_world.h"
#include "support/repository_fixture.h"

#include <QStringList>
#include <QTest>

#include <algorithm>

using Json = nlohmann::ordered_json;

namespace {
// The title and colour are fixed because later checks look for them: "Copia" appears in the stored
// title and in the saved-but-incomplete message, and #4287f5 comes back as &h004287f5 in the
// copies.
EngagementDraft draft(QDateTime start, QDateTime end, QList<int> employees, QList<int> vehicles = {}) {
    EngagementDraft d;
    d.title = QStringLiteral("Copia");
    d.colorText = QStringLiteral("#4287f5");
    d.start = start;
    d.end = end;
    d.employeeIds = employees;
    d.vehicleIds = vehicles;
    return d;
}

using Write = EngagementChangeResult::Write;

// Hand-built row for the deletion tests, which don't use the shared seed. It has no end date and
// belongs to no series (EN01_ID_DUPLICA is 0).
Json engagementRow(int id, int company) {
    return {{"EN01_ID", id},
            {"EN01_ID_CM01", company},
            {"EN01_TITLE", "Intervento " + std::to_string(id)},
            {"EN01_DATE_INI", "2024-05-10T08:00:00.000"},
            {"EN01_DATE_END", nullptr},
            {"EN01_ISDELETED", 0},
            {"EN01_ID_DUPLICA", 0}};
}

// "engagement,vehicleLink": the writes as a test row names them.
QString named(const QList<Write>& writes) {
    // Order is kept, so comparing the joined text checks the sequence of writes as well as their
    // kinds. An empty list gives an empty text, which the rows use for "nothing".
    QStringList names;
    for (Write write : writes)
        names << (write == Write::engagement     ? QStringLiteral("engagement")
                  : write == Write::employeeLink ? QStringLiteral("employeeLink")
                  : write == Write::vehicleLink  ? QStringLiteral("vehicleLink")
                                                 : QStringLiteral("seriesMaster"));
    return names.join(u',');
}

// Works for integer columns that are filled in: get<int> throws on a null. The values come in the
// order the service gives its rows, so callers sort them where that order is not part of the
// expectation.
QList<int> columnOf(const Json& rows, const char* key) {
    QList<int> values;
    for (const auto& row : rows)
        values << row[key].get<int>();
    return values;
}

// Fixes month and year, so that the tests can speak of days alone: at(16, 9) is 16 March 2026,
// 09:00 local time.
QDateTime at(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime);
}

// An id that is not there gives a null Json, which is how deleteSeries recognises a deleted
// engagement. Reading a column of such a result as text or number throws.
Json row(RepositoryFixture& f, int id) {
    for (const auto& r : f.service.rows("EN01_ENGAGEMENTS"))
        if (r["EN01_ID"].get<int>() == id)
            return r;
    return Json();
}

// The engagements the service holds that the seed did not have.
QList<Json> madeRows(RepositoryFixture& f, const QList<int>& seeded) {
    // The seeded ids have to be collected before the change runs; taken afterwards, they would
    // include the new rows and nothing would count as made.
    QList<Json> made;
    for (const auto& r : f.service.rows("EN01_ENGAGEMENTS"))
        if (!seeded.contains(r["EN01_ID"].get<int>()))
            made << r;
    return made;
}

// The days of March of the copies in the series that stand.
QList<int> copyDays(RepositoryFixture& f, const QList<int>& seeded, int series) {
    // Gives only the day of the month, so copies on 27 and 28 March come out as {27, 28}. A start
    // that cannot be parsed gives day 0 and therefore shows up in the comparison.
    QList<int> days;
    for (const Json& r : madeRows(f, seeded)) {
        // The null test has to come first, since a row outside any series may hold null here and
        // get<int> would throw on it.
        if (r["EN01_ID_DUPLICA"].is_null() || r["EN01_ID_DUPLICA"].get<int>() != series)
            continue;
        days << QDateTime::fromString(QString::fromStdString(r["EN01_DATE_INI"].get<std::string>()), Qt::ISODateWithMs)
                    .date()
                    .day();
    }
    // Sorted, so that the expected days don't depend on the order in which the rows were stored.
    std::sort(days.begin(), days.end());
    return days;
}

// The links of an engagement as the app reads them back (only those not marked deleted).
// Engagement 100 dragged to Friday 20 March, from vehicle `source` to the crane (21).
EngagementChanger::Move vehicleMove(int source) {
    // The target day is four days after the seeded 16 March. The source is left to the caller: 20
    // is the vehicle the engagement is really on, 22 one it has no link to.
    EngagementChanger::Move move;
    move.resource = EngagementChanger::Move::Resource::vehicle;
    move.companyId = 5;
    move.engagementId = 100;
    move.targetDay = QDate(2026, 3, 20);
    move.sourceResourceId = source;
    move.targetResourceId = 21;
    move.sourceName = QStringLiteral("Furgone");
    move.targetName = QStringLiteral("Gru");
    return move;
}

// Reads through the app's repositories instead of the service's raw rows, so a link counts only if
// the app would show it. A table name starting with LK01 means operators, and another name means
// vehicles. The company is fixed at 5, which is the seed's; the deletion tests use company 4 and
// compare raw rows instead.
int linksOf(RepositoryFixture& f, const char* table, int engagement) {
    std::optional<QList<int>> only = QList<int>{engagement};
    if (QByteArray(table).startsWith("LK01")) {
        LinkEngagementEmployeeRepository links(f.api, f.db);
        return int(awaitTask(links.getLinksByCompany(5, only)).size());
    }
    LinkEngagementVehicleRepository links(f.api, f.db);
    return int(awaitTask(links.getLinksByCompany(5, only)).size());
}
} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and fetches the columns by name, so a renamed column
// must be renamed in both.
class TestEngagementChanger : public QObject {
    Q_OBJECT
private slots:
    // Whatever the field holds, the service gets a colour the editor reads back as a text it can save.
    void storedColor_data() {
        // Valid input is a hash and exactly six hex digits, stored as &h00 followed by those
        // digits with their case kept: "#FF5733" becomes "&h00FF5733". The other rows fall back to
        // the default blue, &h004287f5.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::newRow("colour") << "#4287f5"
                                << "&h004287f5";
        QTest::newRow("upper case") << "#FF5733"
                                    << "&h00FF5733";
        QTest::newRow("empty") << ""
                               << "&h004287f5";
        QTest::newRow("hash alone") << "#"
                                    << "&h004287f5";
        // One digit short is enough for the default; the digits present are neither padded nor
        // partly used.
        QTest::newRow("five digits") << "#12345"
                                     << "&h004287f5";
        QTest::newRow("no hash") << "FF5733"
                                 << "&h004287f5";
        QTest::newRow("not hex") << "#GGHHII"
                                 << "&h004287f5";
    }
    void storedColor() {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QCOMPARE(EngagementDraft::storedColor(field), stored);
        // Closes the round trip: mid(4) drops the four characters "&h00", so "&h00FF5733" has to
        // read back as "#FF5733". The check covers the fallback rows too, so a default that was
        // stored can also be saved again.
        QCOMPARE(EngagementColor::formText(stored), "#" + stored.mid(4));
    }

    void formTextOfStoredColor_data() {
        // The column is an optional because a missing colour and an empty text are separate
        // inputs, although both have to end in the default.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("field");
        QTest::newRow("stored") << std::optional<QString>("&h00FF5733") << "#FF5733";
        QTest::newRow("missing") << std::optional<QString>() << "#4287f5";
        QTest::newRow("empty") << std::optional<QString>("") << "#4287f5";
        QTest::newRow("hash alone") << std::optional<QString>("#") << "#4287f5";
        QTest::newRow("prefix alone") << std::optional<QString>("&h00") << "#4287f5";
        // Eight digits after a hash are read as alpha first: 80 is dropped and 112233 remains.
        QTest::newRow("alpha dropped") << std::optional<QString>("#80112233") << "#112233";
        // With the &h form only a 00 in front of the colour is accepted. FF in that place gives
        // the default, not #112233.
        QTest::newRow("not hex") << std::optional<QString>("&hFF112233") << "#4287f5";
    }
    void formTextOfStoredColor() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, field);
        QCOMPARE(EngagementColor::formText(stored), field);
    }

    // An end before the start is written on the next day, and that is the span checked.
    void overnightCopySpan() {
        // 22:00 to 02:00 on the same date is an end before the start. Copied to the 20th, it has
        // to run from the 20th at 22:00 to the 21st at 02:00, so a clash in the small hours of the
        // 21st lies inside the span.
        const auto d = draft(at(16, 22), at(16, 2), {2});
        const auto span = EngagementChanger::copySpan(d, QDate(2026, 3, 20));
        QCOMPARE(span.first, at(20, 22));
        QCOMPARE(span.second, at(21, 2));
    }

    // Copies of engagement 100 (operators 2, vehicle 21) onto 27 and 28 March, into its own new series (the source is
    // marked as the master after the first copy) or into series 110: what stands and what was taken back when a step
    // fails.
    void duplicateAccountsForItsWrites_data() {
        // Series 100 stands for a new series made from the source, 110 for one that already
        // exists. The columns done and undone list writes in order; copies and marked describe
        // what the service must hold in the end.
        QTest::addColumn<int>("series");
        QTest::addColumn<QStringList>("failing"); // as FaultyWorld reads them
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("undone");
        QTest::addColumn<QString>("failure"); // a text the failure names; empty: none
        QTest::addColumn<bool>("undoFailed");
        QTest::addColumn<QList<int>>("copies"); // the days of the copies that stand
        QTest::addColumn<bool>("marked");
        // The writes of one complete copy: the engagement first, then its operator link and its
        // vehicle link.
        const QString one = "engagement,employeeLink,vehicleLink";
        // The mark on the source lies between the two copies. It is made once, after the first
        // copy is complete, and the second copy needs no further mark.
        QTest::newRow("every copy made") << 100 << QStringList() << one + ",seriesMaster," + one << ""
                                         << "" << false << QList<int>{27, 28} << true;
        // Without a new series there is no seriesMaster write, and engagement 100 stays unmarked.
        QTest::newRow("into a series that exists") << 110 << QStringList() << one + "," + one << ""
                                                   << "" << false << QList<int>{27, 28} << false;
        // The vehicle link is among the undone writes, so it was still made after the operator
        // link had failed. Taking back therefore has to cover both the engagement and the link
        // that succeeded.
        QTest::newRow("the first copy's operator link fails: the copy is taken back")
            << 100 << QStringList{"POST LK01_LINKS_EN01_EM01"} << ""
            << "engagement,vehicleLink"
            << "LK01_LINKS_EN01_EM01" << false << QList<int>() << false;
        // With the DELETE failing as well, the writes move from undone to done: the copy on the
        // 27th stands with its vehicle but without its operator. The failure named is still the
        // link's, and the second day is not begun.
        QTest::newRow("the copy cannot be taken back either: it stands")
            << 100 << QStringList{"POST LK01_LINKS_EN01_EM01", "DELETE EN01_ENGAGEMENTS"} << "engagement,vehicleLink"
            << ""
            << "LK01_LINKS_EN01_EM01" << true << QList<int>{27} << false;
        // Here the first copy was complete, so all three of its writes are undone. The second day
        // is not copied once the source could not be marked.
        QTest::newRow("the source cannot be marked: the first copy is taken back")
            << 100 << QStringList{"PUT EN01_ENGAGEMENTS"} << "" << one << "EN01_ENGAGEMENTS" << false << QList<int>()
            << false;
        // Unlike the row where a link fails, the text expected here is the deletion's and not that
        // of the refused mark.
        QTest::newRow("the source cannot be marked nor the copy taken back: the take-back's failure")
            << 100 << QStringList{"PUT EN01_ENGAGEMENTS", "DELETE EN01_ENGAGEMENTS"} << one << ""
            << "Errore nell'eliminare" << true << QList<int>{27} << false;
        // The number after the resource counts requests from zero: operator link 0, of the first
        // copy, goes through, and link 1, of the second, fails. Only the second copy is taken
        // back; the first one and the mark stay.
        QTest::newRow("the second copy's operator link is refused: the first copy and the mark stand")
            << 100 << QStringList{"POST LK01_LINKS_EN01_EM01 1"} << one + ",seriesMaster"
            << "engagement,vehicleLink"
            << "LK01_LINKS_EN01_EM01" << false << QList<int>{27} << true;
    }
    void duplicateAccountsForItsWrites() {
        QFETCH(int, series);
        QFETCH(QStringList, failing);
        QFETCH(QString, done);
        QFETCH(QString, undone);
        QFETCH(QString, failure);
        QFETCH(bool, undoFailed);
        QFETCH(QList<int>, copies);
        QFETCH(bool, marked);
        FaultyWorld f(EditorSeed::world(), failing);
        // Taken before the change, as madeRows and copyDays tell new rows from old ones by these
        // ids.
        const QList<int> seeded = columnOf(f.service.rows("EN01_ENGAGEMENTS"), "EN01_ID");
        EngagementChanger edits(f.api, f.db, 5);
        // The source is passed only when it is to become the master of its own series. Reading it
        // is not hit by the faults, which in these rows name POST, PUT and DELETE.
        std::optional<Engagement> source;
        if (series == 100)
            source = awaitTask(EngagementRepository(f.api, f.db).getEngagementById(100));
        const QList<QDate> days{QDate(2026, 3, 27), QDate(2026, 3, 28)};
        // The draft's 16 March supplies only the hours, 09:00 to 10:00; the dates of the copies
        // come from the list of days.
        const auto result = awaitTask(edits.duplicate(draft(at(16, 9), at(16, 10), {2}, {21}), days, series, source));
        QCOMPARE(result.succeeded(), failure.isEmpty());
        // An empty text is contained in every text, so for the rows without a failure it is the
        // comparison above that proves success.
        QVERIFY2(result.failureText().contains(failure), qPrintable(result.failureText()));
        QCOMPARE(named(result.done), done);
        QCOMPARE(named(result.undone), undone);
        QCOMPARE(bool(result.undoFailure), undoFailed);
        // Counts engagements that stand, including a copy that could not be taken back; one that
        // was taken back is no longer in done.
        QCOMPARE(result.count(Write::engagement), int(copies.size()));
        QVERIFY(result.skippedDays.isEmpty());
        // The result carries an engagement only when the source was marked, and it is then the
        // source with itself as its series.
        QCOMPARE(bool(result.engagement), marked);
        if (marked)
            QCOMPARE(result.engagement->idDuplicate, std::optional<int>(100));

        // Faults can sit in the service and in the proxy in front of it. Both are cleared so that
        // the reads below show the stored state and not another failure.
        f.service.faults().clear();
        f.proxy.clear();
        QCOMPARE(copyDays(f, seeded, series), copies);
        // Counts the new rows whatever their series. A copy left behind outside the series would
        // be missed by copyDays but not by this.
        QCOMPARE(int(madeRows(f, seeded).size()), int(copies.size()));
        const Json master = row(f, 100);
        QCOMPARE(!master["EN01_ID_DUPLICA"].is_null() && master["EN01_ID_DUPLICA"].get<int>() == 100, marked);
        // A copy that went through has its operator, its vehicle and the form's colour.
        for (const Json& r : madeRows(f, seeded)) {
            const int id = r["EN01_ID"].get<int>();
            // After a failure a standing copy may be incomplete, such as the one with a vehicle
            // and no operator, so its links are checked only when the whole change succeeded.
            if (!failure.isEmpty())
                continue;
            QCOMPARE(QString::fromStdString(r["EN01_COLOR_ENG"].get<std::string>()), QString("&h004287f5"));
            QCOMPARE(linksOf(f, "LK01_LINKS_EN01_EM01", id), 1);
            QCOMPARE(linksOf(f, "LK02_LINKS_EN01_VE01", id), 1);
        }
    }

    // A day booked since it was offered is left out and named; the others are copied.
    void duplicateSkipsADayBookedMeanwhile() {
        // Operator 2 is booked from 09:30 to 10:30 on the 27th, which overlaps the copy's 09:00 to
        // 10:00 by half an hour. The 28th stays free.
        const Json seed =
            EditorSeed::worldWith({120, "Altro", "2026-03-27T09:30:00.000", "2026-03-27T10:30:00.000", "LK01", 50, 2});
        RepositoryFixture f(seed);
        const QList<int> seeded = columnOf(f.service.rows("EN01_ENGAGEMENTS"), "EN01_ID");
        EngagementChanger edits(f.api, f.db, 5);
        const QList<QDate> days{QDate(2026, 3, 27), QDate(2026, 3, 28)};
        const auto result = awaitTask(edits.duplicate(draft(at(16, 9), at(16, 10), {2}), days, 110, std::nullopt));
        // A skipped day is no failure: the outcome is saved, and the day left out is reported only
        // in skippedDays.
        QCOMPARE(result.outcome, EngagementChangeResult::Outcome::saved);
        QCOMPARE(result.skippedDays, QList<QDate>{QDate(2026, 3, 27)});
        QCOMPARE(result.count(Write::engagement), 1);
        QCOMPARE(copyDays(f, seeded, 110), QList<int>{28});
    }

    // A member that the carried-over change would double-book is left alone and named.
    void carryOverSkipsAClashingMember() {
        // Operator 3 is busy on 24 March at 15:00-16:00, the day of member 111.
        const Json seed =
            EditorSeed::worldWith({120, "Altro", "2026-03-24T15:00:00.000", "2026-03-24T16:00:00.000", "LK01", 50, 3});
        RepositoryFixture f(seed);
        EngagementChanger edits(f.api, f.db, 5);
        // The edited engagement is its own series master, its id and idDuplicate both being 110.
        // The members to carry the change to are found through that series number.
        Engagement edited;
        edited.id = 110;
        edited.companyId = 5;
        edited.idDuplicate = 110;
        // Only the hours and the operator are carried over. Each member keeps its own day, so 112
        // on the 25th goes to 15:00 that same day.
        const auto d = draft(at(23, 15), at(23, 16), {3});
        const auto outcome = awaitTask(edits.carryOverToSeries(d, edited));
        QCOMPARE(outcome.outcome, EngagementChangeResult::Outcome::saved);
        // One write, for 112: member 111 is skipped, and 110, the engagement already edited, is
        // not written again.
        QCOMPARE(outcome.count(Write::engagement), 1);
        QCOMPARE(outcome.skippedDays, QList<QDate>{QDate(2026, 3, 24)});
        QVERIFY(QString::fromStdString(row(f, 112)["EN01_DATE_INI"].get<std::string>()).startsWith("2026-03-25T15:00"));
        // The skipped member keeps its old start of 10:00; it must not be changed in part.
        QVERIFY(QString::fromStdString(row(f, 111)["EN01_DATE_INI"].get<std::string>()).startsWith("2026-03-24T10:00"));
    }

    void saveNewWithVehiclesOnly() {
        RepositoryFixture f(EditorSeed::world());
        EngagementChanger edits(f.api, f.db, 5);
        // Counts start from here, so the zero expected for operator links concerns the save alone.
        // An empty operator list must not even cause a request to that table.
        f.service.faults().resetCounts();
        const auto result = awaitTask(edits.saveEngagement(draft(at(27, 9), at(27, 10), {}, {21}), std::nullopt));
        QCOMPARE(result.done, (QList<Write>{Write::engagement, Write::vehicleLink}));
        const Engagement created = *result.engagement;
        QCOMPARE(f.service.requestCount("LK01_LINKS_EN01_EM01"), 0);
        QCOMPARE(linksOf(f, "LK02_LINKS_EN01_VE01", created.id), 1);
    }

    // A save whose links fail: a new engagement is taken back and nothing stands; one that stands (changed, or
    // created with its taking back failing too) is said in the result's storedText, in the user's words.
    void saveSaysWhatStands_data() {
        // For a stored engagement, engagementStands means that its own change was written, not
        // merely that the row exists. That is why the row with the failing PUT has false.
        QTest::addColumn<bool>("stored");         // an engagement already stored is changed; else a new one
        QTest::addColumn<QStringList>("failing"); // as FaultyWorld reads them
        QTest::addColumn<bool>("engagementStands");
        QTest::newRow("new, its link fails: taken back") << false << QStringList{"POST LK02_LINKS_EN01_VE01"} << false;
        // The link fails and so does the deletion meant to undo the engagement, so the new row
        // remains and the user has to be told.
        QTest::newRow("new, its link and the taking back fail")
            << false << QStringList{"POST LK02_LINKS_EN01_VE01", "DELETE EN01_ENGAGEMENTS"} << true;
        QTest::newRow("stored, its new link fails") << true << QStringList{"POST LK02_LINKS_EN01_VE01"} << true;
        // When the engagement's own write fails nothing has been changed, so there is nothing to
        // report as stored and storedText stays empty.
        QTest::newRow("stored, its own write fails") << true << QStringList{"PUT EN01_ENGAGEMENTS"} << false;
    }
    void saveSaysWhatStands() {
        QFETCH(bool, stored);
        QFETCH(QStringList, failing);
        QFETCH(bool, engagementStands);
        FaultyWorld f(EditorSeed::world(), failing);
        // Counted before the save, so that a new engagement left behind shows up as one row more.
        const int before = int(f.service.rows("EN01_ENGAGEMENTS").size());
        EngagementChanger edits(f.api, f.db, 5);
        std::optional<Engagement> loaded;
        if (stored) {
            // Id and company are enough to make the save a change instead of a creation.
            loaded = Engagement();
            loaded->id = 100;
            loaded->companyId = 5;
        }
        // Engagement 100 is on vehicle 20 and the draft asks for 21, so a new link has to be sent.
        // That is the request which the faults in the table hit.
        const auto result = awaitTask(edits.saveEngagement(draft(at(27, 9), at(27, 10), {}, {21}), loaded));
        QVERIFY(result.failure);
        QCOMPARE(result.storedText.isEmpty(), !engagementStands);
        if (engagementStands)
            QCOMPARE(result.storedText, QString("L'intervento «Copia» è stato salvato, ma non tutti i suoi operatori e "
                                                "veicoli sono stati aggiornati."));
        f.heal();
        // Only a new engagement that could not be taken back adds a row; a change to a stored one
        // leaves the count as it was.
        QCOMPARE(int(f.service.rows("EN01_ENGAGEMENTS").size()), before + (!stored && engagementStands ? 1 : 0));
        // The title tells whether the engagement's own write stands: "Copia" can only have come
        // from the draft.
        if (stored)
            QCOMPARE(row(f, 100)["EN01_TITLE"].get<std::string>() == "Copia", engagementStands);
    }

    void editSyncsLinks() {
        RepositoryFixture f(EditorSeed::world());
        EngagementChanger edits(f.api, f.db, 5);
        Engagement loaded;
        loaded.id = 100;
        loaded.companyId = 5;
        // Operator 2 out, operator 3 in; vehicle 20 stays.
        const auto result = awaitTask(edits.saveEngagement(draft(at(16, 9), at(16, 11), {3}, {20}), loaded));
        QCOMPARE(result.outcome, EngagementChangeResult::Outcome::saved);
        // Operator 2 is linked twice: both links go.
        QCOMPARE(result.done,
                 (QList<Write>{Write::engagement, Write::employeeLink, Write::employeeLink, Write::employeeLink}));
        QCOMPARE(result.engagement->title, std::optional<QString>("Copia"));
        QCOMPARE(linksOf(f, "LK01_LINKS_EN01_EM01", 100), 1);
        QCOMPARE(linksOf(f, "LK02_LINKS_EN01_VE01", 100), 1);
    }

    void deleteSeries() {
        RepositoryFixture f(EditorSeed::world());
        EngagementChanger edits(f.api, f.db, 5);
        const auto result = awaitTask(edits.deleteSeries(110));
        QCOMPARE(result.outcome, EngagementChangeResult::Outcome::saved);
        // Counts the three engagements 110, 111 and 112 only; the deletion of links would be
        // reported under other kinds of write.
        QCOMPARE(result.count(Write::engagement), 3);
        QVERIFY(row(f, 110).is_null() && row(f, 111).is_null() && row(f, 112).is_null());
        // Engagement 100 lies outside the series, so it shows that the deletion is limited to the
        // members.
        QVERIFY(!row(f, 100).is_null());
    }

    // A board's move of engagement 100 from vehicle 20 (or one it is not on) to vehicle 21, four days later: what
    // stands and what was taken back when a step fails.
    void moveAccountsForItsWrites_data() {
        // The columns undone and startStored belong together: wherever the engagement's write was
        // undone, the start has to be back at 16 March, 09:00.
        QTest::addColumn<int>("source");
        QTest::addColumn<QStringList>("failing"); // as FaultyWorld reads them
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("undone");
        QTest::addColumn<QString>("startStored");
        QTest::addColumn<QList<int>>("vehiclesStored");
        QTest::addColumn<bool>("halfDone");   // storedText says how it stands
        QTest::addColumn<QString>("failure"); // the start of the printed failure
        // The dates are written before the vehicles are exchanged. The exchange takes a POST for
        // the new link and a DELETE for the old one, but counts as a single vehicleLink in done.
        QTest::newRow("every write goes through") << 20 << QStringList() << true << "engagement,vehicleLink"
                                                  << ""
                                                  << "2026-03-20T09:00" << QList<int>{21} << false << "";
        // That the engagement is undone shows that the missing source link is noticed only after
        // the dates were written, which is why they have to be put back.
        QTest::newRow("no link to the source vehicle: the dates go back")
            << 22 << QStringList() << false << ""
            << "engagement"
            << "2026-03-16T09:00" << QList<int>{20} << false
            << "Exception: Link originale non trovato per veicolo 22 e intervento 100";
        // The new link is tried before the old one is removed, so when it fails vehicle 20 is
        // still linked and only the dates need restoring.
        QTest::newRow("the new vehicle link fails: the dates go back")
            << 20 << QStringList{"POST LK02_LINKS_EN01_VE01"} << false << ""
            << "engagement"
            << "2026-03-16T09:00" << QList<int>{20} << false << "Exception: ";
        // Only DELETE number 0, for the old link, fails. The next DELETE, which removes the new
        // link again, goes through, and so the writes are undone in reverse: link first, then
        // dates.
        QTest::newRow("the old vehicle link stays: the new one and the dates go back")
            << 20 << QStringList{"DELETE LK02_LINKS_EN01_VE01 0"} << false << ""
            << "vehicleLink,engagement"
            << "2026-03-16T09:00" << QList<int>{20} << false << "Exception: ";
        // Without the 0 the rule hits each DELETE, so the new link cannot be removed either. The
        // engagement ends up on vehicles 20 and 21 with its old dates back, the one half-done
        // state in this table.
        QTest::newRow("the old vehicle link stays: on both vehicles, at the old time")
            << 20 << QStringList{"DELETE LK02_LINKS_EN01_VE01"} << false << "vehicleLink"
            << "engagement"
            << "2026-03-16T09:00" << QList<int>{20, 21} << true
            << "Exception: Errore nell'eliminare i dati da LK02_LINKS_EN01_VE01/";
    }
    void moveAccountsForItsWrites() {
        QFETCH(int, source);
        QFETCH(QStringList, failing);
        QFETCH(bool, succeeded);
        QFETCH(QString, done);
        QFETCH(QString, undone);
        QFETCH(QString, startStored);
        QFETCH(QList<int>, vehiclesStored);
        QFETCH(bool, halfDone);
        QFETCH(QString, failure);
        FaultyWorld f(EditorSeed::world(), failing);
        // Built without a company, as the Move itself carries company 5.
        EngagementChanger changer(f.api, f.db);
        const auto result = awaitTask(changer.moveEngagement(vehicleMove(source)));
        QCOMPARE(result.succeeded(), succeeded);
        QCOMPARE(bool(result.failure), !succeeded);
        // Compares only the beginning, since the rest of the text varies. With an empty
        // expectation nothing is compared, and the check on result.failure covers success.
        QCOMPARE(result.failureText().left(failure.size()), failure);
        QCOMPARE(named(result.done), done);
        QCOMPARE(named(result.undone), undone);
        // This holds even for the row that ends on both vehicles: there the state is told by
        // storedText and by the vehicleLink left in done.
        QVERIFY(!result.undoFailure);
        QCOMPARE(!result.storedText.isEmpty(), halfDone);
        f.service.faults().clear();
        f.proxy.clear();
        QVERIFY(QString::fromStdString(row(f, 100)["EN01_DATE_INI"].get<std::string>()).startsWith(startStored));
        // The result brings the engagement along after a failure too, with the dates as they are
        // stored now. A caller that shows it then agrees with the service.
        QVERIFY(result.engagement && result.engagement->dateIni);
        QVERIFY(result.engagement->dateIni->toString(Qt::ISODate).startsWith(startStored));
        // The whole table can be compared without a filter, because engagement 100 is the only one
        // with a vehicle link in the seed.
        QList<int> vehicles = columnOf(f.service.rows("LK02_LINKS_EN01_VE01"), "LK02_ID_VE01");
        std::sort(vehicles.begin(), vehicles.end());
        QCOMPARE(vehicles, vehiclesStored);
        // A new link is live: the app reads it back.
        QCOMPARE(linksOf(f, "LK02_LINKS_EN01_VE01", 100), int(vehiclesStored.size()));
    }

    // Offline the move writes nothing: the service keeps the engagement's dates and its vehicle.
    void offlineMoveWritesNothing() {
        RepositoryFixture f(EditorSeed::world());
        f.goOffline();
        EngagementChanger changer(f.api, f.db);
        f.service.faults().resetCounts();
        const auto result = awaitTask(changer.moveEngagement(vehicleMove(20)));
        QVERIFY(!result.succeeded());
        // The reason must be the offline state itself, not a failure met halfway through the move.
        QVERIFY2(result.failureText().startsWith(QStringLiteral("SocketException: App is in Offline Mode")),
                 qPrintable(result.failureText()));
        // Nothing done and nothing to explain: going offline is noticed before the first write, so
        // no step has to be taken back.
        QVERIFY(result.done.isEmpty());
        QVERIFY(result.storedText.isEmpty());
        f.goOnline();
        QVERIFY(QString::fromStdString(row(f, 100)["EN01_DATE_INI"].get<std::string>()).startsWith("2026-03-16T09:00"));
        QCOMPARE(columnOf(f.service.rows("LK02_LINKS_EN01_VE01"), "LK02_ID_VE01"), QList<int>{20});
    }

    void deleteTakesTheLinks() {
        // Engagement 2 shares operator 10 and vehicle 20 with engagement 1. A deletion that chose
        // links by operator or vehicle instead of by engagement would therefore remove rows that
        // must stay.
        RepositoryFixture world({{"EN01", Json::array({engagementRow(1, 4), engagementRow(2, 4)})},
                                 {"LK01", Json::array({linkRow("LK01", 1, 4, 1, 10), linkRow("LK01", 2, 4, 1, 11),
                                                       linkRow("LK01", 3, 4, 2, 10)})},
                                 {"LK02", Json::array({linkRow("LK02", 1, 4, 1, 20), linkRow("LK02", 2, 4, 2, 20)})}});
        EngagementChanger changer(world.api, world.db);
        const auto result = awaitTask(changer.deleteEngagement(1));
        QCOMPARE(result.outcome, EngagementChangeResult::Outcome::saved);
        // The links go first and the engagement last. If a step fails on the way, the engagement
        // still exists and its links can be put back.
        QCOMPARE(result.done,
                 (QList<Write>{Write::employeeLink, Write::employeeLink, Write::vehicleLink, Write::engagement}));
        QVERIFY(!result.engagement);
        QCOMPARE(columnOf(world.service.rows("EN01_ENGAGEMENTS"), "EN01_ID"), QList<int>{2});
        QCOMPARE(columnOf(world.service.rows("LK01_LINKS_EN01_EM01"), "LK01_ID"), QList<int>{3});
        QCOMPARE(columnOf(world.service.rows("LK02_LINKS_EN01_VE01"), "LK02_ID"), QList<int>{2});

        // Without links: the read by id and one DELETE, for the engagement.
        world.service.exec("DELETE FROM LK01_LINKS_EN01_EM01");
        world.service.exec("DELETE FROM LK02_LINKS_EN01_VE01");
        world.service.faults().resetCounts();
        QVERIFY(awaitTask(changer.deleteEngagement(2)).succeeded());
        // Two of the four requests counted below concern the engagement. The other two are all
        // that finding out about the links may cost.
        QCOMPARE(world.service.requestCount("EN01_ENGAGEMENTS"), 2);
        QCOMPARE(world.service.requestCount(), 4);
        QVERIFY(world.service.rows("EN01_ENGAGEMENTS").empty());
    }

    void deleteWithAFailingStep_data() {
        QTest::addColumn<QStringList>("failing"); // "METHOD RESOURCE" answered with 500
        QTest::addColumn<bool>("restored");
        QTest::addColumn<int>("linksGone");    // link deletions that stand
        QTest::addColumn<int>("linksPutBack"); // link deletions taken back
        // Both operator links were already deleted when the vehicle link failed, so two are put
        // back and none stays deleted.
        QTest::newRow("a vehicle link deletion fails") << QStringList{"DELETE LK02_LINKS_EN01_VE01"} << true << 0 << 2;
        // The engagement comes last, so all four links were gone by then and all four have to
        // return.
        QTest::newRow("the engagement deletion fails") << QStringList{"DELETE EN01_ENGAGEMENTS"} << true << 0 << 4;
        // The operator links are deleted, the vehicle link fails, and creating the operator links
        // again fails too. Both stay in done as deletions that stand.
        QTest::newRow("the links cannot be put back")
            << QStringList{"DELETE LK02_LINKS_EN01_VE01", "POST LK01_LINKS_EN01_EM01"} << false << 2 << 0;
    }
    void deleteWithAFailingStep() {
        QFETCH(QStringList, failing);
        QFETCH(bool, restored);
        QFETCH(int, linksGone);
        QFETCH(int, linksPutBack);
        RepositoryFixture world({{"EN01", Json::array({engagementRow(1, 4)})},
                                 {"LK01", Json::array({linkRow("LK01", 1, 4, 1, 10), linkRow("LK01", 2, 4, 1, 11)})},
                                 {"LK02", Json::array({linkRow("LK02", 1, 4, 1, 20), linkRow("LK02", 2, 4, 1, 21)})}});
        for (const QString& rule : failing) {
            // A rule needs both parts, method and resource, separated by one space; the second is
            // read without a check.
            const QStringList parts = rule.split(' ');
            world.service.faults().failWith(parts[0].toLatin1(), parts[1], 500);
        }
        EngagementChanger changer(world.api, world.db);
        const auto result = awaitTask(changer.deleteEngagement(1));
        QCOMPARE(result.outcome, EngagementChangeResult::Outcome::failed);
        QCOMPARE(result.failureText().contains("non è stato eliminato"), !restored);
        QCOMPARE(bool(result.undoFailure), !restored);
        QVERIFY(!result.done.contains(Write::engagement));
        QCOMPARE(int(result.done.size()), linksGone);
        QCOMPARE(int(result.undone.size()), linksPutBack);
        // After a failure the result still names the engagement that was to be deleted. The 0
        // stands for a result without one and makes the comparison fail.
        QCOMPARE(result.engagement ? result.engagement->id : 0, 1);
        world.service.faults().clear();
        // The engagement is still there, and unless the failure says otherwise, so are all its bookings.
        QCOMPARE(world.service.rows("EN01_ENGAGEMENTS").size(), size_t(1));
        // Compared by operator and not by link id, because a link put back is created anew.
        QList<int> operators = columnOf(world.service.rows("LK01_LINKS_EN01_EM01"), "LK01_ID_EM01");
        std::sort(operators.begin(), operators.end());
        QCOMPARE(operators, restored ? (QList<int>{10, 11}) : QList<int>());
        QList<int> vehicles = columnOf(world.service.rows("LK02_LINKS_EN01_VE01"), "LK02_ID_VE01");
        std::sort(vehicles.begin(), vehicles.end());
        // The same in each row: either the deletion of the vehicle links failed, so they never
        // left, or they were put back.
        QCOMPARE(vehicles, (QList<int>{20, 21}));
    }
};

QTEST_MAIN(TestEngagementChanger)
#include "tst_engagement_changer_edits.moc"
