#include "data/due_date_rules.h"
#include "data/employee_writer.h"
#include "data/vehicle_writer.h"
#include "support/await_task.h"
#include "support/named_writes.h"
#include "support/repository_fixture.h"

#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTest>

#include <algorithm>

using Json = nlohmann::ordered_json;

namespace {
// The two families, as a test row names them, and the service's tables of each.
struct Family {
    // Everything that differs between the families in table and column names comes from here, so a
    // test body can stay the same for both. The link table's first four characters double as its
    // column prefix, which calendarsOf relies on.
    QString table;     // "EM01_EMPLOYEES"
    QString prefix;    // "EM01"
    QString links;     // "LK03_LINKS_EM01_CM02"
    // A plain C string because it is used directly as a JSON key.
    const char* owner; // "LK03_ID_EM01"
    QString folder;    // "employees"
};
Family family(const QString& name) {
    if (name == QLatin1String("employee"))
        return {"EM01_EMPLOYEES", "EM01", "LK03_LINKS_EM01_CM02", "LK03_ID_EM01", "employees"};
    // Any name other than "employee" ends up here, so a misspelt family in a row would run as a
    // vehicle.
    return {"VE01_VEHICLES", "VE01", "LK04_LINKS_VE01_CM02", "LK04_ID_VE01", "vehicles"};
}

// Both families get a record number 2, which lets the helpers use that number without asking which
// family they serve. Calendars 5 and 7 exist but no link rows are seeded, so links found later
// were written by the change under test. The records carry no position either.
Json seed(const QString& imageExtension = QString()) {
    // The JSON library has no conversion for QString, so the text goes in as a std::string. With
    // no argument the column holds an empty string, not null.
    const std::string extension = imageExtension.toStdString();
    return Json{{"CM01", Json::array({Json{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}}})},
                {"CM02", Json::array({Json{{"CM02_ID", 5}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Cantieri"}},
                                      Json{{"CM02_ID", 7}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Traslochi"}}})},
                {"EM01", Json::array({Json{{"EM01_ID", 2},
                                           {"EM01_ID_CM01", 1},
                                           {"EM01_NAME", "Luca"},
                                           {"EM01_SURNAME", "Bianchi"},
                                           {"EM01_MOBILE_PHONE", "333 7654321"},
                                           {"EM01_ISDELETED", 0},
                                           {"EM01_ALERT_DAYS_BEF_LICENSE", 30},
                                           {"EM01_IMG_EXT", extension}}})},
                {"VE01", Json::array({Json{{"VE01_ID", 2},
                                           {"VE01_ID_CM01", 1},
                                           {"VE01_NAME", "Fiat Ducato"},
                                           {"VE01_ISDELETED", 0},
                                           {"VE01_DATE_LAST_REV", "2025-06-30T00:00:00.000"},
                                           {"VE01_DATE_NEXT_REV", "2026-06-30T00:00:00.000"},
                                           {"VE01_ALERT_DAYS_BEF_REV", 30},
                                           {"VE01_IMG_EXT", extension}}})}};
}

// The service answers 500 to each "METHOD RESOURCE" of the row.
void failEach(RepositoryFixture& f, const QStringList& failing) {
    for (const QString& rule : failing) {
        // "PUT EM01_EMPLOYEES" becomes the method "PUT" and the resource "EM01_EMPLOYEES". A rule
        // must hold that one space, as the second part is read without a check.
        const QStringList parts = rule.split(u' ');
        f.service.faults().failWith(parts[0].toLatin1(), parts[1], 500);
    }
}

// Joins the family's prefix and the short name: "EM01" and "ID" give "EM01_ID", "VE01" and "ID"
// give "VE01_ID".
std::string column(const Family& of, const char* name) {
    return (of.prefix + u'_' + QLatin1String(name)).toStdString();
}

// The service's row of the record, none when there is no such row.
Json rowOf(RepositoryFixture& f, const Family& of, int id) {
    for (const Json& row : f.service.rows(of.table))
        if (row[column(of, "ID")].get<int>() == id)
            return row;
    // The value is a JSON null, so a caller that expects a row must know that the record exists
    // before it reads columns from it.
    return Json();
}

// The rows the seed did not have (the seed's records are number 2).
QList<int> madeIds(RepositoryFixture& f, const Family& of) {
    // Leaving out number 2 works for both families only because the seed uses that number in both.
    // A further seeded record would be counted here as a new one.
    QList<int> ids;
    for (const Json& row : f.service.rows(of.table))
        if (const int id = row[column(of, "ID")].get<int>(); id != 2)
            ids << id;
    return ids;
}

// The calendars linked to one record, in ascending order, read from the link table and not from
// what the writer answered.
QList<int> calendarsOf(RepositoryFixture& f, const Family& of, int id) {
    QList<int> calendars;
    // The first four characters of "LK03_LINKS_EM01_CM02" give "LK03_ID_CM02"; for vehicles the
    // same step gives "LK04_ID_CM02".
    const std::string calendar = (of.links.left(4) + QStringLiteral("_ID_CM02")).toStdString();
    for (const Json& row : f.service.rows(of.links))
        if (row[of.owner].get<int>() == id)
            calendars << row[calendar].get<int>();
    // Sorted so that the comparison with {5, 7} does not depend on the order in which the links
    // were written.
    std::sort(calendars.begin(), calendars.end());
    return calendars;
}

// A small JPEG at images/<folder>/2.jpg of the service's store, as an upload would leave it; its path.
QString putPicture(RepositoryFixture& f, const QString& folder) {
    const QDir dir(QDir(f.service.dataDir()).filePath(QStringLiteral("images/") + folder));
    // The folder may not exist yet, and saving an image does not create it.
    QDir().mkpath(dir.path());
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(QStringLiteral("2.jpg"));
    // A failed save gives an empty path, which the caller has to check before it uses the file.
    return image.save(path, "JPG") ? path : QString();
}

// A null and an empty string both come out as an empty text, so a comparison made through this
// cannot tell a column set to null from one set to "".
QString text(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// What one change through either writer answered, in the terms the tests compare.
struct Answer {
    // The names of the completed steps joined by commas, as in "create,calendarLinks"; empty when
    // no step was completed.
    QString done;
    QString failedStep;
    bool failed = false;
    // This and the two fields below stay without a value when the result holds no record, which
    // differs from a record whose list or extension is empty.
    std::optional<int> id;
    std::optional<QList<int>> calendarIds;
    std::optional<QString> imageExtension;
    QStringList keptColumns;

    // A template because the two writers answer different record types; the fields read here must
    // exist under the same names in both.
    template <class Record> static Answer of(const RecordChangeResult<Record>& result) {
        Answer answer;
        answer.done = namedWrites(result.done);
        answer.failedStep = namedWrites(result.failedStep);
        answer.failed = !result.succeeded();
        if (result.record) {
            answer.id = result.record->id;
            answer.calendarIds = result.record->calendarIds;
            answer.imageExtension = result.record->imageExtension;
        }
        answer.keptColumns = result.keptColumns;
        return answer;
    }
};

// Creates a record in calendar 5, with the calendar list {5, 7} or with none given. No list is not
// the same as an empty list: it stands for calendars that are not known, and the tests then expect
// no calendar step at all.
Answer create(RepositoryFixture& f, const QString& name, bool withCalendars) {
    const std::optional<QList<int>> calendars =
        withCalendars ? std::optional<QList<int>>(QList<int>{5, 7}) : std::nullopt;
    // The writer is a local variable and awaitTask returns the finished result, so the writer
    // outlives the work it started. The other helpers keep to the same pattern.
    if (name == QLatin1String("employee")) {
        EmployeeWriter writer(f.api, f.db);
        EmployeeDraft draft;
        draft.changes.name = QStringLiteral("Anna");
        draft.changes.surname = QStringLiteral("Verdi");
        draft.changes.mobilePhone = QStringLiteral("340 1112223");
        draft.changes.calendarId = 5;
        draft.changes.calendarIds = calendars;
        draft.password = QStringLiteral("segreta-1");
        return Answer::of(awaitTask(writer.createEmployee(draft, 1, 20.0)));
    }
    VehicleWriter writer(f.api, f.db);
    VehicleDraft draft;
    draft.changes.name = QStringLiteral("Gru Liebherr");
    draft.changes.calendarId = 5;
    draft.changes.calendarIds = calendars;
    // The parentheses matter: they make a list of four default entries, with no date filled in.
    draft.dueDates = QList<DueDateRules::Entry>(4);
    return Answer::of(awaitTask(writer.createVehicle(draft, 1, 20.0)));
}

// The record number 2 of the family, as the writer's update of it reads it.
Answer rename(RepositoryFixture& f, const QString& name, const QString& newName) {
    if (name == QLatin1String("employee")) {
        EmployeeWriter writer(f.api, f.db);
        // The record is read through the repository first, because the update takes the stored
        // state next to the draft. The faults are already set by then, so a row that made this
        // read fail would never reach the write it means to test.
        Employee stored = awaitTask(EmployeeRepository(f.api, f.db).getEmployeeById(2));
        EmployeeDraft draft;
        draft.changes.name = newName;
        return Answer::of(awaitTask(writer.updateEmployee(draft, stored)));
    }
    VehicleWriter writer(f.api, f.db);
    Vehicle stored = awaitTask(VehicleRepository(f.api, f.db).getVehicleById(2));
    VehicleDraft draft;
    draft.changes.name = newName;
    // The stored dates are handed back as they were read, so the draft does not ask for either
    // date to be emptied.
    draft.dueDates = {{stored.dateLastRevision, stored.dateNextRevision, false, QString()}};
    return Answer::of(awaitTask(writer.updateVehicle(draft, stored)));
}

// A path uploads that file as the new picture; no value deletes the present one.
Answer changePicture(RepositoryFixture& f, const QString& name, std::optional<QString> file) {
    if (name == QLatin1String("employee")) {
        EmployeeWriter writer(f.api, f.db);
        Employee stored = awaitTask(EmployeeRepository(f.api, f.db).getEmployeeById(2));
        return Answer::of(awaitTask(writer.changePicture(stored, file)));
    }
    VehicleWriter writer(f.api, f.db);
    Vehicle stored = awaitTask(VehicleRepository(f.api, f.db).getVehicleById(2));
    return Answer::of(awaitTask(writer.changePicture(stored, file)));
}

// Needs only the record's number, so unlike the other changes to a stored record it reads nothing
// beforehand. The temporary writer lives until the end of the full expression, which includes the
// wait for its task.
Answer move(RepositoryFixture& f, const QString& name, double position) {
    if (name == QLatin1String("employee"))
        return Answer::of(awaitTask(EmployeeWriter(f.api, f.db).changePosition(2, position)));
    return Answer::of(awaitTask(VehicleWriter(f.api, f.db).changePosition(2, position)));
}

// The stored record is read first and handed to the writer. The row is expected to remain in the
// service, marked as deleted.
Answer softDelete(RepositoryFixture& f, const QString& name) {
    if (name == QLatin1String("employee")) {
        EmployeeWriter writer(f.api, f.db);
        Employee stored = awaitTask(EmployeeRepository(f.api, f.db).getEmployeeById(2));
        return Answer::of(awaitTask(writer.softDelete(stored)));
    }
    VehicleWriter writer(f.api, f.db);
    Vehicle stored = awaitTask(VehicleRepository(f.api, f.db).getVehicleById(2));
    return Answer::of(awaitTask(writer.softDelete(stored)));
}

} // namespace

// The operator's and the vehicle's writers over the stand-in service, with the service failing one step at a time:
// what each change answers and what stands in the service.
class TestEmployeeVehicleWriters : public QObject {
    Q_OBJECT
private slots:
    // A new record, then its calendars as a change of it: a record whose calendars fail stands, so that the form
    // changes it from then on.
    void createAccountsForItsSteps_data() {
        // Qt Test calls this before the test of the same name and runs that test once per row
        // added. The values streamed into a row must follow the order and types of these columns.
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("withCalendars");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("failedStep");
        QTest::addColumn<bool>("stands");
        QTest::addColumn<QList<int>>("calendars"); // the new record's links in the service
        for (const QString& name : {QStringLiteral("employee"), QStringLiteral("vehicle")}) {
            const Family of = family(name);
            // Puts the family into the row's name, so a failure tells which writer it came from,
            // and returns the row so that its values can be streamed straight on.
            const auto row = [&name](const char* what) -> QTestData& {
                return QTest::addRow("%s: %s", qPrintable(name), what);
            };
            // The two steps are expected in this order, since the links need the number that the
            // service gives the new record.
            row("every write") << name << true << QStringList() << "create,calendarLinks"
                               << "" << true << QList<int>{5, 7};
            row("calendars not known: none written") << name << false << QStringList() << "create"
                                                     << "" << true << QList<int>();
            row("the create fails: nothing stands") << name << true << QStringList{"POST " + of.table} << ""
                                                    << "create" << false << QList<int>();
            // The record itself is made by a POST, so refusing PUT on the same table lets the
            // create through and stops only the change after it. No link may stand then either.
            row("the change that carries the calendars fails: the record stands")
                << name << true << QStringList{"PUT " + of.table} << "create"
                << "calendarLinks" << true << QList<int>();
            row("a calendar link fails: the record stands")
                << name << true << QStringList{"POST " + of.links} << "create"
                << "calendarLinks" << true << QList<int>();
        }
    }
    void createAccountsForItsSteps() {
        QFETCH(QString, family);
        QFETCH(bool, withCalendars);
        QFETCH(QStringList, failing);
        QFETCH(QString, done);
        QFETCH(QString, failedStep);
        QFETCH(bool, stands);
        QFETCH(QList<int>, calendars);
        RepositoryFixture f(seed());
        failEach(f, failing);
        // The fetched variable hides the function of the same name, so the function has to be
        // called with its scope.
        const Family of = ::family(family);
        const Answer answer = create(f, family, withCalendars);
        QCOMPARE(answer.done, done);
        QCOMPARE(answer.failedStep, failedStep);
        QCOMPARE(answer.failed, !failedStep.isEmpty());

        f.service.faults().clear();
        // Looks in the service and not in the answer, so a record left behind by a create reported
        // as failed would show up here.
        const QList<int> made = madeIds(f, of);
        QCOMPARE(made.size(), stands ? 1 : 0);
        // The record that stands is the result's, numbered by the service.
        QCOMPARE(answer.id, stands ? std::optional<int>(made.value(0)) : std::nullopt);
        if (!stands)
            return;
        // There is exactly one number in the list at this point: a wrong count has left the test
        // at the comparison above, and a row where nothing stands has returned.
        const Json row = rowOf(f, of, made[0]);
        // The create helper passes 20.0 and the stored position is expected to be 30.0, so the new
        // record lands 10 beyond the number given.
        QCOMPARE(row[column(of, "POSITION")].get<double>(), 30.0);
        QCOMPARE(row[column(of, "ISDELETED")].get<int>(), 0);
        QCOMPARE(calendarsOf(f, of, made[0]), calendars);
        // The answer's calendars are compared only when their step was completed. After a failed
        // or skipped step just the links in the service are checked.
        if (done.endsWith(QLatin1String("calendarLinks")))
            QCOMPARE(answer.calendarIds, std::optional<QList<int>>(calendars));
    }

    void updateAccountsForItsStep_data() {
        // The refused rows expect the seed's own name, "Luca" or "Fiat Ducato", which shows that
        // the old value is still there after the failed write.
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("failedStep");
        QTest::addColumn<QString>("name"); // in the service afterwards
        QTest::newRow("employee: written") << "employee" << QStringList() << "update"
                                           << ""
                                           << "Marco";
        QTest::newRow("employee: refused") << "employee" << QStringList{"PUT EM01_EMPLOYEES"} << ""
                                           << "update"
                                           << "Luca";
        QTest::newRow("vehicle: written") << "vehicle" << QStringList() << "update"
                                          << ""
                                          << "Marco";
        QTest::newRow("vehicle: refused") << "vehicle" << QStringList{"PUT VE01_VEHICLES"} << ""
                                          << "update"
                                          << "Fiat Ducato";
    }
    void updateAccountsForItsStep() {
        QFETCH(QString, family);
        QFETCH(QStringList, failing);
        QFETCH(QString, done);
        QFETCH(QString, failedStep);
        QFETCH(QString, name);
        RepositoryFixture f(seed());
        failEach(f, failing);
        const Answer answer = rename(f, family, QStringLiteral("Marco"));
        QCOMPARE(answer.done, done);
        QCOMPARE(answer.failedStep, failedStep);
        // A refused change leaves no record in the result: the caller keeps the one it had.
        QCOMPARE(answer.id.has_value(), failedStep.isEmpty());
        f.service.faults().clear();
        const Family of = ::family(family);
        QCOMPARE(text(rowOf(f, of, 2)[column(of, "NAME")]), name);
    }

    // The picture's file, then the record's extension: a failure of either fails the step.
    void pictureAccountsForItsStep_data() {
        // A change writes twice, first to IMAGES and then to the record's table, so it has two
        // rows that fail; the deletion has one, on the record's table.
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("change"); // else a deletion
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("failedStep");
        QTest::addColumn<QString>("stored"); // the extension in the service afterwards
        for (const QString& name : {QStringLiteral("employee"), QStringLiteral("vehicle")}) {
            const Family of = family(name);
            const auto row = [&name](const char* what) -> QTestData& {
                return QTest::addRow("%s: %s", qPrintable(name), what);
            };
            row("changed") << name << true << QStringList() << ""
                           << "jpg";
            row("the upload fails") << name << true << QStringList{"POST IMAGES"} << "picture"
                                    << "";
            // Here the upload goes through and only the write of the extension is refused. The
            // step still counts as failed, and the record must go on naming no picture.
            row("the extension is refused") << name << true << QStringList{"PUT " + of.table} << "picture"
                                            << "";
            row("deleted") << name << false << QStringList() << ""
                           << "";
            row("the deletion's extension is refused") << name << false << QStringList{"PUT " + of.table} << "picture"
                                                       << "jpg";
        }
    }
    void pictureAccountsForItsStep() {
        QFETCH(QString, family);
        QFETCH(bool, change);
        QFETCH(QStringList, failing);
        QFETCH(QString, failedStep);
        QFETCH(QString, stored);
        // The starting extension is the opposite of the one a successful change leaves: a change
        // goes from none to "jpg", a deletion from "jpg" to none. A write that did nothing
        // therefore cannot pass as a success, and a refused one must leave the starting value.
        RepositoryFixture f(seed(change ? QString() : QStringLiteral("jpg")));
        const Family of = ::family(family);
        // The file is in place before the faults are set. For a change it is also the file to
        // upload; for a deletion it is the picture that the record already names.
        const QString file = putPicture(f, of.folder);
        QVERIFY(!file.isEmpty());
        failEach(f, failing);
        const Answer answer = changePicture(f, family, change ? std::optional<QString>(file) : std::nullopt);
        QCOMPARE(answer.failedStep, failedStep);
        QCOMPARE(answer.done, failedStep.isEmpty() ? QStringLiteral("picture") : QString());
        // After a deletion the expected value is an extension that is present but empty, so an
        // answer without a record would not match.
        if (failedStep.isEmpty())
            QCOMPARE(answer.imageExtension, std::optional<QString>(stored));
        f.service.faults().clear();
        QCOMPARE(text(rowOf(f, of, 2)[column(of, "IMG_EXT")]), stored);
    }

    // The deletion and the move in the list: one write of the record each, which answers no record.
    void oneWriteChangesAccountForTheirStep_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("deletion"); // else a move to position 55
        QTest::addColumn<bool>("refused");
        for (const QString& name : {QStringLiteral("employee"), QStringLiteral("vehicle")}) {
            QTest::addRow("%s: deleted", qPrintable(name)) << name << true << false;
            QTest::addRow("%s: deletion refused", qPrintable(name)) << name << true << true;
            QTest::addRow("%s: moved", qPrintable(name)) << name << false << false;
            QTest::addRow("%s: move refused", qPrintable(name)) << name << false << true;
        }
    }
    void oneWriteChangesAccountForTheirStep() {
        QFETCH(QString, family);
        QFETCH(bool, deletion);
        QFETCH(bool, refused);
        RepositoryFixture f(seed());
        const Family of = ::family(family);
        // The seed gives no position, and a value that is not a number counts as 0.0. Reading it
        // before the change gives the value that a deletion or a refused move must leave alone.
        const double before = rowOf(f, of, 2)[column(of, "POSITION")].is_number()
                                  ? rowOf(f, of, 2)[column(of, "POSITION")].get<double>()
                                  : 0.0;
        // Both changes reach the record's table as a PUT, so one rule refuses either of them.
        if (refused)
            failEach(f, {"PUT " + of.table});
        const Answer answer = deletion ? softDelete(f, family) : move(f, family, 55.0);
        // A deletion removes the record; a move changes its position.
        const QString write = deletion ? QStringLiteral("remove") : QStringLiteral("update");
        QCOMPARE(answer.done, refused ? QString() : write);
        QCOMPARE(answer.failedStep, refused ? write : QString());
        QVERIFY(!answer.id);
        f.service.faults().clear();
        const Json row = rowOf(f, of, 2);
        // The row can still be found after a deletion because only its mark changes. The mark is 1
        // for an accepted deletion and 0 in the other three cases.
        QCOMPARE(row[column(of, "ISDELETED")].get<int>(), deletion && !refused ? 1 : 0);
        const double position =
            row[column(of, "POSITION")].is_number() ? row[column(of, "POSITION")].get<double>() : 0.0;
        // Only an accepted move gives 55.0; an accepted deletion, a refused deletion and a refused
        // move all keep the earlier position.
        QCOMPARE(position, !deletion && !refused ? 55.0 : before);
    }

    // A notice period as typed: an operator's unreadable one is 0 days; a vehicle's emptied one is none, as an
    // emptied date is, and an unreadable one keeps the stored one.
    void noticeDays_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("employee");
        // The column is a plain int and cannot hold "none", so -1 stands for it and is turned back
        // into a missing value in the comparison.
        QTest::addColumn<int>("vehicle"); // -1: none
        QTest::newRow("a number") << "12" << 12 << 12;
        QTest::newRow("spaces around") << " 7 " << 7 << 7;
        QTest::newRow("empty") << "" << 0 << -1;
        QTest::newRow("only spaces") << "  " << 0 << -1;
        // The 30 is the notice period the test puts in the stored vehicle, kept because the text
        // is not a number.
        QTest::newRow("letters") << "dieci" << 0 << 30;
    }
    void noticeDays() {
        QFETCH(QString, typed);
        QFETCH(int, employee);
        QFETCH(int, vehicle);
        EmployeeDraft draft;
        draft.alertDaysBeforeLicense = typed;
        // The employee's value is expected to be present in every row: an empty text gives 0 days,
        // not a missing value.
        QCOMPARE(EmployeeWriter::changesOf(draft).alertDaysBeforeLicense, std::optional<int>(employee));
        Vehicle stored;
        // No row types 30, so a 30 in the outcome can only be the stored value.
        stored.alertDaysBeforeRevision = 30;
        const Vehicle written = DueDateRules::withDueDates(stored, {{std::nullopt, std::nullopt, false, typed}});
        QCOMPARE(written.alertDaysBeforeRevision, vehicle < 0 ? std::nullopt : std::optional<int>(vehicle));
        // The column is listed as emptied for "" and "  " only. "dieci" must not list it, or a
        // typing mistake would wipe the stored period.
        QCOMPARE(DueDateRules::emptiedColumns(stored, {{std::nullopt, std::nullopt, false, typed}})
                     .contains(QStringLiteral("VE01_ALERT_DAYS_BEF_REV")),
                 vehicle < 0);
    }

    // A vehicle's stored date emptied on the form is emptied in the service; one the service keeps is named.
    void emptiedVehicleDates() {
        RepositoryFixture f(seed());
        VehicleWriter writer(f.api, f.db);
        const Vehicle stored = awaitTask(VehicleRepository(f.api, f.db).getVehicleById(2));
        VehicleDraft draft;
        // One entry carries three cases at once: the last revision stays as stored, the next one
        // loses its date, and the notice period goes from 30 to 15.
        draft.dueDates = {{stored.dateLastRevision, std::nullopt, true, QStringLiteral("15")}};
        const auto result = awaitTask(writer.updateVehicle(draft, stored));
        QVERIFY2(result.succeeded(), qPrintable(result.failureText()));
        // The service did empty the date, so there is no column to report as kept.
        QVERIFY(result.keptColumns.isEmpty());
        const Json row = rowOf(f, family("vehicle"), 2);
        QCOMPARE(text(row["VE01_DATE_NEXT_REV"]), QString());
        // Compares the day alone, so the time part may be written in another form.
        QVERIFY(text(row["VE01_DATE_LAST_REV"]).startsWith(QLatin1String("2025-06-30")));
        QCOMPARE(row["VE01_ALERT_DAYS_BEF_REV"].get<int>(), 15);

        // Builds by hand a record in which one of two columns meant to be emptied still has its
        // date. The next revision is cleared and the last one is not, so only VE01_DATE_LAST_REV
        // may be named.
        Vehicle written = stored;
        written.dateNextRevision.reset();
        const QStringList emptied = {QStringLiteral("VE01_DATE_LAST_REV"), QStringLiteral("VE01_DATE_NEXT_REV")};
        QCOMPARE(DueDateRules::keptColumns(emptied, written), QStringList{"VE01_DATE_LAST_REV"});
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it;
// without that the code behind Q_OBJECT would be missing when linking.
QTEST_MAIN(TestEmployeeVehicleWriters)
#include "tst_employee_vehicle_writers.moc"
