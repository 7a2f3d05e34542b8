/*
 * Drives the holiday client over real HTTP against a local server and checks the parsed lists or
 * the exception it ends with. A test registers status, content type and body for a path, builds
 * the service, and runs its task to the end through awaitTask. init() must come first: it puts the
 * server's address into the process-wide InstallationSettings, which is how the client finds it.
 * Failures fall into two kinds: an HTTP answer that is refused or malformed gives
 * GeneralException, and no answer at all gives SocketException.
 */
#include "core/api/general_exception.h"
#include "core/api/socket_exception.h"
#include "core/services/installation_settings.h"
#include "core/services/nager_date_service.h"
#include "support/await_task.h"
#include "support/fake_connectivity_monitor.h"
#include "support/raw_http_server.h"

#include <QTest>

// The public-holiday service cannot be reached here: a local server speaks its two paths.
class TestNagerDateService : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot by its name before each test, so it is not a test itself.
    void init();
    void holidaysOfAYear();
    void countries();
    void refusedStatusFails();
    void unreachableServiceFailsAsSocketException();
    void wrongKindFailsTheWholeRead();
    void offlineStillCallsTheService();

private:
    // Replaced before each test, so canned answers and recorded requests do not pass from one test
    // to the next.
    std::unique_ptr<RawHttpServer> _server;
};

// The server has to exist before the settings are filled, because its base URL is taken from the
// running server.
void TestNagerDateService::init() {
    _server = std::make_unique<RawHttpServer>();
    InstallationSettings settings;
    settings.holidayBase = _server->baseUrl();
    InstallationSettings::setInstance(settings);
}

void TestNagerDateService::holidaysOfAYear() {
    // Year and country become the last two parts of the path. The second entry leaves out
    // localName. The last piece is an ordinary literal, since a raw one would keep \xc3\xa8 as
    // typed characters instead of the two UTF-8 bytes of è.
    _server->answer("/api/v3/PublicHolidays/2025/IT",
                    {200, "application/json; charset=utf-8",
                     R"([{"date":"2025-04-25","localName":"Festa della Liberazione","name":"Liberation Day",)"
                     R"("countryCode":"IT","fixed":true,"global":false,"counties":null,"types":["Public"]},)"
                     R"({"date":"2025-08-15","name":"Assumption Day"},)"
                     "{\"date\":\"2025-12-08\",\"localName\":\"Immacolata Concezione\xc3\xa8\",\"name\":\"Immaculate "
                     "Conception\"}]"});
    NagerDateService service;
    const auto holidays = awaitTask(service.getPublicHolidays(2025, "IT"));
    QCOMPARE(holidays.size(), 3);
    QCOMPARE(holidays[0].date, QString("2025-04-25"));
    QCOMPARE(holidays[0].localName, QString("Festa della Liberazione"));
    QCOMPARE(holidays[0].name, QString("Liberation Day"));
    // A null QString equals an empty one, so this holds whether the client leaves the field null
    // or empty.
    QCOMPARE(holidays[1].localName, QString()); // absent
    QCOMPARE(holidays[2].localName, QString::fromUtf8("Immacolata Concezioneè"));
    const auto& request = _server->requests().last();
    QCOMPARE(request.method, QByteArray("GET"));
    QVERIFY(request.header("X-Api-Key").isEmpty());
}

void TestNagerDateService::countries() {
    _server->answer("/api/v3/AvailableCountries",
                    {200, "application/json", R"([{"countryCode":"IT","name":"Italy"},{"countryCode":"SM"}])"});
    NagerDateService service;
    const auto countries = awaitTask(service.getAvailableCountries());
    QCOMPARE(countries.size(), 2);
    QCOMPARE(countries[0].countryCode, QString("IT"));
    QCOMPARE(countries[0].name, QString("Italy"));
    // An entry without a name stays in the list; only its name is empty.
    QCOMPARE(countries[1].name, QString());
}

void TestNagerDateService::refusedStatusFails() {
    NagerDateService service;
    try {
        // No answer was registered for XX, and the server's 404 for it ends up in the message.
        awaitTask(service.getPublicHolidays(2025, "XX"));
        // Without this line a call that returned normally would let the test pass.
        QFAIL("an unknown country must fail");
    } catch (const GeneralException& error) {
        QCOMPARE(error.toString(), QString("Exception: Failed to load holidays: 404"));
    }
    // The body is valid JSON but not a list, so the expected text with 503 shows that the status
    // decides before the content does.
    _server->answer("/api/v3/AvailableCountries", {503, "application/json", "{}"});
    try {
        awaitTask(service.getAvailableCountries());
        QFAIL("a refused status must fail");
    } catch (const GeneralException& error) {
        QCOMPARE(error.message(), QString("Failed to load countries: 503"));
    }
}

void TestNagerDateService::unreachableServiceFailsAsSocketException() {
    // No HTTP answer at all: the failure is the socket's, in its own words.
    _server.reset();
    NagerDateService service;
    try {
        awaitTask(service.getPublicHolidays(2025, "IT", std::chrono::seconds(30)));
        QFAIL("a service that is not there must fail");
    } catch (const SocketException& error) {
        // The wording comes from the system and differs between machines, so only its presence and
        // the prefix added by toString() are checked.
        QVERIFY(!error.message().isEmpty());
        QCOMPARE(error.toString(), QStringLiteral("SocketException: ") + error.message());
    }
}

void TestNagerDateService::wrongKindFailsTheWholeRead() {
    NagerDateService service;
    // The first entry alone would be fine. The text "yes" in a boolean field of the second must
    // fail the read, not just drop that entry.
    _server->answer("/api/v3/PublicHolidays/2025/IT",
                    {200, "application/json", R"([{"date":"2025-01-01"},{"global":"yes"}])"});
    QVERIFY_THROWS_EXCEPTION(GeneralException, awaitTask(service.getPublicHolidays(2025, "IT")));
    // Answering the same path again replaces the earlier answer; now a single object stands where
    // a list is expected.
    _server->answer("/api/v3/PublicHolidays/2025/IT", {200, "application/json", R"({"date":"2025-01-01"})"});
    QVERIFY_THROWS_EXCEPTION(GeneralException, awaitTask(service.getPublicHolidays(2025, "IT")));
    // A number is not turned into text: 39 fails, while a field that is absent is accepted, as in
    // countries().
    _server->answer("/api/v3/AvailableCountries", {200, "application/json", R"([{"countryCode":39}])"});
    QVERIFY_THROWS_EXCEPTION(GeneralException, awaitTask(service.getAvailableCountries()));
}

void TestNagerDateService::offlineStillCallsTheService() {
    FakeConnectivity connectivity(QList<FakeConnectivityMonitor::Kind>{FakeConnectivityMonitor::Kind::None});
    // Both the monitor and the logical switch say offline, yet the call has to go out.
    connectivity.service().setLogicalOffline(true);
    _server->answer("/api/v3/AvailableCountries", {200, "application/json", "[]"});
    NagerDateService service;
    QVERIFY(awaitTask(service.getAvailableCountries()).isEmpty());
    // An empty list alone could also come from a shortcut taken while offline; the one recorded
    // request proves that the server was asked.
    QCOMPARE(_server->requests().size(), 1);
}

QTEST_GUILESS_MAIN(TestNagerDateService)
#include "tst_nager_date_service.moc"
