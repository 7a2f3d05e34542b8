/*
 * Drives ApiClient against a local data service, a raw HTTP server that records what it receives
 * and a proxy that spoils answers, then checks results, error texts, the offline state and the
 * bytes sent. QtTest calls init before and cleanup after each test row, so preferences,
 * connectivity and service start afresh each time. Slots ending in _data fill the table for the
 * slot of the same name. Tests that need another endpoint call pointAt, which swaps the installed
 * settings before the request goes out.
 */
#include "core/api/api_client.h"
#include "core/api/general_exception.h"
#include "core/services/preferences_store.h"
#include "core/services/settings_service.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/failure_of.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fault_proxy.h"
#include "support/jpeg_data_url.h"
#include "support/raw_http_server.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <QTest>
#include <QUuid>

#include <chrono>

using Json = nlohmann::ordered_json;
using Kind = FakeConnectivityMonitor::Kind;

namespace {

// The row handed to the service at the start. Tests rely on its id 1 in paths such as
// VE01_VEHICLES/1 and look for "Furgone" to recognise the service's own answer.
const Json vehicleRow = {{"VE01_ID", 1},           {"VE01_ID_CM01", 4},
                         {"VE01_NAME", "Furgone"}, {"VE01_PLATE", "AB123CD"},
                         {"VE01_ISDELETED", 0},    {"VE01_POSITION", 1.0}};

} // namespace

class TestApiClient : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void acceptedStatuses_data();
    void acceptedStatuses();
    void timeoutClamp_data();
    void timeoutClamp();
    void timeoutSwitchesToLogicalOffline();
    void networkFailures_data();
    void networkFailures();
    void physicallyOfflineSendsNothing();
    void headersAndQueryEncodings();
    void nullRemoval();
    void createsCarryOneKeyUntilAnswered_data();
    void createsCarryOneKeyUntilAnswered();
    void whatSettlesACreate_data();
    void whatSettlesACreate();
    void answerCharsets_data();
    void answerCharsets();
    void imageUrls_data();
    void imageUrls();
    void clientsShareTheirConnections();
    void longAnswersArriveWhole_data();
    void longAnswersArriveWhole();

private:
    void pointAt(const QString& baseUrl);

    // Declared in the order init builds them. Members are destroyed in reverse, the same order
    // that cleanup uses, so the preferences never outlive the directory that holds their file.
    std::unique_ptr<TempStore> _dir;
    std::unique_ptr<PreferencesStore> _prefs;
    std::unique_ptr<FakeConnectivity> _connectivity;
    std::unique_ptr<TestDataService> _service;
};

void TestApiClient::init() {
    _dir = std::make_unique<TempStore>();
    _prefs = std::make_unique<PreferencesStore>(_dir->filePath("prefs.json"));
    PreferencesStore::setInstance(_prefs.get());
    // 1 is the lowest stored value that is used as it stands (0 gives 15, see timeoutClamp_data),
    // which keeps the timeout test short.
    _prefs->setInt("api_timeout_seconds", 1);
    _connectivity = std::make_unique<FakeConnectivity>();
    _service = std::make_unique<TestDataService>(Json{{"VE01", Json::array({vehicleRow})}});
    _service->installSettings();
}

void TestApiClient::cleanup() {
    _service.reset();
    _connectivity.reset();
    // The instance pointer does not own the store, so it is cleared before the store is destroyed
    // and cannot dangle.
    PreferencesStore::setInstance(nullptr);
    _prefs.reset();
    _dir.reset();
}

// Starts from the service's settings and changes only the data service address. The access key
// stays the service's own, which headersAndQueryEncodings counts on when it compares X-Api-Key.
void TestApiClient::pointAt(const QString& baseUrl) {
    InstallationSettings settings = _service->installationSettings();
    settings.dataServiceBase = baseUrl;
    InstallationSettings::setInstance(settings);
}

void TestApiClient::acceptedStatuses_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("injected"); // 0: the service's own answer
    QTest::addColumn<QString>("error");
    // The text an injected answer carries, with the status in place of %1. Errors of post, put and
    // the two image operations quote it after the status; those of get and delete end with the
    // status alone.
    const QString body = R"({"error":"Injected failure","status":%1})";
    QTest::newRow("get 200") << "get" << 0 << "";
    // A get accepts 200 only, so even another success code such as 201 is reported as an error.
    QTest::newRow("get 201") << "get" << 201 << "Exception: Errore nel caricare i dati da VE01_VEHICLES: 201";
    QTest::newRow("get 404") << "get" << 404 << "Exception: Errore nel caricare i dati da VE01_VEHICLES: 404";
    // A create's success without the created row leaves its outcome unknown (the injected answers hold no row).
    const QString unreadable = "Exception: Non è stato possibile leggere la risposta del servizio dati: i dati "
                               "potrebbero essere stati salvati. Puoi ripetere il salvataggio, non verrà creato un "
                               "doppione.";
    QTest::newRow("post 201") << "post" << 0 << "";
    QTest::newRow("post 200 without the row") << "post" << 200 << unreadable;
    QTest::newRow("post 204") << "post" << 204 << unreadable;
    QTest::newRow("post 500") << "post" << 500
                              << "Exception: Errore nell'inviare i dati a VE01_VEHICLES: 500 " + body.arg(500);
    QTest::newRow("put 200") << "put" << 0 << "";
    // A put is as strict as a get: 201 fails although the service answered with a success code.
    QTest::newRow("put 201") << "put" << 201
                             << "Exception: Errore nell'aggiornare i dati su VE01_VEHICLES/1: 201 " + body.arg(201);
    QTest::newRow("delete 204") << "delete" << 0 << "";
    // Both 200 and 204 count for a delete, while 201 in the next row does not.
    QTest::newRow("delete 200") << "delete" << 200 << "";
    QTest::newRow("delete 201") << "delete" << 201 << "Exception: Errore nell'eliminare i dati da VE01_VEHICLES/1: 201";
    QTest::newRow("postImage 201") << "postImage" << 0 << "";
    QTest::newRow("postImage 200 without the path") << "postImage" << 200 << unreadable;
    QTest::newRow("postImage 400") << "postImage" << 400
                                   << "Exception: Errore durante l'upload dell'immagine: 400 " + body.arg(400);
    QTest::newRow("deleteImage 204") << "deleteImage" << 0 << "";
    QTest::newRow("deleteImage 200") << "deleteImage" << 200 << "";
    QTest::newRow("deleteImage 201") << "deleteImage" << 201
                                     << "Exception: Errore durante l'eliminazione dell'immagine: 201 " + body.arg(201);
}

// Each row runs one operation and compares its failure text. An empty expected text means that the
// call must succeed.
void TestApiClient::acceptedStatuses() {
    QFETCH(QString, operation);
    QFETCH(int, injected);
    QFETCH(QString, error);
    ApiClient api;
    if (operation.endsWith("Image")) {
        // A picture to remove, uploaded beforehand.
        Json upload = {{"path", "/images/vehicles/"},
                       {"filename", "1.jpg"},
                       {"base64_image", jpegDataUrl()},
                       {"maxWidth", 500},
                       {"forceType", "jpg"}};
        // Has to happen before the fault is injected below, or this preparing upload would be
        // refused as well.
        if (operation == "deleteImage")
            awaitTask(api.postImage(upload));
    }
    // 0 injects nothing and lets the service answer. The fault is tied to a resource, so image
    // operations need it on IMAGES and the others on VE01_VEHICLES.
    if (injected)
        _service->faults().failWith(operation.endsWith("Image") ? "IMAGES" : "VE01_VEHICLES", injected);

    QString failure;
    if (operation == "get") {
        failure = failureOf(api.get("VE01_VEHICLES"));
    } else if (operation == "post") {
        Json body = {{"VE01_ID_CM01", 4}, {"VE01_NAME", "Gru"}};
        failure = failureOf(api.post("VE01_VEHICLES", body));
    } else if (operation == "put") {
        Json body = vehicleRow;
        body["VE01_NAME"] = "Furgone grande";
        failure = failureOf(api.put("VE01_VEHICLES/1", body));
    } else if (operation == "delete") {
        failure = failureOf(api.delete_("VE01_VEHICLES/1"));
    } else if (operation == "postImage") {
        Json body = {{"path", "/images/vehicles/"},
                     {"filename", "2.jpg"},
                     {"base64_image", jpegDataUrl()},
                     {"maxWidth", 500},
                     {"forceType", "jpg"}};
        failure = failureOf(api.postImage(body));
    } else {
        failure = failureOf(api.deleteImage(Json{{"filePath", "/images/vehicles/1.jpg"}}));
    }
    QCOMPARE(failure, error);
    // A refused status is an answer: the app stays online.
    QVERIFY(!_connectivity->service().isOffline());
}

// Values from 1 to 60 are used as they are and larger ones are cut to 60. Zero and negative values
// are not raised to 1 but replaced by the default of 15.
void TestApiClient::timeoutClamp_data() {
    QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
    QTest::addColumn<int>("seconds");
    QTest::newRow("unset") << QVariant() << 15;
    QTest::newRow("0") << QVariant(qint64(0)) << 15;
    QTest::newRow("-5") << QVariant(qint64(-5)) << 15;
    QTest::newRow("1") << QVariant(qint64(1)) << 1;
    QTest::newRow("30") << QVariant(qint64(30)) << 30;
    QTest::newRow("60") << QVariant(qint64(60)) << 60;
    QTest::newRow("61") << QVariant(qint64(61)) << 60;
    QTest::newRow("600") << QVariant(qint64(600)) << 60;
    // A number stored as text is not converted: "20" gives the default 15, not 20.
    QTest::newRow("text") << QVariant(QString("20")) << 15;
}

void TestApiClient::timeoutClamp() {
    QFETCH(QVariant, stored);
    QFETCH(int, seconds);
    // init has stored 1 under this key. Without the removal the "unset" row would read 1 instead
    // of 15.
    _prefs->remove("api_timeout_seconds");
    // Each value goes in through the setter of its own type, so the store really holds a text in
    // the "text" row. An invalid variant leaves the key absent.
    if (stored.typeId() == QMetaType::QString)
        _prefs->setString("api_timeout_seconds", stored.toString());
    else if (stored.isValid())
        _prefs->setInt("api_timeout_seconds", stored.toLongLong());
    QCOMPARE(awaitTask(ApiClient::requestTimeout()).count(), seconds);
}

void TestApiClient::timeoutSwitchesToLogicalOffline() {
    // The stall of 1300 ms outlasts the one-second timeout from init, so the client gives up about
    // 300 ms before the answer would come.
    _service->faults().stall("VE01_VEHICLES", 1300);
    ApiClient api;
    ConsoleCapture console;
    QCOMPARE(failureOf(api.get("VE01_VEHICLES")),
             QString("Exception: Connessione lenta o assente. Riprova più tardi."));
    // One timeout makes one switch, so each message must appear exactly once.
    QCOMPARE(console.count("API Timeout: switching to Logical Offline Mode"), 1);
    QCOMPARE(console.count("Setting logical offline to true"), 1);
    QVERIFY(_connectivity->service().isLogicallyOffline());

    // From now on nothing reaches the service, whatever the operation.
    const int before = _service->requestCount();
    const QString refusal = "SocketException: App is in Offline Mode";
    // One body serves all the writes, even postImage, which it does not fit: the refusal comes
    // before the content matters.
    Json body = {{"VE01_NAME", "Gru"}, {"VE01_NOTE", nullptr}};
    QCOMPARE(failureOf(api.get("CM01_COMPANY/4")), refusal);
    QCOMPARE(failureOf(api.post("VE01_VEHICLES", body)), refusal);
    QCOMPARE(failureOf(api.put("VE01_VEHICLES/1", body)), refusal);
    QCOMPARE(failureOf(api.delete_("VE01_VEHICLES/1")), refusal);
    QCOMPARE(failureOf(api.postImage(body)), refusal);
    QCOMPARE(failureOf(api.deleteImage(Json{{"filePath", "/images/vehicles/1.jpg"}})), refusal);
    QCOMPARE(_service->requestCount(), before);

    // Both steps are needed. With the flag still set the next get would be refused without being
    // sent, and with the stall still in place it would time out again.
    _connectivity->service().resetLogicalOffline();
    _service->faults().clear();
    QCOMPARE(failureOf(api.get("VE01_VEHICLES")), QString());
}

// A dropped connection and a stopped service give the same text and switch the app to logical
// offline. A 500 is an answer, so it fails the read but leaves the app online.
void TestApiClient::networkFailures_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("offline");
    const QString unreachable = "Exception: Impossibile raggiungere il server. Verifica la connessione internet.";
    QTest::newRow("connection dropped") << "drop" << unreachable << true;
    QTest::newRow("service stopped") << "stop" << unreachable << true;
    QTest::newRow("server error") << "500"
                                  << "Exception: Errore nel caricare i dati da VE01_VEHICLES: 500" << false;
}

void TestApiClient::networkFailures() {
    QFETCH(QString, fault);
    QFETCH(QString, error);
    QFETCH(bool, offline);
    // Fault names other than "drop" and "stop" are read as a status, so "500" injects 500.
    if (fault == "drop")
        _service->faults().dropConnection("VE01_VEHICLES");
    else if (fault == "stop")
        _service->stop();
    else
        _service->faults().failWith("VE01_VEHICLES", fault.toInt());
    ApiClient api;
    ConsoleCapture console;
    QCOMPARE(failureOf(api.get("VE01_VEHICLES")), error);
    QCOMPARE(_connectivity->service().isLogicallyOffline(), offline);
    // Losing the connection also sets the logical flag, but by another path than the timeout, so
    // the timeout message must not appear.
    QCOMPARE(console.count("API Timeout: switching to Logical Offline Mode"), 0);
}

void TestApiClient::physicallyOfflineSendsNothing() {
    // A VPN reported with no other kind of connection beside it counts as being offline.
    _connectivity->monitor().report({Kind::Vpn});
    ApiClient api;
    QCOMPARE(failureOf(api.get("VE01_VEHICLES")), QString("SocketException: App is in Offline Mode"));
    QCOMPARE(_service->requestCount(), 0);
    // The refusal does not touch the logical flag.
    QVERIFY(!_connectivity->service().isLogicallyOffline());
}

void TestApiClient::headersAndQueryEncodings() {
    RawHttpServer capture;
    capture.answerAll({200, "application/json", "[]"});
    pointAt(capture.baseUrl());
    ApiClient api;
    // A query written into the path keeps its punctuation: only the spaces change, to %20, while
    // commas stay as they are.
    awaitTask(api.get("CM03_HOLIDAYS?CM03_ID_CM01=4&order_by=CM03_MONTH ASC, CM03_DAY ASC"));
    // Parameters given separately replace the query in the path, so dropped=1 never goes out. They
    // are encoded as form data: a space becomes + and a comma becomes %2C.
    awaitTask(api.get("CM03_HOLIDAYS?dropped=1",
                      ApiClient::QueryParameters{{"CM03_ID_CM01", 4}, {"order_by", "CM03_MONTH ASC, CM03_DAY ASC"}}));
    // Colons in a path query also stay as they are, so 00:00:00 arrives unchanged.
    awaitTask(api.get("EN01_ENGAGEMENTS?EN01_DATE_INI_between=2024-01-01 00:00:00,2024-01-31 23:59:59"));
    // The value holds characters that would break a query. The & goes out as %26 and cannot start
    // a new parameter, the / as %2F, and è as its two UTF-8 bytes, %C3%A8.
    awaitTask(api.get("X", ApiClient::QueryParameters{{"name", "Caffè & Co/1"}}));
    // QCOMPARE leaves the test on a mismatch, so this count also guards the indexing below.
    QCOMPARE(capture.requests().size(), 4);
    const auto& requests = capture.requests();
    QCOMPARE(requests[0].target,
             QByteArray("/api-new/v1/CM03_HOLIDAYS?CM03_ID_CM01=4&order_by=CM03_MONTH%20ASC,%20CM03_DAY%20ASC"));
    QCOMPARE(requests[1].target,
             QByteArray("/api-new/v1/CM03_HOLIDAYS?CM03_ID_CM01=4&order_by=CM03_MONTH+ASC%2C+CM03_DAY+ASC"));
    QCOMPARE(
        requests[2].target,
        QByteArray("/api-new/v1/EN01_ENGAGEMENTS?EN01_DATE_INI_between=2024-01-01%2000:00:00,2024-01-31%2023:59:59"));
    QCOMPARE(requests[3].target, QByteArray("/api-new/v1/X?name=Caff%C3%A8+%26+Co%2F1"));
    // Every get carries the JSON content type and the access key, even though it has no body.
    for (const auto& request : requests) {
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
        QCOMPARE(request.header("X-Api-Key"), _service->accessKey().toUtf8());
        QVERIFY(request.body.isEmpty());
    }
}

void TestApiClient::nullRemoval() {
    RawHttpServer capture;
    // The answered row has only an id and does not repeat the sent fields. That is enough for the
    // create to succeed.
    capture.answerAll({201, "application/json", R"({"VE01_ID":5})"});
    pointAt(capture.baseUrl());
    ApiClient api;
    Json body = {{"B_FIRST", 1}, {"A_SECOND", nullptr}, {"C_THIRD", "x"}};
    awaitTask(api.post("VE01_VEHICLES", body));
    // Only the null entry is dropped; the others go out in the order they were added.
    QCOMPARE(capture.requests().at(0).body, QByteArray(R"({"B_FIRST":1,"C_THIRD":"x"})"));
    QCOMPARE(body, (Json{{"B_FIRST", 1}, {"C_THIRD", "x"}})); // the caller's own map lost the null

    capture.answerAll({204, "application/json", ""});
    // Unlike post, deleteImage sends its body as given: "extra":null reaches the server.
    awaitTask(api.deleteImage(Json{{"filePath", "/images/vehicles/7.jpg"}, {"extra", nullptr}}));
    // The recorded requests were not cleared, so the post is still at 0 and the removal is at 1.
    const auto& removal = capture.requests().at(1);
    QCOMPARE(removal.method, QByteArray("DELETE"));
    QCOMPARE(removal.target, QByteArray("/api-new/v1/IMAGES"));
    QCOMPARE(removal.body, QByteArray(R"({"filePath":"/images/vehicles/7.jpg","extra":null})"));
}

void TestApiClient::createsCarryOneKeyUntilAnswered_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("times"); // -1: every POST
    QTest::addColumn<int>("ms");
    // The fault has to hit every time here. If it struck once, a resend by Qt could be answered
    // and the create would no longer count as lost.
    QTest::newRow("connection dropped after the request, every time")
        << int(FaultProxy::Kind::dropAfterForwarding) << -1 << 0;
    // 1500 ms is five times the 300 ms that the test gives the client, so the client has given up
    // long before the answer is let through.
    QTest::newRow("answer too late") << int(FaultProxy::Kind::delayAnswer) << 1 << 1500;
    // Here the create reaches the service after the client gave up, so it may be stored although
    // the caller saw a failure. This is why the key must outlive the timeout.
    QTest::newRow("request too late") << int(FaultProxy::Kind::delayRequest) << 1 << 1500;
    QTest::newRow("answer cut short, every time") << int(FaultProxy::Kind::truncateAnswer) << -1 << 0;
}

// Every create goes out with a key of its own; one whose outcome the client never learnt keeps its key for the
// retry of the same body, Qt's own resends included, until the service has answered it.
void TestApiClient::createsCarryOneKeyUntilAnswered() {
    QFETCH(int, kind);
    QFETCH(int, times);
    QFETCH(int, ms);
    RawHttpServer capture;
    capture.answerAll({200, "application/json", R"({"CM03_ID":1})"});
    // Stands between the client and the recording server, so a create can be recorded there while
    // its answer is spoiled on the way back.
    FaultProxy proxy("127.0.0.1", QUrl(capture.baseUrl()).port());
    pointAt(proxy.baseUrl());
    // Lists the keys in order of arrival. A request without the header adds an empty entry, so one
    // get gives a list holding a single empty array.
    const auto keysOf = [&](const QByteArray& method) {
        QByteArrayList keys;
        for (const auto& request : capture.requests())
            if (request.method == method)
                keys << request.header(ApiClient::idempotencyHeader);
        return keys;
    };

    ApiClient api;
    Json first = {{"CM03_NAME", "Natale"}};
    awaitTask(api.post("CM03_HOLIDAYS", first));
    awaitTask(api.post("CM03_HOLIDAYS", first));
    awaitTask(api.get("CM03_HOLIDAYS"));
    Json changed = {{"CM03_NAME", "Nuovo"}};
    awaitTask(api.put("CM03_HOLIDAYS/1", changed));
    const QByteArrayList answered = keysOf("POST");
    QCOMPARE(answered.size(), 2);
    // fromString gives a null QUuid for text that it cannot parse, so this checks that the key is
    // a well-formed UUID.
    QVERIFY(!QUuid::fromString(QString::fromLatin1(answered[0])).isNull());
    QVERIFY2(answered[0] != answered[1], "an answered create is done: the same body again is a new one");
    QCOMPARE(keysOf("GET"), QByteArrayList{QByteArray()});
    QCOMPARE(keysOf("PUT"), QByteArrayList{QByteArray()});
    // Forgets the answered creates, so that the first POST key listed later is that of the lost
    // create.
    capture.clearRequests();

    proxy.add({FaultProxy::Kind(kind), "POST", "/api-new/v1/CM03_HOLIDAYS", ms, 20, times});
    api.setRequestTimeout(std::chrono::milliseconds(300));
    // Groups the creates of one action. Passed to post again with the same body, it supplies the
    // key kept for it; unsettled() counts the creates whose outcome is still unknown.
    const CreateKeys action;
    Json lost = {{"CM03_NAME", "Santo Stefano"}};
    QVERIFY(!failureOf(api.post("CM03_HOLIDAYS", lost, action)).isEmpty());
    // In the late rows the client gives up while the proxy still holds the exchange. Waiting for
    // it to finish keeps a late request from being recorded after the posts below, which would
    // upset the first and last keys compared at the end.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.unanswered(), 0, 30000);
    QCOMPARE(action.unsettled(), 1);

    proxy.clear();
    // A timeout or lost connection has set the logical flag, and while it is set the following
    // posts would be refused without being sent.
    _connectivity->service().resetLogicalOffline();
    api.setRequestTimeout(std::nullopt);
    // Another body in the same action gets its own key and, once answered, leaves the lost create
    // unsettled: the count stays at 1.
    Json other = {{"CM03_NAME", "Epifania"}};
    awaitTask(api.post("CM03_HOLIDAYS", other, action));
    Json sameBodyElsewhere = {{"CM03_NAME", "Santo Stefano"}};
    awaitTask(api.post("CM03_HOLIDAYS", sameBodyElsewhere)); // another action
    QCOMPARE(action.unsettled(), 1);
    // A new object with equal content finds the kept key, since the match goes by the body and not
    // by the object.
    Json retried = {{"CM03_NAME", "Santo Stefano"}};
    awaitTask(api.post("CM03_HOLIDAYS", retried, action));
    QCOMPARE(action.unsettled(), 0);

    const QByteArrayList keys = keysOf("POST");
    QVERIFY(keys.size() >= 3);
    const QByteArray lostKey = keys.first();
    // Every sending of the lost create, Qt's resends and the action's retry, under one key; the other body and the
    // other action's create of the same body under their own.
    QCOMPARE(keys.last(), lostKey);
    // Two of the keys belong to the other body and to the other action; the rest are the lost
    // create's. With no resend by Qt there are 4 keys, 2 of them lostKey, and each resend adds one
    // to both sides.
    QCOMPARE(keys.count(lostKey), keys.size() - 2);
    QVERIFY(!answered.contains(lostKey));
}

void TestApiClient::whatSettlesACreate_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("settled");
    // A row with just the id is enough. If it also repeats sent fields they must agree: "Pasqua"
    // below does not settle a create that sent "Natale".
    QTest::newRow("201 with the row") << 201 << QByteArray("application/json") << QByteArray(R"({"CM03_ID":4})")
                                      << true;
    QTest::newRow("200 with the row") << 200 << QByteArray("application/json")
                                      << QByteArray(R"({"CM03_ID":4,"CM03_NAME":"Natale"})") << true;
    // Only the row tells what was stored (CreatedRow has the rules).
    QTest::newRow("200 with the new id alone") << 200 << QByteArray("application/json") << QByteArray("4") << false;
    QTest::newRow("200 without the row") << 200 << QByteArray("application/json") << QByteArray(R"({"result":"ok"})")
                                         << false;
    QTest::newRow("201 with another row")
        << 201 << QByteArray("application/json") << QByteArray(R"({"CM03_ID":4,"CM03_NAME":"Pasqua"})") << false;
    // 400 and 422 refuse the create, so its outcome is known and the key is dropped. After 500 or
    // 503 it may or may not have been stored, so the key is kept.
    QTest::newRow("400") << 400 << QByteArray("application/json") << QByteArray(R"({"error":"no"})") << true;
    QTest::newRow("422") << 422 << QByteArray("application/json") << QByteArray(R"({"error":"key"})") << true;
    QTest::newRow("500") << 500 << QByteArray("application/json") << QByteArray(R"({"error":"x"})") << false;
    QTest::newRow("503") << 503 << QByteArray("text/plain") << QByteArray("busy") << false;
    // A success status alone proves nothing: this page, the plain text and the empty body hold no
    // row, so the create stays open.
    QTest::newRow("200 HTML page") << 200 << QByteArray("text/html") << QByteArray("<html></html>") << false;
    QTest::newRow("200 not JSON") << 200 << QByteArray("application/json") << QByteArray("salvato") << false;
    QTest::newRow("200 empty") << 200 << QByteArray("application/json") << QByteArray() << false;
}

// Only an answer that says what became of the create drops its key; the next attempt of the same action goes out
// under the kept one.
void TestApiClient::whatSettlesACreate() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, settled);
    RawHttpServer capture;
    capture.answerAll({status, contentType, body});
    pointAt(capture.baseUrl());
    ApiClient api;
    const CreateKeys action;
    Json holiday = {{"CM03_NAME", "Natale"}};
    // The text is ignored because the rows mix successes and failures; only the fate of the key
    // matters here.
    failureOf(api.post("CM03_HOLIDAYS", holiday, action));
    QCOMPARE(action.unsettled(), settled ? 0 : 1);
    failureOf(api.post("CM03_HOLIDAYS", holiday, action));
    const QByteArray first = capture.requests().at(0).header(ApiClient::idempotencyHeader);
    // Needs a second recorded request, so none of these answers may switch the app offline: the
    // second post would then never be sent.
    const QByteArray second = capture.requests().at(1).header(ApiClient::idempotencyHeader);
    // A settled create gives up its key, so the repeat has a new one: after 400 the two differ,
    // after 500 they are equal.
    QCOMPARE(first == second, !settled);
}

void TestApiClient::answerCharsets_data() {
    QTest::addColumn<QByteArray>("contentType"); // empty: no header
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text"); // empty: the read fails
    // The expected text is è inside its JSON quotes, as the client returns the answer undecoded
    // from JSON.
    const QString e = QString::fromUtf8("\"è\"");
    QTest::newRow("json without charset is UTF-8") << QByteArray("application/json") << QByteArray("\"\xc3\xa8\"") << e;
    QTest::newRow("named utf-8") << QByteArray("text/plain; charset=utf-8") << QByteArray("\"\xc3\xa8\"") << e;
    QTest::newRow("quoted UTF8") << QByteArray("application/json; charset=\"UTF8\"") << QByteArray("\"\xc3\xa8\"") << e;
    // In Latin-1 è is the single byte E8, while the UTF-8 rows above send it as C3 A8.
    QTest::newRow("named latin1") << QByteArray("application/json; charset=latin1") << QByteArray("\"\xe8\"") << e;
    QTest::newRow("named ISO-8859-1") << QByteArray("text/html;charset=ISO-8859-1") << QByteArray("\"\xe8\"") << e;
    QTest::newRow("us-ascii") << QByteArray("text/plain; charset=us-ascii") << QByteArray("\"a\"") << "\"a\"";
    // Without a header each byte becomes one character, so the UTF-8 pair C3 A8 reads as the two
    // characters Ã and ¨.
    QTest::newRow("no header is latin1") << QByteArray() << QByteArray("\"\xc3\xa8\"") << QString::fromUtf8("\"Ã¨\"");
    QTest::newRow("other charset is latin1")
        << QByteArray("text/plain; charset=windows-1252") << QByteArray("\"\xe8\"") << e;
    // E8 opens a three-byte sequence in UTF-8, but a quote follows instead of a continuation byte.
    QTest::newRow("bad UTF-8 fails") << QByteArray("application/json") << QByteArray("\"\xe8\"") << QString();
    QTest::newRow("8-bit in ascii fails")
        << QByteArray("text/plain; charset=US-ASCII") << QByteArray("\"\xe8\"") << QString();
    // These four bytes are U+1F690, which lies beyond 16 bits and takes two units in a QString.
    QTest::newRow("four-byte UTF-8") << QByteArray("application/json") << QByteArray("\"\xf0\x9f\x9a\x90\"")
                                     << QString::fromUtf8("\"\xf0\x9f\x9a\x90\"");
    QTest::newRow("a leading byte-order mark is dropped")
        << QByteArray("application/json") << QByteArray("\xef\xbb\xbf[1]") << QStringLiteral("[1]");
    // C0 AF would spell "/" (2F) in two bytes, but UTF-8 allows only the shortest form.
    QTest::newRow("overlong form fails") << QByteArray("application/json") << QByteArray("\"\xc0\xaf\"") << QString();
    // ED A0 80 works out as U+D800, a surrogate, which UTF-8 may not encode.
    QTest::newRow("surrogate fails") << QByteArray("application/json") << QByteArray("\"\xed\xa0\x80\"") << QString();
    // F4 90 80 80 works out as U+110000, the first value past the end of Unicode.
    QTest::newRow("past U+10FFFF fails") << QByteArray("application/json") << QByteArray("\"\xf4\x90\x80\x80\"")
                                         << QString();
    // E2 announces three bytes and the body ends after two, so the end of the input has to be
    // checked as well.
    QTest::newRow("cut sequence fails") << QByteArray("application/json") << QByteArray("\"\xe2\x82") << QString();
}

void TestApiClient::answerCharsets() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    RawHttpServer capture;
    // The last value tells the server to leave out the Content-Type header, rather than send an
    // empty one.
    capture.answerAll({200, contentType, body, contentType.isEmpty()});
    pointAt(capture.baseUrl());
    ApiClient api;
    // The bytes read decides as the text read does and gives the same text as UTF-8.
    if (text.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(GeneralException, awaitTask(api.get("CM01_COMPANY/1")));
        QVERIFY_THROWS_EXCEPTION(GeneralException, awaitTask(api.getBytes("CM01_COMPANY/1")));
        // A body that cannot be decoded is still an answer, so the app must not go offline.
        QVERIFY(!_connectivity->service().isOffline());
    } else {
        QCOMPARE(awaitTask(api.get("CM01_COMPANY/1")), text);
        // getBytes converts and does not just pass the body on: in the Latin-1 row E8 arrives and
        // the caller gets C3 A8.
        QCOMPARE(awaitTask(api.getBytes("CM01_COMPANY/1")), text.toUtf8());
    }
}

// The clients of one operation after the other keep one connection to the service open between them; one the
// service closed meanwhile is opened again.
void TestApiClient::clientsShareTheirConnections() {
    // Each call creates and destroys its own client, so a connection that stays open cannot depend
    // on one client's lifetime.
    const auto read = [] {
        ApiClient api;
        QVERIFY(awaitTask(api.get("VE01_VEHICLES")).contains("Furgone"));
    };
    for (int i = 0; i < 3; ++i)
        read();
    // Waits a little before counting. Exactly 1 rules out both a connection per client and one
    // that closes together with its client.
    QTest::qWait(200);
    QCOMPARE(_service->service().openConnections(), 1);

    _service->stop();
    // The settings are not touched, so the following read expects the service at the same address
    // as before.
    _service->restart();
    QCOMPARE(_service->service().openConnections(), 0);
    read();
    QCOMPARE(_service->service().openConnections(), 1);
}

// The body is read piece by piece as it arrives; however the answer says where it ends, the caller gets it whole, and
// a length that the answer announces but does not bring fails the read without taking that much memory.
void TestApiClient::longAnswersArriveWhole_data() {
    QTest::addColumn<QByteArray>("head"); // the status line and headers, up to the blank line
    QTest::addColumn<QByteArray>("body"); // as sent
    QTest::addColumn<QByteArray>("read"); // what the caller gets; empty: the read fails
    QByteArray rows = "[";
    // Adds rows until the array passes 6,000,000 bytes. The comma goes before every row but the
    // first, which keeps the whole valid JSON.
    for (int i = 0; rows.size() < 6'000'000; ++i)
        rows += (i ? "," : "") + QByteArray(R"({"VE01_ID":)") + QByteArray::number(i) + R"(,"VE01_NOTE":"è nota"})";
    rows += ']';
    const QByteArray status = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const QByteArray length = "Content-Length: " + QByteArray::number(rows.size()) + "\r\n";
    QByteArray chunked;
    // Cuts by bytes, so a chunk may end inside a row or even inside the two bytes of è. Each size
    // is written in hexadecimal, as chunked encoding requires: 70,000 becomes 11170. The last
    // piece may be shorter.
    for (qsizetype at = 0; at < rows.size(); at += 70'000) {
        const QByteArray piece = rows.mid(at, 70'000);
        chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    // A chunk of size zero marks the end of the body.
    chunked += "0\r\n\r\n";
    QTest::newRow("announced length") << status + length + "Connection: close\r\n\r\n" << rows << rows;
    QTest::newRow("chunked") << status + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" << chunked << rows;
    // With neither a length nor chunks, the closing connection is the only sign that the body is
    // complete.
    QTest::newRow("until the connection closes") << status + "Connection: close\r\n\r\n" << rows << rows;
    // Here an empty result is a success. The test tells it from a failing row by the body, which
    // is empty too.
    QTest::newRow("an empty body") << status + "Content-Length: 0\r\nConnection: close\r\n\r\n"
                                   << QByteArray() << QByteArray();
    // The service's own answer, behind a redirect whose body is not the answer's.
    QTest::newRow("redirected") << QByteArray("HTTP/1.1 307 Temporary Redirect\r\nLocation: {service}/api-new/v1/"
                                              "VE01_VEHICLES\r\nContent-Length: 5\r\nConnection: close\r\n\r\n")
                                << QByteArray("moved") << QByteArray("{service}");
    // Announces 900,000,000,000 bytes and brings 100,000, so the read must fail instead of
    // returning the part that came.
    QTest::newRow("a length far beyond what comes")
        << status + "Content-Length: 900000000000\r\nConnection: close\r\n\r\n"
        << rows.left(100'000) << QByteArray();
}

void TestApiClient::longAnswersArriveWhole() {
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, read);
    ApiClient api;
    // The table is filled without access to the service's answer, so it is read directly here
    // first. The redirected read must then give the same bytes.
    if (read == "{service}") {
        pointAt(_service->baseUrl());
        read = awaitTask(api.getBytes("VE01_VEHICLES"));
        QVERIFY(read.contains("Furgone"));
    }
    FaultProxy proxy("127.0.0.1", _service->port());
    FaultProxy::Fault fault;
    fault.kind = FaultProxy::Kind::replaceAnswer;
    // Puts the running service's address into the redirect's Location; a head without the
    // placeholder stays unchanged.
    fault.answer = head.replace("{service}", _service->baseUrl().toUtf8()) + body;
    proxy.add(fault);
    // The same client is used before and after this call, so the new address must take effect with
    // the next request and not only for new clients.
    pointAt(proxy.baseUrl());
    // An empty expectation means failure only if a body was sent. The "an empty body" row has
    // neither and goes on to the comparison below.
    if (read.isEmpty() && !body.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(GeneralException, awaitTask(api.getBytes("VE01_VEHICLES")));
        return;
    }
    const QByteArray got = awaitTask(api.getBytes("VE01_VEHICLES"));
    // Comparing the sizes first makes a cut answer show up as two plain numbers, before the
    // contents of several megabytes are compared.
    QCOMPARE(got.size(), read.size());
    QVERIFY(got == read);
}

void TestApiClient::imageUrls_data() {
    QTest::addColumn<std::optional<QString>>("extension");
    QTest::addColumn<std::optional<QDateTime>>("updatedAt");
    QTest::addColumn<QString>("suffix"); // after the image-store base; empty: the empty address
    // 10:00:00.789 UTC on this day is 1709287200789 ms since 1970, the v value expected below. The
    // 789 shows that milliseconds are kept.
    const QDateTime utc(QDate(2024, 3, 1), QTime(10, 0, 0, 789), Qt::UTC);
    QTest::newRow("no extension") << std::optional<QString>() << std::optional<QDateTime>() << "";
    // An empty extension counts like a missing one: the address is empty even though a change date
    // is given.
    QTest::newRow("empty extension") << std::optional<QString>("") << std::optional<QDateTime>(utc) << "";
    QTest::newRow("jpg") << std::optional<QString>("jpg") << std::optional<QDateTime>() << "/images/vehicles/7.jpg";
    QTest::newRow("utc change date") << std::optional<QString>("jpg") << std::optional<QDateTime>(utc)
                                     << "/images/vehicles/7.jpg?v=1709287200789";
    // The same instant in local time must give the same v, so the address does not depend on the
    // machine's time zone.
    QTest::newRow("same moment, local") << std::optional<QString>("png") << std::optional<QDateTime>(utc.toLocalTime())
                                        << "/images/vehicles/7.png?v=1709287200789";
}

void TestApiClient::imageUrls() {
    QFETCH(std::optional<QString>, extension);
    QFETCH(std::optional<QDateTime>, updatedAt);
    QFETCH(QString, suffix);
    const QString url = ApiClient::getImageUrl("vehicles/7", extension, updatedAt);
    // Without an extension the whole address is empty, not just the part after the image-store
    // base.
    QCOMPARE(url, suffix.isEmpty() ? QString() : InstallationSettings::instance().imageStoreBase + suffix);
}

// Runs the tests under a QCoreApplication, which supplies the event loop for the network calls
// without a GUI. The .moc file is included because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
