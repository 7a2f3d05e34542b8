#include "core/api/app_exception.h"
#include "core/api/create_keys.h"
#include "data/engagement_changer.h"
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

#include <QSqlDatabase>
#include <QSqlQuery>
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
// The keys are the user action's: the retry of a failed create is the same action.
using Create = std::function<void(World&, ApiClient&, const CreateKeys&)>;

struct CreateCase {
    const char* name;
    QString resource; // where the create posts, and whose rows are counted
    Create create;
};

QDateTime at(int hour) {
    return QDateTime(QDate(2026, 3, 16), QTime(hour, 0), Qt::LocalTime);
}

template <class Document> Create documentCreate(int parentId) {
    return [parentId](World&, ApiClient& api, const CreateKeys& keys) {
        Document document;
        document.companyId = 1;
        document.parentId = parentId;
        document.name = QStringLiteral("Libretto");
        document.gDriveFileId = QStringLiteral("f1");
        if constexpr (std::is_same_v<Document, EmployeeDocument>)
            awaitTask(EmployeeDocumentRepository(api).createDocument(document, keys));
        else if constexpr (std::is_same_v<Document, VehicleDocument>)
            awaitTask(VehicleDocumentRepository(api).createDocument(document, keys));
        else
            awaitTask(EngagementDocumentRepository(api).createDocument(document, keys));
    };
}

QList<CreateCase> creates() {
    return {
        {"engagement", EngagementRepository::resource,
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             Engagement record;
             record.companyId = 1;
             record.title = QStringLiteral("Consegna");
             record.dateIni = at(8);
             record.dateEnd = at(10);
             record.isDeleted = false;
             awaitTask(EngagementRepository(api, w.db).createEngagement(record, keys));
         }},
        {"operator link", LinkEngagementEmployeeRepository::resource,
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             LinkEngagementEmployee link;
             link.companyId = 1;
             link.engagementId = 1;
             link.employeeId = 10;
             awaitTask(LinkEngagementEmployeeRepository(api, w.db).createLink(link, keys));
         }},
        {"vehicle link", LinkEngagementVehicleRepository::resource,
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             LinkEngagementVehicle link;
             link.companyId = 1;
             link.engagementId = 1;
             link.vehicleId = 20;
             awaitTask(LinkEngagementVehicleRepository(api, w.db).createLink(link, keys));
         }},
        {"operator", "EM01_EMPLOYEES",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             Employee record;
             record.companyId = 1;
             record.surname = QStringLiteral("Verdi");
             record.mobilePhone = QStringLiteral("3331234567");
             record.isActive = true;
             record.isDeleted = false;
             awaitTask(EmployeeRepository(api, w.db).createEmployee(record, QStringLiteral("segreta"), keys));
         }},
        {"vehicle", "VE01_VEHICLES",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             Vehicle record;
             record.companyId = 1;
             record.name = QStringLiteral("Pulmino");
             record.isActive = true;
             record.isDeleted = false;
             awaitTask(VehicleRepository(api, w.db).createVehicle(record, keys));
         }},
        // An operator's calendars are links of their own, made by the operator's save.
        {"operator calendar link", "LK03_LINKS_EM01_CM02",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             EmployeeRepository employees(api, w.db);
             Employee record = awaitTask(employees.getEmployeeById(10));
             record.calendarIds = QList<int>{3};
             awaitTask(employees.updateEmployee(record, QString(), keys));
         }},
        {"operator document", EmployeeDocument::resource, documentCreate<EmployeeDocument>(10)},
        {"vehicle document", VehicleDocument::resource, documentCreate<VehicleDocument>(20)},
        {"engagement document", EngagementDocument::resource, documentCreate<EngagementDocument>(1)},
        {"company document", "CM05_DOCUMENTS",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             CompanyDocument document;
             document.companyId = 1;
             document.name = QStringLiteral("Visura");
             document.gDriveFileId = QStringLiteral("f1");
             awaitTask(CompanyDocumentRepository(api, w.db).createDocument(document, keys));
         }},
        {"holiday", "CM03_HOLIDAYS",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             Holiday record;
             record.companyId = 1;
             record.name = QStringLiteral("Santo Stefano");
             record.day = 26;
             record.month = 12;
             awaitTask(HolidayRepository(api, w.db).createHoliday(record, keys));
         }},
        {"engagement type", "CM04_ENGAGEMENT_TYPES",
         [](World&, ApiClient& api, const CreateKeys& keys) {
             EngagementType record;
             record.companyId = 1;
             record.description = QStringLiteral("Trasloco");
             record.color = QStringLiteral("#1e88e5");
             awaitTask(EngagementTypeRepository(api).createEngagementType(record, keys));
         }},
        {"calendar", "CM02_CALENDARS",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             awaitTask(CalendarRepository(api, w.db).createCalendar(Calendar{0, 1, QStringLiteral("Aaa")}, keys));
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

// What the relay answers in the service's place once the service has stored the create.
struct AnswerFault {
    const char* name;
    int status;
    QByteArray reason;
    QByteArray contentType;
    QByteArray body;
};

const AnswerFault kAnswers[] = {
    {"500", 500, "Internal Server Error", "application/json", R"({"error":"upstream"})"},
    {"502 page", 502, "Bad Gateway", "text/html", "<html><body><h1>502 Bad Gateway</h1></body></html>"},
    {"HTML 200", 200, "OK", "text/html", "<html><body>Servizio in manutenzione</body></html>"},
    {"200 not JSON", 200, "OK", "application/json", "OK, salvato"},
};

// The service's own record of the keys it was sent for creates to the resource.
QStringList keysSentTo(World& w, const QString& resource) {
    QStringList keys;
    const QString name = QStringLiteral("keys-%1").arg(quintptr(&w));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(w.service.dataDir() + QStringLiteral("/flottaxis_service.db"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT idempotency_key FROM service_idempotency_keys WHERE target LIKE ? "
                                         "ORDER BY created_ms"));
            query.addBindValue(QStringLiteral("%/") + resource);
            query.exec();
            while (query.next())
                keys << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return keys;
}

} // namespace

Q_DECLARE_METATYPE(Create)

class TestIdempotentCreates : public QObject {
    Q_OBJECT
private slots:
    void oneRowWhateverTheNetworkDoes_data();
    void oneRowWhateverTheNetworkDoes();
    void oneRowWhateverTheAnswer_data();
    void oneRowWhateverTheAnswer();
    void aNewCreateOfTheSameBodyIsANewRow();
    void aLinkAddedAgainAfterItsRemovalIsStored_data();
    void aLinkAddedAgainAfterItsRemovalIsStored();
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

    const CreateKeys action;
    bool firstFailed = false;
    {
        ApiClient first;
        if (network.timesOut)
            first.setRequestTimeout(300ms);
        try {
            create(w, first, action);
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
        create(w, retry, action);
        QVERIFY(waitUntil([&] { return w.proxy.unanswered() == 0; }));
    }
    QCOMPARE(qsizetype(w.service.rows(resource).size()), before + 1);
}

void TestIdempotentCreates::oneRowWhateverTheAnswer_data() {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<Create>("create");
    QTest::addColumn<int>("answer");
    for (const CreateCase& each : creates())
        for (int a = 0; a < int(std::size(kAnswers)); ++a)
            QTest::addRow("%s, %s", each.name, kAnswers[a].name) << each.resource << each.create << a;
}

// The service stores the create, but a relay hands the app an error page or a body that is not the row: the
// outcome is unknown, so the user's retry goes out under the same key and the service answers with its row.
void TestIdempotentCreates::oneRowWhateverTheAnswer() {
    QFETCH(QString, resource);
    QFETCH(Create, create);
    QFETCH(int, answer);
    const AnswerFault& relay = kAnswers[answer];
    World w;
    const qsizetype before = qsizetype(w.service.rows(resource).size());
    FaultProxy::Fault fault{FaultProxy::Kind::replaceAnswer, "POST", "/api-new/v1/" + resource.toLatin1()};
    fault.answer = FaultProxy::answerOf(relay.status, relay.reason, relay.contentType, relay.body);
    w.proxy.add(fault);

    const CreateKeys action;
    bool firstFailed = false;
    try {
        create(w, w.api, action);
    } catch (const AppException&) {
        firstFailed = true;
    } catch (const std::exception&) {
        firstFailed = true;
    }
    QCOMPARE(w.proxy.faulted(), 1);
    QCOMPARE(qsizetype(w.service.rows(resource).size()), before + 1);
    if (relay.status >= 500)
        QVERIFY2(firstFailed, "a 5xx is no success");
    if (firstFailed) {
        QVERIFY(action.unsettled() >= 1);
        w.goOnline();
        create(w, w.api, action);
    }
    QCOMPARE(qsizetype(w.service.rows(resource).size()), before + 1);
}

// A create that was answered is done, and another action has keys of its own: the same body sent again by
// another action is another record the user asked for, whatever the first one's outcome.
void TestIdempotentCreates::aNewCreateOfTheSameBodyIsANewRow() {
    World w;
    const CreateCase holiday = creates().at(10);
    QCOMPARE(holiday.resource, QStringLiteral("CM03_HOLIDAYS"));
    const qsizetype before = qsizetype(w.service.rows(holiday.resource).size());
    const CreateKeys one;
    holiday.create(w, w.api, one);
    holiday.create(w, w.api, one);
    QCOMPARE(qsizetype(w.service.rows(holiday.resource).size()), before + 2);

    // An action whose create stayed unknown keeps its key; another action's create of the same body is new.
    w.proxy.add({FaultProxy::Kind::dropAfterForwarding, "POST", "/api-new/v1/CM03_HOLIDAYS", 0, 0, -1});
    const CreateKeys lost;
    QVERIFY_THROWS_EXCEPTION(AppException, holiday.create(w, w.api, lost));
    QVERIFY(waitUntil([&] { return w.proxy.unanswered() == 0; }));
    QCOMPARE(lost.unsettled(), 1);
    w.proxy.clear();
    w.goOnline();
    holiday.create(w, w.api, CreateKeys());
    QCOMPARE(qsizetype(w.service.rows(holiday.resource).size()), before + 4);
    QCOMPARE(lost.unsettled(), 1);
}

void TestIdempotentCreates::aLinkAddedAgainAfterItsRemovalIsStored_data() {
    QTest::addColumn<bool>("oneAction"); // every save under the first one's keys, as if it never ended
    QTest::newRow("each save an action") << false;
    QTest::newRow("one action throughout") << true;
}

// The editor's save adds a vehicle; its link create is dropped after the service stored it, the retry finds the
// link and goes on. Later saves remove the vehicle (the link is deleted) and add it back: that link is stored,
// under a key of its own, not answered with the first one's replay. The retry's read of the links settles the
// lost create's key, so not even the same action sends it again.
void TestIdempotentCreates::aLinkAddedAgainAfterItsRemovalIsStored() {
    QFETCH(bool, oneAction);
    World w;
    const QString links = LinkEngagementVehicleRepository::resource;
    const Engagement loaded = awaitTask(EngagementRepository(w.api, w.db).getEngagementById(1));
    EngagementDraft draft;
    draft.title = loaded.title.value_or(QString());
    draft.start = at(8);
    draft.end = at(10);
    const auto save = [&](QList<int> vehicles, const CreateKeys& keys) {
        EngagementDraft d = draft;
        d.vehicleIds = std::move(vehicles);
        EngagementChanger changer(w.api, w.db, 1, keys);
        return awaitTask(changer.saveEngagement(d, loaded));
    };
    const auto liveLinks = [&] {
        QList<int> vehicles;
        for (const auto& row : w.service.rows(links))
            if (row.value("LK02_ISDELETED", 0) == 0)
                vehicles << row.at("LK02_ID_VE01").get<int>();
        return vehicles;
    };

    w.proxy.add({FaultProxy::Kind::dropAfterForwarding, "POST", "/api-new/v1/" + links.toLatin1(), 0, 0, -1});
    const CreateKeys firstSave;
    QVERIFY(!save({20}, firstSave).succeeded());
    QVERIFY(waitUntil([&] { return w.proxy.unanswered() == 0; }));
    QCOMPARE(liveLinks(), QList<int>{20});
    w.proxy.clear();
    w.goOnline();
    QVERIFY(save({20}, firstSave).succeeded()); // the retry reads the link and makes none
    QCOMPARE(liveLinks(), QList<int>{20});

    QCOMPARE(firstSave.unsettled(), 0);
    QVERIFY(save({}, oneAction ? firstSave : CreateKeys()).succeeded());
    QCOMPARE(liveLinks(), QList<int>{});
    QVERIFY(save({20}, oneAction ? firstSave : CreateKeys()).succeeded());
    QCOMPARE(liveLinks(), QList<int>{20});
    const QStringList keys = keysSentTo(w, links);
    QCOMPARE(keys.size(), 2);
    QVERIFY(keys[0] != keys[1]);
}

QTEST_GUILESS_MAIN(TestIdempotentCreates)
#include "tst_idempotent_creates.moc"
