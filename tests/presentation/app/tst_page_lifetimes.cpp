#include "presentation/app/page.h"
#include "presentation/app/page_factory.h"
#include "support/editor_seed.h"
#include "support/page_test_context.h"

#include <QTest>

#include <functional>

// A page closed while its reads are held by the service: the reads end later, on a page that is gone, and nothing
// resumes on it or on the services (the sanitized build reports any such touch). The context counts the tasks as
// running until they end, and the test's end waits for them before the services go.
class TestPageLifetimes : public QObject {
    Q_OBJECT
private slots:
    void aClosedPageLeavesItsReadsHarmless_data();
    void aClosedPageLeavesItsReadsHarmless();
};

using MakePage = std::function<Page*(AppContext&, const Employee&)>;
Q_DECLARE_METATYPE(MakePage)

void TestPageLifetimes::aClosedPageLeavesItsReadsHarmless_data() {
    QTest::addColumn<MakePage>("make");
    QTest::newRow("dashboard") << MakePage(&PageFactory::homePage);
    QTest::newRow("vehicle board") << MakePage(&PageFactory::vehicleCalendarPage);
    QTest::newRow("operator board") << MakePage(&PageFactory::employeeCalendarPage);
    QTest::newRow("monthly calendar") << MakePage(&PageFactory::monthlyCalendarPage);
    QTest::newRow("calendars") << MakePage(&PageFactory::calendarsPage);
    QTest::newRow("settings") << MakePage(&PageFactory::settingsPage);
    QTest::newRow("holidays") << MakePage(&PageFactory::holidaysPage);
    QTest::newRow("engagement types") << MakePage(&PageFactory::engagementTypeListPage);
    QTest::newRow("statistics") << MakePage(
        [](AppContext& c, const Employee& e) { return PageFactory::statisticsPage(c, e); });
    QTest::newRow("company") << MakePage(&PageFactory::companyPage);
    QTest::newRow("operator list") << MakePage(&PageFactory::employeeListPage);
    QTest::newRow("vehicle list") << MakePage(&PageFactory::vehicleListPage);
    QTest::newRow("operator editor") << MakePage(
        [](AppContext& c, const Employee& e) { return PageFactory::employeeEditPage(c, 2, 5, std::nullopt, {}, e); });
    QTest::newRow("vehicle editor") << MakePage(
        [](AppContext& c, const Employee& e) { return PageFactory::vehicleEditPage(c, 20, 5, std::nullopt, e); });
    QTest::newRow("engagement editor") << MakePage(
        [](AppContext& c, const Employee& e) { return PageFactory::engagementEditPage(c, e, 100); });
}

void TestPageLifetimes::aClosedPageLeavesItsReadsHarmless() {
    QFETCH(MakePage, make);
    PageTestContext t(EditorSeed::world());
    const Employee user = EditorSeed::user(true);
    t.context->setEmployee(user);
    t.context->setCompany(Company::fromJson(EditorSeed::company()));
    // Every read the pages make waits a while; the page goes before any answer.
    for (const QString& resource : EditorSeed::readResources())
        t.service.faults().stall(resource, 1500);
    t.service.faults().resetCounts();

    t.show(make(*t.context, user));
    QTRY_VERIFY_WITH_TIMEOUT(t.service.requestCount() > 0, 30000);
    QVERIFY(t.context->tasks().running() > 0);
    t.navigator().replaceAll(new Page(*t.context));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The held answers come back to a page that is gone; every task then ends by itself.
    QTRY_VERIFY_WITH_TIMEOUT(t.context->tasks().running() == 0, 30000);
    QCOMPARE(t.notices().historyTexts(), QStringList());
}

QTEST_MAIN(TestPageLifetimes)
#include "tst_page_lifetimes.moc"
