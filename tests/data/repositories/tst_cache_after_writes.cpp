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
    World() : RepositoryFixture(seed()) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        picture = dir.filePath("picture.png");
        image.save(picture);
    }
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
    QStringList expected;
    bool readsTheCache = false;
};

QDateTime local(int day) {
    return QDateTime(QDate(2024, 5, day), QTime(8, 0), Qt::LocalTime);
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

QStringList engagements(World& w) {
    QStringList titles;
    for (const Engagement& each : awaitTask(EngagementRepository(w.api, *w.cache).getEngagementsByCompany(1)))
        titles << each.title.value_or("?");
    return sorted(titles);
}

// What the boards show: "LK01 <engagement>@<operator>", "LK02 <engagement>@<vehicle>".
QStringList bookings(World& w) {
    QStringList list;
    for (const auto& link : awaitTask(LinkEngagementEmployeeRepository(w.api, *w.cache).getLinksByCompany(1)))
        list << QStringLiteral("LK01 %1@%2").arg(link.engagementId).arg(link.employeeId);
    for (const auto& link : awaitTask(LinkEngagementVehicleRepository(w.api, *w.cache).getLinksByCompany(1)))
        list << QStringLiteral("LK02 %1@%2").arg(link.engagementId).arg(link.vehicleId);
    return sorted(list);
}

// What the monthly calendars of operators 10 and 11 show: "<operator>:<engagement>".
QStringList operatorBookings(World& w) {
    QStringList list;
    LinkEngagementEmployeeRepository links(w.api, *w.cache);
    for (int employee : {10, 11})
        for (const auto& link : awaitTask(links.getLinksByEmployee(employee, 1)))
            list << QStringLiteral("%1:%2").arg(employee).arg(link.engagementId);
    return list;
}

QStringList holidays(World& w) {
    QStringList names;
    for (const Holiday& each : awaitTask(HolidayRepository(w.api, *w.cache).getHolidaysByCompany(1)))
        names << each.name;
    return names;
}

QStringList calendars(World& w) {
    QStringList names;
    for (const Calendar& each : awaitTask(CalendarRepository(w.api, *w.cache).getCalendarsByCompany(1)))
        names << each.name;
    return names;
}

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
    QList<int> ids{1};
    if (w.createdId)
        ids << w.createdId;
    for (int id : ids) {
        const Company company = awaitTask(repository.getCompanyById(id));
        QString shown =
            pictured(company.companyName.value_or("?") + u'/' + company.city.value_or("?"), company.imageExtension);
        if (company.isDeleted == true)
            shown += QStringLiteral("/eliminata");
        list << shown;
    }
    return list;
}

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

QList<Case> cases() {
    QList<Case> list;

    // Engagements (EN01), and the links a deletion takes with it.
    list.append({"engagement create",
                 engagements,
                 [](World& w) {
                     Engagement fresh;
                     fresh.companyId = 1;
                     fresh.title = QStringLiteral("Nuovo");
                     fresh.dateIni = local(12);
                     fresh.isDeleted = false;
                     w.createdId = awaitTask(EngagementRepository(w.api, *w.cache).createEngagement(fresh)).id;
                 },
                 {"Nuovo", "Sopralluogo", "Trasloco"}});
    list.append({"engagement update",
                 engagements,
                 [](World& w) {
                     Engagement changed = engagementRecord(w, 2);
                     changed.title = QStringLiteral("Sopralluogo rinviato");
                     awaitTask(EngagementRepository(w.api, *w.cache).updateEngagement(changed));
                 },
                 {"Sopralluogo rinviato", "Trasloco"}});
    list.append({"engagement delete",
                 engagements,
                 [](World& w) { awaitTask(EngagementRepository(w.api, *w.cache).deleteEngagement(1)); },
                 {"Sopralluogo"},
                 true});
    list.append({"engagement delete, its links",
                 bookings,
                 [](World& w) { awaitTask(EngagementChanger(w.api, *w.cache).deleteEngagement(1)).throwIfFailed(); },
                 {},
                 true});

    // Operator links (LK01): the operator board and the operators' monthly calendars.
    list.append({"operator link create",
                 bookings,
                 [](World& w) {
                     LinkEngagementEmployee link;
                     link.companyId = 1;
                     link.engagementId = 2;
                     link.employeeId = 11;
                     awaitTask(LinkEngagementEmployeeRepository(w.api, *w.cache).createLink(link));
                 },
                 {"LK01 1@10", "LK01 2@11", "LK02 1@20"}});
    list.append({"operator link delete",
                 bookings,
                 [](World& w) { awaitTask(LinkEngagementEmployeeRepository(w.api, *w.cache).deleteLink(1)); },
                 {"LK02 1@20"}});
    list.append(
        {"operator link move",
         bookings,
         [](World& w) { awaitTask(LinkEngagementEmployeeRepository(w.api, *w.cache).moveEngagement(1, 1, 11, 10)); },
         {"LK01 1@11", "LK02 1@20"}});
    list.append(
        {"operator link move, by operator",
         operatorBookings,
         [](World& w) { awaitTask(LinkEngagementEmployeeRepository(w.api, *w.cache).moveEngagement(1, 1, 11, 10)); },
         {"11:1"}});

    // Vehicle links (LK02): the vehicle board.
    list.append({"vehicle link create",
                 bookings,
                 [](World& w) {
                     LinkEngagementVehicle link;
                     link.companyId = 1;
                     link.engagementId = 2;
                     link.vehicleId = 21;
                     awaitTask(LinkEngagementVehicleRepository(w.api, *w.cache).createLink(link));
                 },
                 {"LK01 1@10", "LK02 1@20", "LK02 2@21"}});
    list.append({"vehicle link delete",
                 bookings,
                 [](World& w) { awaitTask(LinkEngagementVehicleRepository(w.api, *w.cache).deleteLink(1)); },
                 {"LK01 1@10"}});
    list.append({"vehicle link move",
                 bookings,
                 [](World& w) {
                     EngagementChanger::Move move;
                     move.companyId = 1;
                     move.engagementId = 1;
                     move.targetDay = QDate(2024, 5, 10);
                     move.sourceResourceId = 20;
                     move.targetResourceId = 21;
                     awaitTask(EngagementChanger(w.api, *w.cache).moveEngagement(move)).throwIfFailed();
                 },
                 {"LK01 1@10", "LK02 1@21"},
                 true});

    // Holidays (CM03), by month and day.
    list.append({"holiday create",
                 holidays,
                 [](World& w) {
                     Holiday fresh;
                     fresh.companyId = 1;
                     fresh.name = QStringLiteral("Santo Stefano");
                     fresh.day = 26;
                     fresh.month = 12;
                     awaitTask(HolidayRepository(w.api, *w.cache).createHoliday(fresh));
                 },
                 {"Capodanno", "Natale", "Santo Stefano"}});
    list.append({"holiday update",
                 holidays,
                 [](World& w) {
                     Holiday changed;
                     changed.id = 2;
                     changed.companyId = 1;
                     changed.name = QStringLiteral("Epifania");
                     changed.day = 6;
                     changed.month = 1;
                     awaitTask(HolidayRepository(w.api, *w.cache).updateHoliday(changed));
                 },
                 {"Epifania", "Natale"}});
    list.append({"holiday delete",
                 holidays,
                 [](World& w) { awaitTask(HolidayRepository(w.api, *w.cache).deleteHoliday(1)); },
                 {"Capodanno"}});
    list.append({"holiday delete all",
                 holidays,
                 [](World& w) {
                     awaitTask(HolidayRepository(w.api, *w.cache).deleteAllHolidays({1, 2}));
                 },
                 {}});

    // Calendars (CM02), by name.
    list.append(
        {"calendar create",
         calendars,
         [](World& w) {
             awaitTask(CalendarRepository(w.api, *w.cache).createCalendar(Calendar{0, 1, QStringLiteral("Aaa")}));
         },
         {"Aaa", "Cantieri", "Traslochi"}});
    list.append({"calendar update",
                 calendars,
                 [](World& w) {
                     const Calendar renamed = Calendar{3, 1, QStringLiteral("Cantieri")}.copyWith("Edilizia");
                     awaitTask(CalendarRepository(w.api, *w.cache).updateCalendar(renamed));
                 },
                 {"Edilizia", "Traslochi"}});
    list.append({"calendar delete",
                 calendars,
                 [](World& w) { awaitTask(CalendarRepository(w.api, *w.cache).deleteCalendar(4)); },
                 {"Cantieri"}});

    // Operators (EM01), in list order.
    list.append({"operator create",
                 employees,
                 [](World& w) {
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
                     awaitTask(EmployeeRepository(w.api, *w.cache).createEmployee(fresh, QStringLiteral("segreta")));
                 },
                 {"Rossi", "Bianchi.jpg", "Verdi"}});
    list.append({"operator update",
                 employees,
                 [](World& w) {
                     Employee changed = awaitTask(EmployeeRepository(w.api, w.db).getEmployeeById(11));
                     changed.surname = QStringLiteral("Neri");
                     awaitTask(EmployeeRepository(w.api, *w.cache).updateEmployee(changed, QString()));
                 },
                 {"Rossi", "Neri.jpg"}});
    // The soft delete also forgets the operator's local password hash, a cache step that must not be skipped.
    list.append({"operator soft delete",
                 employees,
                 [](World& w) { awaitTask(EmployeeRepository(w.api, *w.cache).softDeleteEmployee(10, std::nullopt)); },
                 {"Bianchi.jpg"},
                 true});
    list.append({"operator reorder",
                 employees,
                 [](World& w) { awaitTask(EmployeeRepository(w.api, *w.cache).updateEmployeePosition(10, 5)); },
                 {"Bianchi.jpg", "Rossi"}});
    list.append({"operator picture",
                 employees,
                 [](World& w) { awaitTask(EmployeeRepository(w.api, *w.cache).changeEmployeeImage(10, w.picture)); },
                 {"Rossi.jpg", "Bianchi.jpg"}});
    list.append({"operator picture removed",
                 employees,
                 [](World& w) {
                     awaitTask(EmployeeRepository(w.api, *w.cache).deleteEmployeeImage(11, QStringLiteral("jpg")));
                 },
                 {"Rossi", "Bianchi"}});

    // Vehicles (VE01), in list order.
    list.append({"vehicle create",
                 vehicles,
                 [](World& w) {
                     Vehicle fresh;
                     fresh.companyId = 1;
                     fresh.name = QStringLiteral("Pulmino");
                     fresh.isActive = true;
                     fresh.isDeleted = false;
                     fresh.position = 3;
                     fresh.calendarId = 0;
                     awaitTask(VehicleRepository(w.api, *w.cache).createVehicle(fresh));
                 },
                 {"Furgone", "Camion", "Pulmino"}});
    list.append({"vehicle update",
                 vehicles,
                 [](World& w) {
                     Vehicle changed = awaitTask(VehicleRepository(w.api, w.db).getVehicleById(21));
                     changed.name = QStringLiteral("Camion gru");
                     awaitTask(VehicleRepository(w.api, *w.cache).updateVehicle(changed));
                 },
                 {"Furgone", "Camion gru"}});
    list.append({"vehicle soft delete",
                 vehicles,
                 [](World& w) { awaitTask(VehicleRepository(w.api, *w.cache).softDeleteVehicle(20, std::nullopt)); },
                 {"Camion"}});
    list.append({"vehicle reorder",
                 vehicles,
                 [](World& w) { awaitTask(VehicleRepository(w.api, *w.cache).updateVehiclePosition(20, 5)); },
                 {"Camion", "Furgone"}});
    list.append({"vehicle picture",
                 vehicles,
                 [](World& w) { awaitTask(VehicleRepository(w.api, *w.cache).changeVehicleImage(21, w.picture)); },
                 {"Furgone", "Camion.jpg"}});

    // The company (CM01).
    list.append({"company create",
                 companies,
                 [](World& w) {
                     Company fresh;
                     fresh.companyName = QStringLiteral("Nuova");
                     fresh.city = QStringLiteral("Lodi");
                     fresh.isDeleted = false;
                     w.createdId = awaitTask(CompanyRepository(w.api, *w.cache).createCompany(fresh)).id;
                 },
                 {"Trasporti/Pavia", "Nuova/Lodi"}});
    list.append({"company update",
                 companies,
                 [](World& w) {
                     Company changed = awaitTask(CompanyRepository(w.api, w.db).getCompanyById(1));
                     changed.city = QStringLiteral("Lodi");
                     awaitTask(CompanyRepository(w.api, *w.cache).updateCompany(changed));
                 },
                 {"Trasporti/Lodi"}});
    list.append({"company soft delete",
                 companies,
                 [](World& w) { awaitTask(CompanyRepository(w.api, *w.cache).softDeleteCompany(1)); },
                 {"Trasporti/Pavia/eliminata"}});
    list.append({"company logo",
                 companies,
                 [](World& w) { awaitTask(CompanyRepository(w.api, *w.cache).changeCompanyImage(1, w.picture)); },
                 {"Trasporti/Pavia.jpg"}});

    // Company documents (CM05).
    list.append({"document create",
                 documents,
                 [](World& w) {
                     CompanyDocument fresh;
                     fresh.companyId = 1;
                     fresh.name = QStringLiteral("Certificato");
                     awaitTask(CompanyDocumentRepository(w.api, *w.cache).createDocument(fresh));
                 },
                 {"Certificato", "DURC", "Visura"}});
    list.append({"document update",
                 documents,
                 [](World& w) {
                     const QList<CompanyDocument> listed =
                         awaitTask(CompanyDocumentRepository(w.api, w.db).getDocumentsByCompany(1));
                     const CompanyDocument changed = listed[0].copyWith({.name = QStringLiteral("Visura camerale")});
                     awaitTask(CompanyDocumentRepository(w.api, *w.cache).updateDocument(changed));
                 },
                 {"DURC", "Visura camerale"}});
    list.append({"document delete",
                 documents,
                 [](World& w) { awaitTask(CompanyDocumentRepository(w.api, *w.cache).deleteDocument(2)); },
                 {"Visura"}});
    return list;
}

} // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Read)

class TestCacheAfterWrites : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void offlineReadShowsTheAcknowledgedWrite_data();
    void offlineReadShowsTheAcknowledgedWrite();
    void failedCacheWriteKeepsTheWrite_data();
    void failedCacheWriteKeepsTheWrite();
};

namespace {

// What the read shows, or the failure it raised, so that one failing row does not end the table.
QStringList shown(const Read& read, World& w) {
    try {
        return read(w);
    } catch (const AppException& error) {
        return {error.toString()};
    }
}

void addColumns() {
    QTest::addColumn<Read>("read");
    QTest::addColumn<Step>("write");
    QTest::addColumn<QStringList>("expected");
}

} // namespace

void TestCacheAfterWrites::offlineReadShowsTheAcknowledgedWrite_data() {
    addColumns();
    for (const Case& each : cases())
        QTest::newRow(each.name) << each.read << each.write << each.expected;
}

// The read online first, so that the cache holds the last online state; then the write, then the service gone.
void TestCacheAfterWrites::offlineReadShowsTheAcknowledgedWrite() {
    QFETCH(Read, read);
    QFETCH(Step, write);
    QFETCH(QStringList, expected);
    World w;
    const QStringList before = read(w);
    QVERIFY(before != expected);
    write(w);

    w.service.stop();
    w.goOffline();
    QCOMPARE(shown(read, w), expected);

    // The service holds the same: the expectation is what was acknowledged.
    w.service.restart();
    w.goOnline();
    QCOMPARE(shown(read, w), expected);
}

void TestCacheAfterWrites::failedCacheWriteKeepsTheWrite_data() {
    addColumns();
    for (const Case& each : cases())
        if (!each.readsTheCache)
            QTest::newRow(each.name) << each.read << each.write << each.expected;
}

// A cache that cannot even be opened: the write is done on the service and reported done; the console says why the
// cache missed it.
void TestCacheAfterWrites::failedCacheWriteKeepsTheWrite() {
    QFETCH(Read, read);
    QFETCH(Step, write);
    QFETCH(QStringList, expected);
    World w;
    QFile blocker(w.dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DatabaseHelper broken(w.dir.filePath("blocker/cache.db"));
    w.cache = &broken;

    ConsoleCapture console;
    try {
        write(w);
    } catch (const AppException& error) {
        QFAIL(qPrintable(error.toString()));
    }
    QVERIFY2(!console.startingWith(QStringLiteral("Errore aggiornamento cache ")).isEmpty(),
             qPrintable(console.lines().join(u'\n')));

    w.cache = &w.db;
    QCOMPARE(shown(read, w), expected);
}

QTEST_GUILESS_MAIN(TestCacheAfterWrites)
#include "tst_cache_after_writes.moc"
