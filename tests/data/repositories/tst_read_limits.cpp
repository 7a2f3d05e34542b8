// The reads that ask the service for every matching row (up to their row limit, here a small one) fail when an
// answer reaches that limit, since the rows past it were left out; one row fewer is a whole answer.
#include "data/repositories/conflict_repository.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/statistics_repository.h"
#include "data/repositories/vehicle_repository.h"
#include "support/console_capture.h"
#include "support/failure_of.h"
#include "support/repository_fixture.h"
#include "support/scoped_read_limits.h"

#include <QTest>

namespace {

// "WITH RECURSIVE n(i) ... INSERT INTO <into> SELECT <select> FROM n": count rows numbered from 1.
QString numbered(int count, const QString& into, const QString& select) {
    // The recursive part adds a row while i is below the count, so a count of 3 gives 1, 2 and 3;
    // the first row comes without a test, so even a count of 0 gives one. The text for the table
    // carries its column list, and the select text must give one expression for each of those
    // columns in the same order. The last two texts go in with one arg call, so a percent sign in
    // the first is not taken for a placeholder.
    return QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) INSERT INTO %2 "
                   "SELECT %3 FROM n")
        .arg(count)
        .arg(into, select);
}

// Gives operators 1 to count of company 1, active and neither deleted nor hidden, with the
// position equal to the id.
void seedOperators(TestDataService& service, int count) {
    service.exec(numbered(count,
                          "EM01_EMPLOYEES (EM01_ID, EM01_ID_CM01, EM01_SURNAME, EM01_ISDELETED, EM01_HIDDEN, "
                          "EM01_ISADMIN, EM01_ISACTIVE, EM01_POSITION, EM01_ID_CM02)",
                          "i, 1, 'Op' || i, 0, 0, 0, 1, i, 0"));
}

// The failure text that the test expects spells this number out as "3 righe", so both have to
// change together.
constexpr int kLimit = 3;

// The span every conflict case asks about: Wednesday 5 March 2025, 10:00 to 12:00.
const QDateTime kSpanStart(QDate(2025, 3, 5), QTime(10, 0));
const QDateTime kSpanEnd(QDate(2025, 3, 5), QTime(12, 0));

} // namespace

// Qt Test runs the one test function once for each row of the function with the same name and the
// _data ending.
class TestReadLimits : public QObject {
    Q_OBJECT

private slots:
    void aReadAtItsLimitFails_data();
    void aReadAtItsLimitFails();
};

void TestReadLimits::aReadAtItsLimitFails_data() {
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("method");   // the name in the failure's text
    QTest::addColumn<QString>("fallback"); // the console line of a fallback to the cache, which must not run
    // The first text serves both as the row's name and as the key that picks the branch in the
    // test, so a new read needs a row here and a branch there. An empty fallback skips the check
    // for a fallback line.
    const QList<std::tuple<const char*, const char*, const char*>> reads{
        {"operators", "getEmployeesByCompany", "Errore API getEmployeesByCompany, tento recupero offline"},
        {"vehicles", "getVehiclesByCompany", "Errore API getVehiclesByCompany, tento offline"},
        {"statistics", "getEmployeeTotalStats", "Errore API getEmployeeTotalStats, tento offline"},
        {"conflict candidates", "checkResourceConflicts", ""},
        {"conflict links", "checkResourceConflicts", ""},
        {"operator move", "LinkEmpl moveEngagement", ""},
    };
    for (const auto& [read, method, fallback] : reads)
        QTest::newRow(read) << QString(read) << QString(method) << QString(fallback);
}

// Each branch seeds the rows, makes the read and either checks the answer itself or leaves the
// error's text in failure; the checks after the branches are shared by all the reads.
void TestReadLimits::aReadAtItsLimitFails() {
    QFETCH(QString, read);
    QFETCH(QString, method);
    QFETCH(QString, fallback);
    const QString cut = "Exception: " + method +
                        ": la risposta ha raggiunto il limite di 3 righe e potrebbe "
                        "essere incompleta";
    const ScopedReadLimits limits(kLimit);
    // Two rows must pass and three must fail, even though exactly three are stored, because a full
    // answer cannot be told from a cut one. The fixture and the console capture are made anew in
    // each pass, so the rows and lines of the first do not count in the second.
    for (const int rows : {kLimit - 1, kLimit}) {
        const bool atLimit = rows == kLimit;
        RepositoryFixture f;
        ConsoleCapture console;
        QString failure;
        if (read == "operators") {
            seedOperators(f.service, rows);
            EmployeeRepository operators(f.api, f.db);
            if (atLimit)
                failure = failureOf(operators.getEmployeesByCompany(1, std::nullopt, false));
            else
                QCOMPARE(awaitTask(operators.getEmployeesByCompany(1, std::nullopt, false)).size(), rows);
        } else if (read == "vehicles") {
            f.service.exec(numbered(rows,
                                    "VE01_VEHICLES (VE01_ID, VE01_ID_CM01, VE01_NAME, VE01_ISDELETED, VE01_ISACTIVE, "
                                    "VE01_POSITION, VE01_ID_CM02)",
                                    "i, 1, 'V' || i, 0, 1, i, 0"));
            VehicleRepository vehicles(f.api, f.db);
            if (atLimit)
                failure = failureOf(vehicles.getVehiclesByCompany(1, std::nullopt, false));
            else
                QCOMPARE(awaitTask(vehicles.getVehiclesByCompany(1, std::nullopt, false)).size(), rows);
        } else if (read == "statistics") {
            // One engagement per operator: the view has a row per operator.
            seedOperators(f.service, rows);
            // Engagement i and link i belong to operator i, so three operators give three rows of
            // statistics and the view's row count follows the loop.
            f.service.exec(numbered(rows,
                                    "EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, "
                                    "EN01_DATE_END, EN01_ISDELETED)",
                                    "i, 1, 'E' || i, '2025-03-05T08:00:00.000', '2025-03-05T09:00:00.000', 0"));
            f.service.exec(numbered(rows,
                                    "LK01_LINKS_EN01_EM01 (LK01_ID, LK01_ID_CM01, LK01_ID_EN01, LK01_ID_EM01, "
                                    "LK01_ISDELETED)",
                                    "i, 1, i, i, 0"));
            StatisticsRepository statistics(f.api, f.db);
            if (atLimit)
                failure = failureOf(statistics.getEmployeeTotalStats(1));
            else
                QCOMPARE(awaitTask(statistics.getEmployeeTotalStats(1)).size(), rows);
        } else if (read == "conflict candidates") {
            // Engagements of the day before, which clash with nothing: all of them are candidates of the window.
            f.service.exec(numbered(rows,
                                    "EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, "
                                    "EN01_DATE_END, EN01_ISDELETED)",
                                    "i, 1, 'E' || i, '2025-03-04T08:00:00.000', '2025-03-04T09:00:00.000', 0"));
            // No link is seeded here, so the candidates are what reaches the limit. This
            // repository takes no database, which is why its rows name no fallback line.
            ConflictRepository conflicts(f.api);
            const QList<int> employees{1};
            if (atLimit)
                failure =
                    failureOf(conflicts.checkResourceConflicts(1, std::nullopt, kSpanStart, kSpanEnd, employees, {}));
            else
                QVERIFY(
                    !awaitTask(conflicts.checkResourceConflicts(1, std::nullopt, kSpanStart, kSpanEnd, employees, {}))
                         .hasConflicts());
        } else if (read == "conflict links") {
            // One clashing engagement booked to many operators: the asked one is among them.
            f.service.exec("INSERT INTO EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, "
                           "EN01_DATE_END, EN01_ISDELETED) VALUES (1, 1, 'E', '2025-03-05T09:00:00.000', "
                           "'2025-03-05T11:00:00.000', 0)");
            // The engagement runs from 9:00 to 11:00 and so overlaps the asked span from 10:00 to
            // 11:00. It is the single candidate, which keeps that read below the limit; its links,
            // one for each of the operators 1 to rows, are what reaches it.
            f.service.exec(numbered(rows,
                                    "LK01_LINKS_EN01_EM01 (LK01_ID, LK01_ID_CM01, LK01_ID_EN01, LK01_ID_EM01, "
                                    "LK01_ISDELETED)",
                                    "i, 1, 1, i, 0"));
            seedOperators(f.service, 1);
            ConflictRepository conflicts(f.api);
            const QList<int> employees{1};
            if (atLimit)
                failure =
                    failureOf(conflicts.checkResourceConflicts(1, std::nullopt, kSpanStart, kSpanEnd, employees, {}));
            else
                QVERIFY(
                    awaitTask(conflicts.checkResourceConflicts(1, std::nullopt, kSpanStart, kSpanEnd, employees, {}))
                        .hasConflicts());
        } else if (read == "operator move") {
            // Engagement 5 gets one link for each of the operators 1 to rows, so link 1 starts out
            // with operator 1.
            f.service.exec(numbered(rows,
                                    "LK01_LINKS_EN01_EM01 (LK01_ID, LK01_ID_CM01, LK01_ID_EN01, LK01_ID_EM01, "
                                    "LK01_ISDELETED)",
                                    "i, 1, 5, i, 0"));
            LinkEngagementEmployeeRepository links(f.api, f.db);
            // Both passes go through failureOf here, so below the limit it has to give an empty
            // text for the shared check to hold.
            failure = failureOf(links.moveEngagement(1, 5, 20000, 1));
            const nlohmann::ordered_json first = f.service.rows("LK01_LINKS_EN01_EM01")[0];
            // With two links the first one now names operator 20000. With three it still names
            // operator 1, which shows that the failure came before this link was changed.
            QCOMPARE(first["LK01_ID_EM01"], nlohmann::ordered_json(atLimit ? 1 : 20000));
        } else {
            // QFAIL returns from the test, so a row without a branch cannot pass the checks below
            // with an empty failure.
            QFAIL("unknown read");
        }
        QCOMPARE(failure, atLimit ? cut : QString());
        const QString printed = console.lines().join(u'\n');
        // The error has to be printed under the method's name when the limit is reached, and must
        // not be printed when one row fewer comes back.
        QCOMPARE(printed.contains("Errore API " + method + ": " + cut), atLimit);
        // The guard is needed because contains gives true for an empty text, which would fail the
        // reads that have no fallback line.
        if (!fallback.isEmpty())
            QVERIFY2(!printed.contains(fallback), qPrintable(printed));
    }
}

QTEST_GUILESS_MAIN(TestReadLimits)
#include "tst_read_limits.moc"
