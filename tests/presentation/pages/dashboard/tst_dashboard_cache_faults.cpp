#include "core/database/database_helper.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/window_persistence.h"
#include "presentation/pages/dashboard/dashboard_card.h"
#include "presentation/pages/dashboard/dashboard_grid.h"
#include "presentation/pages/dashboard/dashboard_layout.h"
#include "presentation/pages/dashboard/home_page.h"
#include "support/await_task.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"
#include "support/window_titled.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

using Json = nlohmann::ordered_json;

namespace {

Employee faultsAdmin() {
    Employee e;
    e.id = 1;
    e.companyId = 1;
    e.isAdmin = true;
    return e;
}

// Company 1 with seven operators and four active vehicles.
Json faultsSeed() {
    Json vehicles = Json::array();
    for (int i = 1; i <= 6; ++i)
        vehicles.push_back({{"VE01_ID", i},
                            {"VE01_ID_CM01", 1},
                            {"VE01_NAME", "Mezzo " + std::to_string(i)},
                            {"VE01_ISACTIVE", i <= 4 ? 1 : 0},
                            {"VE01_ISDELETED", 0}});
    Json employees = Json::array();
    for (int i = 1; i <= 7; ++i)
        employees.push_back({{"EM01_ID", i},
                             {"EM01_ID_CM01", 1},
                             {"EM01_NAME", "Nome" + std::to_string(i)},
                             {"EM01_SURNAME", "Cognome" + std::to_string(i)},
                             {"EM01_ISACTIVE", 1},
                             {"EM01_ISDELETED", 0}});
    return {{"CM01", Json::array({{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Uno"}}})},
            {"VE01", vehicles},
            {"EM01", employees}};
}

DashboardCard* faultsCardTitled(QWidget* root, const QString& title) {
    for (auto* card : root->findChildren<DashboardCard*>())
        if (card->title() == title)
            return card;
    return nullptr;
}

const QString cacheNotice = "Impossibile salvare i dati sul disco: la modalità offline non è disponibile.";

} // namespace

// The dashboard over a cache that cannot be used: the service's figures, never zeros, and at most one word about
// the cache however many reads meet it.
class TestDashboardCacheFaults : public QObject {
    Q_OBJECT
private slots:
    void serviceFiguresOverAFaultyCache_data();
    void serviceFiguresOverAFaultyCache();
};

void TestDashboardCacheFaults::serviceFiguresOverAFaultyCache_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("cacheNotices");
    QTest::newRow("garbage file: set aside, rebuilt") << "garbage" << 0;
    QTest::newRow("writes refused") << "query only" << 1;
}

void TestDashboardCacheFaults::serviceFiguresOverAFaultyCache() {
    QFETCH(QString, fault);
    QFETCH(int, cacheNotices);
    PageTestContext t(faultsSeed());
    WindowTitled titled(t);
    if (fault == "garbage") {
        QVERIFY(QDir().mkpath(QFileInfo(t.db.filePath()).absolutePath()));
        QFile file(t.db.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("not a database at all ").repeated(300));
    } else {
        // The tables exist; from now on the file may not be written (a full disk is the repository tests' case: the
        // dashboard's few rows fit the pages the tables already have).
        awaitTask(t.db.settled());
        t.db.setConnectionSetup(
            [](sqlite3* handle) { sqlite3_exec(handle, "PRAGMA query_only = 1", nullptr, nullptr, nullptr); });
    }

    // Loaded twice, as a refresh would: the second load meets the same cache.
    for (int load = 0; load < 2; ++load) {
        auto* home = qobject_cast<HomePage*>(PageFactory::homePage(*t.context, faultsAdmin()));
        QSignalSpy loaded(home, &HomePage::dataLoaded);
        t.show(home);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
        QCOMPARE(home->totalEmployees(), 7);
        QCOMPARE(home->totalVehicles(), 4);
        QWidget* combo = home->grid()->cell(DashboardLayout::comboKey);
        QCOMPARE(faultsCardTitled(combo, "Totale Operatori")->value(), QStringLiteral("7"));
        QCOMPARE(faultsCardTitled(combo, "Totale Veicoli")->value(), QStringLiteral("4"));
        awaitTask(t.db.settled());
    }
    QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts().count(cacheNotice), qsizetype(cacheNotices), 30000);
    // Nothing else: no red failure of the load.
    QCOMPARE(t.notices().historyTexts().size(), cacheNotices);
    QCOMPARE(QFileInfo::exists(t.db.setAsidePath()), fault == "garbage");
}

QTEST_MAIN(TestDashboardCacheFaults)
#include "tst_dashboard_cache_faults.moc"
