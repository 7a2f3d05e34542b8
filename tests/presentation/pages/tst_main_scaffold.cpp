#include "core/services/connectivity_service.h"
#include "data/repositories/company_repository.h"
#include "presentation/app/page.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/shell/hover_toolbar_button.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/pages/shell/menu_model.h"
#include "presentation/pages/shell/offline_banner.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "support/await_task.h"
#include "support/page_test_context.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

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

    // Tab goes as one reads: the top bar's entries (or the narrow frame's menu button) before the page's body, and
    // round again; Shift+Tab the other way.
    void tabGoesInReadingOrder_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1000;
        QTest::newRow("narrow") << 500;
    }
    void tabGoesInReadingOrder() {
        QFETCH(int, width);
        PageTestContext t;
        MenuModel::installMenus();
        QLineEdit* edit = nullptr;
        std::unique_ptr<MainScaffold> scaffold(frame(t, &edit, width));
        QTRY_COMPARE_WITH_TIMEOUT(scaffold->isWide(), width >= 700, 30000);
        QApplication::setActiveWindow(scaffold.get());
        QTRY_VERIFY_WITH_TIMEOUT(scaffold->isActiveWindow(), 30000);
        // The frame's menu: the bar's entries, or the menu button and nothing else of the app bar.
        QList<QWidget*> menu;
        if (width >= 700) {
            auto* bar = qobject_cast<TopMenuBar*>(scaffold->topMenuBar());
            QVERIFY(bar);
            // The entries and the logout button, left to right.
            for (HoverToolbarButton* button : bar->findChildren<HoverToolbarButton*>())
                if (button->isVisible())
                    menu << button;
            std::sort(menu.begin(), menu.end(), [](QWidget* a, QWidget* b) {
                return a->mapToGlobal(QPoint(0, 0)).x() < b->mapToGlobal(QPoint(0, 0)).x();
            });
        } else {
            menu << scaffold->findChild<QToolButton*>();
        }
        QVERIFY(!menu.isEmpty() && menu.first());
        QList<QWidget*> heard;
        QTest::keyClick(scaffold.get(), Qt::Key_Tab);
        for (int i = 0; i < menu.size() + 1; ++i) {
            heard << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Round again to the start.
        heard << QApplication::focusWidget();
        const QList<QWidget*> expected = menu + QList<QWidget*>{edit, menu.first()};
        QCOMPARE(heard, expected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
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
        QTRY_VERIFY_WITH_TIMEOUT(badge->isVisible(), 30000);
        QCOMPARE(badge->geometry(), QRect(0, 700 - 50, 50, 50));
        QTest::mouseClick(badge, Qt::LeftButton, {}, QPoint(45, 5)); // the unpainted half takes taps too
        QCoreApplication::sendPostedEvents();                        // an offline change is heard through a queued call
        QVERIFY(badge->isVisible());
        t.connectivity.monitor().report({FakeConnectivityMonitor::Kind::Wifi});
        QTRY_VERIFY_WITH_TIMEOUT(!badge->isVisible(), 30000);

        // A stalled request turns logical offline on; a tap clears it.
        t.service.faults().stall("CM01_COMPANY", 4000);
        ApiClient api;
        api.setRequestTimeout(std::chrono::milliseconds(500));
        CompanyRepository companies(api, t.db);
        Company beta;
        beta.companyName = QString("Beta");
        try {
            awaitTask(companies.createCompany(beta));
        } catch (const std::exception&) {
        }
        QVERIFY(t.connectivity.service().isLogicallyOffline());
        QTRY_VERIFY_WITH_TIMEOUT(badge->isVisible(), 30000);
        QTest::mouseClick(badge, Qt::LeftButton, {}, QPoint(10, 40));
        QVERIFY(!t.connectivity.service().isLogicallyOffline());
        QTRY_VERIFY_WITH_TIMEOUT(!badge->isVisible(), 30000);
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
        QTRY_VERIFY_WITH_TIMEOUT(badge->isVisible(), 30000);
        QCOMPARE(badge->geometry(), QRect(0, 700 - 50, 50, 50));
        QVERIFY(!badge->geometry().intersects(body->geometry()));
        QCOMPARE(body->geometry().bottom(), 700 - 50 - 1);
        QCOMPARE(body->width(), width);
        t.connectivity.service().setLogicalOffline(false);
        QTRY_VERIFY_WITH_TIMEOUT(!badge->isVisible(), 30000);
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

    // From the narrowest wide window on, the top menu bar shows every entry whole, on a first page and on a page
    // over another, where the back control stands at the bar's start: none lies under the control or past the
    // bar's end, no label is cut, and the row has nothing to scroll.
    void topMenuBarShowsEveryEntry_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("style");
        for (int width : {700, 760, 790, 1200})
            for (bool back : {false, true}) {
                const QString at = QString("%1 px%2").arg(width).arg(back ? ", back control" : "");
                QTest::newRow(qPrintable("administrator, " + at)) << width << back << true << "standard";
                QTest::newRow(qPrintable("administrator, quick menu, " + at)) << width << back << true << "rapido";
                QTest::newRow(qPrintable("operator, " + at)) << width << back << false << "standard";
            }
    }
    void topMenuBarShowsEveryEntry() {
        QFETCH(int, width);
        QFETCH(bool, back);
        QFETCH(bool, admin);
        QFETCH(QString, style);
        PageTestContext t;
        MenuModel::installMenus();
        t.prefs.setString("menu_type_preference", style);
        t.window->resize(width, 800);
        Employee someone;
        someone.id = 3;
        someone.companyId = 5;
        someone.isAdmin = admin;
        t.show(PageFactory::holidaysPage(*t.context, someone));
        if (back) {
            Page* first = t.currentPage();
            auto pushed = t.navigator().push(PageFactory::holidaysPage(*t.context, someone));
            Q_UNUSED(pushed);
            QTRY_VERIFY_WITH_TIMEOUT(t.currentPage() != first, 30000);
        }
        auto* scaffold = t.currentPage()->findChild<MainScaffold*>();
        QTRY_VERIFY_WITH_TIMEOUT(scaffold->isWide() && scaffold->width() == width, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(scaffold->backButton()->isVisible(), back, 30000);
        // The frame may make its bar anew as it settles: asked for each time.
        const auto barOf = [scaffold] { return qobject_cast<TopMenuBar*>(scaffold->topMenuBar()); };
        QTRY_VERIFY_WITH_TIMEOUT(barOf() && barOf()->menuType() == style, 30000);
        const auto placed = [&]() -> QString {
            TopMenuBar* bar = barOf();
            if (!bar)
                return QString("no bar");
            const int start = back ? bar->mapFromGlobal(scaffold->backButton()->mapToGlobal(
                                                            QPoint(scaffold->backButton()->width(), 0)))
                                         .x()
                                   : 0;
            QStringList faults;
            const int shown = bar->scrollArea()->viewport()->width();
            if (bar->scrollArea()->widget()->width() > shown)
                faults << QString("row of %1 in %2").arg(bar->scrollArea()->widget()->width()).arg(shown);
            for (HoverToolbarButton* button : bar->buttons()) {
                const QRect at(button->mapTo(bar, QPoint(0, 0)), button->size());
                const QString name = button->text();
                if (at.left() < start || at.right() >= bar->width())
                    faults << QString("%1 at %2..%3 of %4..%5")
                                  .arg(name)
                                  .arg(at.left())
                                  .arg(at.right())
                                  .arg(start)
                                  .arg(bar->width());
                QFont f = button->font();
                f.setPixelSize(12);
                f.setBold(true);
                const int room = button->width() - 2 * (3 + (bar->isCompact() ? 1 : 4));
                if (QFontMetrics(f).elidedText(name, Qt::ElideRight, room) != name)
                    faults << QString("%1 cut in %2 px").arg(name).arg(button->width());
            }
            return faults.join("; ");
        };
        QTRY_COMPARE_WITH_TIMEOUT(placed(), QString(), 30000);
        // With room enough the entries keep their usual width and gaps.
        if (width >= 1200)
            QVERIFY(!barOf()->isCompact());
        // The entries as the menu lists them, none left out.
        QCOMPARE(barOf()->shownItems().size(), MenuModel::entries(MenuPlace::topMenuBar, someone, style).size());
        QTRY_VERIFY_WITH_TIMEOUT(t.currentPage()->runningTasks() == 0, 30000);
    }
};

QTEST_MAIN(TestMainScaffold)
#include "tst_main_scaffold.moc"
