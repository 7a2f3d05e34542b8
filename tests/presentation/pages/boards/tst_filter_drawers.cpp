/*
 * Drives the filter drawers of the two planning boards with clicks and keys, against a test
 * service filled by seed(). Most tests run once per board from a "vehicle" column: they show the
 * board, tap its corner button, wait for the calendars to be read, then check the tiles, the
 * board's state or the notices. The helpers take the drawer as a plain QWidget and find its type
 * by cast, so one test body serves both boards. Order matters: a stored choice goes in before the
 * board is shown, while stalls, a stopped service and reset counters come after it, so that they
 * touch the drawer's step and not the board's first load.
 */
#include "board_fixture.h"

#include "core/api/api_client.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/board_view.h"
#include "presentation/pages/boards/calendar_filter_drawer.h"
#include "presentation/pages/boards/employee_filter_drawer.h"
#include "presentation/pages/boards/filter_radio_tile.h"
#include "presentation/pages/boards/planning_board_page.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/pages/shell/side_drawer.h"
#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "support/page_test_context.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

using BoardFixture::Json;
using BoardFixture::showBoard;

namespace {

// Without calendars the CM02 key is left out altogether. With them, "Vuoto" (id 9) is stored ahead
// of "Traslochi" (id 4), so a drawer that lists Traslochi first cannot just be repeating the
// stored order.
Json seed(bool withCalendars) {
    using namespace BoardFixture;
    Json data{
        {"CM01", {{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}, {"CM01_ISDELETED", 0}}}},
        {"VE01", {vehicle(1, 0, 1, 1)}},
        {"EM01", {employee(11, "Mario", "Rossi", 1, 1)}},
    };
    if (withCalendars)
        data["CM02"] = {{{"CM02_ID", 9}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Vuoto"}},
                        {{"CM02_ID", 4}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Traslochi"}}};
    return data;
}

// Taps the corner's "Filtri" button and gives the drawer it opened.
QWidget* openFilters(PlanningBoardPage* board) {
    // The button is found by a rectangle from the grid's layout and not as a child widget, so the
    // click goes to the viewport at that rectangle's centre.
    BoardGrid* grid = board->view()->grid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->layout().filterButtonRect().center().toPoint());
    // Asked straight after the click, with no wait: the drawer has to open within the click
    // itself. A null result tells the caller that it did not.
    if (!board->scaffold()->isEndDrawerOpen())
        return nullptr;
    return board->scaffold()->endDrawer()->content();
}

QStringList labels(const QList<FilterRadioTile*>& tiles) {
    QStringList names;
    for (FilterRadioTile* tile : tiles)
        names << tile->text();
    return names;
}

// Gives a list and not a single value, so that no chosen tile (empty) and two chosen tiles (two
// values) both show up in a comparison.
QList<int> chosen(const QList<FilterRadioTile*>& tiles) {
    QList<int> values;
    for (FilterRadioTile* tile : tiles)
        if (tile->isChosen())
            values << tile->value();
    return values;
}

// Either drawer's loading state and tiles.
bool loading(QWidget* drawer) {
    // The drawer must be one of the two types and not null: whatever is not a CalendarFilterDrawer
    // is used as an EmployeeFilterDrawer without a further check.
    if (auto* v = qobject_cast<CalendarFilterDrawer*>(drawer))
        return v->isLoading();
    return qobject_cast<EmployeeFilterDrawer*>(drawer)->isLoading();
}
QList<FilterRadioTile*> tilesOf(QWidget* drawer) {
    if (auto* v = qobject_cast<CalendarFilterDrawer*>(drawer))
        return v->tiles();
    return qobject_cast<EmployeeFilterDrawer*>(drawer)->tiles();
}

// The drawer opened and its calendars read; none when it did not open or was still reading after 30 seconds.
QWidget* readDrawer(PlanningBoardPage* board) {
    QWidget* drawer = openFilters(board);
    // The null test comes first, so loading() is not called on a drawer that did not open.
    return drawer && waitUntil([drawer] { return !loading(drawer); }) ? drawer : nullptr;
}

// The rows of a test that runs on either board.
void bothBoards() {
    QTest::addColumn<bool>("vehicle");
    QTest::newRow("vehicles") << true;
    QTest::newRow("operators") << false;
}

} // namespace

// Qt Test runs the private slots in turn and takes a test's rows from the slot of the same name
// ending in _data. The tests build their own PageTestContext, so a choice or a fault set in one
// row does not reach the next.
class TestFilterDrawers : public QObject {
    Q_OBJECT
private slots:
    void listsTheCompanysCalendars_data();
    void listsTheCompanysCalendars();
    void tappingTheChosenTileClosesAndReloadsNothing_data();
    void tappingTheChosenTileClosesAndReloadsNothing();
    void tileShadowsFadeInsideTheirTiles_data();
    void tileShadowsFadeInsideTheirTiles();
    void anotherCalendarReloadsTheBoard();
    void serviceStopped_data();
    void serviceStopped();
    void operatorSwitchWorksWhileTheListLoads();
    void keysChooseACalendar_data();
    void keysChooseACalendar();
};

void TestFilterDrawers::listsTheCompanysCalendars_data() {
    QTest::addColumn<bool>("vehicle");
    QTest::addColumn<bool>("withCalendars");
    // The calendar id put in the preferences before the board opens. 0 stands for "Default", 4 for
    // "Traslochi"; 33 matches none of the tiles, so the expected choice is an empty list and not a
    // fall back to "Default".
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("chosen");
    QTest::newRow("vehicles, none") << true << false << 0 << QStringList{"Default"} << QList<int>{0};
    QTest::newRow("operators, none") << false << false << 0 << QStringList{"Default"} << QList<int>{0};
    QTest::newRow("vehicles, by name") << true << true << 4 << QStringList{"Default", "Traslochi", "Vuoto"}
                                       << QList<int>{4};
    // A stored id of a deleted calendar: nothing chosen.
    QTest::newRow("vehicles, deleted calendar")
        << true << true << 33 << QStringList{"Default", "Traslochi", "Vuoto"} << QList<int>{};
    QTest::newRow("operators, deleted calendar")
        << false << true << 33 << QStringList{"Default", "Traslochi", "Vuoto"} << QList<int>{};
}

void TestFilterDrawers::listsTheCompanysCalendars() {
    QFETCH(bool, vehicle);
    QFETCH(bool, withCalendars);
    QFETCH(int, stored);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, chosen);
    PageTestContext t(seed(withCalendars));
    // The parentheses around the choice are needed: + binds tighter than ?:, so without them "7_1"
    // would be joined to the employee key alone. For a vehicle the key becomes
    // "vehicle_calendar_selectedCalendarId_7_1".
    t.prefs.setInt((vehicle ? "vehicle_calendar_selectedCalendarId_" : "employee_calendar_selectedCalendarId_") +
                       QString("7_1"),
                   stored);
    PlanningBoardPage* board = showBoard(t, vehicle);
    QVERIFY(board);
    QWidget* drawer = readDrawer(board);
    QVERIFY(drawer);
    QCOMPARE(labels(tilesOf(drawer)), names);
    // The fetched variable "chosen" hides the helper of that name inside this function; the
    // leading :: reaches the helper.
    QCOMPARE(::chosen(tilesOf(drawer)), chosen);
    // Neither an empty calendar table nor a stored id without a calendar counts as an error to the
    // user.
    QVERIFY(t.notices().historyTexts().filter("Errore").isEmpty());
}

void TestFilterDrawers::tappingTheChosenTileClosesAndReloadsNothing_data() {
    bothBoards();
}

void TestFilterDrawers::tappingTheChosenTileClosesAndReloadsNothing() {
    QFETCH(bool, vehicle);
    PageTestContext t(seed(true));
    PlanningBoardPage* board = showBoard(t, vehicle);
    QWidget* drawer = readDrawer(board);
    QVERIFY(drawer);
    // Reset once the board and the drawer have finished reading, so that the count below holds
    // just what the tap causes.
    t.service.faults().resetCounts();
    // The first tile is "Default", the chosen one here since no calendar id was stored.
    QTest::mouseClick(tilesOf(drawer).first(), Qt::LeftButton);
    QVERIFY(!board->scaffold()->isEndDrawerOpen());
    // A reload would be under way by now: the board's reads start inside the tap or its queued calls.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!board->state()->isFetching() && !board->state()->isLoading());
    // A request already sent may not have been counted by the service yet, so both the client's
    // open exchanges and the service's counter have to be zero.
    QCOMPARE(ApiClient::exchangesInFlight(), 0);
    QCOMPARE(t.service.requestCount(), 0);
}

void TestFilterDrawers::tileShadowsFadeInsideTheirTiles_data() {
    bothBoards();
}

// A raised tile's shadow has faded into the drawer's base before the tile's side edges: none is cut off there.
void TestFilterDrawers::tileShadowsFadeInsideTheirTiles() {
    QFETCH(bool, vehicle);
    PageTestContext t(seed(true));
    PlanningBoardPage* board = showBoard(t, vehicle);
    QWidget* drawer = readDrawer(board);
    QVERIFY(drawer);
    const QList<FilterRadioTile*> tiles = tilesOf(drawer);
    // The last tile, "Vuoto", is not the chosen one and so is drawn raised.
    FilterRadioTile* raised = tiles.last();
    QVERIFY(!raised->isChosen());
    // Before the layout has run the tile has no useful geometry, and the pixels read below would
    // lie somewhere else.
    QTRY_VERIFY_WITH_TIMEOUT(raised->isVisible() && raised->width() > 100, 30000);
    const QImage image = drawer->grab().toImage();
    const QColor base = NeumorphicConstants::getBaseColor();
    // The tile's position is turned into the drawer's coordinates, because the picture is of the
    // whole drawer.
    const QRect tile(raised->mapTo(drawer, QPoint(0, 0)), raised->size());
    for (int x : {tile.left(), tile.right()}) {
        // The grabbed image is in device pixels: at a ratio of 2 the point (10, 40) is read at
        // (20, 80). Half the tile's height keeps the sample away from its corners.
        const QColor edge = image.pixelColor(QPoint(x, tile.center().y()) * image.devicePixelRatio());
        // The largest of the three channel differences decides. Channels off by 2, 0 and 1 give 2
        // and pass; a single channel off by 4 fails even if the others match.
        const int difference = std::max({std::abs(edge.red() - base.red()), std::abs(edge.green() - base.green()),
                                         std::abs(edge.blue() - base.blue())});
        QVERIFY2(difference <= 3,
                 qPrintable(QStringLiteral("x %1: %2 on base %3").arg(x).arg(edge.name(), base.name())));
    }
}

void TestFilterDrawers::anotherCalendarReloadsTheBoard() {
    PageTestContext t(seed(true));
    PlanningBoardPage* board = showBoard(t, true);
    auto* drawer = qobject_cast<CalendarFilterDrawer*>(openFilters(board));
    QVERIFY(drawer);
    QTRY_VERIFY_WITH_TIMEOUT(!drawer->isLoading(), 30000);
    QTest::mouseClick(drawer->tiles()[1], Qt::LeftButton); // "Traslochi"
    QVERIFY(!board->scaffold()->isEndDrawerOpen());
    // The second tile carries id 4: the tiles follow the names, with "Default" in front.
    QCOMPARE(board->state()->selectedCalendarId(), 4);
    // The next opening is a new drawer with the board's new value.
    auto* again = qobject_cast<CalendarFilterDrawer*>(openFilters(board));
    QVERIFY(again && again != drawer);
    QTRY_VERIFY_WITH_TIMEOUT(!again->isLoading(), 30000);
    QCOMPARE(chosen(again->tiles()), QList<int>{4});
}

void TestFilterDrawers::serviceStopped_data() {
    QTest::addColumn<bool>("vehicle");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<QStringList>("names");
    // The beginning of the expected error, since the text after the colon is not compared. Empty
    // means that no error notice may appear.
    QTest::addColumn<QString>("notice");
    QTest::newRow("vehicles, cached") << true << true << QStringList{"Default", "Traslochi", "Vuoto"} << QString();
    QTest::newRow("operators, cached") << false << true << QStringList{"Default", "Traslochi", "Vuoto"} << QString();
    QTest::newRow("vehicles, nothing cached")
        << true << false << QStringList{"Default"} << "Errore nel caricamento dei filtri: ";
    QTest::newRow("operators, nothing cached")
        << false << false << QStringList{"Default"} << "Errore nel caricamento dei calendari: ";
}

void TestFilterDrawers::serviceStopped() {
    QFETCH(bool, vehicle);
    QFETCH(bool, cached);
    QFETCH(QStringList, names);
    QFETCH(QString, notice);
    PageTestContext t(seed(true));
    PlanningBoardPage* board = showBoard(t, vehicle);
    // A first opening with the service running lets the calendars be read and kept. It has to
    // finish before the service stops, and the drawer has to close again so that the corner button
    // can be tapped a second time.
    if (cached) {
        QWidget* first = openFilters(board);
        QTRY_VERIFY_WITH_TIMEOUT(!loading(first), 30000);
        board->scaffold()->closeDrawers();
    }
    // Stopped after the board is shown, so that the drawer's read is the one under test; clearing
    // the history then drops notices from before.
    t.service.stop();
    t.notices().clearHistory();
    QWidget* drawer = readDrawer(board);
    QVERIFY(drawer);
    QCOMPARE(labels(tilesOf(drawer)), names);
    const QStringList errors = t.notices().historyTexts().filter("Errore");
    if (notice.isEmpty()) {
        QVERIFY(errors.isEmpty());
    } else {
        // One error exactly: a silent failure and a notice shown twice both fail here.
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().startsWith(notice));
        QCOMPARE(t.notices().history().last().background, Notices::red());
    }
}

void TestFilterDrawers::operatorSwitchWorksWhileTheListLoads() {
    PageTestContext t(seed(true));
    PlanningBoardPage* board = showBoard(t, false);
    // The stall begins before the drawer opens, which holds its list in the loading state while
    // the switch is checked and tapped.
    t.service.faults().stall(QStringLiteral("CM02_CALENDARS"), 1500);
    auto* drawer = qobject_cast<EmployeeFilterDrawer*>(openFilters(board));
    QVERIFY(drawer);
    QVERIFY(drawer->isLoading());
    QVERIFY(drawer->loader());
    QVERIFY(drawer->activeSwitch()->isVisible());
    // The tap must take effect with the list still pending: the drawer closes at once and the
    // board's active filter is on.
    QTest::mouseClick(drawer->activeSwitch(), Qt::LeftButton);
    QVERIFY(!board->scaffold()->isEndDrawerOpen());
    QVERIFY(board->state()->showOnlyActive());

    // The vehicle drawer shows no switch until its list is read.
    PageTestContext v(seed(true));
    // A second context with its own service, so the stall has to be set again; the one above does
    // not carry over.
    PlanningBoardPage* vehicles = showBoard(v, true);
    v.service.faults().stall(QStringLiteral("CM02_CALENDARS"), 1500);
    auto* vehicleDrawer = qobject_cast<CalendarFilterDrawer*>(openFilters(vehicles));
    QVERIFY(vehicleDrawer);
    QVERIFY(vehicleDrawer->isLoading());
    QVERIFY(!vehicleDrawer->activeSwitch());
    QVERIFY(vehicleDrawer->loader());
    // The stall delays the read without failing it, so the list does arrive, and the switch with
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(!vehicleDrawer->isLoading(), 30000);
    QVERIFY(vehicleDrawer->activeSwitch());
}

// The class is declared in this source file, so its generated meta-object code is included here,
// after the declaration. The two functions further down still belong to that class.
QTEST_MAIN(TestFilterDrawers)
#include "tst_filter_drawers.moc"

void TestFilterDrawers::keysChooseACalendar_data() {
    bothBoards();
}

// The calendars are radio buttons that Up and Down go through and Space chooses; the switch is named by its label.
void TestFilterDrawers::keysChooseACalendar() {
    QFETCH(bool, vehicle);
    // Installed before the roles and names of the controls are asked for below.
    Accessibility::install();
    PageTestContext t(seed(true));
    PlanningBoardPage* board = showBoard(t, vehicle);
    QWidget* drawer = readDrawer(board);
    QVERIFY(drawer);
    const QList<FilterRadioTile*> tiles = tilesOf(drawer);
    QCOMPARE(labels(tiles), (QStringList{"Default", "Traslochi", "Vuoto"}));
    // The list shows once laid out under the drawer's switch.
    QTRY_VERIFY_WITH_TIMEOUT(tiles.last()->isVisible() && tiles.last()->y() > tiles.first()->y(), 30000);
    // Tested as a bit, because policies such as Qt::StrongFocus contain TabFocus along with
    // others.
    QVERIFY(tiles.first()->focusPolicy() & Qt::TabFocus);
    tiles.first()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(tiles.first()->hasFocus(), 30000);
    // keyClick delivers to the widget it is given, focused or not, so the keys go to the tile that
    // should hold the focus by then and hasFocus() proves that it moved.
    QTest::keyClick(tiles.first(), Qt::Key_Down);
    QTest::keyClick(tiles[1], Qt::Key_Down);
    QVERIFY(tiles[2]->hasFocus());
    // At the list's end the focus stays; Up comes back.
    QTest::keyClick(tiles[2], Qt::Key_Down);
    QVERIFY(tiles[2]->hasFocus());
    QTest::keyClick(tiles[2], Qt::Key_Up);
    QVERIFY(tiles[1]->hasFocus());
    QAccessibleInterface* traslochi = QAccessible::queryAccessibleInterface(tiles[1]);
    QCOMPARE(traslochi->role(), QAccessible::RadioButton);
    QCOMPARE(traslochi->text(QAccessible::Name), QStringLiteral("Traslochi"));
    // Moving the focus chooses nothing: "Traslochi" has it, yet "Default" is still the checked
    // button until Space is pressed.
    QVERIFY(!traslochi->state().checked);
    QVERIFY(QAccessible::queryAccessibleInterface(tiles.first())->state().checked);
    auto* toggle = drawer->findChild<AppNeumorphicSwitch*>(QStringLiteral("onlyActiveSwitch"));
    QVERIFY(toggle);
    // The switch's label is found through its buddy link, and the accessible name is compared with
    // that label's own text instead of a fixed string.
    QLabel* label = nullptr;
    for (QLabel* each : drawer->findChildren<QLabel*>())
        if (each->buddy() == toggle)
            label = each;
    QVERIFY(label);
    QCOMPARE(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Name), label->text());

    // Space has the effect of a tap on the tile: the drawer closes and the board takes calendar 4.
    QTest::keyClick(tiles[1], Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!board->scaffold()->isEndDrawerOpen(), 30000);
    QCOMPARE(board->state()->selectedCalendarId(), 4);
}
