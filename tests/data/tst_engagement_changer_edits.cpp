#include "data/engagement_changer.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "support/await_task.h"
#include "support/editor_seed.h"
#include "support/repository_fixture.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
EngagementDraft draft(QDateTime start, QDateTime end, QList<int> employees, QList<int> vehicles = {}) {
    EngagementDraft d;
    d.title = QStringLiteral("Copia");
    d.colorText = QStringLiteral("#4287f5");
    d.start = start;
    d.end = end;
    d.employeeIds = employees;
    d.vehicleIds = vehicles;
    return d;
}

QDateTime at(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime);
}

Json row(RepositoryFixture& f, int id) {
    for (const auto& r : f.service.rows("EN01_ENGAGEMENTS"))
        if (r["EN01_ID"].get<int>() == id)
            return r;
    return Json();
}

// The links of an engagement as the app reads them back (only those not marked deleted).
int linksOf(RepositoryFixture& f, const char* table, int engagement) {
    std::optional<QList<int>> only = QList<int>{engagement};
    if (QByteArray(table).startsWith("LK01")) {
        LinkEngagementEmployeeRepository links(f.api, f.db);
        return int(awaitTask(links.getLinksByCompany(5, only)).size());
    }
    LinkEngagementVehicleRepository links(f.api, f.db);
    return int(awaitTask(links.getLinksByCompany(5, only)).size());
}
} // namespace

class TestEngagementChanger : public QObject {
    Q_OBJECT
private slots:
    // Whatever the field holds, the service gets a colour the editor reads back as a text it can save.
    void storedColor_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::newRow("colour") << "#4287f5"
                                << "&h004287f5";
        QTest::newRow("upper case") << "#FF5733"
                                    << "&h00FF5733";
        QTest::newRow("empty") << ""
                               << "&h004287f5";
        QTest::newRow("hash alone") << "#"
                                    << "&h004287f5";
        QTest::newRow("five digits") << "#12345"
                                     << "&h004287f5";
        QTest::newRow("no hash") << "FF5733"
                                 << "&h004287f5";
        QTest::newRow("not hex") << "#GGHHII"
                                 << "&h004287f5";
    }
    void storedColor() {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QCOMPARE(EngagementDraft::storedColor(field), stored);
        QCOMPARE(EngagementColor::formText(stored), "#" + stored.mid(4));
    }

    void formTextOfStoredColor_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("field");
        QTest::newRow("stored") << std::optional<QString>("&h00FF5733") << "#FF5733";
        QTest::newRow("missing") << std::optional<QString>() << "#4287f5";
        QTest::newRow("empty") << std::optional<QString>("") << "#4287f5";
        QTest::newRow("hash alone") << std::optional<QString>("#") << "#4287f5";
        QTest::newRow("prefix alone") << std::optional<QString>("&h00") << "#4287f5";
        QTest::newRow("alpha dropped") << std::optional<QString>("#80112233") << "#112233";
        QTest::newRow("not hex") << std::optional<QString>("&hFF112233") << "#4287f5";
    }
    void formTextOfStoredColor() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, field);
        QCOMPARE(EngagementColor::formText(stored), field);
    }

    // An end before the start is written on the next day, and that is the span checked.
    void overnightCopySpan() {
        const auto d = draft(at(16, 22), at(16, 2), {2});
        const auto span = EngagementChanger::copySpan(d, QDate(2026, 3, 20));
        QCOMPARE(span.first, at(20, 22));
        QCOMPARE(span.second, at(21, 2));
    }

    void copyWhoseLinkFailsIsTakenBack() {
        RepositoryFixture f(EditorSeed::world());
        f.service.faults().failWith(QByteArray("POST"), QStringLiteral("LK01_LINKS_EN01_EM01"), 500);
        EngagementChanger edits(f.api, f.db, 5);
        const int before = int(f.service.rows("EN01_ENGAGEMENTS").size());
        QVERIFY_THROWS_EXCEPTION(
            std::exception, awaitTask(edits.createCopy(draft(at(16, 9), at(16, 10), {2}), QDate(2026, 3, 27), 100)));
        QCOMPARE(int(f.service.rows("EN01_ENGAGEMENTS").size()), before);
    }

    void copyJoinsTheSeries() {
        RepositoryFixture f(EditorSeed::world());
        EngagementChanger edits(f.api, f.db, 5);
        const Engagement copy =
            awaitTask(edits.createCopy(draft(at(16, 9), at(16, 10), {2}, {21}), QDate(2026, 3, 27), 110));
        const Json stored = row(f, copy.id);
        QCOMPARE(stored["EN01_ID_DUPLICA"].get<int>(), 110);
        QCOMPARE(QString::fromStdString(stored["EN01_COLOR_ENG"].get<std::string>()), QString("&h004287f5"));
        QCOMPARE(linksOf(f, "LK01_LINKS_EN01_EM01", copy.id), 1);
        QCOMPARE(linksOf(f, "LK02_LINKS_EN01_VE01", copy.id), 1);
    }

    // A member that the carried-over change would double-book is left alone and named.
    void carryOverSkipsAClashingMember() {
        Json seed = EditorSeed::world();
        // Operator 3 is busy on 24 March at 15:00-16:00, the day of member 111.
        seed["EN01"].push_back(
            EditorSeed::engagement(120, "Altro", "2026-03-24T15:00:00.000", "2026-03-24T16:00:00.000", "&h00000000"));
        seed["LK01"].push_back(EditorSeed::link("LK01", 50, 120, 3));
        RepositoryFixture f(seed);
        EngagementChanger edits(f.api, f.db, 5);
        Engagement edited;
        edited.id = 110;
        edited.companyId = 5;
        edited.idDuplicate = 110;
        const auto d = draft(at(23, 15), at(23, 16), {3});
        const auto outcome = awaitTask(edits.carryOverToSeries(d, edited));
        QCOMPARE(outcome.updated, 1);
        QCOMPARE(outcome.skippedDays, QList<QDate>{QDate(2026, 3, 24)});
        QVERIFY(QString::fromStdString(row(f, 112)["EN01_DATE_INI"].get<std::string>()).startsWith("2026-03-25T15:00"));
        QVERIFY(QString::fromStdString(row(f, 111)["EN01_DATE_INI"].get<std::string>()).startsWith("2026-03-24T10:00"));
    }

    void saveNewWithVehiclesOnly() {
        RepositoryFixture f(EditorSeed::world());
        EngagementChanger edits(f.api, f.db, 5);
        f.service.faults().resetCounts();
        const Engagement created =
            awaitTask(edits.saveEngagement(draft(at(27, 9), at(27, 10), {}, {21}), std::nullopt));
        QCOMPARE(f.service.requestCount("LK01_LINKS_EN01_EM01"), 0);
        QCOMPARE(linksOf(f, "LK02_LINKS_EN01_VE01", created.id), 1);
    }

    void editSyncsLinks() {
        RepositoryFixture f(EditorSeed::world());
        EngagementChanger edits(f.api, f.db, 5);
        Engagement loaded;
        loaded.id = 100;
        loaded.companyId = 5;
        // Operator 2 out, operator 3 in; vehicle 20 stays.
        awaitTask(edits.saveEngagement(draft(at(16, 9), at(16, 11), {3}, {20}), loaded));
        QCOMPARE(linksOf(f, "LK01_LINKS_EN01_EM01", 100), 1);
        QCOMPARE(linksOf(f, "LK02_LINKS_EN01_VE01", 100), 1);
    }

    void deleteSeries() {
        RepositoryFixture f(EditorSeed::world());
        EngagementChanger edits(f.api, f.db, 5);
        QCOMPARE(awaitTask(edits.deleteSeries(110)), 3);
        QVERIFY(row(f, 110).is_null() && row(f, 111).is_null() && row(f, 112).is_null());
        QVERIFY(!row(f, 100).is_null());
    }
};

QTEST_MAIN(TestEngagementChanger)
#include "tst_engagement_changer_edits.moc"
