/*
 * Drives a BoardState through first loads, filter changes, paging, background refreshes, theme
 * changes and width saves, and checks the resulting board data, signals and console lines. Tests
 * build their own World, which bundles preferences, a local database and a service that can fail
 * or hold back requests for a named table. Preferences and faults meant for the first load are set
 * before initState, and loaded() is awaited before the results are read. Races are staged by
 * stalling one table and starting a second operation while the first still waits.
 */
#include "board_fixture.h"
#include "board_state_test_access.h"

#include "core/api/api_client.h"
#include "support/console_capture.h"
#include "support/context_services.h"
#include "support/ids_of.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace BoardFixture;

namespace {

// Returns the ids in the order the cell holds them, so comparing with a list literal checks order
// and duplicates too. Keys are the row's id and the ISO date, as in "1-2025-03-05".
QList<int> idsAt(const BoardState& state, const QString& key) {
    QList<int> ids;
    for (const Engagement& e : state.engagementsByCell().engagements(key))
        ids << e.id;
    return ids;
}

// Printed when a load is asked for while another is running. The stalled filter test counts it to
// prove that its change really arrived during the fetch.
const QString kSkipped = QStringLiteral("CALENDAR_PAGE: _loadData saltato, fetch già in corso.");

} // namespace

class TestBoardState : public QObject {
    Q_OBJECT
private slots:
    void fullLoadFillsTheBoard();
    void filtersAreKeptPerUserAndCompany();
    void operatorBoardLoads();
    void savedWidths_data();
    void savedWidths();
    void emptyCalendarShowsNotice();
    void failedLoadShowsErrorText();
    void filterChangedDuringStalledLoadEndsOnNewFilter();
    void tickDuringLoadDoesNothing();
    void refreshOvertakenByPagingIsDropped();
    void refreshFailureNotice();
    void refreshOvertakenByLoadIsDropped();
    void pagingMergesNextAndPreviousDays();
    void themeChangeRepaintsWithoutRequest();
    void failedWidthSaveIsPrinted();
};

void TestBoardState::fullLoadFillsTheBoard() {
    World world(BoardKind::vehicle);
    // The spies and the console capture must exist before initState, or signals and lines from the
    // first load would be missed.
    QSignalSpy titles(world.state.get(), &BoardState::companyNameLoaded);
    ConsoleCapture console;
    world.state->initState();
    QVERIFY(world.loaded());
    QVERIFY(!world.state->errorMessage());
    QCOMPARE(idsOf(world.state->vehicles()), (QList<int>{1, 3})); // calendar 0, "Default"
    QCOMPARE(world.state->columnWidths(), (QList<double>{150.0, 150.0}));
    QCOMPARE(titles.count(), 1);
    QCOMPARE(titles.first().first().toString(), QStringLiteral("Trasporti Rossi"));
    QCOMPARE(idsAt(*world.state, "1-2025-03-05"), (QList<int>{100, 101, 104}));
    // Engagement 102 is on vehicle 2, which is not in "Default"; 103 lies beyond the window.
    QVERIFY(!world.state->engagementsByCell().contains("1-2025-05-14"));
    // The window opens on the Monday of the current week, not on today: the fixture's today is
    // Wednesday 5 March. Sixty days from 3 March end at 2 May, which is why 14 May has no cell
    // yet.
    QCOMPARE(world.state->calendarEntries().first().day, QDate(2025, 3, 3));
    QCOMPARE(world.state->holidayRule().holidays().size(), 1);
    QCOMPARE(console.count("CALENDAR_PAGE: Avvio caricamento dati. Offline mode supportata (v2)."), 1);
    QCOMPARE(console.count("Link Veicolo-Intervento recuperati: 4"), 1);
}

void TestBoardState::filtersAreKeptPerUserAndCompany() {
    World world(BoardKind::vehicle);
    // The key ends in the user id and then the company id, here user 7 and company 1.
    world.fixture.prefs.setInt("vehicle_calendar_selectedCalendarId_7_1", 4);
    world.fixture.prefs.setInt("vehicle_calendar_selectedCalendarId_8_1", 9); // another user's choice
    world.state->initState();
    QVERIFY(world.loaded());
    QCOMPARE(world.state->selectedCalendarId(), 4);
    QCOMPARE(idsOf(world.state->vehicles()), (QList<int>{2}));
    QCOMPARE(idsAt(*world.state, "2-2025-03-07"), (QList<int>{102}));

    // Back to "Default" with only the active vehicles: written under this user's keys.
    QSignalSpy drawer(world.state.get(), &BoardState::closeEndDrawer);
    awaitTask(world.state->changeCalendarFilter(0));
    // Wait for this load to finish before touching the next filter; a change made during a fetch
    // takes the skipped path tested further down.
    QVERIFY(world.loaded());
    awaitTask(world.state->changeActiveFilter(true));
    QVERIFY(world.loaded());
    QCOMPARE(world.fixture.prefs.getInt("vehicle_calendar_selectedCalendarId_7_1"), 0);
    QCOMPARE(world.fixture.prefs.getBool("vehicle_calendar_showOnlyActive_7_1"), true);
    // Calendar 0 holds vehicles 1 and 3, so the active filter is what removes 3.
    QCOMPARE(idsOf(world.state->vehicles()), (QList<int>{1}));
    QCOMPARE(drawer.count(), 2);

    // The calendar already chosen closes the drawer and reads nothing.
    world.fixture.service.faults().resetCounts();
    awaitTask(world.state->changeCalendarFilter(0));
    QCOMPARE(drawer.count(), 3);
    // Delivers queued events now, so that a load merely posted for later would start and show up
    // in the checks below.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!world.state->isFetching() && !world.state->isLoading());
    QCOMPARE(ApiClient::exchangesInFlight(), 0);
    QCOMPARE(world.fixture.service.requestCount(), 0);
}

void TestBoardState::operatorBoardLoads() {
    World world(BoardKind::employee);
    world.state->initState();
    QVERIFY(world.loaded());
    // On this board the rows are people and the columns are days, so widths follow the calendar
    // entries; on the vehicle board they follow the vehicles.
    QCOMPARE(world.state->resources().size(), 2);
    QCOMPARE(world.state->resources()[0].label, QStringLiteral("Mario\nRossi"));
    QVERIFY(world.state->resources()[1].inactive);
    // One width per day column, separators included.
    QCOMPARE(world.state->columnWidths().size(), world.state->calendarEntries().size());
    QCOMPARE(idsAt(*world.state, "11-2025-03-05"), (QList<int>{100, 104}));
    // Engagement 102 spans several days and is entered in the cell of every day from 6 to 8 March.
    QCOMPARE(idsAt(*world.state, "12-2025-03-08"), (QList<int>{102}));
    QCOMPARE(idsAt(*world.state, "12-2025-03-06"), (QList<int>{102}));
    QCOMPARE(idsAt(*world.state, "12-2025-03-07"), (QList<int>{102}));
}

// The default calendar shows two vehicles, so two widths are expected. A list of the wrong length
// is discarded whole: of 212.5, 80.0 and 90.0 not even the first two are kept, and both columns
// fall back to 150.
void TestBoardState::savedWidths_data() {
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QList<double>>("widths");
    QTest::newRow("one per vehicle") << QStringList{"212.5", "80.0"} << QList<double>{212.5, 80.0};
    QTest::newRow("one too many") << QStringList{"212.5", "80.0", "90.0"} << QList<double>{150.0, 150.0};
    QTest::newRow("one too few") << QStringList{"212.5"} << QList<double>{150.0, 150.0};
    // "nan" here and "inf" in the next row are accepted by Qt's number parsing, so a successful
    // conversion is not enough to accept a width.
    QTest::newRow("unreadable entries") << QStringList{"abc", "nan"} << QList<double>{150.0, 150.0};
    QTest::newRow("below the minimum") << QStringList{"10.0", "inf"} << QList<double>{150.0, 150.0};
}

void TestBoardState::savedWidths() {
    QFETCH(QStringList, saved);
    QFETCH(QList<double>, widths);
    World world(BoardKind::vehicle);
    // Unlike the filter keys, this one carries no user or company id. It has to be stored before
    // initState, because the load reads it.
    world.fixture.prefs.setStringList("vehicle_calendar_column_widths", saved);
    world.state->initState();
    QVERIFY(world.loaded());
    QCOMPARE(world.state->columnWidths(), widths);
}

void TestBoardState::emptyCalendarShowsNotice() {
    World world(BoardKind::vehicle);
    // Calendar 9 has no vehicles and no operators linked to it. That counts as a valid, empty
    // result: a notice is sent and the error text stays unset.
    world.fixture.prefs.setInt("vehicle_calendar_selectedCalendarId_7_1", 9);
    QSignalSpy notices(world.state.get(), &BoardState::notice);
    world.state->initState();
    QVERIFY(world.loaded());
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.first().first().toString(), QStringLiteral("Nessun veicolo associato a questo calendario."));
    QVERIFY(world.state->vehicles().isEmpty());
    QVERIFY(world.state->resources().isEmpty());
    QVERIFY(!world.state->errorMessage());

    World operators(BoardKind::employee);
    operators.fixture.prefs.setInt("employee_calendar_selectedCalendarId_7_1", 9);
    QSignalSpy operatorNotices(operators.state.get(), &BoardState::notice);
    operators.state->initState();
    QVERIFY(operators.loaded());
    QCOMPARE(operatorNotices.first().first().toString(),
             QStringLiteral("Nessun operatore associato a questo calendario."));
    // The holidays are loaded even when the calendar has no operators.
    QCOMPARE(operators.state->holidayRule().holidays().size(), 1);
}

void TestBoardState::failedLoadShowsErrorText() {
    World world(BoardKind::vehicle);
    world.fixture.service.faults().failWith("CM01_COMPANY", 500);
    ConsoleCapture console;
    world.state->initState();
    // loaded() tells that the load has ended, not that it succeeded; a failed load gets here as
    // well.
    QVERIFY(world.loaded());
    // A failed QVERIFY leaves the test function, so the dereference below is reached only when a
    // text is present.
    QVERIFY(world.state->errorMessage());
    QVERIFY2(world.state->errorMessage()->startsWith("Errore nel caricamento dei dati: Exception: "),
             qPrintable(*world.state->errorMessage()));
    QCOMPARE(console.count("--- ERRORE CARICAMENTO DATI CALENDARIO ---"), 1);
    // The next load clears the text.
    world.fixture.service.faults().clear();
    awaitTask(world.state->loadData());
    QVERIFY(!world.state->errorMessage());
    QCOMPARE(world.state->vehicles().size(), 2);
}

void TestBoardState::filterChangedDuringStalledLoadEndsOnNewFilter() {
    World world(BoardKind::vehicle);
    // The timeout is set well above the stall, so the held request is answered late instead of
    // failing.
    world.fixture.prefs.setInt("api_timeout_seconds", 10);
    world.fixture.service.faults().stall("VE01_VEHICLES", 600);
    ConsoleCapture console;
    world.state->initState();
    // Without this wait the change could come before the fetch starts, and nothing would be
    // skipped.
    QVERIFY(World::waitFor([&] { return world.state->isFetching(); }));
    awaitTask(world.state->changeCalendarFilter(4));
    QCOMPARE(console.count(kSkipped), 1);
    // The load in progress began with calendar 0, which would give vehicles 1 and 3. Ending on
    // vehicle 2 shows that the skipped request was made good by another load with calendar 4.
    QVERIFY(world.loaded());
    QCOMPARE(world.state->selectedCalendarId(), 4);
    QCOMPARE(idsOf(world.state->vehicles()), (QList<int>{2}));
    QVERIFY(world.state->engagementsByCell().contains("2-2025-03-06"));
}

void TestBoardState::tickDuringLoadDoesNothing() {
    World world(BoardKind::vehicle);
    world.fixture.prefs.setInt("api_timeout_seconds", 10);
    world.fixture.service.faults().stall("VE01_VEHICLES", 400);
    ConsoleCapture console;
    world.state->initState();
    QVERIFY(World::waitFor([&] { return world.state->isFetching(); }));
    // Calls the timer's handler directly, since the real interval is 300 * 1000 ms, or five
    // minutes.
    BoardStateTestAccess::autoRefreshTick(*world.state);
    QVERIFY(!world.state->isRefreshing());
    QCOMPARE(console.count("--- Auto-refreshing calendar data ---"), 0);
    QVERIFY(world.loaded());
    QCOMPARE(world.state->autoRefreshTimer()->interval(), 300 * 1000);
    QVERIFY(world.state->autoRefreshTimer()->isActive());
    // The same call now starts a refresh, which shows that the running load was what held back the
    // first one.
    BoardStateTestAccess::autoRefreshTick(*world.state);
    QCOMPARE(console.count("--- Auto-refreshing calendar data ---"), 1);
    // Let the refresh finish before the locals it works with are destroyed.
    QVERIFY(World::waitFor([&] { return !world.state->isRefreshing(); }));
}

void TestBoardState::refreshOvertakenByPagingIsDropped() {
    World world(BoardKind::vehicle);
    world.fixture.prefs.setInt("api_timeout_seconds", 10);
    world.state->initState();
    QVERIFY(world.loaded());
    // The refresh waits on the vehicles while a step forward reads and merges the next 60 days.
    world.fixture.service.faults().stall("VE01_VEHICLES", 600);
    // The task is kept and not awaited, so the refresh stays pending while the paging step runs to
    // its end.
    auto refresh = world.state->refreshDataInBackground();
    QVERIFY(world.state->isRefreshing());
    awaitTask(world.state->addMoreDays());
    QCOMPARE(world.state->daysForward(), 120);
    // With 120 days the window runs from 3 March to 1 July, so 14 May is now inside it.
    QCOMPARE(idsAt(*world.state, "1-2025-05-14"), (QList<int>{103}));
    // The stalled answer has to arrive before the map is compared again; until then the check
    // would prove nothing.
    QVERIFY(World::waitFor([&] { return !world.state->isRefreshing(); }));
    // Applying the refresh would have put back the map of the shorter window.
    QCOMPARE(idsAt(*world.state, "1-2025-05-14"), (QList<int>{103}));
}

void TestBoardState::refreshFailureNotice() {
    World world(BoardKind::vehicle);
    world.state->initState();
    QVERIFY(world.loaded());
    // The refresh picks up a vehicle changed elsewhere, and keeps the widths when the count stays.
    world.state->resizeColumn(0, 62.5);
    world.state->resizeColumn(1, -60);
    // Written straight into the service's database, so the board can learn of it only by reading
    // again.
    world.fixture.service.exec("UPDATE VE01_VEHICLES SET VE01_ISACTIVE = 0 WHERE VE01_ID = 1");
    QSignalSpy notices(world.state.get(), &BoardState::notice);
    awaitTask(world.state->refreshDataInBackground());
    QCOMPARE(notices.count(), 0);
    QVERIFY(world.state->resources()[0].inactive);
    QCOMPARE(world.state->columnWidths(), (QList<double>{212.5, 90.0}));
    // With the cache broken too, the vehicle read fails and the notice shows; the data stay.
    world.goOffline();
    // This is the local database, which can still answer when the service is out of reach.
    // Dropping the table removes that fallback.
    QSqlDatabase db = awaitTask(world.fixture.db.database());
    QSqlQuery drop(db);
    QVERIFY(drop.exec("DROP TABLE VE01_VEHICLES"));
    awaitTask(world.state->refreshDataInBackground());
    QCOMPARE(notices.count(), 1);
    QVERIFY(notices.first().first().toString().startsWith("Errore durante l'aggiornamento: "));
    QCOMPARE(world.state->resources().size(), 2);
    QVERIFY(!world.state->isRefreshing());
}

void TestBoardState::refreshOvertakenByLoadIsDropped() {
    World world(BoardKind::vehicle);
    world.fixture.prefs.setInt("api_timeout_seconds", 10);
    world.state->initState();
    QVERIFY(world.loaded());
    world.fixture.service.faults().stall("VE01_VEHICLES", 500);
    // Clears the requests of the first load, so the count awaited below can come only from the
    // refresh.
    world.fixture.service.faults().resetCounts();
    ConsoleCapture console;
    auto refresh = world.state->refreshDataInBackground();
    // The refresh's read is at the service, held there.
    QVERIFY(World::waitFor([&] { return world.fixture.service.requestCount("VE01_VEHICLES") > 0; }));
    // Starts a full load while the refresh is held. The refresh then finds its data outdated and
    // drops them, printing one line and leaving the board to the load.
    auto load = world.state->loadData();
    QVERIFY(World::waitFor([&] { return !world.state->isRefreshing(); }));
    QCOMPARE(console.count("CALENDAR_PAGE: aggiornamento in background scartato, dati più recenti in uso."), 1);
    QVERIFY(world.loaded());
    QCOMPARE(world.state->vehicles().size(), 2);
}

void TestBoardState::pagingMergesNextAndPreviousDays() {
    World world(BoardKind::vehicle);
    world.state->initState();
    QVERIFY(world.loaded());
    awaitTask(world.state->addPreviousDays());
    QCOMPARE(world.state->daysBack(), 60);
    // daysForward counts from the first day of the window, so a step back raises it too: 60 days
    // from 3 March and 120 days from 2 January both end at 2 May.
    QCOMPARE(world.state->daysForward(), 120);
    QCOMPARE(world.state->calendarEntries().first().day, QDate(2025, 1, 2));
    // The next step starts at the midnight that ends the window: 58 days after today.
    world.fixture.service.faults().resetCounts();
    awaitTask(world.state->addMoreDays());
    QCOMPARE(world.state->daysForward(), 180);
    QCOMPARE(idsAt(*world.state, "1-2025-05-14"), (QList<int>{103}));
    // Each cell still holds each engagement once.
    QCOMPARE(idsAt(*world.state, "1-2025-03-05"), (QList<int>{100, 101, 104}));
    // A failed step keeps the window and can be pressed again.
    world.goOffline();
    world.fixture.service.stop();
    awaitTask(world.state->addMoreDays());
    // The flag must fall after a failure as well, or it would go on reporting a step in progress.
    QVERIFY(!world.state->isLoadingMore());
}

void TestBoardState::themeChangeRepaintsWithoutRequest() {
    World world(BoardKind::vehicle);
    // Set for dark themes only, so the first load still shows the light default. The alternate row
    // has no stored colour and takes the dark default after the switch.
    world.fixture.prefs.setString("defaultNormalRowColor_dark", "#101010");
    world.state->initState();
    QVERIFY(world.loaded());
    QCOMPARE(world.state->colors().normalRow.rgba(), QRgb(0xFFFAFAFA));
    world.fixture.service.faults().resetCounts();
    QSignalSpy repaint(world.state.get(), &BoardState::appearanceChanged);
    world.theme.setTheme(AppCustomTheme::carbon);
    // The new colours arrive some time after setTheme returns, so they are awaited.
    QVERIFY(World::waitFor([&] { return world.state->colors().normalRow.rgba() == 0xFF101010; }));
    QCOMPARE(world.state->colors().alternateRow.rgba(), QRgb(0xFF2C2C2C));
    QVERIFY(repaint.count() >= 1);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ApiClient::exchangesInFlight(), 0);
    QCOMPARE(world.fixture.service.requestCount(), 0);
    QVERIFY(!world.state->isLoading());
}

void TestBoardState::failedWidthSaveIsPrinted() {
    World world(BoardKind::employee);
    world.state->initState();
    QVERIFY(world.loaded());
    world.state->resizeColumn(0, -500);
    // Shrinking stops at 50.0, however large the negative change.
    QCOMPARE(world.state->columnWidths()[0], 50.0);
    // A store that cannot write: its file's folder is a file.
    TempStore broken;
    // With a plain file named "dir" in place of the folder, dir/prefs.json cannot be created,
    // whatever rights the user running the tests has.
    QFile blocker(broken.filePath("dir"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferencesStore unwritable(broken.filePath("dir/prefs.json"));
    // Shares the services of the first world except for the preferences, so the save is the one
    // thing that can fail.
    AppContext unwritableContext(contextServices(world.fixture.db, world.fixture.connectivity.service(), world.theme,
                                                 unwritable, *world.fixture.clock, world.fixture.urlOpener,
                                                 world.fixture.credentials, world.fixture.imageCache));
    // This board is never loaded; its widths are put in directly, because only the save is under
    // test.
    BoardState state(BoardKind::employee, unwritableContext, world.user);
    BoardStateTestAccess::setColumnWidths(state, {150.0, 212.5});
    ConsoleCapture console;
    // The failure does not reach the caller: the task completes, a line is printed and the widths
    // on screen stay as they were.
    awaitTask(state.saveColumnWidths());
    QCOMPARE(console.startingWith("Errore nel salvataggio delle larghezze delle colonne: ").size(), 1);
    QCOMPARE(state.columnWidths(), (QList<double>{150.0, 212.5}));
    // The same call with a working store, as a counter-check. Widths are stored as text with a
    // decimal point.
    awaitTask(world.state->saveColumnWidths());
    QCOMPARE(world.fixture.prefs.getStringList("employee_calendar_column_widths")->first(), QStringLiteral("50.0"));
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here, after the declaration, for the program to link.
QTEST_MAIN(TestBoardState)
#include "tst_board_state.moc"
