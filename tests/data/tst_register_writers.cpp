/*
 * Drives the writers of holidays, calendars, engagement types and companies against a service
 * whose requests can be made to fail. A test gives its world a list of failing requests, awaits
 * one change and compares the reported writes, failure text and record with the expected ones. The
 * faults are then healed and the tables read back, so a report that disagrees with the stored rows
 * is caught. Existing records are usually loaded through the repositories first, because passing a
 * loaded record is what turns a creation into a change. Two cases go further, into a lost answer
 * that is retried and a registration whose first step has to be undone.
 */
#include "data/calendar_writer.h"
#include "data/company_writer.h"
#include "data/engagement_type_writer.h"
#include "data/holiday_writer.h"
#include "data/repositories/calendar_repository.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/engagement_type_repository.h"
#include "data/repositories/holiday_repository.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/fake_holiday_server.h"
#include "support/faulty_world.h"
#include "support/named_writes.h"
#include "support/wait_until.h"

#include <QFileInfo>
#include <QImage>
#include <QStringList>
#include <QTest>

#include <tuple>

using Json = nlohmann::ordered_json;

// The writers of the company, its holidays, calendars and engagement types against the service, with the faults a
// row names: what each change stored, what it reports, and that a failure leaves the service as the report says.
class TestRegisterWriters : public QObject {
    Q_OBJECT

    using Write = RecordChange::Write;
    using Outcome = RecordChange::Outcome;

    // A missing column, a null and a number all give an empty text, so callers can compare without
    // testing the type first.
    static QString text(const Json& row, const char* key) {
        return row.contains(key) && row[key].is_string() ? QString::fromStdString(row[key].get<std::string>())
                                                         : QString();
    }
    // A column of the company's rows (company 5), in the service's order.
    static QStringList columnOf(RepositoryFixture& f, const QString& table, const char* company, const char* key) {
        // Only rows of company 5 are taken, so a record stored under another company would be
        // missing from the list. Numbers are turned into text, which lets one helper serve names
        // and ids alike; a null throws.
        QStringList values;
        for (const auto& row : f.service.rows(table))
            if (row[company].get<int>() == 5)
                values << (row[key].is_string() ? text(row, key) : QString::number(row[key].get<int>()));
        return values;
    }
    // Builds a row for company 5 with a day and a month but no year, so the date applies to each
    // year.
    static Json holiday(int id, const char* name, int day, int month) {
        return {{"CM03_ID", id}, {"CM03_ID_CM01", 5}, {"CM03_NAME", name}, {"CM03_DAY", day}, {"CM03_MONTH", month}};
    }
    // Ids 1, 2 and 3 in this order are relied upon below: id 2 is the holiday that gets changed,
    // and the expected lists start with these names in the same sequence.
    static Json holidays() {
        return {{"CM03", Json::array({holiday(1, "Capodanno", 1, 1), holiday(2, "Patrono", 19, 3),
                                      holiday(3, "Natale", 25, 12)})}};
    }
    // Fetches the record as the app would hold it instead of building one by hand. An id that is
    // not found gives a default Holiday, not an error.
    static Holiday loadedHoliday(RepositoryFixture& f, int id) {
        for (const Holiday& h : awaitTask(HolidayRepository(f.api, f.db).getHolidaysByCompany(5)))
            if (h.id == id)
                return h;
        return Holiday();
    }
    // Each tuple is date, local name, English name. The import stores the local one, so
    // "Liberazione" is expected in the table and not "Liberation Day".
    static QByteArray publicHolidays(const QList<std::tuple<const char*, const char*, const char*>>& rows) {
        Json list = Json::array();
        for (const auto& [date, local, english] : rows)
            list.push_back({{"date", date}, {"localName", local}, {"name", english}, {"countryCode", "IT"}});
        return QByteArray::fromStdString(list.dump());
    }
    // The drive starts inactive with the folder "cartella", and the picture extension starts
    // empty. The tests can therefore tell a value that was written from one that was there before.
    static Json company() {
        return {{"CM01", Json::array({{{"CM01_ID", 5},
                                       {"CM01_COMPANY_NAME", "Trasporti Rossi"},
                                       {"CM01_CITY", "Torino"},
                                       {"CM01_STORAGE_SERVICE", 1},
                                       {"CM01_GOOGLEDRIVE_ID", "cartella"},
                                       {"CM01_GOOGLEDRIVE_ACTIVE", 0},
                                       {"CM01_IMG_EXT", ""}}})}};
    }

private slots:
    // A holiday repeats every year: a day its month never has is refused, 29 February is not.
    void holidayDateRules_data() {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("refusal");
        // These are the five months without a 31st. February is among them, so 31 February gets
        // the general message, while 30 February has one of its own.
        for (int month : {2, 4, 6, 9, 11})
            QTest::addRow("31/%d", month) << 31 << month << "Il mese selezionato non ha 31 giorni";
        QTest::newRow("30 February") << 30 << 2 << "Febbraio ha al massimo 29 giorni";
        // Accepted although most years lack the day, because a holiday has no year to check it
        // against.
        QTest::newRow("29 February") << 29 << 2 << "";
        QTest::newRow("31 January") << 31 << 1 << "";
        QTest::newRow("30 April") << 30 << 4 << "";
        QTest::newRow("31 December") << 31 << 12 << "";
    }
    void holidayDateRules() {
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(QString, refusal);
        // No value means that the date is allowed, and it is mapped to the empty text that the
        // table uses for such rows.
        QCOMPARE(HolidayWriter::dateRefusal(day, month).value_or(QString()), refusal);
    }

    // A new holiday (or a change of "Patrono", id 2) named "  Festa  ": what stands, what the result says.
    void saveHoliday_data() {
        // The names column lists the whole table after the save, so it also shows that the other
        // holidays were left alone.
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<QStringList>("failing"); // as FaultyWorld reads them
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("failure"); // a text the failure or the refusal names; empty: none
        QTest::addColumn<QStringList>("names");
        const QStringList before{"Capodanno", "Patrono", "Natale"};
        // The spaces around "  Festa  " must be gone in the stored name, and the new row comes
        // after the three seeded ones.
        QTest::newRow("created, trimmed") << false << 29 << 2 << QStringList() << int(Outcome::saved) << "create"
                                          << "" << QStringList{"Capodanno", "Patrono", "Natale", "Festa"};
        // "Festa" takes the middle place of "Patrono": the row is updated, not deleted and created
        // again.
        QTest::newRow("changed in place") << true << 20 << 3 << QStringList() << int(Outcome::saved) << "update"
                                          << "" << QStringList{"Capodanno", "Festa", "Natale"};
        // The POST is set to fail here as well. If the request were sent after all, the outcome
        // would be failed instead of refused.
        QTest::newRow("a day the month lacks: nothing sent")
            << false << 31 << 4 << QStringList{"POST CM03_HOLIDAYS"} << int(Outcome::refused) << ""
            << "Il mese selezionato non ha 31 giorni" << before;
        QTest::newRow("the create refused")
            << false << 1 << 5 << QStringList{"POST CM03_HOLIDAYS"} << int(Outcome::failed) << ""
            << "Errore nell'inviare i dati a CM03_HOLIDAYS" << before;
        // The 0 picks the first PUT. The row keeps its old name, so the change must not be
        // reported as stored.
        QTest::newRow("the change cut off")
            << true << 20 << 3 << QStringList{"PUT CM03_HOLIDAYS 0"} << int(Outcome::failed) << ""
            << "CM03_HOLIDAYS" << before;
    }
    void saveHoliday() {
        QFETCH(bool, change);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(QStringList, failing);
        QFETCH(int, outcome);
        QFETCH(QString, done);
        QFETCH(QString, failure);
        QFETCH(QStringList, names);
        FaultyWorld faulty(holidays(), failing);
        // Left empty it asks for a new holiday; filled with holiday 2 it asks for a change of that
        // one.
        std::optional<Holiday> loaded;
        if (change)
            loaded = loadedHoliday(faulty, 2);
        // Comes after loading the record, so the reading is not counted and the zero expected for
        // a refusal concerns the save alone.
        faulty.service.faults().resetCounts();
        HolidayWriter writer(faulty.api, faulty.db, 5);
        const HolidayChange result = awaitTask(writer.saveHoliday(HolidayDraft{"  Festa  ", day, month}, loaded));
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(namedWrites(result.done), done);
        // A refusal and a failure are kept in different places: the first is decided before
        // anything is sent, the second comes from a request.
        const QString told = result.outcome == Outcome::refused ? result.refusal : result.failureText();
        // For a success the text has to be empty. Testing contains alone would not show that, as
        // an empty text is contained in any text.
        QVERIFY2(failure.isEmpty() ? told.isEmpty() : told.contains(failure), qPrintable(told));
        // The record is there exactly when the change succeeded, so callers may use it as the sign
        // of success.
        QCOMPARE(bool(result.record), result.succeeded());
        if (result.record) {
            QCOMPARE(result.record->name, QString("Festa"));
            QCOMPARE(result.record->day, day);
            QVERIFY(result.record->id > 0);
            // A change keeps id 2, and a new holiday must be given an id of its own.
            QCOMPARE(result.record->id == 2, change);
        }
        // The request count proves that the date was checked before sending, and not refused by
        // the service.
        if (result.outcome == Outcome::refused)
            QCOMPARE(faulty.service.requestCount("CM03_HOLIDAYS"), 0);
        faulty.heal();
        QCOMPARE(columnOf(faulty, "CM03_HOLIDAYS", "CM03_ID_CM01", "CM03_NAME"), names);
    }

    // A create whose answer was lost goes out again under its key: the service makes the holiday once.
    void holidayRetriedAfterALostAnswerIsMadeOnce() {
        // There is no fault in the service itself: it handles the request and only the answer is
        // lost on its way through the proxy.
        FaultyWorld f(holidays(), {});
        // Every attempt: Qt's network layer sends a POST again itself after a dropped connection.
        f.proxy.add({FaultProxy::Kind::dropAfterForwarding, "POST", "/api-new/v1/CM03_HOLIDAYS", 0, 0, -1});
        HolidayWriter writer(f.api, f.db, 5);
        const HolidayDraft draft{"Festa", 2, 6};
        const HolidayChange lost = awaitTask(writer.saveHoliday(draft, std::nullopt));
        // The writer has to report failure, as it cannot know that the holiday was made. There is
        // no record either, because the id never arrived.
        QCOMPARE(lost.outcome, Outcome::failed);
        QVERIFY(!lost.record);
        // Waits until the proxy has no request left open. Otherwise the retry could overtake the
        // first creation, and the test would no longer be about repeating a finished one.
        QVERIFY(waitUntil([&] { return f.proxy.unanswered() == 0; }));
        f.proxy.clear();
        f.goOnline();
        // The same writer and the same draft are used again, so that the retry counts as the same
        // creation.
        const HolidayChange retried = awaitTask(writer.saveHoliday(draft, std::nullopt));
        QCOMPARE(retried.outcome, Outcome::saved);
        // Exactly one is needed: two would mean that the retry made a second holiday, none that
        // the report of success was wrong.
        QCOMPARE(columnOf(f, "CM03_HOLIDAYS", "CM03_ID_CM01", "CM03_NAME").count("Festa"), 1);
    }

    // The three holidays deleted one after the other; a failure stops the rest, those deleted before stay deleted.
    void deleteHolidays_data() {
        // The column removed counts the deletions that stand, so together with the names left it
        // always adds up to three.
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("all") << QStringList() << 3 << QStringList();
        // Number 1 is the second DELETE. Capodanno is gone by then, Patrono is refused, and Natale
        // is not tried although its own deletion would have worked.
        QTest::newRow("the second refused")
            << QStringList{"DELETE CM03_HOLIDAYS 1"} << 1 << QStringList{"Patrono", "Natale"};
        QTest::newRow("the first refused")
            << QStringList{"DELETE CM03_HOLIDAYS"} << 0 << QStringList{"Capodanno", "Patrono", "Natale"};
    }
    void deleteHolidays() {
        QFETCH(QStringList, failing);
        QFETCH(int, removed);
        QFETCH(QStringList, left);
        FaultyWorld f(holidays(), failing);
        // The cache has to be filled before the deletions, or the offline read at the end would
        // have no older list that could be out of date.
        awaitTask(HolidayRepository(f.api, f.db).getHolidaysByCompany(5)); // into the cache
        HolidayWriter writer(f.api, f.db);
        const HolidayChange result = awaitTask(writer.deleteHolidays({1, 2, 3}));
        QCOMPARE(result.succeeded(), failing.isEmpty());
        QCOMPARE(result.count(Write::remove), removed);
        // Together with the count above it shows that done holds removals and nothing else.
        QCOMPARE(result.done.size(), removed);
        QVERIFY(!result.record);
        f.heal();
        QCOMPARE(columnOf(f, "CM03_HOLIDAYS", "CM03_ID_CM01", "CM03_NAME"), left);
        // The cache shows what the service holds.
        f.goOffline();
        // Being offline, the repository can only answer from the cache. After the second deletion
        // is refused, for example, it must give two holidays, not the three it had read at first.
        QCOMPARE(int(awaitTask(HolidayRepository(f.api, f.db).getHolidaysByCompany(5)).size()), int(left.size()));
    }

    // An import into Capodanno, Patrono and Natale: Easter is the switch's, a day or a name already there is counted
    // as present, a failure stops it with what was created before standing.
    void importPublicHolidays_data() {
        // Besides the failing requests to the app's own service, a row sets the status with which
        // the public holiday list itself is answered.
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<int>("created");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("added");
        // Traced through: 1 January is a day already present and "natale" a name already present
        // in another case, which makes two skipped. Easter Sunday and Monday are left out without
        // being counted. 25 April and 15 August remain, which makes two created.
        QTest::newRow("what is missing") << publicHolidays({{"2026-01-01", "Capodanno", "New Year's Day"},
                                                            {"2026-04-05", "Pasqua", "Easter Sunday"},
                                                            {"2026-04-06", "Lunedì dell'Angelo", "Easter Monday"},
                                                            {"2026-04-25", "Liberazione", "Liberation Day"},
                                                            {"2026-06-02", "natale", "Republic Day"},
                                                            {"2026-08-15", "Ferragosto", "Assumption Day"}})
                                         << 200 << QStringList() << 2 << 2 << ""
                                         << QStringList{"Liberazione", "Ferragosto"};
        // The date is looked at when its turn comes, not for the whole list beforehand.
        // Liberazione is therefore already stored when the import stops, and Ferragosto is not
        // reached.
        QTest::newRow("a date that is none: those before stand")
            << publicHolidays({{"2026-04-25", "Liberazione", "Liberation Day"},
                               {"not a date", "Rotto", "Broken"},
                               {"2026-08-15", "Ferragosto", "Assumption Day"}})
            << 200 << QStringList() << 1 << 0 << "Exception: Data non valida: not a date" << QStringList{"Liberazione"};
        // The first POST goes through and the second fails. The import is not undone, so the one
        // holiday created counts and stays.
        QTest::newRow("the second create refused")
            << publicHolidays(
                   {{"2026-04-25", "Liberazione", "Liberation Day"}, {"2026-08-15", "Ferragosto", "Assumption Day"}})
            << 200 << QStringList{"POST CM03_HOLIDAYS 1"} << 1 << 0 << "CM03_HOLIDAYS" << QStringList{"Liberazione"};
        // The status decides, not the body: "[]" would be a valid empty list, but with a 500 it
        // has to be reported as a failure that names the status.
        QTest::newRow("the list refused")
            << QByteArray("[]") << 500 << QStringList() << 0 << 0 << "Failed to load holidays: 500" << QStringList();
    }
    void importPublicHolidays() {
        QFETCH(QByteArray, list);
        QFETCH(int, status);
        QFETCH(QStringList, failing);
        QFETCH(int, created);
        QFETCH(int, skipped);
        QFETCH(QString, failure);
        QFETCH(QStringList, added);
        FaultyWorld f(holidays(), failing);
        // Has to be installed, with its answer set, before the import asks for the list. The
        // answer applies to the year 2026 and the country IT.
        FakeHolidayServer fake;
        fake.install();
        fake.answerHolidays(2026, "IT", list, status);
        // The writer is handed the known holidays by its caller; these are what the days and names
        // of the list are compared with.
        const QList<Holiday> known = awaitTask(HolidayRepository(f.api, f.db).getHolidaysByCompany(5));
        HolidayWriter writer(f.api, f.db, 5);
        const HolidayChange result = awaitTask(writer.importPublicHolidays("IT", 2026, known));
        QCOMPARE(result.succeeded(), failure.isEmpty());
        QVERIFY2(result.failureText().contains(failure), qPrintable(result.failureText()));
        QCOMPARE(result.count(Write::create), created);
        QCOMPARE(result.skipped, skipped);
        // One request for the list, whatever happens afterwards: a failed creation must not make
        // the import fetch it again.
        QCOMPARE(fake.holidayRequests(), QStringList{"2026/IT"});
        f.heal();
        // The additions follow the seeded names in the order of the public list, which shows that
        // they were created one after the other.
        QCOMPARE(columnOf(f, "CM03_HOLIDAYS", "CM03_ID_CM01", "CM03_NAME"),
                 QStringList({"Capodanno", "Patrono", "Natale"}) + added);
    }

    // A calendar created for the company or renamed in place, its name trimmed; a failed write stores nothing.
    void saveCalendar_data() {
        // A rename must leave a single calendar while a creation leaves two, so the names column
        // tells the two apart even though both store "Nuovo".
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("created") << false << QStringList() << "create" << QStringList{"Cantieri", "Nuovo"};
        QTest::newRow("renamed") << true << QStringList() << "update" << QStringList{"Nuovo"};
        QTest::newRow("the create refused")
            << false << QStringList{"POST CM02_CALENDARS"} << "" << QStringList{"Cantieri"};
        QTest::newRow("the rename refused")
            << true << QStringList{"PUT CM02_CALENDARS"} << "" << QStringList{"Cantieri"};
    }
    void saveCalendar() {
        QFETCH(bool, rename);
        QFETCH(QStringList, failing);
        QFETCH(QString, done);
        QFETCH(QStringList, names);
        FaultyWorld f({{"CM02", Json::array({{{"CM02_ID", 3}, {"CM02_ID_CM01", 5}, {"CM02_NOME", "Cantieri"}}})}},
                      failing);
        std::optional<Calendar> loaded;
        // With a rename the only calendar of the company is loaded. The call value(0) would give a
        // default calendar if the list were empty, and the id check below would then fail.
        if (rename)
            loaded = awaitTask(CalendarRepository(f.api, f.db).getCalendarsByCompany(5)).value(0);
        CalendarWriter writer(f.api, f.db, 5);
        const CalendarChange result = awaitTask(writer.saveCalendar(" Nuovo  ", loaded));
        QCOMPARE(result.succeeded(), failing.isEmpty());
        QCOMPARE(namedWrites(result.done), done);
        // The failure has to name the table when there is one, and the name must not appear after
        // a success.
        QCOMPARE(result.failureText().contains("CM02_CALENDARS"), !failing.isEmpty());
        if (result.record) {
            QCOMPARE(result.record->name, QString("Nuovo"));
            QCOMPARE(result.record->companyId, 5);
            // A rename keeps id 3 and a creation must not reuse it.
            QCOMPARE(result.record->id == 3, rename);
        }
        f.heal();
        QCOMPARE(columnOf(f, "CM02_CALENDARS", "CM02_ID_CM01", "CM02_NOME"), names);

        // Runs in each row after the faults are healed. Calendar 3 is still there in all of them,
        // renamed or not, so the removal always has something to delete.
        const CalendarChange removal = awaitTask(writer.deleteCalendar(3));
        QCOMPARE(namedWrites(removal.done), QString("remove"));
        // Asks for the id column, which the helper returns as text; hence the comparison with "3".
        QVERIFY(!columnOf(f, "CM02_CALENDARS", "CM02_ID_CM01", "CM02_ID").contains("3"));
    }

    // The colour a type is stored with: six lower-case digits, the alpha dropped.
    void engagementTypeColor_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("stored");
        QTest::newRow("opaque") << QColor(0x49, 0x5A, 0xB9) << "#495ab9";
        // The fourth value is the alpha. It must neither appear in the text nor blend the colour:
        // FF, 57, 33 stay as they are and only change to lower case.
        QTest::newRow("half transparent") << QColor(0xFF, 0x57, 0x33, 0x80) << "#ff5733";
        // Zeros have to be padded, as each part takes two digits even when its value is 0.
        QTest::newRow("black") << QColor(Qt::black) << "#000000";
    }
    void engagementTypeColor() {
        QFETCH(QColor, color);
        QFETCH(QString, stored);
        QCOMPARE(EngagementTypeWriter::storedColor(color), stored);
    }

    // A type created for the company or changed in place (keeping its identity, stamped as changed).
    void saveEngagementType_data() {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QStringList>("descriptions");
        QTest::newRow("created") << false << QStringList() << "create" << QStringList{"Consegna", "Trasloco"};
        QTest::newRow("changed") << true << QStringList() << "update" << QStringList{"Trasloco"};
        QTest::newRow("the create refused")
            << false << QStringList{"POST CM04_ENGAGEMENT_TYPES"} << "" << QStringList{"Consegna"};
        QTest::newRow("the change cut off")
            << true << QStringList{"PUT CM04_ENGAGEMENT_TYPES 0"} << "" << QStringList{"Consegna"};
    }
    void saveEngagementType() {
        QFETCH(bool, change);
        QFETCH(QStringList, failing);
        QFETCH(QString, done);
        QFETCH(QStringList, descriptions);
        // The GUID and the creation date are seeded so that a change can be told from a new type:
        // a change must keep both.
        FaultyWorld f({{"CM04", Json::array({{{"CM04_ID", 1},
                                              {"CM04_GUID", "guid-1"},
                                              {"CM04_ID_CM01", 5},
                                              {"CM04_DESCRIPTION", "Consegna"},
                                              {"CM04_COLOR", "#495ab9"},
                                              {"CM04_CREATION_DATE", "2026-01-10T08:00:00.000"}}})}},
                      failing);
        std::optional<EngagementType> loaded;
        // An empty optional asks for a new type. The record is loaded before the bodies are kept
        // and the faults here name only POST and PUT, so reading it is not affected.
        if (change)
            loaded = awaitTask(EngagementTypeRepository(f.api).getEngagementTypesByCompany(5)).value(0);
        // Has to be switched on before the save, since the body of the PUT is examined further
        // down.
        f.service.faults().keepBodies(true);
        // The time is given by the caller, so the stamp to look for in the request is known in
        // advance.
        const QDateTime now(QDate(2026, 3, 2), QTime(9, 30), Qt::LocalTime);
        EngagementTypeWriter writer(f.api, 5);
        // A QColor made from a single number ignores its top byte. The colour is thus an opaque
        // FF5733, expected as "#ff5733" below.
        const EngagementTypeChange result = awaitTask(writer.saveType("Trasloco", QColor(0x80FF5733u), loaded, now));
        QCOMPARE(result.succeeded(), failing.isEmpty());
        QCOMPARE(namedWrites(result.done), done);
        QCOMPARE(result.failureText().contains("CM04_ENGAGEMENT_TYPES"), !failing.isEmpty());
        f.heal();
        QCOMPARE(columnOf(f, "CM04_ENGAGEMENT_TYPES", "CM04_ID_CM01", "CM04_DESCRIPTION"), descriptions);
        // The rows with a failure end here; the checks that follow need the saved record's id.
        if (!result.record)
            return;
        QCOMPARE(result.record->color, QString("#ff5733"));
        for (const auto& row : f.service.rows("CM04_ENGAGEMENT_TYPES")) {
            // Looks only at the row that was saved. After a creation the seeded type is still in
            // the table and would match the old GUID.
            if (row["CM04_ID"].get<int>() != result.record->id)
                continue;
            // Equal to the old GUID for a change, different for a creation; the creation date
            // follows the same rule.
            QCOMPARE(text(row, "CM04_GUID") == "guid-1", change);
            QCOMPARE(text(row, "CM04_CREATION_DATE").startsWith("2026-01-10"), change);
        }
        // The service stamps the change with its own time; the writer sends the caller's.
        QCOMPARE(f.service.faults().lastBody("PUT", "CM04_ENGAGEMENT_TYPES").contains("2026-03-02T09:30"), change);

        // The id comes from the result, so this also shows that the reported id is one the service
        // knows.
        const EngagementTypeChange removal = awaitTask(writer.deleteType(result.record->id));
        QCOMPARE(namedWrites(removal.done), QString("remove"));
    }

    // A calendar's or a type's deletion: removed from the service, or failed with the row still there.
    void deletion_data() {
        // One table for two writers, because both deletions have to keep the same promises.
        QTest::addColumn<bool>("calendar");
        QTest::addColumn<QStringList>("failing");
        QTest::newRow("calendar") << true << QStringList();
        QTest::newRow("calendar refused") << true << QStringList{"DELETE CM02_CALENDARS"};
        QTest::newRow("type") << false << QStringList();
        QTest::newRow("type cut off") << false << QStringList{"DELETE CM04_ENGAGEMENT_TYPES 0"};
    }
    void deletion() {
        QFETCH(bool, calendar);
        QFETCH(QStringList, failing);
        // Both tables hold an id 3, so the same number works for either kind and only the table
        // that the row chose is checked.
        FaultyWorld f({{"CM02", Json::array({{{"CM02_ID", 3}, {"CM02_ID_CM01", 5}, {"CM02_NOME", "Cantieri"}}})},
                       {"CM04", Json::array({{{"CM04_ID", 3}, {"CM04_ID_CM01", 5}, {"CM04_DESCRIPTION", "Guasto"}}})}},
                      failing);
        const QString table = calendar ? "CM02_CALENDARS" : "CM04_ENGAGEMENT_TYPES";
        // Generic, since the two writers return different result types. A QCOMPARE that fails in
        // here leaves only the lambda, so the check of the stored rows still runs.
        const auto check = [&](const auto& result) {
            QCOMPARE(result.succeeded(), failing.isEmpty());
            QCOMPARE(namedWrites(result.done), failing.isEmpty() ? QString("remove") : QString());
            QCOMPARE(result.failureText().contains(table), !failing.isEmpty());
        };
        if (calendar)
            check(awaitTask(CalendarWriter(f.api, f.db).deleteCalendar(3)));
        else
            check(awaitTask(EngagementTypeWriter(f.api).deleteType(3)));
        f.heal();
        // One row must be left after a failure and none after a success, as each table starts with
        // a single row.
        QCOMPARE(int(f.service.rows(table).size()), failing.isEmpty() ? 0 : 1);
    }

    // The company's save and its drive connection: the record the service stored is the result's; a refused write
    // leaves the row as it was, and its failure never carries the drive's token.
    void companyWrites_data() {
        // Both kinds of write go out as a PUT on the same table, so one fault serves both.
        QTest::addColumn<bool>("drive");
        QTest::addColumn<QStringList>("failing");
        QTest::newRow("save") << false << QStringList();
        QTest::newRow("save refused") << false << QStringList{"PUT CM01_COMPANY"};
        QTest::newRow("drive connected") << true << QStringList();
        QTest::newRow("drive connection refused") << true << QStringList{"PUT CM01_COMPANY"};
    }
    void companyWrites() {
        QFETCH(bool, drive);
        QFETCH(QStringList, failing);
        FaultyWorld f(company(), failing);
        // Loaded through the repository, as both writes start from the company as it stands and
        // change only a part of it.
        const Company loaded = awaitTask(CompanyRepository(f.api, f.db).getCompanyById(5));
        CompanyWriter writer(f.api, f.db);
        CompanyChange result;
        if (drive) {
            result = awaitTask(writer.connectDrive(loaded, "cartella-nuova", "segreto-del-drive"));
        } else {
            Company::Changes changes;
            changes.companyName = "Rossi Srl";
            // The folder is passed along with its present value, and the row has to hold
            // "cartella" still after the save.
            changes.googleDriveId = loaded.googleDriveId;
            result = awaitTask(writer.saveCompany(loaded, changes));
        }
        const bool ok = failing.isEmpty();
        QCOMPARE(result.succeeded(), ok);
        QCOMPARE(namedWrites(result.done), ok ? QString("update") : QString());
        // Checked in each row, but it matters most when the connection is refused: the token is
        // then part of the request that failed and must not reach a message or a log.
        QVERIFY(!result.failureText().contains("segreto-del-drive"));
        QCOMPARE(bool(result.record), ok);
        f.heal();
        const Json row = f.service.rows("CM01_COMPANY")[0];
        // The name changes only through a successful save. Connecting the drive or a refused write
        // leaves "Trasporti Rossi".
        QCOMPARE(text(row, "CM01_COMPANY_NAME"), ok && !drive ? QString("Rossi Srl") : QString("Trasporti Rossi"));
        // Neither write mentions the city, so it shows that columns not meant to change are kept.
        QCOMPARE(text(row, "CM01_CITY"), QString("Torino"));
        // The folder and the active flag change together, and only when the drive was connected:
        // "cartella-nuova" with 1, otherwise "cartella" with 0.
        QCOMPARE(text(row, "CM01_GOOGLEDRIVE_ID"), ok && drive ? QString("cartella-nuova") : QString("cartella"));
        QCOMPARE(row["CM01_GOOGLEDRIVE_ACTIVE"].get<int>(), ok && drive ? 1 : 0);
        if (!ok)
            return;
        QCOMPARE(result.record->companyName, std::optional<QString>(drive ? "Trasporti Rossi" : "Rossi Srl"));
        QCOMPARE(result.record->isGoogleDriveActive == true, drive);
        // The result carries the token although failures must not, so the caller has the company
        // complete after connecting.
        if (drive)
            QCOMPARE(result.record->googleDriveToken, std::optional<QString>("segreto-del-drive"));
    }

    // The logo uploaded, then deleted by the extension the record has; a refused upload stores none.
    void companyPicture_data() {
        QTest::addColumn<QStringList>("failing");
        QTest::newRow("stored and deleted") << QStringList();
        QTest::newRow("upload refused") << QStringList{"POST IMAGES"};
    }
    void companyPicture() {
        QFETCH(QStringList, failing);
        FaultyWorld f(company(), failing);
        const QString file = f.dir.filePath("logo.jpg");
        // A real picture is written to disk, so the upload has a valid JPEG to send and not just a
        // file with that ending.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(file, "JPG"));
        CompanyWriter writer(f.api, f.db);
        // The service names the picture after the company's id and the file's extension, so
        // company 5 with a .jpg gives 5.jpg.
        const QString stored = f.service.dataDir() + "/images/companies/5.jpg";
        Company loaded = awaitTask(CompanyRepository(f.api, f.db).getCompanyById(5));
        const CompanyChange upload = awaitTask(writer.storePicture(loaded, file));
        QCOMPARE(upload.succeeded(), failing.isEmpty());
        QCOMPARE(namedWrites(upload.done), failing.isEmpty() ? QString("picture") : QString());
        QCOMPARE(QFileInfo::exists(stored), failing.isEmpty());
        if (!failing.isEmpty())
            return;
        // The company has to be loaded again: the first record still has the empty extension, and
        // the deletion finds the file by the extension that the upload stored.
        loaded = awaitTask(CompanyRepository(f.api, f.db).getCompanyById(5));
        QCOMPARE(loaded.imageExtension, std::optional<QString>("jpg"));
        // Passing no file means deletion. It is reported as the same kind of write as an upload,
        // "picture".
        const CompanyChange removal = awaitTask(writer.storePicture(loaded, std::nullopt));
        QCOMPARE(namedWrites(removal.done), QString("picture"));
        QVERIFY(!QFileInfo::exists(stored));
    }

    // A registration: the company, then its first operator. An operator's create that fails takes the company back
    // (marked deleted) and leaves the keys settled, so that the retry registers anew; when the take-back fails too
    // the company stands and the result says so.
    void registerCompany_data() {
        // The two create entries are the company and then its operator; undone can only name the
        // company's, as the operator is the last step.
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("undone");
        QTest::addColumn<int>("companies");      // rows made
        QTest::addColumn<int>("companyDeleted"); // its flag; -1: no row
        QTest::addColumn<bool>("undoFailed");
        QTest::addColumn<int>("keptKeys"); // for the retry of a create whose outcome is unknown
        QTest::newRow("registered") << QStringList() << "create,create"
                                    << "" << 1 << 0 << false << 0;
        // The row of the company remains and only its flag changes to 1, which is why one company
        // is expected although the registration was taken back.
        QTest::newRow("the operator refused: the company taken back") << QStringList{"POST EM01_EMPLOYEES"} << ""
                                                                      << "create" << 1 << 1 << false << 0;
        // Marking the company deleted is a PUT, so failing that leaves the company at flag 0. Its
        // creation then stays in done and undoFailure is set.
        QTest::newRow("the take-back refused too: the company stands")
            << QStringList{"POST EM01_EMPLOYEES", "PUT CM01_COMPANY"} << "create"
            << "" << 1 << 0 << true << 0;
        // No row was made, so the flag is -1 and not looked at. One key is kept, so that a retry
        // of this creation can be recognised as the same one.
        QTest::newRow("the company refused") << QStringList{"POST CM01_COMPANY"} << ""
                                             << "" << 0 << -1 << false << 1;
    }
    void registerCompany() {
        QFETCH(QStringList, failing);
        QFETCH(QString, done);
        QFETCH(QString, undone);
        QFETCH(int, companies);
        QFETCH(int, companyDeleted);
        QFETCH(bool, undoFailed);
        QFETCH(int, keptKeys);
        // Starts without any data, so the first company and the first operator found later can
        // only come from this registration.
        FaultyWorld f(Json::object(), failing);
        // Set up before the writer runs, so that a message printed while the company is taken back
        // is caught.
        ConsoleCapture console;
        // Belongs to the caller and not to the writer, so it outlives the call and shows which
        // creations are still open afterwards.
        const CreateKeys keys;
        CompanyWriter writer(f.api, f.db);
        const RegistrationChange result =
            awaitTask(writer.registerCompany({"Trasporti Verdi", "Verdi", "Anna", "3334445566", "segreta1"}, keys));
        const bool ok = failing.isEmpty();
        QCOMPARE(result.succeeded(), ok);
        QCOMPARE(namedWrites(result.done), done);
        QCOMPARE(namedWrites(result.undone), undone);
        QCOMPARE(bool(result.undoFailure), undoFailed);
        QCOMPARE(bool(result.record), ok);
        // The failure is the first refused create's.
        const QString refused = ok ? QString() : failing.first().section(' ', 1);
        // The name of the table comes from the first rule: "POST EM01_EMPLOYEES" gives
        // "EM01_EMPLOYEES". When the take-back fails as well, the operator's failure must still be
        // the one reported.
        QVERIFY2(ok ? result.failureText().isEmpty() : result.failureText().contains(refused),
                 qPrintable(result.failureText()));
        QCOMPARE(keys.unsettled(), keptKeys);
        f.heal();
        const Json rows = f.service.rows("CM01_COMPANY");
        QCOMPARE(int(rows.size()), companies);
        // The guard keeps the row without a company from reading the first element of an empty
        // list.
        if (companyDeleted >= 0)
            QCOMPARE(rows[0]["CM01_ISDELETED"].get<int>(), companyDeleted);
        const Json operators = f.service.rows("EM01_EMPLOYEES");
        // Each failing row ends without an operator, even the one where the company stands.
        QCOMPARE(int(operators.size()), ok ? 1 : 0);
        // A take-back that fails is also printed, once; one that works leaves no such line.
        QCOMPARE(console.startingWith("Errore nell'annullare l'azienda ").size(), undoFailed ? 1 : 0);
        if (!ok)
            return;
        const Json creator = operators[0];
        // Both ids are compared with the stored rows, and the operator must carry the id of the
        // company that was made just before it.
        QCOMPARE(result.record->company.id, rows[0]["CM01_ID"].get<int>());
        QCOMPARE(result.record->company.companyName, std::optional<QString>("Trasporti Verdi"));
        QCOMPARE(result.record->creator.id, creator["EM01_ID"].get<int>());
        QCOMPARE(creator["EM01_ID_CM01"].get<int>(), result.record->company.id);
        QCOMPARE(text(creator, "EM01_MOBILE_PHONE"), QString("3334445566"));
        // The first operator has to be able to run the company: administrator, creator and active
        // are all set, and the operator is not hidden.
        for (const char* flag : {"EM01_ISADMIN", "EM01_COMPANY_CREATOR", "EM01_ISACTIVE"})
            QCOMPARE(creator[flag].get<int>(), 1);
        QCOMPARE(creator["EM01_HIDDEN"].get<int>(), 0);
    }
};

// No GUI application is needed: QImage and QColor, the only GUI types used here, work with a core
// application.
QTEST_GUILESS_MAIN(TestRegisterWriters)
#include "tst_register_writers.moc"
