/*
 * Drives a real BoardGrid with synthetic mouse, wheel and drag events and checks the board state,
 * the stored preferences, the layout and the painted pixels that result. The Board helper seeds a
 * world, puts the grid on screen and loads the state, then turns a resource and a day into a
 * viewport point where a test can press or sample a colour. Tests on vehicle and operator boards
 * share that helper, since it searches the cells whichever way the days run. Some state outlives a
 * single board: the shared text cache, the pixmap cache, the idle-work queue, the font warm-up and
 * the drag runner, so the tests that use these reset or drain them first. Waiting is done by
 * polling with a long limit rather than by fixed sleeps.
 */
#include "board_fixture.h"
#include "board_state_test_access.h"

#include "presentation/app/notices.h"
#include "presentation/pages/boards/board_font_warmup.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/board_paging_button.h"
#include "presentation/widgets/controls/neumorphic_animations.h"
#include "presentation/widgets/painting/idle_work.h"
#include "presentation/widgets/painting/kept_look.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

using namespace BoardFixture;

namespace {

// A loaded board with its grid on screen.
struct Board {
    // Preferences go in before initState() so that loading finds them, and the grid exists and is
    // shown before the load, so it goes through the change from empty to loaded as it does in use.
    // A QVERIFY here would only leave the constructor, so the outcome is kept in ok and each test
    // checks it first.
    explicit Board(BoardKind kind, int calendar = 0, const Json& data = seed(),
                   const QMap<QString, QString>& preferences = {})
        : world(kind, data) {
        // The selected calendar is stored under a separate key for each board kind; writing the
        // other kind's key would leave this board without the choice.
        const QString key = kind == BoardKind::vehicle ? "vehicle_calendar_selectedCalendarId_7_1"
                                                       : "employee_calendar_selectedCalendarId_7_1";
        world.fixture.prefs.setInt(key, calendar);
        for (auto it = preferences.begin(); it != preferences.end(); ++it)
            world.fixture.prefs.setString(it.key(), it.value());
        grid = std::make_unique<BoardGrid>(world.state.get());
        grid->resize(900, 600);
        grid->show();
        world.state->initState();
        ok = world.loaded();
        // Lets the work queued by the load run, so that the layout is settled before a test reads
        // positions from it.
        QCoreApplication::processEvents();
    }
    // The grid is a scroll area: its mouse, wheel and drag events arrive at the viewport, and the
    // points used in the tests are viewport coordinates.
    QWidget* view() const { return grid->viewport(); }
    // The viewport point inside a card of the cell of resource `resource` on `day`.
    QPoint cardPoint(int resource, const QDate& day, int card = 0, QPointF inside = QPointF(20, 10)) const {
        // Row 0 and column 0 hold the headers, so the search starts at 1. Asking the layout for
        // the entry and the resource of each cell makes the same loop work with days down or days
        // across. No match gives a null point; the card index is not checked against the number of
        // cards in the cell.
        const BoardLayout& layout = grid->layout();
        for (int row = 1; row < layout.rowCount(); ++row)
            for (int column = 1; column < layout.columnCount(); ++column) {
                const int e = layout.entryIndex(row, column);
                const int r = layout.resourceIndex(row, column);
                const CalendarEntry& entry = world.state->calendarEntries()[e];
                if (entry.isSeparator || entry.day != day || world.state->resources()[r].id != resource)
                    continue;
                // The card's rectangle is turned into viewport coordinates with the current scroll
                // offset, so a point taken before scrolling is stale afterwards.
                const QRectF box =
                    layout.toViewport(row, column, layout.cardRects(row, column)[card], grid->scrollOffset());
                return (box.topLeft() + inside).toPoint();
            }
        return {};
    }
    // Usable on the vehicle board alone, where days run down. Row 0 is the header, so entry i
    // stands in row i + 1; separators are skipped because they are no day of their own. A day that
    // is not loaded gives -1.
    int rowOfDay(const QDate& day) const {
        for (int i = 0; i < world.state->calendarEntries().size(); ++i)
            if (!world.state->calendarEntries()[i].isSeparator && world.state->calendarEntries()[i].day == day)
                return i + 1;
        return -1;
    }

    // The order of these members matters: the grid holds a pointer to the world's state, and
    // members are destroyed last to first, so the grid goes before the state it points to.
    World world;
    std::unique_ptr<BoardGrid> grid;
    bool ok = false;
};

// Builds the same two entries the grid puts into its own drags, as the long-press test checks. The
// engagement carries nothing but its id.
QVariantMap payload(int engagementId) {
    Engagement engagement;
    engagement.id = engagementId;
    return {{"engagement", QVariant::fromValue(engagement)}, {"originalVehicleId", 1}};
}

} // namespace

// Qt Test runs the slots in the order declared here, and a slot ending in _data feeds the one of
// the same name, which then runs once per row. The order counts where process-wide caches are
// involved.
class TestBoardGrid : public QObject {
    Q_OBJECT
private slots:
    // Holds for the whole run: with animations off, a state change shows its final look at once,
    // so a test can read an opacity or grab a picture straight after the call.
    void initTestCase() { NeumorphicAnimations::setEnabled(false); }
    void resizeDragStopsAtMinimumAndSaves();
    void panningOnlyWithMiddleButtonAlone();
    void wheelGoesAcrossTheDaysOnTheOperatorBoard();
    void shiftWheelGoesAcrossTheScreen_data();
    void shiftWheelGoesAcrossTheScreen();
    void tapOpensAndLongPressDragsOnlyWhenAllowed_data();
    void tapOpensAndLongPressDragsOnlyWhenAllowed();
    void oneFoldUnfoldsEveryCell();
    void stepBackKeepsTheFirstVisibleDay();
    void scrolledFrameLaysOutNothingAnew();
    void boardOpenedAgainDrawsWhatItLaidOut_data();
    void boardOpenedAgainDrawsWhatItLaidOut();
    void dropTargets();
    void unreadableColourIsGreyOnBothBoards_data();
    void unreadableColourIsGreyOnBothBoards();
    void todayIsHighlighted();
    void noticeStripRepaintedAfterItGoes();
    void namesBreakBetweenWords_data();
    void namesBreakBetweenWords();
    void longOperatorNameStaysInItsHeader();
    void titleKeepsClearOfTheTimeBadge_data();
    void titleKeepsClearOfTheTimeBadge();
    void pagingButtonFadesWhereItsEndIsFar_data();
    void pagingButtonFadesWhereItsEndIsFar();
    void warmUpReadiesOneStepATurnOnce();
    void idleWorkWaitsForADuePaint();
    void nothingUnderARepaintShowsThrough_data();
    void nothingUnderARepaintShowsThrough();
};

void TestBoardGrid::resizeDragStopsAtMinimumAndSaves() {
    Board board(BoardKind::vehicle);
    QVERIFY(board.ok);
    // The handle of the first vehicle's header: the 10 pixels left of x = 80 + 150.
    QTest::mousePress(board.view(), Qt::LeftButton, {}, QPoint(225, 20));
    QTest::mouseMove(board.view(), QPoint(200, 20));
    // The pointer went from 225 to 200, so the width follows by the same 25 pixels: 150 - 25 =
    // 125. The layout has to follow during the drag as well, where this vehicle is column 1
    // because column 0 is the date header.
    QCOMPARE(board.world.state->columnWidths()[0], 125.0);
    QCOMPARE(board.grid->layout().columnExtent(1), 125.0);
    QVERIFY(!board.world.fixture.prefs.contains("vehicle_calendar_column_widths")); // nothing saved during
    QTest::mouseMove(board.view(), QPoint(-400, 20));
    QTest::mouseRelease(board.view(), Qt::LeftButton, {}, QPoint(-400, 20));
    // The pointer is now 625 pixels left of the press, which would make the width 150 - 625 =
    // -475; it stops at 50.
    QCOMPARE(board.world.state->columnWidths()[0], 50.0);
    // The release writes the whole list, so the second vehicle's untouched 150 is stored beside
    // the new width.
    QCOMPARE(board.world.fixture.prefs.getStringList("vehicle_calendar_column_widths"), (QStringList{"50.0", "150.0"}));
}

void TestBoardGrid::panningOnlyWithMiddleButtonAlone() {
    Board board(BoardKind::vehicle);
    QVERIFY(board.ok);
    QScrollBar* bar = board.grid->verticalScrollBar();
    // Starts away from the top so that the bar can move either way without hitting an end.
    bar->setValue(200);
    QTest::mousePress(board.view(), Qt::MiddleButton, {}, QPoint(400, 300));
    QVERIFY(board.grid->isMiddleButtonPanning());
    QTest::mouseMove(board.view(), QPoint(400, 250));
    // The content follows the pointer: 50 pixels up scrolls 50 pixels further down, 200 + 50 =
    // 250.
    QCOMPARE(bar->value(), 250);
    QTest::mouseRelease(board.view(), Qt::MiddleButton, {}, QPoint(400, 250));
    QVERIFY(!board.grid->isMiddleButtonPanning());

    // With the left button already down, a middle press does not pan.
    QTest::mousePress(board.view(), Qt::LeftButton, {}, QPoint(860, 300));
    QTest::mousePress(board.view(), Qt::MiddleButton, {}, QPoint(860, 300));
    QVERIFY(!board.grid->isMiddleButtonPanning());
    QTest::mouseMove(board.view(), QPoint(860, 200));
    // The pointer moved 100 pixels with both buttons down, and the bar stays where the first pan
    // left it.
    QCOMPARE(bar->value(), 250);
    QTest::mouseRelease(board.view(), Qt::MiddleButton, {}, QPoint(860, 200));
    QTest::mouseRelease(board.view(), Qt::LeftButton, {}, QPoint(860, 200));
}

namespace {
// A positive count scrolls towards the end, since Qt reports that direction as a negative angle of
// 120 per notch. The angle is vertical even with Shift, so the modifier alone tells the grid to go
// across. The event is delivered before the call returns, and straight to the view, so it does not
// matter if the view is smaller than the point (400, 300).
void wheel(QWidget* view, int notches, Qt::KeyboardModifiers modifiers) {
    const QPointF at(400, 300);
    QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &event);
}
} // namespace

// The operator board has the days across: Shift+wheel goes across them, and so does the plain wheel when the
// operators all fit.
void TestBoardGrid::wheelGoesAcrossTheDaysOnTheOperatorBoard() {
    Board board(BoardKind::employee);
    QVERIFY(board.ok);
    QScrollBar* days = board.grid->horizontalScrollBar();
    QScrollBar* rows = board.grid->verticalScrollBar();
    QVERIFY(days->maximum() > 0);
    // The middle leaves room for a notch in both directions; at an end the step would be cut short
    // and the way back would not land on the start.
    days->setValue(days->maximum() / 2);
    const int start = days->value();
    const int rowsAt = rows->value();
    wheel(board.view(), 1, Qt::ShiftModifier);
    QVERIFY(days->value() > start);
    QCOMPARE(rows->value(), rowsAt);
    wheel(board.view(), -1, Qt::ShiftModifier);
    // A notch forth and a notch back are the same distance, so the bar returns exactly.
    QCOMPARE(days->value(), start);

    // Taller than every operator: the plain wheel has nothing to scroll down, so it goes across the days too.
    board.grid->resize(900, 4000);
    // The range of the bar is polled because it need not be settled when resize() returns.
    QTRY_COMPARE_WITH_TIMEOUT(rows->maximum(), 0, 30000);
    // Read again, since the resize may have moved the days.
    const int before = days->value();
    wheel(board.view(), 1, Qt::NoModifier);
    QVERIFY(days->value() > before);
}

void TestBoardGrid::shiftWheelGoesAcrossTheScreen_data() {
    QTest::addColumn<bool>("vehicles");
    QTest::newRow("vehicle board: vehicles across, days down") << true;
    QTest::newRow("operator board: days across, operators down") << false;
}

// On both boards the plain wheel moves along the axis that runs down the screen and Shift+wheel along the one that
// runs across, a few lines a notch: never a page of days down.
void TestBoardGrid::shiftWheelGoesAcrossTheScreen() {
    QFETCH(bool, vehicles);
    Board board(vehicles ? BoardKind::vehicle : BoardKind::employee);
    QVERIFY(board.ok);
    QScrollBar* across = board.grid->horizontalScrollBar();
    QScrollBar* down = board.grid->verticalScrollBar();
    // Small enough that both axes scroll.
    board.grid->resize(260, 220);
    QTRY_VERIFY_WITH_TIMEOUT(across->maximum() > 0 && down->maximum() > 0, 30000);
    across->setValue(across->maximum() / 2);
    down->setValue(down->maximum() / 2);
    const int acrossAt = across->value();
    const int downAt = down->value();

    wheel(board.view(), 1, Qt::ShiftModifier);
    QVERIFY(across->value() > acrossAt);
    // A notch must stay under one page. Where the range is too short for a full step, stopping at
    // its end is accepted as well.
    QVERIFY(across->value() - acrossAt < across->pageStep() || across->value() == across->maximum());
    QCOMPARE(down->value(), downAt);
    wheel(board.view(), -1, Qt::ShiftModifier);
    QCOMPARE(across->value(), acrossAt);
    QCOMPARE(down->value(), downAt);

    wheel(board.view(), 1, Qt::NoModifier);
    QVERIFY(down->value() > downAt);
    QCOMPARE(across->value(), acrossAt);
}

// A drag needs the setting on and the board online; each of the two refusing rows takes away one
// of these conditions.
void TestBoardGrid::tapOpensAndLongPressDragsOnlyWhenAllowed_data() {
    QTest::addColumn<bool>("dragSetting");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<bool>("drags");
    QTest::newRow("setting on, online") << true << false << true;
    QTest::newRow("setting off") << false << false << false;
    QTest::newRow("offline") << true << true << false;
}

void TestBoardGrid::tapOpensAndLongPressDragsOnlyWhenAllowed() {
    QFETCH(bool, dragSetting);
    QFETCH(bool, offline);
    QFETCH(bool, drags);
    Board board(BoardKind::vehicle);
    QVERIFY(board.ok);
    BoardStateTestAccess::setDragAndDropEnabled(*board.world.state, dragSetting);
    // Goes offline after the load, so that the cards to press are already there.
    if (offline)
        board.world.goOffline();
    QList<QVariantMap> dragged;
    // A real QDrag::exec() would wait for the pointer of the platform, so the runner takes its
    // place and notes the payload. It deletes the drag later rather than at once, as the grid is
    // still in the call that handed it over.
    BoardGrid::setDragRunner([&](QDrag* drag) {
        dragged << qobject_cast<BoardDragMime*>(drag->mimeData())->payload();
        drag->deleteLater();
    });
    QSignalSpy taps(board.grid.get(), &BoardGrid::engagementTapped);
    const QPoint card = board.cardPoint(1, QDate(2025, 3, 5), 1);
    // A null point means no such cell was found; clicking there would hit the corner of the board
    // and prove nothing about the card.
    QVERIFY(!card.isNull());

    // A quick tap opens the card's engagement: the second of the cell by start, 14:00.
    QTest::mouseClick(board.view(), Qt::LeftButton, {}, card);
    QCOMPARE(taps.count(), 1);
    QCOMPARE(taps.first().first().value<Engagement>().id, 101);

    // A press held for 500 ms picks the card up only when dragging is allowed.
    QTest::mousePress(board.view(), Qt::LeftButton, {}, card);
    if (drags) {
        QTRY_COMPARE_WITH_TIMEOUT(dragged.size(), 1, 30000);
    } else {
        // The hold is over once none of the grid's timers is left to lift the card.
        const auto holding = [&] {
            // Looks at the grid's own direct child timers only, so timers deeper in the widget
            // tree cannot keep the wait going.
            const auto timers = board.grid->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
            return std::any_of(timers.begin(), timers.end(), [](QTimer* timer) { return timer->isActive(); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(!holding(), 30000);
    }
    QTest::mouseRelease(board.view(), Qt::LeftButton, {}, card);
    // The runner refers to the local list and is set for the class, not for this grid, so it must
    // be taken out before the list goes.
    BoardGrid::setDragRunner({});
    QCOMPARE(dragged.size(), drags ? 1 : 0);
    // A press that became a drag does not also count as a tap, so the one from the first click
    // remains. Where no drag is allowed, letting go after the long hold still opens the card,
    // which makes two.
    QCOMPARE(taps.count(), drags ? 1 : 2);
    if (drags) {
        // The keys come out sorted, as QVariantMap keeps them, so the order of insertion does not
        // matter here.
        QCOMPARE(dragged.first().keys(), (QStringList{"engagement", "originalVehicleId"}));
        QCOMPARE(dragged.first().value("engagement").value<Engagement>().id, 101);
        QCOMPARE(dragged.first().value("originalVehicleId").toInt(), 1);
    }
}

void TestBoardGrid::oneFoldUnfoldsEveryCell() {
    Board board(BoardKind::vehicle, 4); // vehicle 2 holds the three-day engagement 102
    QVERIFY(board.ok);
    const QList<int> rows{board.rowOfDay(QDate(2025, 3, 6)), board.rowOfDay(QDate(2025, 3, 7)),
                          board.rowOfDay(QDate(2025, 3, 8))};
    // Folded, the engagement leaves each of its three days at the height of 65.
    for (int row : rows)
        QCOMPARE(board.grid->layout().rowExtent(row), 65.0);
    // Taken after loading, so the comparisons below count just what the click and the scrolling
    // cause.
    const int measured = board.grid->layout().buildCount();
    // The fold button sits at the card's bottom right.
    const QPoint button = board.cardPoint(2, QDate(2025, 3, 7), 0, QPointF(150 - 8 - 4 - 8, 56 - 2 - 8));
    QTest::mouseClick(board.view(), Qt::LeftButton, {}, button);
    QVERIFY(board.world.state->expandedEngagements().contains(102));
    // Three rows change height, but in one rebuild of the layout rather than one for each cell.
    QCOMPARE(board.grid->layout().buildCount(), measured + 1);
    for (int row : rows)
        QVERIFY(board.grid->layout().rowExtent(row) > 65.0);
    QCOMPARE(board.grid->layout().rowExtent(rows[0]), board.grid->layout().rowExtent(rows[2]));
    // Scrolling measures nothing again.
    board.grid->verticalScrollBar()->setValue(100);
    // Grabbing forces a paint, so a layout put off until drawing would be counted too.
    board.grid->grab();
    QCOMPARE(board.grid->layout().buildCount(), measured + 1);
}

void TestBoardGrid::stepBackKeepsTheFirstVisibleDay() {
    Board board(BoardKind::vehicle);
    QVERIFY(board.ok);
    board.grid->verticalScrollBar()->setValue(300);
    const BoardLayout& layout = board.grid->layout();
    const double header = layout.headerHeight();
    // The header stays on top of the scrolled content, so the first row showing under it is at the
    // content position 300 + header.
    const int row = layout.rowAt(300 + header);
    // A copy, because the step back puts new entries in front and the index would then name
    // another day.
    const CalendarEntry day = board.world.state->calendarEntries()[row - 1];
    // The distance of the row from the top of the viewport, which must be the same after the step.
    // If the row starts at 310, it is 10; if the added days push the row to 4310, the bar has to
    // stand at 4300.
    const double before = layout.rowOffset(row) - 300;
    awaitTask(board.world.state->addPreviousDays());
    QCoreApplication::processEvents();
    QCOMPARE(board.world.state->daysBack(), 60);
    const int newRow = board.rowOfDay(day.day);
    // Guards the comparison below: the day has really moved down, so an unchanged bar could not
    // pass.
    QVERIFY(newRow > row);
    QCOMPARE(layout.rowOffset(newRow) - board.grid->verticalScrollBar()->value(), before);
}

void TestBoardGrid::scrolledFrameLaysOutNothingAnew() {
    Board board(BoardKind::vehicle);
    QVERIFY(board.ok);
    QScrollBar* bar = board.grid->verticalScrollBar();
    board.grid->grab();
    bar->setValue(150);
    board.grid->grab();
    // The frames at 0 and at 150 have together shown everything from the top to 150 pixels past
    // the first screen. The positions tried next all lie within that span, so no text in them is
    // new.
    const qint64 made = board.grid->texts().layoutsMade();
    for (int value : {0, 80, 150, 40}) {
        bar->setValue(value);
        board.grid->grab();
    }
    QCOMPARE(board.grid->texts().layoutsMade(), made);
}

// A board opened again finds the texts the one before laid out, unless that one left more than the cache keeps.
void TestBoardGrid::boardOpenedAgainDrawsWhatItLaidOut_data() {
    QTest::addColumn<BoardKind>("kind");
    QTest::addColumn<int>("laidOutMeanwhile");
    QTest::addColumn<bool>("laysOutAgain");
    QTest::newRow("vehicle board") << BoardKind::vehicle << 0 << false;
    QTest::newRow("operator board") << BoardKind::employee << 0 << false;
    QTest::newRow("up to the bound kept") << BoardKind::vehicle << 100 << false;
    // The first board has at least one text in the cache itself, so adding as many as the bound
    // goes past it.
    QTest::newRow("past the bound let go") << BoardKind::vehicle << TextLayoutCache::keptAfterABoard << true;
}

void TestBoardGrid::boardOpenedAgainDrawsWhatItLaidOut() {
    QFETCH(BoardKind, kind);
    QFETCH(int, laidOutMeanwhile);
    QFETCH(bool, laysOutAgain);
    TextLayoutCache& texts = TextLayoutCache::shared();
    // The cache is shared by the whole process; texts left by earlier tests would hide what this
    // board lays out.
    texts.clear();
    {
        // The inner block ends this board before the count is taken, as closing a board is when
        // the cache decides whether to keep its texts.
        Board first(kind);
        QVERIFY(first.ok);
        first.grid->grab();
        QVERIFY(texts.size() > 0);
        // Stands for other texts measured while the board was open; each number is a different
        // string and so an entry of its own.
        for (int i = 0; i < laidOutMeanwhile; ++i)
            texts.naturalWidth(QString::number(i), TextLayoutCache::Style::cardLine);
    }
    const qint64 made = texts.layoutsMade();
    Board again(kind);
    QVERIFY(again.ok);
    again.grid->grab();
    // Asks just whether anything was laid out again, since the number of texts differs between the
    // boards.
    QCOMPARE(texts.layoutsMade() > made, laysOutAgain);
}

void TestBoardGrid::dropTargets() {
    Board board(BoardKind::vehicle);
    QVERIFY(board.ok);
    QSignalSpy drops(board.grid.get(), &BoardGrid::engagementDropped);
    const BoardLayout& layout = board.grid->layout();
    const int row = board.rowOfDay(QDate(2025, 3, 10));
    const QPoint active =
        layout.toViewport(row, 1, layout.cellRect(row, 1), board.grid->scrollOffset()).center().toPoint();
    const QPoint inactive =
        layout.toViewport(row, 2, layout.cellRect(row, 2), board.grid->scrollOffset()).center().toPoint();

    // Declared before the events, which keep a pointer to it and do not own it.
    BoardDragMime mime(payload(100));
    // No drag is running; the events are sent by hand in the order Qt would use, with the enter
    // before the first move.
    QDragEnterEvent enter(active, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(board.view(), &enter);
    QDragMoveEvent overActive(active, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(board.view(), &overActive);
    QVERIFY(overActive.isAccepted());
    QCOMPARE(board.grid->dropTargetRow(), row);
    QCOMPARE(board.grid->dropTargetColumn(), 1);
    QDragMoveEvent overInactive(inactive, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(board.view(), &overInactive);
    QVERIFY(!overInactive.isAccepted());
    // A refused cell must also clear the target, or the cell passed before would stay marked.
    QCOMPARE(board.grid->dropTargetRow(), -1);

    // Any other offer is refused.
    QMimeData other;
    other.setText("x");
    QDragMoveEvent foreign(active, Qt::MoveAction, &other, Qt::LeftButton, {});
    QApplication::sendEvent(board.view(), &foreign);
    QVERIFY(!foreign.isAccepted());

    // The two moves just before were refused, and the drop over the active cell is still taken, so
    // an earlier refusal does not stick.
    QDropEvent drop(active, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(board.view(), &drop);
    QCOMPARE(drops.count(), 1);
    // The signal names the day of the cell and, as its third value, 0 for layout column 1, because
    // the header column is not counted.
    QCOMPARE(drops.first().at(1).toDate(), QDate(2025, 3, 10));
    QCOMPARE(drops.first().at(2).toInt(), 0);
}

void TestBoardGrid::unreadableColourIsGreyOnBothBoards_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("resource");
    QTest::newRow("vehicles") << int(BoardKind::vehicle) << 1;
    QTest::newRow("operators") << int(BoardKind::employee) << 11;
}

void TestBoardGrid::unreadableColourIsGreyOnBothBoards() {
    QFETCH(int, kind);
    QFETCH(int, resource);
    Board board{BoardKind(kind)};
    QVERIFY(board.ok);
    // Engagement 104 ("#ABC") is the last card of today's cell of the resource.
    const int last =
        int(board.world.state->engagementsByCell().engagements(CellMap::key(resource, QDate(2025, 3, 5))).size()) - 1;
    const QPoint inside = board.cardPoint(resource, QDate(2025, 3, 5), last, QPointF(2, 50));
    const QImage image = board.grid->viewport()->grab().toImage();
    // Compared exactly: the point must lie on the plain colour, clear of any softened edge or
    // text.
    QCOMPARE(image.pixelColor(inside).rgb(), QColor::fromRgba(0xFF9E9E9E).rgb());
}

void TestBoardGrid::todayIsHighlighted() {
    Board board(BoardKind::vehicle);
    QVERIFY(board.ok);
    QTest::mouseClick(board.view(), Qt::LeftButton, {}, board.grid->layout().todayButtonRect().center().toPoint());
    // The highlight is kept as an index into the calendar entries, which is one less than the
    // layout row.
    QCOMPARE(board.world.state->highlightedIndex(), board.rowOfDay(QDate(2025, 3, 5)) - 1);
    const QImage image = board.grid->viewport()->grab().toImage();
    const BoardLayout& layout = board.grid->layout();
    const QRectF date =
        layout.toViewport(board.rowOfDay(QDate(2025, 3, 5)), 0, layout.cellRect(board.rowOfDay(QDate(2025, 3, 5)), 0),
                          board.grid->scrollOffset());
    // Two pixels in from the corner of the date cell, to stay off its edge and its text.
    QCOMPARE(image.pixelColor(date.topLeft().toPoint() + QPoint(2, 2)).rgb(), QColor::fromRgba(0xFFFFE082).rgb());
    // The highlight ends by itself, so the picture above has to be taken before this wait.
    QVERIFY(World::waitFor([&] { return board.world.state->highlightedIndex() == -1; }));
}

// The warm-up runs while a page shows, one style (or the paging buttons) per turn of the event loop, behind what is
// queued: a call queued after its start runs before any of it. A second start (the home page made again after a
// logout) does not begin it anew. The first board's paging buttons then find their looks drawn.
void TestBoardGrid::warmUpReadiesOneStepATurnOnce() {
    // Work left by earlier tests must be gone first, or it would mix with the steps counted here.
    QTRY_COMPARE_WITH_TIMEOUT(IdleWork::pending(), 0, 30000);
    // The paging-button test ran earlier and may have left looks behind; cleared, the looks found
    // at the end can only come from the warm-up.
    QPixmapCache::clear();
    BoardFontWarmup::startOnce();
    const int styles = BoardFontWarmup::pending();
    // The warm-up starts once in a process, so this holds only if nothing ran it before; a later
    // start leaves the count at 0, as checked further down.
    QVERIFY(styles > 2);
    BoardFontWarmup::startOnce();
    QCOMPARE(BoardFontWarmup::pending(), styles);

    // -1 means the call has not run; it should then see every step still waiting.
    int leftWhenHandled = -1;
    QTimer::singleShot(0, this, [&leftWhenHandled] { leftWhenHandled = BoardFontWarmup::pending(); });
    QTRY_COMPARE_WITH_TIMEOUT(BoardFontWarmup::pending(), 0, 30000);
    QCOMPARE(leftWhenHandled, styles);

    BoardFontWarmup::startOnce();
    QCOMPARE(BoardFontWarmup::pending(), 0);

    // Grabbing a button paints it without showing it. If its look was readied, the count of looks
    // drawn stays as it was.
    const qint64 looks = KeptLook::drawn();
    for (const IconData icon : {Icons::arrow_upward, Icons::arrow_forward}) {
        BoardPagingButton button(icon, QStringLiteral("Carica altri giorni"));
        (void)button.grab();
    }
    QCOMPARE(KeptLook::drawn(), looks);
}

// A paint that is due goes before the idle work: a board asked to paint is not held behind a look being readied.
void TestBoardGrid::idleWorkWaitsForADuePaint() {
    struct Counted : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    // With the queue empty, the step added below is the next one to run, and nothing else delays
    // it.
    QTRY_COMPARE_WITH_TIMEOUT(IdleWork::pending(), 0, 30000);
    Counted widget;
    widget.resize(80, 60);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QTRY_VERIFY_WITH_TIMEOUT(widget.paints > 0, 30000);
    const int before = widget.paints;
    int paintsAtStep = -1;
    // update() only asks for a paint, so at this point both the paint and the idle step are
    // waiting.
    widget.update();
    IdleWork::add(&widget, [&] { paintsAtStep = widget.paints; });
    QTRY_VERIFY_WITH_TIMEOUT(paintsAtStep >= 0, 30000);
    // Exactly one more paint: with the step first, the number would still be the old one.
    QCOMPARE(paintsAtStep, before + 1);
}

void TestBoardGrid::noticeStripRepaintedAfterItGoes() {
    Board board(BoardKind::vehicle);
    QVERIFY(board.ok);
    QVERIFY(QTest::qWaitForWindowExposed(board.grid.get()));
    // What the viewport shows, painted whole.
    const QImage whole = board.view()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);

    // A strip repainted alone (what a notice leaving exposes) is painted as in the whole frame.
    const QRect strip(16, board.view()->height() - 80, board.view()->width() - 32, 60);
    QImage part(strip.size(), QImage::Format_ARGB32_Premultiplied);
    // Magenta is a colour to be noticed: pixels the strip's repaint leaves out keep it and differ
    // from the whole frame.
    part.fill(Qt::magenta);
    // The region's top left corner lands at the origin of the image, so the strip fills it
    // exactly. The formats agree too, as QImage compares those along with the pixels.
    board.view()->render(&part, QPoint(), QRegion(strip));
    QCOMPARE(part, whole.copy(strip));

    // The real thing: a notice over the board, gone; the window's pixels are the board's again.
    Notices notices(board.grid.get());
    notices.show("Intervento spostato", Notices::red());
    QTRY_VERIFY_WITH_TIMEOUT(notices.bar()->isVisible(), 30000);
    notices.dismissCurrent();
    QVERIFY(!notices.bar()->isVisible());
    // A hidden widget keeps its geometry, so the place the notice covered is still known.
    const QRect area = notices.bar()->geometry();
    QScreen* screen = QGuiApplication::primaryScreen();
    const auto onScreen = [&] {
        const QImage shown = screen->grabWindow(board.grid->winId()).toImage().convertToFormat(whole.format());
        // The notice is placed in the grid's coordinates, which fit the window's picture; the
        // picture of the viewport needs the viewport's own offset taken off.
        const QRect inView = area.translated(-board.view()->pos());
        return !shown.isNull() && shown.copy(area) == whole.copy(inView);
    };
    // Polled because the window is repainted and brought to the screen some time after the notice
    // is hidden. A grab that yields no picture counts as not there yet.
    QTRY_VERIFY_WITH_TIMEOUT(onScreen(), 30000);
}

void TestBoardGrid::namesBreakBetweenWords_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("lines");
    QTest::newRow("ten-letter surname") << "Mario\nBartolomei" << 92.0 << 3;
    QTest::newRow("two long surnames") << "Anna Maria\nCastellammare Bartolomeoni" << 92.0 << 3;
    QTest::newRow("one word wider than the line") << "Pierfrancescomaria\nRossi" << 92.0 << 3;
    QTest::newRow("more than the lines") << "Giovanni Battista Maria\nDella Valle Spinola" << 92.0 << 2;
    QTest::newRow("vehicle header") << "Furgone grande con sponda idraulica" << 134.0 << 2;
}

void TestBoardGrid::namesBreakBetweenWords() {
    QFETCH(QString, name);
    QFETCH(double, width);
    QFETCH(int, lines);
    // A cache of its own, so the result does not depend on what boards have laid out.
    TextLayoutCache texts;
    const auto style = TextLayoutCache::Style::defaultText;
    // The lines come back in one text joined by Unicode line separators, so splitting on these
    // gives what each line shows.
    const QStringList shown = texts.wrappedWords(name, style, width, lines, true).text().split(QChar::LineSeparator);
    const QFontMetricsF metrics(TextLayoutCache::font(style));
    // A line break in the name counts as a mere space between words, because the wrapping may put
    // its breaks elsewhere.
    const QStringList words = QString(name).replace(u'\n', u' ').split(u' ', Qt::SkipEmptyParts);
    QVERIFY(shown.size() <= lines);
    for (const QString& line : shown) {
        // The small margin absorbs rounding in the sum of the fractional widths.
        QVERIFY2(metrics.horizontalAdvance(line) <= width + 0.01, qPrintable(line));
        // Whole words only; a cut one shows its ellipsis.
        QStringList lineWords = line.split(u' ', Qt::SkipEmptyParts);
        if (line.endsWith(QChar(0x2026)))
            lineWords.removeLast();
        for (const QString& word : std::as_const(lineWords))
            QVERIFY2(words.contains(word), qPrintable(line));
    }
    const int shownWords = int(shown.join(u' ').split(u' ', Qt::SkipEmptyParts).size());
    // Text is missing if there are fewer words or fewer letters than in the name; then an ellipsis
    // must say so. "Mario" and "Bartolomei" on two lines keep 2 words and 15 letters, so none is
    // asked for; four of the six words of the longest name would need one.
    if (shownWords < words.size() || shown.join(QString()).size() < QString(words.join(QString())).size())
        QVERIFY2(shown.join(QString()).contains(QChar(0x2026)), qPrintable(shown.join(u'|')));
}

void TestBoardGrid::longOperatorNameStaysInItsHeader() {
    // The same board twice, once with a very long first operator: nothing of it reaches past its own header cell.
    auto render = [](const char* name, const char* surname, QRect* firstHeader) {
        Json data = seed();
        data["EM01"][0]["EM01_NAME"] = name;
        data["EM01"][0]["EM01_SURNAME"] = surname;
        Board board(BoardKind::employee, 0, data);
        if (!board.ok)
            qWarning("the board did not load");
        const BoardLayout& layout = board.grid->layout();
        *firstHeader = layout.toViewport(1, 0, layout.cellRect(1, 0), board.grid->scrollOffset()).toAlignedRect();
        return board.view()->grab().toImage();
    };
    QRect header;
    const QImage shortName = render("Mario", "Rossi", &header);
    QRect longHeader;
    const QImage longName =
        render("Massimiliano Alessandro Giuseppe", "Bartolomeoni Castellammare Dellavalle", &longHeader);
    // A row that grew with the long name would shift everything below it, and the pixel comparison
    // would then say nothing about overflow.
    QCOMPARE(longHeader, header);
    // Makes sure the long name is really drawn; otherwise two equal pictures would pass the loop
    // below.
    QVERIFY(longName.copy(header) != shortName.copy(header));
    // Every pixel of the header column outside the first operator's cell is the same in both.
    for (int y = 0; y < longName.height(); ++y) {
        if (y >= header.top() && y <= header.bottom())
            continue;
        // Stays within the header column, both above and below the first operator's cell.
        for (int x = 0; x < header.right(); ++x)
            QCOMPARE(longName.pixel(x, y), shortName.pixel(x, y));
    }
}

void TestBoardGrid::titleKeepsClearOfTheTimeBadge_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("resource");
    QTest::newRow("vehicles") << int(BoardKind::vehicle) << 1;
    QTest::newRow("operators") << int(BoardKind::employee) << 11;
}

void TestBoardGrid::titleKeepsClearOfTheTimeBadge() {
    QFETCH(int, kind);
    QFETCH(int, resource);
    Json data = seed();
    // Long enough to run under the badge if nothing held it back.
    data["EN01"][0]["EN01_TITLE"] = "Trasloco ufficio e magazzino centrale";
    Board board(BoardKind(kind), 0, data);
    QVERIFY(board.ok);
    // Engagement 100 is the first card of today's cell; the badge reaches above the card, the title does not.
    const QPoint topLeft = board.cardPoint(resource, QDate(2025, 3, 5), 0, QPointF(0, 0));
    // The grid alone in its window took the focus, and the keyboard's ring would stand around this very card.
    board.grid->clearFocus();
    const QImage image = board.view()->grab().toImage();
    // Two reference colours: one pixel below the card's top edge for its fill, two above it for
    // the cell behind. They must differ, or the scans below could not tell card from cell.
    const QRgb fill = image.pixel(topLeft + QPoint(6, 1));
    const QRgb cell = image.pixel(topLeft + QPoint(6, -2));
    QVERIFY(fill != cell);
    // Goes right along a line two pixels above the card, where the badge is the first thing to
    // differ from the cell. If nothing is found, -1 remains and the check after the loop fails.
    int badgeLeft = -1;
    for (int x = topLeft.x(); x < image.width() && badgeLeft < 0; ++x)
        if (image.pixel(x, topLeft.y() - 2) != cell)
            badgeLeft = x;
    QVERIFY(badgeLeft > topLeft.x() + 20);
    // The title's line holds ink left of the badge, and none in the four pixels just before it.
    int ink = 0;
    // Covers the sixteen pixel rows from 2 to 17 below the card's top, starting 4 pixels in to
    // leave out the card's left edge.
    for (int y = topLeft.y() + 2; y < topLeft.y() + 18; ++y) {
        for (int x = topLeft.x() + 4; x < badgeLeft - 4; ++x)
            ink += image.pixel(x, y) != fill;
        for (int x = badgeLeft - 4; x < badgeLeft; ++x)
            QCOMPARE(image.pixel(x, y), fill);
    }
    // Without this, a title that was not drawn at all would also keep clear of the badge.
    QVERIFY(ink > 20);
}

void TestBoardGrid::pagingButtonFadesWhereItsEndIsFar_data() {
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("busy");
    QTest::newRow("shown") << true << false;
    QTest::newRow("faded out") << false << false;
    QTest::newRow("shown, its step running") << true << true;
    QTest::newRow("faded out, its step running") << false << true;
}

// Faded out, the button keeps its place but paints nothing over the board, not even its busy ring; shown, it is the
// accent-coloured disc, under its busy ring while its step runs.
void TestBoardGrid::pagingButtonFadesWhereItsEndIsFar() {
    QFETCH(bool, shown);
    QFETCH(bool, busy);
    QWidget host;
    host.resize(80, 80);
    QPalette palette = host.palette();
    // A plain white host makes "paints nothing" checkable: the sampled pixel must then be pure
    // white.
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    // The host is the parent and deletes the button, so there is no delete here.
    auto* button = new BoardPagingButton(Icons::arrow_downward, QStringLiteral("Carica altri giorni"), &host);
    button->move(10, 10);
    host.show();
    button->setBusy(busy);
    button->setShown(shown);
    QCOMPARE(button->opacity(), shown ? 1.0 : 0.0);
    // Zero opacity is not hiding: the button remains visible to Qt and so keeps its place.
    QVERIFY(button->isVisible());
    const QImage image = host.grab().toImage();
    // Inside the disc, above its arrow or ring.
    const QColor inside = image.pixelColor(10 + 28, 10 + 5);
    if (shown && !busy) {
        // Two steps of difference per channel are allowed for rounding when the disc is blended.
        const QColor accent = NeumorphicConstants::accentColor;
        QVERIFY2(qAbs(inside.red() - accent.red()) <= 2 && qAbs(inside.green() - accent.green()) <= 2 &&
                     qAbs(inside.blue() - accent.blue()) <= 2,
                 qPrintable(inside.name()));
    } else if (shown) {
        // Under the ring the exact colour is left open; it just must not be the bare background.
        QVERIFY2(inside != QColor(Qt::white), qPrintable(inside.name()));
    } else {
        QCOMPARE(inside, QColor(Qt::white));
    }
    const QList<QWidget*> rings = button->findChildren<QWidget*>();
    // The ring is the button's only child widget; it is shown only while the button is both busy
    // and shown.
    QCOMPARE(rings.size(), 1);
    QCOMPARE(rings.first()->isVisible(), busy && shown);
    // Each state shows its own look, also right after the other one was drawn.
    QPixmapCache::clear();
    button->setBusy(!busy);
    const QImage other = host.grab().toImage();
    button->setBusy(busy);
    QCOMPARE(host.grab().toImage(), image);
    button->setBusy(!busy);
    QCOMPARE(host.grab().toImage(), other);
}

void TestBoardGrid::nothingUnderARepaintShowsThrough_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("rowColour");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<QRect>("area");
    // A null rectangle stands for the whole viewport, whose size is not known until the board is
    // made.
    const QRect whole;
    QTest::newRow("vehicles") << int(BoardKind::vehicle) << QString() << QPoint() << whole;
    QTest::newRow("operators") << int(BoardKind::employee) << QString() << QPoint() << whole;
    QTest::newRow("vehicles, scrolled down") << int(BoardKind::vehicle) << QString() << QPoint(0, 301) << whole;
    QTest::newRow("operators, scrolled across") << int(BoardKind::employee) << QString() << QPoint(333, 0) << whole;
    QTest::newRow("vehicles, a strip repainted")
        << int(BoardKind::vehicle) << QString() << QPoint(0, 120) << QRect(90, 150, 400, 37);
    QTest::newRow("operators, a strip repainted")
        << int(BoardKind::employee) << QString() << QPoint() << QRect(0, 61, 900, 23);
    // The leading 60 is the alpha in Qt's #AARRGGBB form, 96 of 255, so these rows need something
    // opaque painted beneath them.
    QTest::newRow("vehicles, translucent rows") << int(BoardKind::vehicle) << "#60FF8000" << QPoint() << whole;
    QTest::newRow("operators, translucent rows") << int(BoardKind::employee) << "#60FF8000" << QPoint() << whole;
}

// Whatever was in the window's picture before, a repaint covers all of its area: painted over two different
// pictures, the board comes out the same, pixel for pixel.
void TestBoardGrid::nothingUnderARepaintShowsThrough() {
    QFETCH(int, kind);
    QFETCH(QString, rowColour);
    QFETCH(QPoint, scroll);
    QFETCH(QRect, area);
    QMap<QString, QString> preferences;
    // Set for both themes and both kinds of row, four keys in all, so the colour applies whichever
    // theme is in force.
    if (!rowColour.isEmpty())
        for (const char* theme : {"_light", "_dark"})
            for (const char* key : {"defaultNormalRowColor", "defaultAlternateRowColor"})
                preferences.insert(QString::fromLatin1(key) + QString::fromLatin1(theme), rowColour);
    Board board(BoardKind(kind), 0, seed(), preferences);
    QVERIFY(board.ok);
    // Takes the keyboard's focus ring out of the picture, so both paintings show the bare board.
    board.grid->clearFocus();
    board.grid->horizontalScrollBar()->setValue(scroll.x());
    board.grid->verticalScrollBar()->setValue(scroll.y());
    // A bar cuts a value beyond its range; this makes sure the row tests the position it names.
    QCOMPARE(board.grid->scrollOffset().toPoint(), scroll);
    const QRect painted = area.isNull() ? QRect(QPoint(), board.view()->size()) : area;
    // The image is as large as the viewport, but only the given area is painted and cut out, so
    // the colour left around it does not enter the comparison.
    const auto paintOver = [&](const QColor& under) {
        QImage image(board.view()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(under);
        QPainter painter(&image);
        board.grid->paintViewport(painter, painted);
        return image.copy(painted);
    };
    // Magenta and green are opposite in all three channels, so a pixel that lets even a little
    // through comes out different in the two pictures.
    const QImage overMagenta = paintOver(QColor(255, 0, 255));
    const QImage overGreen = paintOver(QColor(0, 255, 0));
    for (int y = 0; y < overMagenta.height(); ++y)
        for (int x = 0; x < overMagenta.width(); ++x)
            if (overMagenta.pixel(x, y) != overGreen.pixel(x, y))
                QFAIL(qPrintable(
                    QStringLiteral("what lay under shows at %1, %2").arg(painted.left() + x).arg(painted.top() + y)));
}

// Makes the QApplication that widgets need before the tests run. The class with Q_OBJECT is
// declared in a .cpp, so its moc code has to be included after it.
QTEST_MAIN(TestBoardGrid)
#include "tst_board_grid.moc"
