#include "core/api/app_exception.h"
#include "data/models/documents.h"
#include "data/repositories/calendar_repository.h"
#include "data/repositories/company_document_repository.h"
#include "data/repositories/employee_document_repository.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/engagement_document_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/engagement_type_repository.h"
#include "data/repositories/holiday_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "data/repositories/vehicle_document_repository.h"
#include "data/repositories/vehicle_repository.h"
#include "support/await_task.h"
#include "support/fault_proxy.h"
#include "support/repository_fixture.h"
#include "support/wait_until.h"

#include <QTest>

#include <chrono>
#include <functional>

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

Json seed() {
    return {
        {"CM01", {{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti"}, {"CM01_ISDELETED", 0}}}},
        {"CM02", {{{"CM02_ID", 3}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Cantieri"}}}},
        {"EM01",
         {{{"EM01_ID", 10},
           {"EM01_ID_CM01", 1},
           {"EM01_SURNAME", "Rossi"},
           {"EM01_ISACTIVE", 1},
           {"EM01_ISDELETED", 0},
           {"EM01_ID_CM02", 0}}}},
        {"VE01", {{{"VE01_ID", 20}, {"VE01_ID_CM01", 1}, {"VE01_NAME", "Furgone"}, {"VE01_ISDELETED", 0}}}},
        {"EN01", {{{"EN01_ID", 1}, {"EN01_ID_CM01", 1}, {"EN01_TITLE", "Trasloco"}, {"EN01_ISDELETED", 0}}}},
    };
}

// The service behind a fault proxy: every request of the app's code goes through the proxy.
struct World : RepositoryFixture {
    World() : RepositoryFixture(seed()), proxy("127.0.0.1", service.port()) {
        InstallationSettings settings = service.installationSettings();
        settings.dataServiceBase = proxy.baseUrl();
        InstallationSettings::setInstance(settings);
    }
    FaultProxy proxy;
};

// One create as a page makes it, over the client it is given.
using Create = std::function<void(World&, ApiClient&)>;

struct CreateCase {
    const char* name;
    QString resource; // where the create posts, and whose rows are counted
    Create create;
};

QDateTime at(int hour) {
    return QDateTime(QDate(2026, 3, 16), QTime(hour, 0), Qt::LocalTime);
}

template <class Document> Create documentCreate(int parentId) {
    return [parentId](World&, ApiClient& api) {
        Document document;
        document.companyId = 1;
        document.parentId = parentId;
        document.name = QStringLiteral("Libretto");
        document.gDriveFileId = QStringLiteral("f1");
        if constexpr (std::is_same_v<Document, EmployeeDocument>)
            awaitTask(EmployeeDocumentRepository(api).createDocument(document));
        else if constexpr (std::is_same_v<Document, VehicleDocument>)
            awaitTask(VehicleDocumentRepository(api).createDocument(document));
        else
            awaitTask(EngagementDocumentRepository(api).createDocument(document));
    };
}

QList<CreateCase> creates() {
    return {
        {"engagement", EngagementRepository::resource,
         [](World& w, ApiClient& api) {
             Engagement record;
             record.companyId = 1;
             record.title = QStringLiteral("Consegna");
             record.dateIni = at(8);
             record.dateEnd = at(10);
             record.isDeleted = false;
             awaitTask(EngagementRepository(api, w.db).createEngagement(record));
         }},
        {"operator link", LinkEngagementEmployeeRepository::resource,
         [](World& w, ApiClient& api) {
             LinkEngagementEmployee link;
             link.companyId = 1;
             link.engagementId = 1;
             link.employeeId = 10;
             awaitTask(LinkEngagementEmployeeRepository(api, w.db).createLink(link));
         }},
        {"vehicle link", LinkEngagementVehicleRepository::resource,
         [](World& w, ApiClient& api) {
             LinkEngagementVehicle link;
             link.companyId = 1;
             link.engagementId = 1;
             link.vehicleId = 20;
             awaitTask(LinkEngagementVehicleRepository(api, w.db).createLink(link));
         }},
        {"operator", "EM01_EMPLOYEES",
         [](World& w, ApiClient& api) {
             Employee record;
             record.companyId = 1;
             record.surname = QStringLiteral("Verdi");
             record.mobilePhone = QStringLiteral("3331234567");
             record.isActive = true;
             record.isDeleted = false;
             awaitTask(EmployeeRepository(api, w.db).createEmployee(record, QStringLiteral("segreta")));
         }},
        {"vehicle", "VE01_VEHICLES",
         [](World& w, ApiClient& api) {
             Vehicle record;
             record.companyId = 1;
             record.name = QStringLiteral("Pulmino");
             record.isActive = true;
             record.isDeleted = false;
             awaitTask(VehicleRepository(api, w.db).createVehicle(record));
         }},
        // An operator's calendars are links of their own, made by the operator's save.
        {"operator calendar link", "LK03_LINKS_EM01_CM02",
         [](World& w, ApiClient& api) {
             EmployeeRepository employees(api, w.db);
             Employee record = awaitTask(employees.getEmployeeById(10));
             record.calendarIds = QList<int>{3};
             awaitTask(employees.updateEmployee(record, QString()));
         }},
        {"operator document", EmployeeDocument::resource, documentCreate<EmployeeDocument>(10)},
        {"vehicle document", VehicleDocument::resource, documentCreate<VehicleDocument>(20)},
        {"engagement document", EngagementDocument::resource, documentCreate<EngagementDocument>(1)},
        {"company document", "CM05_DOCUMENTS",
         [](World& w, ApiClient& api) {
             CompanyDocument document;
             document.companyId = 1;
             document.name = QStringLiteral("Visura");
             document.gDriveFileId = QStringLiteral("f1");
             awaitTask(CompanyDocumentRepository(api, w.db).createDocument(document));
         }},
        {"holiday", "CM03_HOLIDAYS",
         [](World& w, ApiClient& api) {
             Holiday record;
             record.companyId = 1;
             record.name = QStringLiteral("Santo Stefano");
             record.day = 26;
             record.month = 12;
             awaitTask(HolidayRepository(api, w.db).createHoliday(record));
         }},
        {"engagement type", "CM04_ENGAGEMENT_TYPES",
         [](World&, ApiClient& api) {
             EngagementType record;
             record.companyId = 1;
             record.description = QStringLiteral("Trasloco");
             record.color = QStringLiteral("#1e88e5");
             awaitTask(EngagementTypeRepository(api).createEngagementType(record));
         }},
        {"calendar", "CM02_CALENDARS",
         [](World& w, ApiClient& api) {
             awaitTask(CalendarRepository(api, w.db).createCalendar(Calendar{0, 1, QStringLiteral("Aaa")}));
         }},
    };
}

// How the network lets the first attempt down.
struct NetworkFault {
    const char* name;
    FaultProxy::Kind kind;
    int times;     // POSTs it hits: Qt's network layer sends a POST again itself after a dropped connection
    int ms;        // the delays, well past the first attempt's limit
    bool timesOut; // the first attempt runs under a short limit
};

const NetworkFault kFaults[] = {
    {"dropped after forwarding, once", FaultProxy::Kind::dropAfterForwarding, 1, 0, false},
    {"dropped after forwarding, every time", FaultProxy::Kind::dropAfterForwarding, -1, 0, false},
    {"request held past the limit", FaultProxy::Kind::delayRequest, 1, 1500, true},
    {"answer held past the limit", FaultProxy::Kind::delayAnswer, 1, 1500, true},
};

} // namespace

Q_DECLARE_METATYPE(Create)

class TestIdempotentCreates : public QObject {
    Q_OBJECT
private slots:
    void oneRowWhateverTheNetworkDoes_data();
    void oneRowWhateverTheNetworkDoes();
    void aNewCreateOfTheSameBodyIsANewRow();
};

void TestIdempotentCreates::oneRowWhateverTheNetworkDoes_data() {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<Create>("create");
    QTest::addColumn<int>("fault");
    for (const CreateCase& each : creates())
        for (int f = 0; f < int(std::size(kFaults)); ++f)
            QTest::addRow("%s, %s", each.name, kFaults[f].name) << each.resource << each.create << f;
}

// The first attempt fails as the network makes it fail (or succeeds through Qt's own resend); the user then tries
// again. Whatever reached the service, one row stands.
void TestIdempotentCreates::oneRowWhateverTheNetworkDoes() {
    QFETCH(QString, resource);
    QFETCH(Create, create);
    QFETCH(int, fault);
    const NetworkFault& network = kFaults[fault];
    World w;
    const qsizetype before = qsizetype(w.service.rows(resource).size());
    const QByteArray path = "/api-new/v1/" + resource.toLatin1();
    w.proxy.add({network.kind, "POST", path, network.ms, 0, network.times});

    bool firstFailed = false;
    {
        ApiClient first;
        if (network.timesOut)
            first.setRequestTimeout(300ms);
        try {
            create(w, first);
        } catch (const AppException&) {
            firstFailed = true;
        }
    }
    QVERIFY(w.proxy.faulted() >= 1);
    if (network.timesOut || network.times < 0)
        QVERIFY2(firstFailed, "the fault should have failed the first attempt");
    // Everything the first attempt sent has reached the service.
    QVERIFY(waitUntil([&] { return w.proxy.unanswered() == 0; }));

    if (firstFailed) {
        w.proxy.clear();
        w.goOnline(); // the user clears the offline badge and saves again
        ApiClient retry;
        create(w, retry);
        QVERIFY(waitUntil([&] { return w.proxy.unanswered() == 0; }));
    }
    QCOMPARE(qsizetype(w.service.rows(resource).size()), before + 1);
}

// A create that was answered is done: the same body sent again later is another record the user asked for.
void TestIdempotentCreates::aNewCreateOfTheSameBodyIsANewRow() {
    World w;
    const CreateCase holiday = creates().at(10);
    QCOMPARE(holiday.resource, QStringLiteral("CM03_HOLIDAYS"));
    const qsizetype before = qsizetype(w.service.rows(holiday.resource).size());
    holiday.create(w, w.api);
    holiday.create(w, w.api);
    QCOMPARE(qsizetype(w.service.rows(holiday.resource).size()), before + 2);
}

QTEST_GUILESS_MAIN(TestIdempotentCreates)
#include "tst_idempotent_creates.moc"
