/*
 * Runs the dashboard page against seeded data and checks what a user would see, what is stored and
 * what is asked of the service. The page tests each build their own context, so no state passes
 * from one to the next, while the due-state and body tests call the detail classes directly with a
 * set time. Faults, connectivity and seed changes that are to affect the first load must be in
 * place before the page is shown. For a reload they are set afterwards, once the request counts
 * are cleared. Widget effects that may come late are polled with a timeout, and the rest is
 * checked at once.
 */
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/window_persistence.h"
#include "presentation/pages/dashboard/dashboard_card.h"
#include "presentation/pages/dashboard/dashboard_grid.h"
#include "presentation/pages/dashboard/dashboard_layout.h"
#include "presentation/pages/dashboard/detail_body.h"
#include "presentation/pages/dashboard/employee_stats_details.h"
#include "presentation/pages/dashboard/expiring_employees_details.h"
#include "presentation/pages/dashboard/expiring_vehicles_details.h"
#include "presentation/pages/dashboard/home_page.h"
#include "presentation/pages/dashboard/monthly_stats_details.h"
#include "presentation/pages/dashboard/upcoming_engagements_details.h"
#include "presentation/pages/dashboard/yearly_stats_details.h"
#include "presentation/pages/registers/employee_list_page.h"
#include "presentation/pages/registers/vehicle_list_page.h"
#include "presentation/pages/statistics/statistics_page.h"
#include "presentation/pages/statistics/statistics_state.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/readable_color.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/dashboard_driver.h"
#include "support/page_test_context.h"
#include "support/temp_store.h"
#include "support/wait_until.h"
#include "support/window_titled.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <memory>

using namespace DashboardDriver;

// The dashboard page: its add dialog, its cards' data, failures and taps.
class TestDashboard : public QObject {
    Q_OBJECT
private slots:

    // ---- the page ----

    // The add dialog opens over the whole window with its panel in the middle, wholly inside, whatever the
    // window's size.
    void addDialogPanelCentredInTheWindow_data() {
        // The sizes include one taller than wide and two wider than tall, so a panel placed for
        // one fixed size would fail in another row.
        QTest::addColumn<QSize>("window");
        QTest::newRow("900 x 700") << QSize(900, 700);
        QTest::newRow("450 x 600") << QSize(450, 600);
        QTest::newRow("1200 x 800") << QSize(1200, 800);
    }
    void addDialogPanelCentredInTheWindow() {
        QFETCH(QSize, window);
        PageTestContext t(seed());
        t.window->resize(window);
        HomePage* home = showHome(t);
        // A resize may take effect only after events have run, so the size is awaited before the
        // dialog is opened over it.
        QTRY_COMPARE_WITH_TIMEOUT(t.window->size(), window, 30000);
        // The add button exists only while some card is hidden, so cards are hidden first. The
        // same three keys must later appear as rows in the dialog.
        for (const QString key : {"bollo", "vehicle_stats", "licenses"})
            home->hideWidget(key);
        QVERIFY(home->addButton());
        QTest::mouseClick(home->addButton(), Qt::LeftButton);
        // The dialog is looked up under the window, not the page, because it covers the whole
        // window. The QPointer turns null if the dialog is deleted.
        QPointer<NeumorphicDialogBase> dialog = home->window()->findChild<NeumorphicDialogBase*>("addWidgetDialog");
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->size(), window, 30000);
        // This copy serves only the failure message. The conditions below read the geometry again,
        // since layout may still move the panel while they wait.
        const QRect panel = dialog->panel()->geometry();
        // One pixel of slack is needed because QRect::center rounds down. In a 900 wide dialog the
        // centre is 449, and a panel 401 wide starting at x 250 has its centre at 450, which is as
        // near as whole pixels need to get.
        QTRY_VERIFY2_WITH_TIMEOUT(
            std::abs(dialog->panel()->geometry().center().x() - dialog->rect().center().x()) <= 1,
            qPrintable(
                QString("panel %1,%2 %3x%4").arg(panel.x()).arg(panel.y()).arg(panel.width()).arg(panel.height())),
            30000);
        QVERIFY(std::abs(dialog->panel()->geometry().center().y() - dialog->rect().center().y()) <= 1);
        QVERIFY(dialog->rect().contains(dialog->panel()->geometry()));
        // Each row's title is shown whole within the panel.
        for (const QString key : {"bollo", "vehicle_stats", "licenses"}) {
            // The row's object name is built from the card's key, so renaming a key also changes
            // the name to look for.
            QWidget* row = dialog->findChild<QWidget*>("addRow_" + key);
            QVERIFY(row);
            QTRY_VERIFY_WITH_TIMEOUT(row->isVisible(), 30000);
            // The row's position is relative to its own parent, so it is mapped into the panel's
            // coordinates before the two rectangles are compared. A row wider than the panel or
            // cut off at its edge then fails.
            const QRect inPanel(row->mapTo(dialog->panel(), QPoint(0, 0)), row->size());
            QVERIFY2(dialog->panel()->rect().contains(inPanel), qPrintable(key));
        }
        dialog->dismiss();
    }

    // "Aggiungi Widget" by keys alone: it opens on its first row, Tab goes down the rows to "Annulla" and round
    // again, each row shows the focus ring while it has the focus, and Space or Return on a row adds its card.
    void addDialogByKeysAlone_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
    }
    void addDialogByKeysAlone() {
        QFETCH(int, key);
        PageTestContext t(seed());
        HomePage* home = showHome(t);
        // A widget reports focus only in the active window, so without this wait the hasFocus
        // checks below could fail whatever the dialog does.
        QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
        for (const QString hidden : {"bollo", "vehicle_stats", "licenses"})
            home->hideWidget(hidden);
        QVERIFY(home->addButton());
        QTest::mouseClick(home->addButton(), Qt::LeftButton);
        QPointer<NeumorphicDialogBase> dialog = home->window()->findChild<NeumorphicDialogBase*>("addWidgetDialog");
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 30000);
        QWidget* first = dialog->findChild<QWidget*>("addRow_bollo");
        QWidget* second = dialog->findChild<QWidget*>("addRow_vehicle_stats");
        QWidget* cancel = dialog->findChild<QWidget*>("addDialogCancel");
        QVERIFY(first && second && cancel);
        QTRY_VERIFY_WITH_TIMEOUT(first->hasFocus(), 30000);
        // Taken while the first row has the focus. Once Tab has moved on, a second picture must
        // differ, which shows that the ring was drawn and then removed.
        const QImage ringed = first->grab().toImage();
        // Keys go to whichever widget has the focus, as from a real keyboard, so each press starts
        // where the last one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(second->hasFocus());
        QVERIFY(first->grab().toImage() != ringed);
        // Two presses lead from the second row over the "licenses" row to the cancel button. The
        // next one wraps round to the first row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(cancel->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(first->hasFocus());
        // Going backwards from the first row, the three presses reach the cancel button, the
        // "licenses" row and then the second row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(second->hasFocus());
        // The second row is used on purpose: a dialog that added its first row whatever had the
        // focus would bring back "bollo", which the last check rules out.
        QTest::keyClick(second, Qt::Key(key));
        // A card shown again goes to the end of the grid, not back to its old place, so the last
        // key tells which one was added.
        QTRY_COMPARE_WITH_TIMEOUT(home->grid()->keys().last(), QString("vehicle_stats"), 30000);
        // The dialog closes and goes.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || dialog->isClosed(), 30000);
        QVERIFY(!home->grid()->keys().contains("bollo"));
    }

    // Takes one page through hiding, adding back and dragging, in that order. Each step starts
    // from the grid the step before left, and the stored preferences are compared as well as the
    // grid after hiding and dragging.
    void pageHidesShowsAndDragsCards() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        QVERIFY(!home->isLoading());
        QCOMPARE(home->grid()->keys(), all);
        QVERIFY(!home->addButton());

        // The combination's first card hides both; "Totale Veicoli" has no close button.
        QWidget* combo = home->grid()->cell(DashboardLayout::comboKey);
        QVERIFY(!cardTitled(combo, "Totale Veicoli")->closeButton());
        QTest::mouseClick(cardTitled(combo, "Totale Operatori")->closeButton(), Qt::LeftButton);
        QVERIFY(!home->grid()->keys().contains(DashboardLayout::comboKey));
        QVERIFY(home->addButton());
        // The stored list must hold exactly this one key. An unset preference is an empty
        // optional, which is not equal to a list.
        QCOMPARE(t.prefs.getStringList(DashboardLayout::hiddenKey),
                 std::optional<QStringList>(QStringList{DashboardLayout::comboKey}));

        // The add dialog lists it; its row shows it again at the end.
        QTest::mouseClick(home->addButton(), Qt::LeftButton);
        auto* dialog = home->window()->findChild<NeumorphicDialogBase*>("addWidgetDialog");
        QVERIFY(dialog);
        QWidget* row = dialog->findChild<QWidget*>("addRow_employees_vehicles_combo");
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(home->grid()->keys().last(), DashboardLayout::comboKey, 30000);
        // With the last hidden card back on the grid there is nothing left to add, so the button
        // must go.
        QTRY_VERIFY_WITH_TIMEOUT(!home->addButton(), 30000);

        // Dragging the first card onto the third cell.
        QWidget* first = home->grid()->cell("revisions");
        QWidget* third = home->grid()->cell("bollo");
        const QPoint start = first->rect().center();
        // The release is sent to the first card, which took the press, so the centre of the third
        // cell has to be given in the first card's coordinates. Going through global coordinates
        // does this wherever the two cells lie.
        const QPoint target = first->mapFromGlobal(third->mapToGlobal(third->rect().center()));
        QTest::mousePress(first, Qt::LeftButton, {}, start);
        // Built by hand so that the event carries the left button as held. The 30 pixel step only
        // makes the press a drag; where the card lands is decided by the release position.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 0)),
                         first->mapToGlobal(QPointF(start + QPoint(30, 0))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(first, &move);
        QTest::mouseRelease(first, Qt::LeftButton, {}, target);
        // The card is moved, not swapped. From revisions, ispesl, bollo the two others each move
        // up one place; a swap would have given bollo, ispesl, revisions.
        QCOMPARE(home->grid()->keys().mid(0, 3), (QStringList{"ispesl", "bollo", "revisions"}));
        QCOMPARE(t.prefs.getStringList(DashboardLayout::visibleKey)->mid(0, 3),
                 (QStringList{"ispesl", "bollo", "revisions"}));
    }

    // The expected numbers come from the seed, so a change to the seeded employees, vehicles or
    // company name has to be matched here.
    void dataFillsTheCards() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        QCOMPARE(home->totalEmployees(), 7);
        QCOMPARE(home->totalVehicles(), 4);
        QCOMPARE(home->revisionsCount(), 4); // only active vehicles fall due
        QList<QDateTime> dates;
        // The date is read without a check, so a vehicle in this list must have one. Equal dates
        // still count as sorted.
        for (const Vehicle& v : home->expiringRevisions())
            dates << *v.dateNextRevision;
        QVERIFY(std::is_sorted(dates.begin(), dates.end()));
        // The title is read from the native window, so this checks that it got as far as the
        // window system's side, with the company name after the base title.
        QCOMPARE(t.window->windowHandle()->title(), WindowPersistence::baseTitle() + " - Trasporti Uno");
        QWidget* combo = home->grid()->cell(DashboardLayout::comboKey);
        QCOMPARE(cardTitled(combo, "Totale Operatori")->value(), QStringLiteral("7"));
        QCOMPARE(cardTitled(combo, "Totale Veicoli")->value(), QStringLiteral("4"));
        // These titles contain the current year and month, so finding the cards also checks the
        // period they were built for. The pointer is turned into 1 or 0 for the comparison.
        QCOMPARE(cardTitled(home, "Stat. Operatori (2026/03)") ? 1 : 0, 1);
        QCOMPARE(cardTitled(home, "Statistiche Veicoli (2026)") ? 1 : 0, 1);
        QVERIFY(t.notices().historyTexts().isEmpty());
    }

    void tenRowsAtMost() {
        Json s = seed();
        // With the seed as it stands only four vehicles fall due. Making every one active brings
        // in the others, and the count must then stop at ten. The change is made before the
        // context takes the seed.
        for (auto& v : s["VE01"])
            v["VE01_ISACTIVE"] = 1;
        PageTestContext t(s);
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        QCOMPARE(home->revisionsCount(), 10);
        QCOMPARE(cardTitled(home, "Revisioni in Scadenza")->value(), QStringLiteral("10"));
    }

    // A failure in one statistics view must stay local: the totals still load and no notice is
    // raised.
    void failingStatisticsLeaveOnlyTheirCardEmpty() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        t.service.faults().failWith("VSTAT_EMPL_ENG_TOTALI", 500);
        // The capture has to exist before the page loads, or the timing line written during the
        // load would be missed.
        ConsoleCapture console;
        HomePage* home = showHome(t);
        QVERIFY(home->employeeTotalStats().isEmpty());
        QCOMPARE(home->totalEmployees(), 7);
        QVERIFY(t.notices().historyTexts().isEmpty());
        // The timing line is expected exactly once even though the request fails, so it must be
        // written on the failing path too.
        QCOMPARE(console.startingWith("--- PERF [EmpTotalStats]: ").size(), 1);
        auto* body = cardTitled(home, "Statistiche Operatori")->findChild<DetailBody*>();
        QCOMPARE(body->emptyText(), QStringLiteral("Nessuna statistica disponibile."));
    }

    void offlineWithoutCachedCompanyShowsTheRedNotice() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        // Reporting no connection before the page is shown makes the very first load run offline,
        // with no cached company to fall back on.
        t.connectivity.monitor().report({});
        HomePage* home = showHome(t);
        QCOMPARE(t.notices().history().size(), 1);
        const Notices::Notice notice = t.notices().history().first();
        QVERIFY2(notice.text.startsWith("Errore nel caricamento della dashboard: "), qPrintable(notice.text));
        // The fixed beginning of the message is 40 characters long, so mid(40) is the cause alone.
        // It must not start with a technical "Exception: " prefix, and the size check below makes
        // sure it is not empty.
        QVERIFY(!notice.text.mid(40).startsWith("Exception: "));
        QVERIFY(notice.text.size() > 40);
        QCOMPARE(notice.background, Notices::red());
        // After a failed load the counts are zero and the loading state has ended, so the page
        // shows "0" and is not left waiting.
        QCOMPARE(home->totalEmployees(), 0);
        QCOMPARE(home->revisionsCount(), 0);
        QVERIFY(!home->isLoading());
        QCOMPARE(cardTitled(home, "Revisioni in Scadenza")->value(), QStringLiteral("0"));
    }

    void leavingDuringAStalledLoadStillSetsTheTitle() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        // The company request is held back so that the page can be replaced while its load is
        // still running.
        t.service.faults().stall("CM01_COMPANY", 400);
        // The page is made and shown directly because showHome returns only once loading is over,
        // which would be too late here.
        auto* home = PageFactory::homePage(*t.context, admin());
        t.show(home);
        // Makes sure the load is still under way; otherwise the test would pass without trying the
        // case it is for.
        QVERIFY(qobject_cast<HomePage*>(home)->isLoading());
        // From here the home page is no longer on show and may be deleted, so its pointer is not
        // used again. The title must still arrive from the load it started.
        t.navigator().replaceAll(PageFactory::settingsPage(*t.context, admin()));
        QTRY_COMPARE_WITH_TIMEOUT(t.window->windowHandle()->title(),
                                  WindowPersistence::baseTitle() + " - Trasporti Uno", 5000);
        QVERIFY(t.notices().historyTexts().isEmpty());
    }

    void refreshIsIgnoredWhileALoadRuns() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        // The first load has already asked for the company. Clearing the counts leaves only
        // requests caused by the key presses.
        t.service.faults().resetCounts();
        t.service.faults().stall("CM01_COMPANY", 300);
        // The spy is set up before the key press so that no signal from the refresh can be missed.
        QSignalSpy loaded(home, &HomePage::dataLoaded);
        QTest::keyClick(home, Qt::Key_F5);
        QVERIFY(home->isLoading());
        // Pressed while the first refresh is held up. It must be dropped, so one signal and one
        // company request are expected at the end, not two.
        QTest::keyClick(home, Qt::Key_F5);
        QVERIFY(loaded.wait(30000));
        // A refresh held back for later would have started by the time the page has no task left.
        QCoreApplication::sendPostedEvents();
        QTRY_COMPARE_WITH_TIMEOUT(home->runningTasks(), 0, 30000);
        QVERIFY(!home->isLoading());
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(t.service.requestCount("CM01_COMPANY"), 1);
    }

    // ---- cards ----

    void dueStates_data() {
        QTest::addColumn<std::optional<QDateTime>>("due");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("below");
        // Must be the same day as the fixed clock in dueStates, since the expected texts depend on
        // the distance between the two.
        const QDate today(2026, 3, 16);
        QTest::newRow("yesterday") << std::optional<QDateTime>(QDateTime(today.addDays(-1), QTime(0, 0))) << "Scaduto"
                                   << "15/03/26";
        QTest::newRow("today") << std::optional<QDateTime>(QDateTime(today, QTime(0, 0))) << "Oggi"
                               << "";
        // Tomorrow also reads "Oggi": from 10:00 on the 16th to midnight at the start of the 17th
        // is 14 hours, less than a whole day. The 18th is 38 hours away and is shown as a date.
        QTest::newRow("tomorrow") << std::optional<QDateTime>(QDateTime(today.addDays(1), QTime(0, 0))) << "Oggi"
                                  << "";
        QTest::newRow("after tomorrow") << std::optional<QDateTime>(QDateTime(today.addDays(2), QTime(0, 0)))
                                        << "18/03/26"
                                        << "";
        // A missing date is a valid input and gives "N/D" with nothing below it, unlike a past
        // date, which shows the date in the lower line.
        QTest::newRow("none") << std::optional<QDateTime>() << "N/D"
                              << "";
    }
    void dueStates() {
        QFETCH(std::optional<QDateTime>, due);
        QFETCH(QString, text);
        QFETCH(QString, below);
        FixedClock clock(QDateTime(QDate(2026, 3, 16), QTime(10, 0)));
        const DetailBody::Cell cell = DetailBody::dueState(due, clock.now());
        QCOMPARE(cell.text, text);
        QCOMPARE(cell.below, below);
    }

    // Builds the bodies straight from default records, with no page or service, so each fallback
    // text can be checked alone.
    void bodiesFillMissingTexts() {
        const QDateTime now(QDate(2026, 3, 16), QTime(10, 0));
        Vehicle nameless;
        ExpiringVehiclesDetails vehicles({nameless}, "revisione", now);
        QCOMPARE(vehicles.rows().first().left, QStringLiteral("Senza nome"));
        QCOMPARE(vehicles.rows().first().leftBelow, QStringLiteral("Senza targa"));
        EmployeeExpirationLicense surnameOnly;
        surnameOnly.surname = "Neri";
        ExpiringEmployeesDetails employees(QList<EmployeeExpirationLicense>{surnameOnly}, now);
        QCOMPARE(employees.rows().first().left, QStringLiteral("Neri"));
        Engagement bare;
        UpcomingEngagementsDetails upcoming({bare});
        // The missing date becomes "N/D", but the separator stays and nothing follows it.
        QCOMPARE(upcoming.rows().first().left, QStringLiteral("N/D - "));
        QCOMPARE(upcoming.rows().first().right.text, QStringLiteral("Senza titolo"));
        StatVehicleYearly unnamed;
        unnamed.totalEngagements = 3;
        // Hours are shown with one decimal, so 0.04 becomes "0.0h" while the three engagements are
        // still counted.
        unnamed.totalHours = 0.04;
        YearlyStatsDetails yearly(QList<StatVehicleYearly>{unnamed});
        QCOMPARE(yearly.rows().first().left, QStringLiteral("Veicolo Sconosciuto"));
        QCOMPARE(yearly.rows().first().right.text, QStringLiteral("3 int. / 0.0h"));
        QCOMPARE(DetailBody::totalsText(12, 30.5), QStringLiteral("12 int. / 30.5h"));
        QCOMPARE(DetailBody::totalsText(3, 7), QStringLiteral("3 int. / 7.0h"));
        // The monthly body has its own text for an empty list, which names the current month,
        // unlike the text the total statistics card shows.
        MonthlyStatsDetails empty(QList<StatEmployeeMonthly>{});
        QCOMPARE(empty.emptyText(), QStringLiteral("Nessuna statistica disponibile per il mese corrente."));
    }

    // On a dark base each card's number stands out, also after a switch with the page open: the Material shades
    // chosen for light bases (brown 700 of "Bolli") are lifted there; the light themes keep them as they are.
    void numbersReadableOnEveryBase_data() {
        QTest::addColumn<AppCustomTheme>("theme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("white") << AppCustomTheme::white << false;
        QTest::newRow("grey") << AppCustomTheme::grey << false;
        QTest::newRow("black") << AppCustomTheme::black << true;
        QTest::newRow("carbon") << AppCustomTheme::carbon << true;
    }
    void numbersReadableOnEveryBase() {
        QFETCH(AppCustomTheme, theme);
        QFETCH(bool, dark);
        PageTestContext t(seed());
        HomePage* home = showHome(t);
        // The theme is changed after the page is up, so the cards must recolour themselves rather
        // than only pick the right colour when built.
        t.theme.setTheme(theme);
        const QColor base = NeumorphicConstants::getBaseColor();
        // The colours the two cards use on light bases: a dull brown that is hard to read on a
        // dark base, and a brighter blue.
        const QList<QPair<QString, QColor>> cards{{"Bolli in Scadenza", QColor(0x79, 0x55, 0x48)},
                                                  {"Totale Veicoli", QColor(0x21, 0x96, 0xF3)}};
        for (const auto& [title, colour] : cards) {
            DashboardCard* card = cardTitled(home, title);
            QVERIFY2(card && card->valueLabel(), qPrintable(title));
            const QColor shown = card->valueLabel()->palette().color(QPalette::WindowText);
            if (!dark) {
                // On a light base the colour must be untouched, so it is compared exactly.
                QCOMPARE(shown, colour);
                continue;
            }
            // On a dark base only the contrast is fixed. The lifted shade itself may change freely
            // as long as its ratio to the base is at least 3.
            const double contrast = ReadableColor::contrast(shown, base);
            QVERIFY2(
                contrast >= 3.0,
                qPrintable(QStringLiteral("%1: %2 on %3, %4").arg(title, shown.name(), base.name()).arg(contrast)));
        }
    }

    void tapsPushTheirPages_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("entity");
        QTest::addColumn<int>("view");
        // The value -1 means that the target is not the statistics page, so there is no entity or
        // view to check. The enums are stored as int to leave room for it.
        QTest::newRow("licenses") << "Patenti in Scadenza"
                                  << "EmployeeListPage" << -1 << -1;
        QTest::newRow("insurance") << "Assicurazioni in Scadenza"
                                   << "VehicleListPage" << -1 << -1;
        QTest::newRow("engagements") << "Prossimi Interventi"
                                     << "VehicleCalendarPage" << -1 << -1;
        QTest::newRow("vehicles total") << "Totale Veicoli"
                                        << "VehicleListPage" << -1 << -1;
        QTest::newRow("employee stats") << "Statistiche Operatori"
                                        << "StatisticsPage" << int(EntityType::employee) << int(ViewType::total);
        QTest::newRow("vehicle yearly") << "Statistiche Veicoli (2026)"
                                        << "StatisticsPage" << int(EntityType::vehicle) << int(ViewType::yearly);
        QTest::newRow("employee monthly") << "Stat. Operatori (2026/03)"
                                          << "StatisticsPage" << int(EntityType::employee) << int(ViewType::monthly);
    }
    void tapsPushTheirPages() {
        QFETCH(QString, title);
        QFETCH(QString, route);
        QFETCH(int, entity);
        QFETCH(int, view);
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        DashboardCard* card = cardTitled(home, title);
        QVERIFY(card);
        card->window()->resize(1600, 1200);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(30, 30));
        QTRY_COMPARE_WITH_TIMEOUT(t.currentPage()->routeName(), route, 30000);
        // A depth of two shows that the page was pushed on top of the home page and did not
        // replace it.
        QCOMPARE(t.navigator().depth(), 2);
        QCOMPARE(t.navigator().currentRouteName(), QString());
        // The card must also choose the right tab and period. The row's numbers are cast back to
        // the enums to compare them with the page's state.
        if (entity >= 0) {
            auto* stats = qobject_cast<StatisticsPage*>(t.currentPage());
            QCOMPARE(stats->state().selectedEntityType(), EntityType(entity));
            QCOMPARE(stats->state().selectedViewType(), ViewType(view));
        }
        // Cleared after the tap, so a request counted at the end can only have been made once the
        // pushed page was open or on the way back.
        t.service.faults().resetCounts();
        const QPointer<Page> pushed = t.currentPage();
        t.navigator().pop();
        // The same home page object must be uncovered, not a new one, which would have to load its
        // data again.
        QCOMPARE(t.currentPage(), home);
        // A reload would be one of the home page's tasks, started as it is uncovered, by the time the page has gone.
        QTRY_VERIFY_WITH_TIMEOUT(!pushed, 30000);
        QVERIFY(!home->isLoading());
        QCOMPARE(home->runningTasks(), 0);
        QCOMPARE(t.service.requestCount("VIEW_TOTAL_COUNTS"), 0); // not reloaded
    }
};

// Creates the application and runs the private slots, each with a _data slot once per row. The
// .moc include has to follow the class, as Q_OBJECT is used in a source file and the program would
// not link without it.
QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
