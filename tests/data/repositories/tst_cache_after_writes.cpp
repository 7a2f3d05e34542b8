#include "core/api/app_exception.h"
#include "data/engagement_changer.h"
#include "data/repositories/calendar_repository.h"
#include "data/repositories/company_document_repository.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/holiday_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "data/repositories/vehicle_repository.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/repository_fixture.h"

#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTest>

#include <functional>

using Json = nlohmann::ordered_json;

namespace {

// The starting tables of the service, each an array of rows even when it holds just one. The
// expected lists in cases are derived from these rows, so a change here has to be followed there.
// Engagement 1 is booked for operator 10 and vehicle 20, while engagement 2 has no bookings, which
// leaves it free for the link creations.
Json seed() {
    const auto employee = [](int id, const char* surname, double position, const char* picture) {
        return Json{{"EM01_ID", id},          {"EM01_ID_CM01", 1},         {"EM01_SURNAME", surname},
                    {"EM01_ISACTIVE", 1},     {"EM01_ISADMIN", 0},         {"EM01_HIDDEN", 0},
                    {"EM01_ISDELETED", 0},    {"EM01_POSITION", position}, {"EM01_ID_CM02", 0},
                    {"EM01_IMG_EXT", picture}};
    };
    const auto vehicle = [](int id, const char* name, double position) {
        return Json{{"VE01_ID", id},      {"VE01_ID_CM01", 1},         {"VE01_NAME", name}, {"VE01_ISDELETED", 0},
                    {"VE01_ISACTIVE", 1}, {"VE01_POSITION", position}, {"VE01_ID_CM02", 0}, {"VE01_IMG_EXT", ""}};
    };
    const auto engagement = [](int id, const char* title, const char* start, const char* end) {
        return Json{{"EN01_ID", id},          {"EN01_ID_CM01", 1},    {"EN01_TITLE", title},
                    {"EN01_DATE_INI", start}, {"EN01_DATE_END", end}, {"EN01_ISDELETED", 0}};
    };
    const auto document = [](int id, const char* name) {
        return Json{{"CM05_ID", id}, {"CM05_ID_CM01", 1}, {"CM05_NAME", name}, {"CM05_GDRIVE_FILE_ID", "f"}};
    };
    // Christmas stands before New Year's Day in the holiday table, yet the read is expected to
    // give New Year's Day first, so the order by month and day is really tested.
    return {
        {"CM01",
         {{{"CM01_ID", 1},
           {"CM01_COMPANY_NAME", "Trasporti"},
           {"CM01_CITY", "Pavia"},
           {"CM01_ISDELETED", 0},
           {"CM01_IMG_EXT", ""}}}},
        {"CM02",
         {{{"CM02_ID", 3}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Cantieri"}},
          {{"CM02_ID", 4}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Traslochi"}}}},
        {"CM03",
         {{{"CM03_ID", 1}, {"CM03_ID_CM01", 1}, {"CM03_NAME", "Natale"}, {"CM03_DAY", 25}, {"CM03_MONTH", 12}},
          {{"CM03_ID", 2}, {"CM03_ID_CM01", 1}, {"CM03_NAME", "Capodanno"}, {"CM03_DAY", 1}, {"CM03_MONTH", 1}}}},
        {"EM01", {employee(10, "Rossi", 1, ""), employee(11, "Bianchi", 2, "jpg")}},
        {"VE01", {vehicle(20, "Furgone", 1), vehicle(21, "Camion", 2)}},
        {"EN01",
         {engagement(1, "Trasloco", "2024-05-10T08:00:00.000", "2024-05-10T10:00:00.000"),
          engagement(2, "Sopralluogo", "2024-05-11T08:00:00.000", "2024-05-11T10:00:00.000")}},
        {"LK01", {linkRow("LK01", 1, 1, 1, 10)}},
        {"LK02", {linkRow("LK02", 1, 1, 1, 20)}},
        {"CM05", {document(1, "Visura"), document(2, "DURC")}},
    };
}

// The stand-in service with the seed and a cache; the writes and reads of one case go through `cache`, which a
// test may point at a cache that cannot be written.
struct World : RepositoryFixture {
    // The picture is drawn at run time, so the upload cases have a real image file without one
    // being stored beside the tests. It is a PNG, while the records show the extension jpg after
    // the upload.
    World() : RepositoryFixture(seed()) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        picture = dir.filePath("picture.png");
        image.save(picture);
    }
    // Points to the fixture's working cache at first. Steps and reads look it up when they run, so
    // a test can switch caches between the write and the read.
    DatabaseHelper* cache = &db;
    QString picture;
    int createdId = 0; // of the record a create made, for the reads that show it
};

using Step = std::function<void(World&)>;
using Read = std::function<QStringList(World&)>;

// One write of one table: what the offline read shows after it, and whether the write itself reads through the
// cache first (a cache that cannot be read fails such a write before anything is sent).
struct Case {
    const char* name;
    Read read;
    Step write;
    // Compared as a whole list, order included. Engagements, bookings and documents are sorted by
    // the read; the other lists must be given in the order the repository returns.
    QStringList expected;
    bool readsTheCache = false;
};

// Eight in the morning, local time, of the given day of May 2024, the month of the seeded
// engagements.
QDateTime local(int day) {
    return QDateTime(QDate(2024, 5, day), QTime(8, 0), Qt::LocalTime);
}

// For reads whose order is not under test, so that the comparison depends on the content alone.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Builds the repository over the case's current cache, so the same read works online, offline and
// after a switch of caches. A missing title shows as a question mark instead of vanishing from the
// list.
QStringList engagements(World& w) {
    QStringList titles;
    for (const Engagement& each : awaitTask(EngagementRepository(w.api, *w.cache).getEngagementsByCompany(1)))
        titles << each.title.value_or("?");
    return sorted(titles);
}

// What the boards show: "LK01 <engagement>@<operator>", "LK02 <engagement>@<vehicle>".
QStringList bookings(World& w) {
    // Both link tables go into one list, so a write to one also shows whether the other was left
    // alone: deleting the operator link must still leave "LK02 1@20".
    QStringList list;
    for (const auto& link : awaitTask(LinkEngagementEmployeeRepository(w.api, *w.cache).getLinksByCompany(1)))
        list << QStringLiteral("LK01 %1@%2").arg(link.engagementId).arg(link.employeeId);
    for (const auto& link : awaitTask(LinkEngagementVehicleRepository(w.api, *w.cache).getLinksByCompany(1)))
        list << QStringLiteral("LK02 %1@%2").arg(link.engagementId).arg(link.vehicleId);
    return sorted(list);
}

// What the monthly calendars of operators 10 and 11 show: "<operator>:<engagement>".
QStringList operatorBookings(World& w) {
    // Left unsorted, since the loop fixes the order of the operators. An operator without bookings
    // adds nothing: the list is "10:1" at the start and "11:1" after the move.
    QStringList list;
    LinkEngagementEmployeeRepository links(w.api, *w.cache);
    for (int employee : {10, 11})
        for (const auto& link : awaitTask(links.getLinksByEmployee(employee, 1)))
            list << QStringLiteral("%1:%2").arg(employee).arg(link.engagementId);
    return list;
}

// Not sorted here, because the order by month and day is part of what is checked.
QStringList holidays(World& w) {
    QStringList names;
    for (const Holiday& each : awaitTask(HolidayRepository(w.api, *w.cache).getHolidaysByCompany(1)))
        names << each.name;
    return names;
}

// Left in the order received: a new calendar has to appear in its place by name and not at the
// end.
QStringList calendars(World& w) {
    QStringList names;
    for (const Calendar& each : awaitTask(CalendarRepository(w.api, *w.cache).getCalendarsByCompany(1)))
        names << each.name;
    return names;
}

// An unset and an empty extension both mean no picture: "Rossi" with "" stays "Rossi", and
// "Bianchi" with "jpg" becomes "Bianchi.jpg".
QString pictured(const std::optional<QString>& name, const std::optional<QString>& extension) {
    const QString shown = name.value_or("?");
    return extension && !extension->isEmpty() ? shown + u'.' + *extension : shown;
}

// In list order, with the picture's extension.
QStringList employees(World& w) {
    QStringList list;
    for (const Employee& each : awaitTask(EmployeeRepository(w.api, *w.cache).getEmployeesByCompany(1)))
        list << pictured(each.surname, each.imageExtension);
    return list;
}

QStringList vehicles(World& w) {
    QStringList list;
    for (const Vehicle& each : awaitTask(VehicleRepository(w.api, *w.cache).getVehiclesByCompany(1)))
        list << pictured(each.name, each.imageExtension);
    return list;
}

// Company 1 and the one a create made: "name/city[/extension][/eliminata]".
QStringList companies(World& w) {
    QStringList list;
    CompanyRepository repository(w.api, *w.cache);
    // Companies are read one by one by id, so the list covers just the ids known here. Before a
    // create the id is still 0 and only company 1 is shown, which makes the list before the write
    // differ from the expected one.
    QList<int> ids{1};
    if (w.createdId)
        ids << w.createdId;
    for (int id : ids) {
        const Company company = awaitTask(repository.getCompanyById(id));
        // The extension follows the city, as in "Trasporti/Pavia.jpg", because name and city are
        // joined before they are passed on.
        QString shown =
            pictured(company.companyName.value_or("?") + u'/' + company.city.value_or("?"), company.imageExtension);
        // The flag is optional, so comparing with true counts an unset flag as not deleted.
        if (company.isDeleted == true)
            shown += QStringLiteral("/eliminata");
        list << shown;
    }
    return list;
}

// Sorted by name, so "DURC" comes before "Visura" whatever order the repository gives.
QStringList documents(World& w) {
    QStringList names;
    for (const CompanyDocument& each : awaitTask(CompanyDocumentRepository(w.api, *w.cache).getDocumentsByCompany(1)))
        names << each.name;
    return sorted(names);
}

// Records to change are read over the working cache, so that a case run over a broken one still writes.
Engagement engagementRecord(World& w, int id) {
    return awaitTask(EngagementRepository(w.api, w.db).getEngagementById(id));
}

// A write that is one call of a repository over the case's cache.
template <class Repository, class Call> Step through(Call call) {
    // The call is captured by value because the step runs long after cases has returned. The
    // repository is created only when the step runs, over the cache that World points to at that
    // moment, which lets both tests share the same steps.
    return [call](World& w) {
        // A named local, so that the repository stays alive until the task it started has been
        // awaited.
        Repository repository(w.api, *w.cache);
        awaitTask(call(repository));
    };
}

// The writes of one read: a case each.
struct Row {
    const char* name;
    Step write;
    QStringList expected;
    bool readsTheCache = false;
};

// Adds the shared read to each row. Case is filled by position, so its fields have to keep this
// order.
void add(QList<Case>& list, const Read& read, std::initializer_list<Row> rows) {
    for (const Row& row : rows)
        list.append({row.name, read, row.write, row.expected, row.readsTheCache});
}

// Creates an engagement with only the fields the case needs. "Nuovo" sorts before the seeded
// titles and therefore comes first in the expected list.
Step createEngagement() {
    return [](World& w) {
        Engagement fresh;
        fresh.companyId = 1;
        fresh.title = QStringLiteral("Nuovo");
        fresh.dateIni = local(12);
        fresh.isDeleted = false;
        // Keeps the id given in the answer, because the new record has none before the call.
        w.createdId = awaitTask(EngagementRepository(w.api, *w.cache).createEngagement(fresh)).id;
    };
}

// Changes a record that was read first, so the fields other than the title go back as they were.
Step updateEngagement() {
    return [](World& w) {
        Engagement changed = engagementRecord(w, 2);
        changed.title = QStringLiteral("Sopralluogo rinviato");
        awaitTask(EngagementRepository(w.api, *w.cache).updateEngagement(changed));
    };
}

// One template for both kinds of link: the pointer to member says whether the resource number goes
// into employeeId or vehicleId. For example, 2, 11 and the employee field book engagement 2 for
// operator 11, shown as "LK01 2@11".
template <class Repository, class Link> Step createLink(int engagement, int resource, int Link::*resourceField) {
    return through<Repository>([=](auto& repository) {
        Link link;
        link.companyId = 1;
        link.engagementId = engagement;
        link.*resourceField = resource;
        return repository.createLink(link);
    });
}

// Moves engagement 1 from vehicle 20 to vehicle 21 on 10 May, the day it is seeded for, by way of
// EngagementChanger and not the link repository.
Step moveVehicleLink() {
    return [](World& w) {
        EngagementChanger::Move move;
        move.companyId = 1;
        move.engagementId = 1;
        move.targetDay = QDate(2024, 5, 10);
        move.sourceResourceId = 20;
        move.targetResourceId = 21;
        // The changer hands back a result that may hold a failure. Without throwIfFailed a failed
        // move would pass as a finished write.
        awaitTask(EngagementChanger(w.api, *w.cache).moveEngagement(move)).throwIfFailed();
    };
}

// Builds a complete holiday of company 1. The create case passes id 0, as its record has no id
// yet, and the update case passes the id of the seeded row.
Holiday holiday(int id, const char* name, int day, int month) {
    Holiday record;
    record.id = id;
    record.companyId = 1;
    record.name = QString::fromUtf8(name);
    record.day = day;
    record.month = month;
    return record;
}

// An operator to be created. Position 3 comes after the seeded 1 and 2, so "Verdi" is expected
// last, and without an extension because no picture is set.
Employee freshEmployee() {
    Employee fresh;
    fresh.companyId = 1;
    fresh.surname = QStringLiteral("Verdi");
    fresh.mobilePhone = QStringLiteral("3331234567");
    fresh.isActive = true;
    fresh.isAdmin = false;
    fresh.hidden = false;
    fresh.isDeleted = false;
    fresh.position = 3;
    fresh.calendarId = 0;
    return fresh;
}

// The vehicle counterpart: position 3 puts "Pulmino" after the two seeded vehicles.
Vehicle freshVehicle() {
    Vehicle fresh;
    fresh.companyId = 1;
    fresh.name = QStringLiteral("Pulmino");
    fresh.isActive = true;
    fresh.isDeleted = false;
    fresh.position = 3;
    fresh.calendarId = 0;
    return fresh;
}

// The new id has to be stored in World: the companies read asks by id, and without it the new
// company would not appear in the list.
Step createCompany() {
    return [](World& w) {
        Company fresh;
        fresh.companyName = QStringLiteral("Nuova");
        fresh.city = QStringLiteral("Lodi");
        fresh.isDeleted = false;
        w.createdId = awaitTask(CompanyRepository(w.api, *w.cache).createCompany(fresh)).id;
    };
}

// Lists the cases by table. The order among them has no meaning, since each runs in a fresh World;
// a case needs only a write whose expected list differs from what the seed shows. A write that
// reads through the cache first must be marked with true as its last value, or the broken cache
// test would fail on it.
QList<Case> cases() {
    using Employees = EmployeeRepository;
    using Vehicles = VehicleRepository;
    using Companies = CompanyRepository;
    using Documents = CompanyDocumentRepository;
    using OperatorLinks = LinkEngagementEmployeeRepository;
    using VehicleLinks = LinkEngagementVehicleRepository;
    QList<Case> list;

    // Engagements (EN01), and the links a deletion takes with it.
    add(list, engagements,
        {{"engagement create", createEngagement(), {"Nuovo", "Sopralluogo", "Trasloco"}},
         {"engagement update", updateEngagement(), {"Sopralluogo rinviato", "Trasloco"}},
         {"engagement delete",
          through<EngagementRepository>([](auto& r) { return r.deleteEngagement(1); }),
          {"Sopralluogo"},
          true}});
    // Both seeded links belong to engagement 1, so deleting it through the changer has to empty
    // the operator and the vehicle bookings alike.
    add(list, bookings,
        {{"engagement delete, its links",
          [](World& w) { awaitTask(EngagementChanger(w.api, *w.cache).deleteEngagement(1)).throwIfFailed(); },
          {},
          true}});

    // Operator links (LK01): the operator board and the operators' monthly calendars.
    const Step moveOperatorLink = through<OperatorLinks>([](auto& r) { return r.moveEngagement(1, 1, 11, 10); });
    // The create adds a second booking, the delete leaves only the vehicle's, and the move swaps
    // operator 10 for 11. In each the vehicle booking "LK02 1@20" has to remain.
    add(list, bookings,
        {{"operator link create",
          createLink<OperatorLinks>(2, 11, &LinkEngagementEmployee::employeeId),
          {"LK01 1@10", "LK01 2@11", "LK02 1@20"}},
         {"operator link delete", through<OperatorLinks>([](auto& r) { return r.deleteLink(1); }), {"LK02 1@20"}},
         {"operator link move", moveOperatorLink, {"LK01 1@11", "LK02 1@20"}}});
    // The same move seen through the lists of the single operators: the booking must have left
    // that of operator 10 and reached that of 11. Correct company-wide bookings alone would not
    // prove this.
    add(list, operatorBookings, {{"operator link move, by operator", moveOperatorLink, {"11:1"}}});

    // Vehicle links (LK02): the vehicle board.
    add(list, bookings,
        {{"vehicle link create",
          createLink<VehicleLinks>(2, 21, &LinkEngagementVehicle::vehicleId),
          {"LK01 1@10", "LK02 1@20", "LK02 2@21"}},
         {"vehicle link delete", through<VehicleLinks>([](auto& r) { return r.deleteLink(1); }), {"LK01 1@10"}},
         {"vehicle link move", moveVehicleLink(), {"LK01 1@10", "LK02 1@21"}, true}});

    // Holidays (CM03), by month and day.
    add(list, holidays,
        {{"holiday create",
          through<HolidayRepository>([](auto& r) { return r.createHoliday(holiday(0, "Santo Stefano", 26, 12)); }),
          {"Capodanno", "Natale", "Santo Stefano"}},
         {"holiday update",
          through<HolidayRepository>([](auto& r) { return r.updateHoliday(holiday(2, "Epifania", 6, 1)); }),
          {"Epifania", "Natale"}},
         {"holiday delete", through<HolidayRepository>([](auto& r) { return r.deleteHoliday(1); }), {"Capodanno"}},
         {"holiday delete all",
          through<HolidayRepository>([](auto& r) {
              // Both seeded holidays go, so the list must be empty. A read that failed would show
              // its error text instead and not match.
              return r.deleteAllHolidays({1, 2});
          }),
          {}}});

    // Calendars (CM02), by name.
    add(list, calendars,
        {{"calendar create",
          through<CalendarRepository>([](auto& r) {
              // The name sorts before the seeded ones, so the case also shows that a new calendar
              // is placed by name and not just appended.
              return r.createCalendar(Calendar{0, 1, QStringLiteral("Aaa")});
          }),
          {"Aaa", "Cantieri", "Traslochi"}},
         {"calendar update",
          through<CalendarRepository>([](auto& r) {
              // The id and the company come from the calendar written out here, which matches seed
              // row 3; copyWith replaces the name alone.
              return r.updateCalendar(Calendar{3, 1, QStringLiteral("Cantieri")}.copyWith("Edilizia"));
          }),
          {"Edilizia", "Traslochi"}},
         {"calendar delete", through<CalendarRepository>([](auto& r) { return r.deleteCalendar(4); }), {"Cantieri"}}});

    // Operators (EM01), in list order.
    add(list, employees,
        {{"operator create",
          through<Employees>([](auto& r) { return r.createEmployee(freshEmployee(), QStringLiteral("segreta")); }),
          {"Rossi", "Bianchi.jpg", "Verdi"}},
         {"operator update",
          [](World& w) {
              // Read over the working cache and changed as a whole record, so the picture
              // extension goes along and the list shows "Neri.jpg".
              Employee changed = awaitTask(Employees(w.api, w.db).getEmployeeById(11));
              changed.surname = QStringLiteral("Neri");
              awaitTask(Employees(w.api, *w.cache).updateEmployee(changed, QString()));
          },
          {"Rossi", "Neri.jpg"}},
         // The soft delete also forgets the operator's local password hash, a cache step that must not be skipped.
         {"operator soft delete",
          through<Employees>([](auto& r) { return r.softDeleteEmployee(10, std::nullopt); }),
          {"Bianchi.jpg"},
          true},
         {"operator reorder",
          through<Employees>([](auto& r) { return r.updateEmployeePosition(10, 5); }),
          {"Bianchi.jpg", "Rossi"}},
         {"operator picture",
          [](World& w) { awaitTask(Employees(w.api, *w.cache).changeEmployeeImage(10, w.picture)); },
          {"Rossi.jpg", "Bianchi.jpg"}},
         {"operator picture removed",
          through<Employees>([](auto& r) { return r.deleteEmployeeImage(11, QStringLiteral("jpg")); }),
          {"Rossi", "Bianchi"}}});

    // Vehicles (VE01), in list order.
    add(list, vehicles,
        {{"vehicle create",
          through<Vehicles>([](auto& r) { return r.createVehicle(freshVehicle()); }),
          {"Furgone", "Camion", "Pulmino"}},
         {"vehicle update",
          [](World& w) {
              // The same pattern as for operators: the full record is read over the working cache,
              // renamed, and written through the cache under test.
              Vehicle changed = awaitTask(Vehicles(w.api, w.db).getVehicleById(21));
              changed.name = QStringLiteral("Camion gru");
              awaitTask(Vehicles(w.api, *w.cache).updateVehicle(changed));
          },
          {"Furgone", "Camion gru"}},
         {"vehicle soft delete",
          through<Vehicles>([](auto& r) { return r.softDeleteVehicle(20, std::nullopt); }),
          {"Camion"}},
         {"vehicle reorder",
          through<Vehicles>([](auto& r) { return r.updateVehiclePosition(20, 5); }),
          {"Camion", "Furgone"}},
         {"vehicle picture",
          [](World& w) { awaitTask(Vehicles(w.api, *w.cache).changeVehicleImage(21, w.picture)); },
          {"Furgone", "Camion.jpg"}}});

    // The company (CM01).
    add(list, companies,
        {{"company create", createCompany(), {"Trasporti/Pavia", "Nuova/Lodi"}},
         {"company update",
          [](World& w) {
              // Only the city changes. The name is sent back as it was read, hence
              // "Trasporti/Lodi".
              Company changed = awaitTask(Companies(w.api, w.db).getCompanyById(1));
              changed.city = QStringLiteral("Lodi");
              awaitTask(Companies(w.api, *w.cache).updateCompany(changed));
          },
          {"Trasporti/Lodi"}},
         {"company soft delete",
          through<Companies>([](auto& r) { return r.softDeleteCompany(1); }),
          {"Trasporti/Pavia/eliminata"}},
         {"company logo",
          [](World& w) { awaitTask(Companies(w.api, *w.cache).changeCompanyImage(1, w.picture)); },
          {"Trasporti/Pavia.jpg"}}});

    // Company documents (CM05).
    add(list, documents,
        {{"document create",
          through<Documents>([](auto& r) {
              CompanyDocument fresh;
              fresh.companyId = 1;
              fresh.name = QStringLiteral("Certificato");
              return r.createDocument(fresh);
          }),
          {"Certificato", "DURC", "Visura"}},
         {"document update",
          [](World& w) {
              // The first listed document has to be "Visura", since the expected list has it
              // renamed and "DURC" untouched.
              const QList<CompanyDocument> listed = awaitTask(Documents(w.api, w.db).getDocumentsByCompany(1));
              const CompanyDocument changed = listed[0].copyWith({.name = QStringLiteral("Visura camerale")});
              awaitTask(Documents(w.api, *w.cache).updateDocument(changed));
          },
          {"DURC", "Visura camerale"}},
         {"document delete", through<Documents>([](auto& r) { return r.deleteDocument(2); }), {"Visura"}}});
    return list;
}

} // namespace

// Needed for these function types to travel through QTest's data columns. The macro has to stand
// outside any namespace, and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Read)

class TestCacheAfterWrites : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests and points the standard paths at separate test locations, so that
    // whatever is stored there stays apart from a user's real data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void offlineReadShowsTheAcknowledgedWrite_data();
    void offlineReadShowsTheAcknowledgedWrite();
    void failedCacheWriteKeepsTheWrite_data();
    void failedCacheWriteKeepsTheWrite();
};

namespace {

// What the read shows, or the failure it raised, so that one failing row does not end the table.
QStringList shown(const Read& read, World& w) {
    // Only an AppException is turned into text, as a list of one entry. The comparison then fails
    // with the message in view; other exceptions still pass through.
    try {
        return read(w);
    } catch (const AppException& error) {
        return {error.toString()};
    }
}

// The cases as a table; withCacheReads: also those whose write reads through the cache first.
void table(bool withCacheReads) {
    // The column names and types have to match the QFETCH calls in fetched, and their order must
    // match the values streamed into each row below.
    QTest::addColumn<Read>("read");
    QTest::addColumn<Step>("write");
    QTest::addColumn<QStringList>("expected");
    for (const Case& each : cases())
        if (withCacheReads || !each.readsTheCache)
            QTest::newRow(each.name) << each.read << each.write << each.expected;
}

// The current row of the table.
struct Fetched {
    Read read;
    Step write;
    QStringList expected;
};

// QFETCH declares a local variable named after its column. Gathering the three here lets both
// tests unpack them in one line.
Fetched fetched() {
    QFETCH(Read, read);
    QFETCH(Step, write);
    QFETCH(QStringList, expected);
    return {read, write, expected};
}

} // namespace

void TestCacheAfterWrites::offlineReadShowsTheAcknowledgedWrite_data() {
    // The cache works in this test, so the cases that read through it first can run as well.
    table(true);
}

// The read online first, so that the cache holds the last online state; then the write, then the service gone.
void TestCacheAfterWrites::offlineReadShowsTheAcknowledgedWrite() {
    const auto [read, write, expected] = fetched();
    World w;
    // Must come before the write: it leaves the old state in the cache, which is what an offline
    // read would show if the write were not carried over.
    const QStringList before = read(w);
    // Guards the case itself. If the write changed nothing that the read shows, a stale cache
    // would pass as a correct one.
    QVERIFY(before != expected);
    write(w);

    // With the service stopped and the fixture offline, the read below has just the cache to draw
    // on.
    w.service.stop();
    w.goOffline();
    QCOMPARE(shown(read, w), expected);

    // The service holds the same: the expectation is what was acknowledged.
    w.service.restart();
    w.goOnline();
    QCOMPARE(shown(read, w), expected);
}

void TestCacheAfterWrites::failedCacheWriteKeepsTheWrite_data() {
    // Leaves out the four cases whose write needs the cache before it sends anything, since they
    // could not succeed here.
    table(false);
}

// A cache that cannot even be opened: the write is done on the service and reported done; the console says why the
// cache missed it.
void TestCacheAfterWrites::failedCacheWriteKeepsTheWrite() {
    const auto [read, write, expected] = fetched();
    World w;
    // An ordinary file takes the place where the path of the cache below needs a directory, so a
    // database cannot be created or opened there.
    QFile blocker(w.dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DatabaseHelper broken(w.dir.filePath("blocker/cache.db"));
    // From here on the case's write goes through the broken cache. Steps that first fetch a record
    // to change still do so over the working one.
    w.cache = &broken;

    // Starts listening before the write, so the message about the cache cannot slip past. It comes
    // from a worker in its own time, which is why the check further down keeps polling, for up to
    // 30 seconds.
    ConsoleCapture console;
    try {
        write(w);
    } catch (const AppException& error) {
        // An error here would mean that the trouble with the cache reached the caller, although
        // the write on the service does not depend on it.
        QFAIL(qPrintable(error.toString()));
    }
    // Said by the cache's worker once it tried: the write did not wait for it.
    QTRY_VERIFY2_WITH_TIMEOUT(!console.startingWith(QStringLiteral("Errore aggiornamento cache ")).isEmpty(),
                              qPrintable(console.lines().join(u'\n')), 30000);

    // Back to the working cache, with the service still running: the read now shows what the
    // service holds and so proves that the write arrived there.
    w.cache = &w.db;
    QCOMPARE(shown(read, w), expected);
}

// This test is a program of its own, with its own main and no need of a display; the images it
// handles are QImage, which works without one.
QTEST_GUILESS_MAIN(TestCacheAfterWrites)
#include "tst_cache_after_writes.moc"
