/*
 * Checks the vehicle and operator boards as whole pages in a window: what they load, what a tap on
 * a card opens and what a return to the board reloads. A test seeds its own PageTestContext, then
 * sets a fault, preference or window size where it needs one before the board under test loads,
 * because that first load already depends on them. Cards are rectangles in the grid's layout, so
 * firstCardOf turns a resource and a day into a viewport point to click. Loads finish later,
 * through the event loop, so the tests wait for a state before they compare it.
 */
#include "board_fixture.h"

#include "presentation/app/navigator.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/board_view.h"
#include "presentation/pages/boards/employee_calendar_page.h"
#include "presentation/pages/boards/vehicle_calendar_page.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "support/console_capture.h"
#include "support/page_test_context.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using BoardFixture::Json;
using BoardFixture::showBoard;

namespace {

// The page context's clock stands on Monday 16 March 2026.
const QDate kPagesToday(2026, 3, 16);

// Engagement 100 is linked to vehicle 1 and to operator 11, so both boards have a card for it on
// kPagesToday; 101 is linked to vehicle 2 alone. Calendar 9 is there for the tests that need a
// selected calendar without vehicles.
Json pageSeed() {
    using namespace BoardFixture;
    return Json{
        {"CM01", {{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}, {"CM01_ISDELETED", 0}}}},
        {"CM02", {{{"CM02_ID", 9}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Vuoto"}}}},
        {"VE01", {vehicle(1, 0, 1, 1), vehicle(2, 0, 1, 2)}},
        {"EM01", {employee(11, "Mario", "Rossi", 1, 1)}},
        {"EN01",
         {engagementRow(100, kPagesToday, 8, 10, "Trasloco"), engagementRow(101, kPagesToday, 14, 16, "Consegna")}},
        {"LK02", {linkRow("LK02", 1, 1, 100, 1), linkRow("LK02", 2, 1, 101, 2)}},
        {"LK01", {linkRow("LK01", 1, 1, 100, 11)}},
    };
}

// Searches the laid-out cells and gives the centre of the first card in viewport coordinates, with
// the scroll offset already applied. A null point stands for no card, whether the cell is empty or
// the day is not laid out. The grid is not scrolled to the card, so a click on the point needs the
// card to be in view.
QPoint firstCardOf(PlanningBoardPage* board, int resourceId, const QDate& day) {
    BoardGrid* grid = board->view()->grid();
    const BoardLayout& layout = grid->layout();
    // Row 0 and column 0 are the headers. The layout itself says which day and which resource a
    // cell stands for, so the same loop serves the vehicle board, with days as rows, and the
    // operator board, with days as columns.
    for (int row = 1; row < layout.rowCount(); ++row)
        for (int column = 1; column < layout.columnCount(); ++column) {
            const CalendarEntry& entry = board->state()->calendarEntries()[layout.entryIndex(row, column)];
            // A separator marks a change of month and belongs to no day, so it is ruled out before
            // the day is compared.
            if (entry.isSeparator || entry.day != day ||
                board->state()->resources()[layout.resourceIndex(row, column)].id != resourceId)
                continue;
            const QList<QRectF> cards = layout.cardRects(row, column);
            if (cards.isEmpty())
                return {};
            return layout.toViewport(row, column, cards.first(), grid->scrollOffset()).center().toPoint();
        }
    return {};
}

} // namespace

class TestBoardPages : public QObject {
    Q_OBJECT
private slots:
    void factoryMakesRealBoards();
    void tapOpensEditorAndReloadsOnReturn_data();
    void tapOpensEditorAndReloadsOnReturn();
    void emptyCalendarNotice();
    void failedLoadShowsTheTextInTheBody();
    void aBoardHoldsTheWindowUntilItsFirstLoadEnds_data();
    void aBoardHoldsTheWindowUntilItsFirstLoadEnds();
    void narrowFrameOffersNewEngagement();
    void overnightEngagementDays_data();
    void overnightEngagementDays();
};

// The seed has two vehicles and one operator, which are the two resource counts expected here. The
// cast checks the concrete page type behind the common PlanningBoardPage pointer.
void TestBoardPages::factoryMakesRealBoards() {
    PageTestContext t(pageSeed());
    PlanningBoardPage* vehicles = showBoard(t, true);
    QVERIFY(qobject_cast<VehicleCalendarPage*>(vehicles));
    QCOMPARE(vehicles->routeName(), QStringLiteral("VehicleCalendarPage"));
    QCOMPARE(vehicles->scaffold()->title(), QStringLiteral("Calendario Veicoli"));
    QVERIFY(vehicles->view()->grid()->isVisible());
    QCOMPARE(vehicles->state()->resources().size(), 2);
    // The company name comes from the seed's CM01 row, so the title shows that the company was
    // read too.
    QVERIFY(t.window->windowTitle().endsWith(QStringLiteral(" - Trasporti Rossi")));

    PlanningBoardPage* operators = showBoard(t, false);
    QVERIFY(qobject_cast<EmployeeCalendarPage*>(operators));
    QCOMPARE(operators->scaffold()->title(), QStringLiteral("Calendario Operatori"));
    QCOMPARE(operators->state()->resources().size(), 1);
}

// The flag "vehicle" picks the board, and with it resource 1 or 11; "saved" picks whether the
// editor closes with a result or without one.
void TestBoardPages::tapOpensEditorAndReloadsOnReturn_data() {
    QTest::addColumn<bool>("vehicle");
    QTest::addColumn<bool>("saved");
    QTest::newRow("vehicles, saved") << true << true;
    QTest::newRow("vehicles, plain back") << true << false;
    QTest::newRow("operators, saved") << false << true;
}

void TestBoardPages::tapOpensEditorAndReloadsOnReturn() {
    QFETCH(bool, vehicle);
    QFETCH(bool, saved);
    PageTestContext t(pageSeed());
    PlanningBoardPage* board = showBoard(t, vehicle);
    // Vehicle 1 and operator 11 both have engagement 100 as their one card of the day, so the tap
    // must open 100 on either board.
    const QPoint card = firstCardOf(board, vehicle ? 1 : 11, kPagesToday);
    QVERIFY(!card.isNull());
    QTest::mouseClick(board->view()->grid()->viewport(), Qt::LeftButton, {}, card);
    auto* editor = qobject_cast<EngagementEditPage*>(t.currentPage());
    QVERIFY(editor);
    QCOMPARE(editor->engagementId(), std::optional<int>(100));

    // Meanwhile the engagement moved to tomorrow; coming back shows it there.
    t.service.exec("UPDATE EN01_ENGAGEMENTS SET EN01_DATE_INI = '2026-03-17T08:00:00.000', "
                   "EN01_DATE_END = '2026-03-17T10:00:00.000' WHERE EN01_ID = 100");
    // Capturing starts after the board's first load and before the return, so the count below
    // covers the reloads and not the opening.
    ConsoleCapture console;
    if (saved)
        t.navigator().pop(true);
    else
        t.navigator().pop();
    // Both sides of the comparison must have the same type, hence the cast of the board to Page.
    QTRY_COMPARE_WITH_TIMEOUT(t.currentPage(), static_cast<Page*>(board), 30000);
    // For vehicle 1 this is "1-2026-03-17". The seed puts nothing in that cell, so its appearance
    // proves that the board read the service again instead of showing what it already had.
    const QString key = CellMap::key(vehicle ? 1 : 11, kPagesToday.addDays(1));
    QTRY_VERIFY_WITH_TIMEOUT(board->state()->engagementsByCell().contains(key), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!board->state()->isFetching(), 30000);
    // A save asks twice (the card's own reload and the return's); the second is skipped while the first runs.
    if (saved && vehicle)
        QCOMPARE(console.count("CALENDAR_PAGE: _loadData saltato, fetch già in corso."), 1);
}

// The preference is set before the board is shown, so that its first load already runs with
// calendar 9 selected.
void TestBoardPages::emptyCalendarNotice() {
    PageTestContext t(pageSeed());
    t.prefs.setInt("vehicle_calendar_selectedCalendarId_7_1", 9);
    showBoard(t, true);
    QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().contains("Nessun veicolo associato a questo calendario."),
                             30000);
    // The wait above has found the notice in the history, so this loop has at least one to compare
    // and cannot pass by finding none.
    for (const Notices::Notice& notice : t.notices().history())
        if (notice.text == "Nessun veicolo associato a questo calendario.")
            QCOMPARE(notice.duration, std::chrono::milliseconds(3000));
}

// A failure of the holidays table alone is enough to put the error in place of the grid. The
// comparison stops at the prefix, since the rest of the text depends on the failure.
void TestBoardPages::failedLoadShowsTheTextInTheBody() {
    PageTestContext t(pageSeed());
    t.service.faults().failWith("CM03_HOLIDAYS", 500);
    PlanningBoardPage* board = showBoard(t, false);
    QVERIFY(board->view()->errorLabel()->isVisible());
    QVERIFY(!board->view()->grid()->isVisible());
    QVERIFY(board->view()->errorLabel()->text().startsWith("Errore nel caricamento dei dati: Exception: "));
}

void TestBoardPages::aBoardHoldsTheWindowUntilItsFirstLoadEnds_data() {
    QTest::addColumn<QString>("ending");
    QTest::newRow("the board") << "loaded";
    QTest::newRow("the error") << "failed";
    QTest::newRow("no vehicles") << "empty";
    QTest::newRow("offline, the cache's board") << "offline";
}

// Opened over a page on screen, a board keeps that page there while its first load runs, and has its look, ready to be
// painted whole, however the load ends.
void TestBoardPages::aBoardHoldsTheWindowUntilItsFirstLoadEnds() {
    // The first board is shown and loaded before the ending is arranged, so the fault, the
    // preference or the offline switch meets the second board's load. Offline, that second load
    // relies on what the first one left in the cache.
    QFETCH(QString, ending);
    PageTestContext t(pageSeed());
    showBoard(t, true);
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    if (ending == "failed")
        t.service.faults().failWith("CM03_HOLIDAYS", 500);
    else if (ending == "empty")
        t.prefs.setInt("vehicle_calendar_selectedCalendarId_7_1", 9);
    else if (ending == "offline")
        t.connectivity.service().setLogicalOffline(true);
    auto* board = qobject_cast<PlanningBoardPage*>(PageFactory::vehicleCalendarPage(*t.context, boardUser()));
    QVERIFY(board);
    // The spy has to listen before replaceAll starts the load, or the signal could be missed.
    QSignalSpy ready(board, &Page::firstLookReady);
    t.navigator().replaceAll(board);
    // Checked before control goes back to the event loop, while the load is still running: updates
    // held off here are what keeps the old page on screen.
    QVERIFY(!t.window->updatesEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 30000);
    QVERIFY(t.window->updatesEnabled());
    QVERIFY(!board->state()->isLoading());
    // Only "failed" swaps the grid for the error text. An empty calendar keeps the grid visible
    // but without resources, so "failed" and "empty" share the last expectation and differ in the
    // first two.
    QCOMPARE(board->view()->grid()->isVisible(), ending != "failed");
    QCOMPARE(board->view()->errorLabel()->isVisible(), ending == "failed");
    QCOMPARE(board->state()->resources().isEmpty(), ending == "failed" || ending == "empty");
}

// The window is made narrow before the board is shown; the scaffold may take a moment to follow,
// hence the wait on isWide.
void TestBoardPages::narrowFrameOffersNewEngagement() {
    PageTestContext t(pageSeed());
    t.window->resize(650, 800);
    PlanningBoardPage* board = showBoard(t, true);
    QTRY_VERIFY_WITH_TIMEOUT(!board->scaffold()->isWide(), 30000);
    auto* add = board->action()->findChild<QAbstractButton*>("newEngagementAction");
    QVERIFY(add);
    QCOMPARE(add->toolTip(), QStringLiteral("Nuovo Intervento"));
    // Index 0 of the action is the button and index 1 the busy ring.
    QCOMPARE(board->action()->currentIndex(), 0);
    QTest::mouseClick(add, Qt::LeftButton);
    auto* editor = qobject_cast<EngagementEditPage*>(t.currentPage());
    QVERIFY(editor);
    // An editor without an engagement id is one for a new engagement, unlike the one a tap on a
    // card opens.
    QVERIFY(!editor->engagementId());
    // A move or a refresh turns the action into a busy ring.
    board->state()->setMoving(true);
    QCOMPARE(board->action()->currentIndex(), 1);
}

// The boards place an engagement on its start day and on each day reached by a further whole 24 hours from its start,
// not on every day it touches: a night shift shows on the evening it starts only.
void TestBoardPages::overnightEngagementDays_data() {
    QTest::addColumn<bool>("vehicle");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QList<QDate>>("withCard");
    QTest::addColumn<QList<QDate>>("withoutCard");
    const QDate today = kPagesToday;
    const QDate tomorrow = kPagesToday.addDays(1);
    const QDate windowStart = kPagesToday.addDays(-2);
    const auto at = [](const QDate& day, int hour) { return QDateTime(day, QTime(hour, 0)); };
    // Six cases for two boards make twelve rows. The day count is the span divided by 24 hours,
    // rounded down: 22:00 to 06:00 is 8 hours, so no further day; 08:00 to 09:00 of the next day
    // is 25 hours, so one more; 06:00 to 06:00 is exactly 24 and also reaches the next day.
    for (const bool vehicle : {true, false}) {
        const char* board = vehicle ? "vehicles" : "operators";
        QTest::addRow("%s, 22:00 to 06:00: the start day only", board)
            << vehicle << at(today, 22) << at(tomorrow, 6) << QList<QDate>{today} << QList<QDate>{tomorrow};
        QTest::addRow("%s, 22:00 to midnight: the start day only", board)
            << vehicle << at(today, 22) << at(tomorrow, 0) << QList<QDate>{today} << QList<QDate>{tomorrow};
        QTest::addRow("%s, 08:00 to 09:00 of the next day: both days", board)
            << vehicle << at(today, 8) << at(tomorrow, 9) << QList<QDate>{today, tomorrow} << QList<QDate>{};
        QTest::addRow("%s, 06:00 to 06:00: both days", board)
            << vehicle << at(today, 6) << at(tomorrow, 6) << QList<QDate>{today, tomorrow} << QList<QDate>{};
        // 24 whole hours reach the next day, though the engagement ends as that day begins.
        QTest::addRow("%s, midnight to midnight: both days", board)
            << vehicle << at(today, 0) << at(tomorrow, 0) << QList<QDate>{today, tomorrow} << QList<QDate>{};
        // The window reads engagements by their start.
        QTest::addRow("%s, overnight into the window's first day: not read", board)
            << vehicle << at(windowStart.addDays(-1), 22) << at(windowStart, 6) << QList<QDate>{}
            << QList<QDate>{windowStart};
    }
}

void TestBoardPages::overnightEngagementDays() {
    QFETCH(bool, vehicle);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QList<QDate>, withCard);
    QFETCH(QList<QDate>, withoutCard);
    // One engagement, one vehicle and one operator, so a card found on either board can only be
    // that of engagement 200.
    const Json seed{
        {"CM01", {{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}, {"CM01_ISDELETED", 0}}}},
        {"VE01", {BoardFixture::vehicle(1, 0, 1, 1)}},
        {"EM01", {BoardFixture::employee(11, "Mario", "Rossi", 1, 1)}},
        {"EN01",
         {{{"EN01_ID", 200},
           {"EN01_ID_CM01", 1},
           {"EN01_TITLE", "Turno di notte"},
           {"EN01_DATE_INI", start.toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString()},
           {"EN01_DATE_END", end.toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString()},
           {"EN01_ISDELETED", 0}}}},
        {"LK02", {linkRow("LK02", 1, 1, 200, 1)}},
        {"LK01", {linkRow("LK01", 1, 1, 200, 11)}},
    };
    PageTestContext t(seed);
    PlanningBoardPage* board = showBoard(t, vehicle);
    QVERIFY(board);
    QVERIFY(board->view()->grid()->isVisible());
    const int resource = vehicle ? 1 : 11;
    // The tap leaves the board, so each turn goes back and lets the reload finish before the next
    // day is looked up; otherwise the point could come from a layout about to be replaced.
    for (const QDate& day : withCard) {
        const QPoint card = firstCardOf(board, resource, day);
        QVERIFY2(!card.isNull(), qPrintable(day.toString(Qt::ISODate)));
        // The card is the engagement's: a tap opens it.
        QTest::mouseClick(board->view()->grid()->viewport(), Qt::LeftButton, {}, card);
        auto* editor = qobject_cast<EngagementEditPage*>(t.currentPage());
        QVERIFY(editor);
        QCOMPARE(editor->engagementId(), std::optional<int>(200));
        t.navigator().pop();
        QTRY_COMPARE_WITH_TIMEOUT(t.currentPage(), static_cast<Page*>(board), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!board->state()->isFetching() && !board->state()->isLoading(), 30000);
    }
    for (const QDate& day : withoutCard)
        QVERIFY2(firstCardOf(board, resource, day).isNull(), qPrintable(day.toString(Qt::ISODate)));
}

// The test class is declared in this source file, so its moc output has to be included here for
// Q_OBJECT to link.
QTEST_MAIN(TestBoardPages)
#include "tst_board_pages.moc"
