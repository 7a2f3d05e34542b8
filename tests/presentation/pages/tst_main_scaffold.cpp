#include "core/services/connectivity_service.h"
#include "data/repositories/company_repository.h"
#include "presentation/app/page.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/pages/shell/menu_model.h"
#include "presentation/pages/shell/offline_banner.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "support/await_task.h"
#include "support/page_test_context.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// The page frame: its two layouts, the body kept across them, and the offline badge.
class TestMainScaffold : public QObject {
    Q_OBJECT

    static MainScaffold* frame(PageTestContext& t, QLineEdit** edit, int width) {
        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        *edit = new QLineEdit(body);
        layout->addWidget(*edit);
        auto* scaffold = new MainScaffold(*t.context, Employee{}, body, "Calendari", Icons::calendar_today);
        scaffold->resize(width, 700);
        scaffold->show();
        return scaffold;
    }

private slots:
    void wideFromSevenHundred_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("699") << 699.0 << false;
        QTest::newRow("699.5") << 699.5 << false;
        QTest::newRow("700") << 700.0 << true;
        QTest::newRow("1200") << 1200.0 << true;
    }
    void wideFromSevenHundred() {
        QFETCH(double, width);
        QFETCH(bool, wide);
        QCOMPARE(MainScaffold::isWideWidth(width), wide);
    }

    void bodyMovesAcrossTheBreakpointWithItsState() {
        PageTestContext t;
        QLineEdit* edit = nullptr;
        std::unique_ptr<MainScaffold> scaffold(frame(t, &edit, 700));
        QVERIFY(scaffold->isWide());
        QVERIFY(scaffold->topMenuBar()->isVisible());
        QVERIFY(!scaffold->appBar()->isVisible());
        QCOMPARE(scaffold->body()->geometry().top(), MainScaffold::topOffset);
        auto* action = new QToolButton;
        scaffold->setActions({action});
        QVERIFY(!action->isVisible()); // actions only in the narrow layout

        edit->setFocus();
        QTest::keyClicks(edit, "Officina");
        QWidget* body = scaffold->body();
        scaffold->resize(699, 700);
        QVERIFY(!scaffold->isWide());
        QVERIFY(scaffold->appBar()->isVisible());
        QCOMPARE(scaffold->appBar()->height(), MainScaffold::appBarHeight);
        QCOMPARE(scaffold->titleLabel()->text(), QStringLiteral("Calendari"));
        QVERIFY(action->isVisible());
        QVERIFY(!scaffold->topMenuBar()->isVisible());
        QCOMPARE(scaffold->body(), body);
        QCOMPARE(scaffold->body()->geometry().top(), MainScaffold::appBarHeight);
        QTest::keyClicks(edit, " Nord");
        scaffold->resize(1000, 700);
        QCOMPARE(edit->text(), QStringLiteral("Officina Nord"));

        // The drawer opens only in the narrow layout.
        scaffold->openDrawer();
        QVERIFY(!scaffold->isDrawerOpen());
        scaffold->resize(600, 700);
        QTest::mouseClick(scaffold->drawerButton(), Qt::LeftButton);
        QVERIFY(scaffold->isDrawerOpen());
        scaffold->resize(900, 700);
        QVERIFY(!scaffold->isDrawerOpen());

        // The floating button and the end drawer show in both layouts.
        auto* fab = new QToolButton;
        fab->setFixedSize(56, 56);
        scaffold->setFloatingActionButton(fab);
        QCOMPARE(fab->geometry(), QRect(900 - 16 - 56, 700 - 16 - 56, 56, 56));
        scaffold->setEndDrawer(new QLabel("Filtri"));
        scaffold->openEndDrawer();
        QVERIFY(scaffold->isEndDrawerOpen());
    }

    void badgeFollowsTheOfflineState() {
        PageTestContext t;
        QLineEdit* edit = nullptr;
        std::unique_ptr<MainScaffold> scaffold(frame(t, &edit, 800));
        OfflineBanner* badge = scaffold->offlineBanner();
        QVERIFY(!badge->isVisible());

        // The network goes: the badge shows, bottom-left, 50 x 50; a tap cannot clear a physical loss.
        t.connectivity.monitor().report({});
        QTRY_VERIFY(badge->isVisible());
        QCOMPARE(badge->geometry(), QRect(0, 700 - 50, 50, 50));
        QTest::mouseClick(badge, Qt::LeftButton, {}, QPoint(45, 5)); // the unpainted half takes taps too
        QCoreApplication::sendPostedEvents();                        // an offline change is heard through a queued call
        QVERIFY(badge->isVisible());
        t.connectivity.monitor().report({FakeConnectivityMonitor::Kind::Wifi});
        QTRY_VERIFY(!badge->isVisible());

        // A stalled request turns logical offline on; a tap clears it.
        t.service.faults().stall("CM01_COMPANY", 4000);
        ApiClient api;
        api.setRequestTimeout(std::chrono::milliseconds(500));
        CompanyRepository companies(api, t.db);
        try {
            awaitTask(companies.createCompany(Company{{.companyName = QString("Beta")}}));
        } catch (const std::exception&) {
        }
        QVERIFY(t.connectivity.service().isLogicallyOffline());
        QTRY_VERIFY(badge->isVisible());
        QTest::mouseClick(badge, Qt::LeftButton, {}, QPoint(10, 40));
        QVERIFY(!t.connectivity.service().isLogicallyOffline());
        QTRY_VERIFY(!badge->isVisible());
        t.service.faults().clear();
    }

    // Offline, the badge lies on a strip of its own under the body, so it covers none of the page's labels (a
    // board's last day or operator at the bottom-left); online the body reaches the bottom again. Both layouts.
    void badgeCoversNothingOfTheBody_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1000;
        QTest::newRow("narrow") << 450;
    }
    void badgeCoversNothingOfTheBody() {
        QFETCH(int, width);
        PageTestContext t;
        QLineEdit* edit = nullptr;
        std::unique_ptr<MainScaffold> scaffold(frame(t, &edit, width));
        QWidget* body = scaffold->body();
        QCOMPARE(body->geometry().bottom(), 700 - 1);
        t.connectivity.service().setLogicalOffline(true);
        OfflineBanner* badge = scaffold->offlineBanner();
        QTRY_VERIFY(badge->isVisible());
        QCOMPARE(badge->geometry(), QRect(0, 700 - 50, 50, 50));
        QVERIFY(!badge->geometry().intersects(body->geometry()));
        QCOMPARE(body->geometry().bottom(), 700 - 50 - 1);
        QCOMPARE(body->width(), width);
        t.connectivity.service().setLogicalOffline(false);
        QTRY_VERIFY(!badge->isVisible());
        QCOMPARE(body->geometry().bottom(), 700 - 1);
    }

    void newFrameStartsFromTheCurrentState() {
        PageTestContext t;
        t.connectivity.service().setLogicalOffline(true);
        QLineEdit* edit = nullptr;
        std::unique_ptr<MainScaffold> scaffold(frame(t, &edit, 800));
        QVERIFY(scaffold->isOffline());
        QVERIFY(scaffold->offlineBanner()->isVisible());
    }

    // On a page over another the back control stands at the start of the top menu bar: in a row too long for
    // the bar the entries move right by its width and the gap after it, and none lies under it.
    void topMenuBarEntriesStartAfterTheBackControl() {
        PageTestContext t;
        MenuModel::installMenus();
        t.window->resize(700, 800);
        Employee admin;
        admin.id = 3;
        admin.companyId = 5;
        admin.isAdmin = true;
        const auto firstEntryLeft = [](MainScaffold* scaffold) {
            auto* bar = qobject_cast<TopMenuBar*>(scaffold->topMenuBar());
            if (!bar || bar->buttons().isEmpty())
                return -1;
            return bar->buttons().first()->mapTo(scaffold, QPoint(0, 0)).x();
        };
        t.show(PageFactory::holidaysPage(*t.context, admin));
        Page* first = t.currentPage();
        auto* below = first->findChild<MainScaffold*>();
        QTRY_VERIFY(below->isWide() && below->width() == 700);
        QVERIFY(!below->backButton()->isVisible());
        auto* bar = qobject_cast<TopMenuBar*>(below->topMenuBar());
        QTRY_VERIFY(bar && bar->scrollArea()->widget()->width() > bar->scrollArea()->viewport()->width());
        const int plain = firstEntryLeft(below);

        auto pushed = t.navigator().push(PageFactory::holidaysPage(*t.context, admin));
        Q_UNUSED(pushed);
        QTRY_VERIFY(t.currentPage() != first);
        Page* second = t.currentPage();
        auto* over = second->findChild<MainScaffold*>();
        QTRY_VERIFY(over->backButton()->isVisible());
        QTRY_COMPARE(firstEntryLeft(over), plain + over->backButton()->width() + 8);
        QVERIFY(firstEntryLeft(over) > over->backButton()->geometry().right());
        QTRY_VERIFY_WITH_TIMEOUT(first->runningTasks() == 0 && second->runningTasks() == 0, 30000);
    }
};

QTEST_MAIN(TestMainScaffold)
#include "tst_main_scaffold.moc"
