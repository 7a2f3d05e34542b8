#include "core/api/app_exception.h"
#include "core/api/create_keys.h"
#include "data/calendar_writer.h"
#include "data/employee_writer.h"
#include "data/engagement_changer.h"
#include "data/engagement_type_writer.h"
#include "data/holiday_writer.h"
#include "data/models/document_record.h"
#include "data/repositories/company_document_repository.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/employee_document_repository.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/engagement_document_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "data/repositories/vehicle_document_repository.h"
#include "data/repositories/vehicle_repository.h"
#include "data/vehicle_writer.h"
#include "support/await_task.h"
#include "support/fault_proxy.h"
#include "support/repository_fixture.h"
#include "support/wait_until.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <chrono>
#include <functional>

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// What the user is told when a success status came without the created row.
const QString unreadableAnswer =
    QStringLiteral("Exception: Non è stato possibile leggere la risposta del servizio dati: i dati potrebbero essere "
                   "stati salvati. Puoi ripetere il salvataggio, non verrà creato un doppione.");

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
        {"VE01",
         {{{"VE01_ID", 20},
           {"VE01_ID_CM01", 1},
           {"VE01_NAME", "Furgone"},
           {"VE01_ISDELETED", 0},
           {"VE01_ID_CM02", 0}}}},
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

// One create as a page makes it, over the client it is given, failing as the page's write fails.
// The keys are the user action's: the retry of a failed create is the same action.
using Create = std::function<void(World&, ApiClient&, const CreateKeys&)>;
// What the create leaves on the service: its table's rows, or the pictures stored.
using Count = std::function<qsizetype(World&)>;

struct CreateCase {
    const char* name;
    QString resource; // where the create posts
    Create create;
    Count count = {}; // none: the rows of the resource
};

QDateTime at(int hour) {
    return QDateTime(QDate(2026, 3, 16), QTime(hour, 0), Qt::LocalTime);
}

template <class Result> void throwIfFailed(const Result& result) {
    if (result.failure)
        std::rethrow_exception(result.failure);
}

template <class Document> Create documentCreate(int parentId) {
    return [parentId](World&, ApiClient& api, const CreateKeys& keys) {
        Document document;
        document.companyId = 1;
        document.parentId = parentId;
        document.name = QStringLiteral("Libretto");
        document.description = QStringLiteral("Copia firmata");
        document.releaseDate = at(0);
        document.fileExtension = QStringLiteral("pdf");
        document.gDriveFileId = QStringLiteral("f1");
        if constexpr (std::is_same_v<Document, EmployeeDocument>)
            awaitTask(EmployeeDocumentRepository(api).createDocument(document, keys));
        else if constexpr (std::is_same_v<Document, VehicleDocument>)
            awaitTask(VehicleDocumentRepository(api).createDocument(document, keys));
        else
            awaitTask(EngagementDocumentRepository(api).createDocument(document, keys));
    };
}

// A picture as the editor prepares it, in the test's folder.
QString pictureFile(World& w) {
    const QString path = w.dir.filePath(QStringLiteral("foto.jpg"));
    if (!QFile::exists(path)) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(path, "JPG");
    }
    return path;
}

qsizetype operatorPictures(World& w) {
    const QDir folder(QDir(w.service.dataDir()).filePath(QStringLiteral("images/employees")));
    return folder.entryList(QDir::Files).size();
}

QList<CreateCase> creates() {
    return {
        // The editor's save of a new engagement with a vehicle: the engagement, then its link.
        {"engagement", EngagementRepository::resource,
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             EngagementDraft draft;
             draft.title = QStringLiteral("Consegna");
             draft.destinationPhone = QStringLiteral("011 555-1234");
             draft.note = QStringLiteral("Citofonare");
             draft.start = at(8);
             draft.end = at(10);
             draft.vehicleIds = {20};
             EngagementChanger changer(api, w.db, 1, keys);
             throwIfFailed(awaitTask(changer.saveEngagement(draft, std::nullopt)));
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
        {"vehicle", "VE01_VEHICLES",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             VehicleDraft draft;
             draft.changes.name = QStringLiteral("Pulmino");
             draft.changes.plate = QStringLiteral("AB 123 CD");
             draft.changes.isActive = true;
             draft.changes.calendarId = 0;
             draft.dueDates = QList<DueDateRules::Entry>(4);
             draft.dueDates[0] = {at(0), at(0).addYears(1), true, QStringLiteral("30")};
             VehicleWriter writer(api, w.db, keys);
             throwIfFailed(awaitTask(writer.createVehicle(draft, 1, 20.0)));
         }},
        // The service hashes the password and keeps it to itself, and drops the blanks of the phone number.
        {"operator", "EM01_EMPLOYEES",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             EmployeeDraft draft;
             draft.changes.surname = QStringLiteral("Verdi");
             draft.changes.name = QStringLiteral("Anna");
             draft.changes.mobilePhone = QStringLiteral("333 123-4567");
             draft.changes.isActive = true;
             draft.changes.calendarId = 0;
             draft.password = QStringLiteral("segreta-1");
             EmployeeWriter writer(api, w.db, keys);
             throwIfFailed(awaitTask(writer.createEmployee(draft, 1, 10.5)));
         }},
        // A register record's calendars are links of their own, made by the record's save.
        {"operator calendar link", "LK03_LINKS_EM01_CM02",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             EmployeeRepository employees(api, w.db);
             Employee record = awaitTask(employees.getEmployeeById(10));
             record.calendarIds = QList<int>{3};
             awaitTask(employees.updateEmployee(record, QString(), keys));
         }},
        {"vehicle calendar link", "LK04_LINKS_VE01_CM02",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             VehicleRepository vehicles(api, w.db);
             Vehicle record = awaitTask(vehicles.getVehicleById(20));
             record.calendarIds = QList<int>{3};
             awaitTask(vehicles.updateVehicle(record, QStringList(), keys));
         }},
        // As the registration makes it, before its first operator.
        {"company at registration", "CM01_COMPANY",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             Company company;
             company.companyName = QStringLiteral("Nuova Srl");
             company.isDeleted = false;
             awaitTask(CompanyRepository(api, w.db).createCompany(company, keys));
         }},
        {"holiday", "CM03_HOLIDAYS",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             HolidayWriter writer(api, w.db, 1, keys);
             throwIfFailed(
                 awaitTask(writer.saveHoliday(HolidayDraft{QStringLiteral("Santo Stefano"), 26, 12}, std::nullopt)));
         }},
        {"engagement type", "CM04_ENGAGEMENT_TYPES",
         [](World&, ApiClient& api, const CreateKeys& keys) {
             EngagementTypeWriter writer(api, 1, keys);
             throwIfFailed(
                 awaitTask(writer.saveType(QStringLiteral("Trasloco"), QColor(0x1e88e5), std::nullopt, at(12))));
         }},
        {"calendar", "CM02_CALENDARS",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             CalendarWriter writer(api, w.db, 1, keys);
             throwIfFailed(awaitTask(writer.saveCalendar(QStringLiteral("Aaa"), std::nullopt)));
         }},
        {"operator document", EmployeeDocument::resource, documentCreate<EmployeeDocument>(10)},
        {"vehicle document", VehicleDocument::resource, documentCreate<VehicleDocument>(20)},
        {"engagement document", EngagementDocument::resource, documentCreate<EngagementDocument>(1)},
        {"company document", "CM05_DOCUMENTS",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             CompanyDocument document;
             document.companyId = 1;
             document.name = QStringLiteral("Visura");
             document.expirationDate = at(0).addYears(2);
             document.gDriveFileId = QStringLiteral("f1");
             awaitTask(CompanyDocumentRepository(api, w.db).createDocument(document, keys));
         }},
        // The operator's photo as the editor changes it: the upload, then the record's extension.
        {"picture upload", "IMAGES",
         [](World& w, ApiClient& api, const CreateKeys& keys) {
             const QString file = pictureFile(w);
             const Employee stored = awaitTask(EmployeeRepository(api, w.db).getEmployeeById(10));
             EmployeeWriter writer(api, w.db, keys);
             throwIfFailed(awaitTask(writer.changePicture(stored, file)));
         },
         &operatorPictures},
    };
}

// The table code of a resource, and a row of another table than it.
std::string codeOf(const QString& resource) {
    return resource.left(4).toStdString();
}

QByteArray anotherTablesRow(const QString& resource) {
    const Json row = codeOf(resource) == "CM01" ? Json{{"EN01_ID", 1}, {"EN01_ID_CM01", 1}, {"EN01_TITLE", "Trasloco"}}
                                                : Json{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti"}};
    return QByteArray::fromStdString(row.dump());
}

// A list holding what looks like the row: the id of the table (for a picture, a path).
QByteArray listOfTheRow(const QString& resource) {
    const Json row = resource == u"IMAGES" ? Json{{"filePath", "/images/employees/10.jpg"}}
                                           : Json{{codeOf(resource) + "_ID", 7}, {codeOf(resource) + "_ID_CM01", 1}};
    return QByteArray::fromStdString(Json::array({row}).dump());
}

// The service's row with every value it was sent changed (a row of another create of the table); a picture's
// answer without its path.
QByteArray anotherRowOfTheTable(const QByteArray& body) {
    Json row = Json::parse(body.toStdString(), nullptr, false);
    if (!row.is_object())
        return body;
    if (row.contains("filePath")) {
        row["filePath"] = "";
        return QByteArray::fromStdString(row.dump());
    }
    const std::string code = row.begin().key().substr(0, 4);
    for (auto& [column, value] : row.items()) {
        if (column == code + "_ID" || column == code + "_GUID" || column.find("_CHANGE_DATE") != std::string::npos ||
            column.find("_CREATION_DATE") != std::string::npos)
            continue;
        if (value.is_number_integer())
            value = value.get<qint64>() + 1;
        else if (value.is_number_float())
            value = value.get<double>() + 1.5;
        else if (value.is_string() && !value.get_ref<const std::string&>().empty())
            value = value.get<std::string>() + " (altra)";
    }
    return QByteArray::fromStdString(row.dump());
}

FaultProxy::Fault replaced(int status, const QByteArray& reason, const QByteArray& type, const QByteArray& body) {
    FaultProxy::Fault fault;
    fault.kind = FaultProxy::Kind::replaceAnswer;
    fault.answer = FaultProxy::answerOf(status, reason, type, body);
    return fault;
}

// How the first attempt of the create is let down once the service has it (or, for the first class, is not).
struct AnswerClass {
    enum class First {
        row,        // the service's own answer: the create is settled
        either,     // Qt's network layer may send the POST again (under its key) and get the row
        unknown,    // the outcome is unknown: the create fails in whatever words its failure has
        unreadable, // a success without the row: the create fails in the app's words
    };
    const char* name;
    std::function<std::optional<FaultProxy::Fault>(const QString& resource)> fault;
    First first;
    bool shortLimit = false; // the first attempt runs under a short time-out, far below the delays
};

QList<AnswerClass> answerClasses() {
    using First = AnswerClass::First;
    const auto kind = [](FaultProxy::Kind kind, int times = 1, int ms = 0, int bytes = 0) {
        return [=](const QString&) -> std::optional<FaultProxy::Fault> {
            FaultProxy::Fault fault;
            fault.kind = kind;
            fault.times = times;
            fault.ms = ms;
            fault.bytes = bytes;
            return fault;
        };
    };
    const auto answer = [](int status, QByteArray reason, QByteArray type, QByteArray body) {
        return [=](const QString&) -> std::optional<FaultProxy::Fault> { return replaced(status, reason, type, body); };
    };
    return {
        {"the service's own answer", [](const QString&) { return std::optional<FaultProxy::Fault>(); }, First::row},
        {"no answer, dropped once", kind(FaultProxy::Kind::dropAfterForwarding), First::either},
        {"no answer, dropped every time", kind(FaultProxy::Kind::dropAfterForwarding, -1), First::unknown},
        {"cut", kind(FaultProxy::Kind::truncateAnswer, 1, 0, 96), First::unknown},
        // Qt's network layer sends the POST again over a new connection after an answer that is no HTTP.
        {"garbage, once", kind(FaultProxy::Kind::garbleAnswer), First::either},
        {"garbage, every time", kind(FaultProxy::Kind::garbleAnswer, -1), First::unknown},
        {"HTML 200", answer(200, "OK", "text/html", "<html><body>Servizio in manutenzione</body></html>"),
         First::unreadable},
        {"200 not JSON", answer(200, "OK", "application/json", "OK, salvato"), First::unreadable},
        {"JSON 200 without the row", answer(200, "OK", "application/json", R"({"result":"ok"})"), First::unreadable},
        {"JSON array",
         [](const QString& resource) -> std::optional<FaultProxy::Fault> {
             return replaced(200, "OK", "application/json", listOfTheRow(resource));
         },
         First::unreadable},
        {"empty 200", answer(200, "OK", "application/json", ""), First::unreadable},
        {"201 with another table's row",
         [](const QString& resource) -> std::optional<FaultProxy::Fault> {
             return replaced(201, "Created", "application/json", anotherTablesRow(resource));
         },
         First::unreadable},
        {"201 with another row of the table",
         [](const QString&) -> std::optional<FaultProxy::Fault> {
             FaultProxy::Fault fault;
             fault.kind = FaultProxy::Kind::rewriteAnswer;
             fault.rewrite = &anotherRowOfTheTable;
             return fault;
         },
         First::unreadable},
        {"500", answer(500, "Internal Server Error", "application/json", R"({"error":"upstream"})"), First::unknown},
        {"502 page", answer(502, "Bad Gateway", "text/html", "<html><body><h1>502 Bad Gateway</h1></body></html>"),
         First::unknown},
        {"503", answer(503, "Service Unavailable", "text/plain", "Riprova"), First::unknown},
        {"request held past the limit", kind(FaultProxy::Kind::delayRequest, 1, 900), First::unknown, true},
        {"answer held past the limit", kind(FaultProxy::Kind::delayAnswer, 1, 900), First::unknown, true},
    };
}

// The keys the service keeps for creates to the resource: one for each create it made.
QStringList keysKeptFor(World& w, const QString& resource) {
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

qsizetype countOf(World& w, const CreateCase& each) {
    return each.count ? each.count(w) : qsizetype(w.service.rows(each.resource).size());
}

} // namespace

Q_DECLARE_METATYPE(CreateCase)
Q_DECLARE_METATYPE(AnswerClass)

class TestIdempotentCreates : public QObject {
    Q_OBJECT
private slots:
    void oneRowWhateverTheAnswer_data();
    void oneRowWhateverTheAnswer();
    void aNewCreateOfTheSameBodyIsANewRow();
    void aLinkAddedAgainAfterItsRemovalIsStored_data();
    void aLinkAddedAgainAfterItsRemovalIsStored();
};

void TestIdempotentCreates::oneRowWhateverTheAnswer_data() {
    QTest::addColumn<CreateCase>("create");
    QTest::addColumn<AnswerClass>("answer");
    for (const CreateCase& each : creates())
        for (const AnswerClass& answer : answerClasses())
            QTest::addRow("%s, %s", each.name, answer.name) << each << answer;
}

// Every create the app makes, answered in every way a network or a relay can answer it once the service stored it.
// Unless the answer is the created row, the outcome is unknown: the action keeps the create's key, the user is told
// in the app's words, and the user's retry goes out under the same key, which the service answers with the row it
// made. One row stands, and the service kept one key for it.
void TestIdempotentCreates::oneRowWhateverTheAnswer() {
    QFETCH(CreateCase, create);
    QFETCH(AnswerClass, answer);
    using First = AnswerClass::First;
    World w;
    const qsizetype before = countOf(w, create);
    const QByteArray path = "/api-new/v1/" + create.resource.toLatin1();
    std::optional<FaultProxy::Fault> fault = answer.fault(create.resource);
    if (fault) {
        fault->method = "POST";
        fault->path = path;
        w.proxy.add(*fault);
    }

    const CreateKeys action;
    QString failure;
    {
        ApiClient first;
        if (answer.shortLimit)
            first.setRequestTimeout(300ms);
        try {
            create.create(w, first, action);
        } catch (const AppException& error) {
            failure = error.toString();
        }
    }
    if (fault)
        QVERIFY(w.proxy.faulted() >= 1);
    // Everything the first attempt sent has reached the service, which stored the create.
    QVERIFY(waitUntil([&] { return w.proxy.unanswered() == 0; }));
    QCOMPARE(countOf(w, create), before + 1);

    switch (answer.first) {
    case First::row:
        QCOMPARE(failure, QString());
        break;
    case First::either:
        if (failure.isEmpty())
            QVERIFY(w.proxy.idempotencyKeys("POST", path).size() >= 2);
        break;
    case First::unknown:
        QVERIFY2(!failure.isEmpty(), "the first attempt's outcome is unknown: it cannot succeed");
        break;
    case First::unreadable:
        QCOMPARE(failure, unreadableAnswer);
        break;
    }
    QVERIFY2(!failure.contains(QStringLiteral("FormatException")), qPrintable(failure));
    if (!failure.isEmpty()) {
        QVERIFY(action.unsettled() >= 1);
        w.proxy.clear();
        w.goOnline(); // the user clears the offline badge and saves again
        ApiClient retry;
        create.create(w, retry, action);
        QVERIFY(waitUntil([&] { return w.proxy.unanswered() == 0; }));
    }

    QCOMPARE(countOf(w, create), before + 1);
    QCOMPARE(action.unsettled(), 0);
    const QList<QByteArray> sent = w.proxy.idempotencyKeys("POST", path);
    QVERIFY(!sent.isEmpty());
    QCOMPARE(QSet<QByteArray>(sent.begin(), sent.end()).size(), 1); // the retry carried the first key
    QCOMPARE(keysKeptFor(w, create.resource).size(), 1);
}

// A create that was answered is done, and another action has keys of its own: the same body sent again by
// another action is another record the user asked for, whatever the first one's outcome.
void TestIdempotentCreates::aNewCreateOfTheSameBodyIsANewRow() {
    World w;
    const QList<CreateCase> all = creates();
    const CreateCase holiday =
        *std::find_if(all.begin(), all.end(), [](const CreateCase& each) { return each.resource == u"CM03_HOLIDAYS"; });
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
    const QStringList keys = keysKeptFor(w, links);
    QCOMPARE(keys.size(), 2);
    QVERIFY(keys[0] != keys[1]);
}

QTEST_GUILESS_MAIN(TestIdempotentCreates)
#include "tst_idempotent_creates.moc"
