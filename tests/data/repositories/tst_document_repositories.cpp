/*
 * Checks how document records are created, copied, listed, updated and deleted through their
 * repositories, against a test service. Vehicle and engagement documents are tested as online
 * only: they need just the API client, and a refused call surfaces as an exception. Company
 * documents also pass through a local cache, which a successful list replaces company by company
 * and which answers when the list fails. The tests look at the repository's result and at the
 * cache table separately, since the two can differ. Each run starts from a fixture with three
 * company documents.
 */
#include "core/api/api_client.h"
#include "core/api/socket_exception.h"
#include "core/database/database_helper.h"
#include "core/services/preferences_store.h"
#include "data/repositories/company_document_repository.h"
#include "data/repositories/employee_document_repository.h"
#include "data/repositories/engagement_document_repository.h"
#include "data/repositories/vehicle_document_repository.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/fake_connectivity_monitor.h"
#include "support/repository_fixture.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

// GUID and file id derive from the id, so document 1 has guid-1, and a test can tell from the
// value which record it got back.
Json companyDocument(int id, int company, const char* name) {
    return {{"CM05_ID", id},
            {"CM05_GUID", "guid-" + std::to_string(id)},
            {"CM05_ID_CM01", company},
            {"CM05_NAME", name},
            {"CM05_DESCRIPTION", nullptr},
            {"CM05_RELEASE_DATE", "2024-01-10T00:00:00.000"},
            {"CM05_EXPIRATION_DATE", nullptr},
            {"CM05_FILE_EXT", "pdf"},
            {"CM05_GDRIVE_FILE_ID", "drive-" + std::to_string(id)}};
}

QStringList names(const QList<CompanyDocument>& documents) {
    QStringList list;
    for (const auto& document : documents)
        list << document.name;
    return list;
}

// Reads the cache table directly, past the repository, so that a fallback or an online answer
// cannot hide what is really stored.
QStringList cachedNames(DatabaseHelper& db, int company) {
    QStringList list;
    // A name that is not text becomes a visible mark, because get<std::string>() would throw on
    // null. Ordering by id makes the list comparable.
    for (const auto& row : awaitTask(db.query(QStringLiteral("CM05_DOCUMENTS"), QStringLiteral("CM05_ID_CM01 = ?"),
                                              {company}, QStringLiteral("CM05_ID"))))
        list << QString::fromStdString(row["CM05_NAME"].is_string() ? row["CM05_NAME"].get<std::string>() : "<null>");
    return list;
}

// The record as the client sends it, without an id. Its name and parent are what createdDocument
// falls back on when the answer has no usable row.
EmployeeDocument sentDocument() {
    EmployeeDocument document;
    document.companyId = 1;
    document.parentId = 7;
    document.name = QStringLiteral("Patente");
    document.fileExtension = QStringLiteral("pdf");
    return document;
}

} // namespace

class TestDocumentRepositories : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void createAnswerShapes_data();
    void createAnswerShapes();
    void copyWithKeepsWhatIsNotGiven();
    void familyRoundTripThroughService();
    void companyListSnapshotAndFallback();
    void companyRowThatCannotBeBuiltFallsBack();
    void companyWritesKeepTheCacheInStep();

private:
    void goOffline() { _world->connectivity.service().setLogicalOffline(true); }

    std::unique_ptr<RepositoryFixture> _world;
};

// Built again for each test function and data row, so deletions in one test do not reach another.
void TestDocumentRepositories::init() {
    _world = std::make_unique<RepositoryFixture>(
        Json{{"CM05", Json::array({companyDocument(1, 1, "Visura"), companyDocument(2, 1, "DURC"),
                                   companyDocument(3, 2, "Altra azienda")})}});
}

void TestDocumentRepositories::cleanup() {
    _world.reset();
}

void TestDocumentRepositories::createAnswerShapes_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");

    const QString sent = QStringLiteral("Patente");
    QTest::newRow("JSON integer") << "42" << 42 << sent;
    // The name differs from the sent one, which shows that the service's row is returned and not
    // the input with an id added.
    QTest::newRow("stored row") << R"({"EM02_ID":42,"EM02_ID_CM01":1,"EM02_ID_EM01":7,"EM02_NAME":"Dal servizio",)"
                                   R"("EM02_GDRIVE_FILE_ID":""})"
                                << 42 << "Dal servizio";
    QTest::newRow("object without the id key") << R"({"id":42})" << 0 << sent;
    // A row that cannot be built is ignored as a whole: the id is 0, not 42, even though the key
    // is there.
    QTest::newRow("id key but no name") << R"({"EM02_ID":42,"EM02_ID_CM01":1,"EM02_ID_EM01":7})" << 0 << sent;
    QTest::newRow("plain text") << "creato" << 0 << sent;
    QTest::newRow("empty body") << "" << 0 << sent;
    // This and the next answer are not valid JSON numbers, so they test the reading as plain text.
    // It is decimal: 012 gives 12, not the octal 10.
    QTest::newRow("signed text number") << "+12" << 12 << sent;
    QTest::newRow("leading zero") << "012" << 12 << sent;
    // Valid JSON, but not an integer, so no id is taken from it; the list in the next row is
    // refused likewise.
    QTest::newRow("JSON real") << "42.0" << 0 << sent;
    QTest::newRow("JSON list") << "[42]" << 0 << sent;
}

void TestDocumentRepositories::createAnswerShapes() {
    QFETCH(QString, answer);
    QFETCH(int, id);
    QFETCH(QString, name);
    const EmployeeDocument created = EmployeeDocumentRepository::createdDocument(sentDocument(), answer);
    QCOMPARE(created.id, id);
    QCOMPARE(created.name, name);
    QCOMPARE(created.parentId, 7);
}

void TestDocumentRepositories::copyWithKeepsWhatIsNotGiven() {
    EmployeeDocument document = sentDocument();
    document.description = QStringLiteral("categoria B");
    // An empty optional means not given, so the description stays. It follows that copyWith cannot
    // clear this field.
    const EmployeeDocument copy = document.copyWith({.id = 5, .description = std::nullopt, .gDriveFileId = "f1"});
    QCOMPARE(copy.id, 5);
    QCOMPARE(copy.description, std::optional<QString>(QStringLiteral("categoria B")));
    QCOMPARE(copy.gDriveFileId, QStringLiteral("f1"));
    // Comparing the whole text fixes the order of the keys as well, and requires unset dates to be
    // sent as null rather than left out.
    QCOMPARE(copy.toJson().dump(),
             std::string(R"({"EM02_ID":5,"EM02_ID_CM01":1,"EM02_ID_EM01":7,"EM02_NAME":"Patente",)"
                         R"("EM02_DESCRIPTION":"categoria B","EM02_RELEASE_DATE":null,"EM02_EXPIRATION_DATE":null,)"
                         R"("EM02_FILE_EXT":"pdf","EM02_GDRIVE_FILE_ID":"f1"})"));
}

// The two-step create of the document sheets, then the list, an update and a deletion, over the real service.
void TestDocumentRepositories::familyRoundTripThroughService() {
    ApiClient api;
    VehicleDocumentRepository repository(api);
    VehicleDocument document;
    document.companyId = 1;
    document.parentId = 9;
    document.name = QStringLiteral("Libretto");
    document.releaseDate = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    const VehicleDocument created = awaitTask(repository.createDocument(document));
    QVERIFY(created.id > 0);

    // The second step: the id from the create goes back with the file id, and copyWith leaves the
    // other fields as they were.
    awaitTask(repository.updateDocument(created.copyWith({.gDriveFileId = "drive-file"})));
    const QList<VehicleDocument> listed = awaitTask(repository.getDocumentsByVehicle(9));
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].id, created.id);
    QCOMPARE(listed[0].gDriveFileId, QStringLiteral("drive-file"));
    // The date must survive the trip to the service and back without shifting by a time zone.
    QCOMPARE(listed[0].releaseDate, document.releaseDate);
    QVERIFY(awaitTask(repository.getDocumentsByVehicle(10)).isEmpty());

    awaitTask(repository.deleteDocument(created.id));
    QVERIFY(awaitTask(repository.getDocumentsByVehicle(9)).isEmpty());

    // Online only: offline the read fails with the refusal itself.
    goOffline();
    EngagementDocumentRepository engagements(api);
    QVERIFY_THROWS_EXCEPTION(SocketException, awaitTask(engagements.getDocumentsByEngagement(1)));
}

void TestDocumentRepositories::companyListSnapshotAndFallback() {
    ApiClient api;
    CompanyDocumentRepository repository(api, _world->db);
    // Company 2 is read first to put its row in the cache; otherwise the later check that it stays
    // would have nothing to find.
    QCOMPARE(names(awaitTask(repository.getDocumentsByCompany(2))), QStringList{"Altra azienda"});
    QCOMPARE(names(awaitTask(repository.getDocumentsByCompany(1))), (QStringList{"Visura", "DURC"}));
    QCOMPARE(cachedNames(_world->db, 1), (QStringList{"Visura", "DURC"}));

    // Deleted on another computer: gone from the company's snapshot, the other company's rows stay.
    _world->service.exec(QStringLiteral("DELETE FROM CM05_DOCUMENTS WHERE CM05_ID = 2"));
    QCOMPARE(names(awaitTask(repository.getDocumentsByCompany(1))), QStringList{"Visura"});
    QCOMPARE(cachedNames(_world->db, 1), QStringList{"Visura"});
    QCOMPARE(cachedNames(_world->db, 2), QStringList{"Altra azienda"});

    goOffline();
    ConsoleCapture console;
    const QList<CompanyDocument> offline = awaitTask(repository.getDocumentsByCompany(1));
    QCOMPARE(names(offline), QStringList{"Visura"});
    // The GUID was never set by the test itself, so it must have been stored with the snapshot.
    QCOMPARE(offline[0].guid, std::optional<QString>(QStringLiteral("guid-1")));
    QCOMPARE(console.count(QStringLiteral("Errore recupero documenti azienda offline: SocketException: App is in "
                                          "Offline Mode")),
             1);
    // A company with nothing cached gives an empty list, not an exception. It is read after the
    // count above, so its own refused call cannot add to it.
    QVERIFY(awaitTask(repository.getDocumentsByCompany(3)).isEmpty());
}

void TestDocumentRepositories::companyRowThatCannotBeBuiltFallsBack() {
    ApiClient api;
    CompanyDocumentRepository repository(api, _world->db);
    // Fills the cache while both rows are still sound; the fallback below has no other source.
    awaitTask(repository.getDocumentsByCompany(1));
    _world->service.exec(QStringLiteral("UPDATE CM05_DOCUMENTS SET CM05_NAME = NULL, CM05_GDRIVE_FILE_ID = 'x' "
                                        "WHERE CM05_ID = 1"));
    ConsoleCapture console;
    // One bad row discards the whole answer, even though document 2 could be built, and the cached
    // list is returned although the service is reachable.
    QCOMPARE(names(awaitTask(repository.getDocumentsByCompany(1))), (QStringList{"Visura", "DURC"}));
    QCOMPARE(console.startingWith(QStringLiteral("Errore recupero documenti azienda offline: ")).size(), 1);
    // The cache still has the old name, so the rows must be built before the snapshot is replaced.
    // In the opposite order a null name could reach the table.
    QCOMPARE(cachedNames(_world->db, 1), (QStringList{"Visura", "DURC"}));
}

void TestDocumentRepositories::companyWritesKeepTheCacheInStep() {
    ApiClient api;
    CompanyDocumentRepository repository(api, _world->db);
    const QList<CompanyDocument> listed = awaitTask(repository.getDocumentsByCompany(1));

    // The input record, GUID included, goes to the cache; the service's row comes back.
    CompanyDocument changed = listed[0].copyWith({.name = QStringLiteral("Visura camerale")});
    // A GUID unlike the service's guid-1 lets the checks below tell which record went where.
    changed.guid = QStringLiteral("local-guid");
    const CompanyDocument updated = awaitTask(repository.updateDocument(changed));
    QCOMPARE(updated.name, QStringLiteral("Visura camerale"));
    QCOMPARE(updated.guid, std::optional<QString>(QStringLiteral("guid-1")));
    const Json cached = awaitTask(_world->db.query(QStringLiteral("CM05_DOCUMENTS"), QStringLiteral("CM05_ID = 1")));
    QCOMPARE(cached[0]["CM05_GUID"].get<std::string>(), std::string("local-guid"));
    QCOMPARE(cached[0]["CM05_NAME"].get<std::string>(), std::string("Visura camerale"));

    // A create stores the service's row, with its new id.
    CompanyDocument fresh;
    fresh.companyId = 1;
    fresh.name = QStringLiteral("Certificato");
    fresh.guid = QStringLiteral("never-sent");
    const CompanyDocument created = awaitTask(repository.createDocument(fresh));
    // The seed uses ids 1 to 3, so a greater one must have been assigned by the service.
    QVERIFY(created.id > 3);
    QVERIFY(created.guid != std::optional<QString>(QStringLiteral("never-sent")));
    QCOMPARE(cachedNames(_world->db, 1), (QStringList{"Visura camerale", "DURC", "Certificato"}));

    // Removes the row from the service and from the cache, without a new list in between.
    awaitTask(repository.deleteDocument(2));
    QCOMPARE(cachedNames(_world->db, 1), (QStringList{"Visura camerale", "Certificato"}));

    // A refused deletion keeps the cached row.
    goOffline();
    // The service must agree before the cache is touched; the other way round, the document would
    // vanish locally and return with the next list.
    QVERIFY_THROWS_EXCEPTION(SocketException, awaitTask(repository.deleteDocument(1)));
    QCOMPARE(cachedNames(_world->db, 1), (QStringList{"Visura camerale", "Certificato"}));
}

QTEST_GUILESS_MAIN(TestDocumentRepositories)
#include "tst_document_repositories.moc"
