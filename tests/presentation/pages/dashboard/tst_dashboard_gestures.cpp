/*
 * Plays mouse and touch gestures against a shown dashboard and checks which of three outcomes they
 * have: a card moves, the page reloads, or nothing happens. The tests build their own seeded
 * window, press one widget, feed it move events in that widget's coordinates and release there.
 * During the gesture they read the lifted card, drop marker and pull indicator from the grid;
 * afterwards they read the key order, the loading state and the navigator's depth, which stays at
 * 1 when no tap was taken.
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

// The dashboard's gestures: a card lifted and dragged, a pull that refreshes.
class TestDashboardGestures : public QObject {
    Q_OBJECT
private slots:

    // ---- lifting and pulling ----

    void dragMovesOnceAndKeepsTheScroll() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        DashboardGrid* grid = home->grid();
        QScrollArea* scroll = scrollAround(grid);
        QVERIFY(scroll);
        // The scroll range grows only once the page is laid out, and a scroll bar clamps setValue
        // to its maximum. Setting 150 any earlier could leave a smaller value and spoil the later
        // comparisons with 150.
        QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum() > 150, 30000);
        scroll->verticalScrollBar()->setValue(150);
        const QStringList before = grid->keys();
        QList<QWidget*> cells;
        for (const QString& key : before)
            cells << grid->cell(key);
        // The widgets are remembered by pointer so that the end of the test can tell a reordering
        // from a rebuild of the cells.
        QSignalSpy moves(grid, &DashboardGrid::moveRequested);

        // The card at index 4 (second row) sideways onto index 6.
        QWidget* card = grid->cell(before[4]);
        QWidget* target = grid->cell(before[6]);
        const QPoint start = card->rect().center();
        QTest::mousePress(card, Qt::LeftButton, {}, start);
        // Still a point inside the target, 20 px above its centre, but expressed in the dragged
        // card's coordinates because the card that was pressed receives the whole gesture.
        const QPoint halfway = card->mapFromGlobal(target->mapToGlobal(target->rect().center())) - QPoint(0, 20);
        for (const QPoint& at : {start + QPoint(30, 0), halfway}) {
            // A move event carries no button of its own; the held one is in the buttons argument.
            // Sending it straight to the card is synchronous, so the grid's state can be read
            // right after the loop. The first step goes 30 px sideways, which starts a drag and
            // not a downward pull.
            QMouseEvent move(QEvent::MouseMove, QPointF(at), card->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(card, &move);
        }
        // The lifted card is under the pointer, the marker on the cell where it lands.
        QVERIFY(grid->liftedCard() && grid->liftedCard()->isVisible());
        const QPoint pointer = grid->mapFromGlobal(card->mapToGlobal(halfway));
        QVERIFY(grid->liftedCard()->geometry().contains(pointer));
        // The lifted card keeps the pressed spot under the pointer. It was pressed at its centre,
        // so its top left corner is the pointer's position less that centre.
        QCOMPARE(grid->liftedCard()->geometry().topLeft(), pointer - start);
        QVERIFY(grid->dropMarker()->isVisible());
        QCOMPARE(grid->dropMarker()->geometry(), target->geometry());
        QCOMPARE(grid->dropIndex(), 6);
        QTest::mouseRelease(card, Qt::LeftButton, {}, halfway);

        // Two move events and one release make one request, sent before mouseRelease returns,
        // since nothing waits here.
        QCOMPARE(moves.count(), 1);
        QStringList expected = before;
        // The card is taken out and put back at index 6: old 5 becomes 4, old 6 becomes 5, old 4
        // becomes 6. The cards before index 4 keep their places.
        expected.move(4, 6);
        QCOMPARE(grid->keys(), expected);
        QCOMPARE(*t.prefs.getStringList(DashboardLayout::visibleKey), expected);
        QCOMPARE(scroll->verticalScrollBar()->value(), 150);
        // The same cells, in their new places.
        QCOMPARE(grid->cell(before[4]), cells[4]);
        // The left neighbour is now the card that was at index 6. One cell width plus the 8 px gap
        // to its right, at the same height, is where the moved cell must stand.
        QCOMPARE(cells[4]->geometry().topLeft(),
                 grid->cell(expected[5])->geometry().topLeft() + QPoint(grid->cellSize().width() + 8, 0));
        // The lifted card may outlive the release for a while, so its end is waited for before the
        // marker and the scroll position are checked again.
        QTRY_VERIFY_WITH_TIMEOUT(!grid->liftedCard(), 30000);
        QVERIFY(!grid->dropMarker()->isVisible());
        QCOMPARE(scroll->verticalScrollBar()->value(), 150);
        QCOMPARE(t.navigator().depth(), 1); // no tap
    }

    void heldCardLiftsAndMovesStraightDown() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        DashboardGrid* grid = home->grid();
        // A pull can only start at the top of the list. Without this check, the hidden indicator
        // further down would prove nothing about the hold.
        QCOMPARE(scrollAround(grid)->verticalScrollBar()->value(), 0);
        const QStringList before = grid->keys();
        const int columns = grid->columns();
        QWidget* card = grid->cell(before[0]);
        // The index equal to the column count is the cell right under the first: with 4 columns,
        // index 4 lies below index 0.
        QWidget* below = grid->cell(before[columns]);
        const QPoint start = card->rect().center();
        QTest::mousePress(card, Qt::LeftButton, {}, start);
        // Held still, it lifts: then straight down is a move, not a pull.
        QTRY_VERIFY_WITH_TIMEOUT(grid->liftedCard(), 30000);
        const QPoint to = card->mapFromGlobal(below->mapToGlobal(below->rect().center()));
        QMouseEvent move(QEvent::MouseMove, QPointF(to), card->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(card, &move);
        QVERIFY(!grid->pullIndicator()->isVisible());
        QTest::mouseRelease(card, Qt::LeftButton, {}, to);
        // Dropped one row down, the first card takes the index of the cell it was dropped on.
        QCOMPARE(grid->keys().indexOf(before[0]), columns);
        QVERIFY(!home->isLoading());
    }

    void pullFromAnywhereRefreshes_data() {
        QTest::addColumn<int>("distance");
        QTest::addColumn<bool>("onCard");
        QTest::addColumn<int>("scrolled");
        QTest::addColumn<bool>("refreshes");
        // The distances stand on either side of the refresh threshold. The last row pulls far
        // enough but starts 200 px down the list, where the same movement must not refresh.
        QTest::newRow("from a card's middle") << 120 << true << 0 << true;
        QTest::newRow("between the cards") << 120 << false << 0 << true;
        QTest::newRow("too short") << 50 << true << 0 << false;
        QTest::newRow("not at the top") << 120 << false << 200 << false;
    }

    void pullFromAnywhereRefreshes() {
        QFETCH(int, distance);
        QFETCH(bool, onCard);
        QFETCH(int, scrolled);
        QFETCH(bool, refreshes);
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        DashboardGrid* grid = home->grid();
        QScrollArea* scroll = scrollAround(grid);
        // For a start at 0 this still waits until the page can scroll at all; for 200 it makes
        // sure that setValue is not clamped.
        QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum() > scrolled, 30000);
        scroll->verticalScrollBar()->setValue(scrolled);
        const QStringList before = grid->keys();
        // The middle of the second card, or the gap after the first one.
        QWidget* card = grid->cell(before[1]);
        QWidget* pressed = onCard ? card : grid;
        // The gap is 8 px wide, so 4 px left of the second card is its middle. indexAt must give
        // -1 there, or the case would press a card after all.
        const QPoint start =
            onCard ? card->rect().center() : QPoint(card->geometry().left() - 4, card->geometry().center().y());
        if (!onCard)
            QCOMPARE(grid->indexAt(start), -1);
        // Counted after the page is shown, so that only requests made from here on can satisfy the
        // check below.
        const int before0 = t.service.requestCount();
        QSignalSpy loaded(home, &HomePage::dataLoaded);
        QTest::mousePress(pressed, Qt::LeftButton, {}, start);
        for (int step = 20; step <= distance; step += 20) {
            const QPoint at = start + QPoint(0, step);
            QMouseEvent move(QEvent::MouseMove, QPointF(at), pressed->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(pressed, &move);
        }
        if (scrolled == 0) {
            // The indicator follows the pull, full at the refresh's distance.
            QVERIFY(grid->pullIndicator()->isVisible());
            // The moves come in steps of 20, so the last one may fall short of the distance: for
            // 50 they stop at 40, and 50 / 20 * 20 gives that 40. Progress is capped at 1.
            QCOMPARE(grid->pullProgress(), qMin(1.0, double(distance / 20 * 20) / DashboardGrid::pullDistance));
        }
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, start + QPoint(0, distance));
        QVERIFY(!grid->pullIndicator()->isVisible());
        // Read without waiting: a refresh has already begun when the release returns, and a
        // gesture that must not refresh has left the page idle.
        QCOMPARE(home->isLoading(), refreshes);
        if (refreshes) {
            QVERIFY(loaded.wait(10000));
            QVERIFY(t.service.requestCount() > before0);
            // The list stays at its top, as after F5.
            QCoreApplication::sendPostedEvents();
            // Posted events are delivered first, so that a late layout change that moved the list
            // would show here.
            QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        }
        QCOMPARE(t.navigator().depth(), 1); // no tap
        QCOMPARE(grid->keys(), before);     // and no move
    }

    void touchPullRefreshes() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        DashboardGrid* grid = home->grid();
        QWidget* card = grid->cell(grid->keys()[1]);
        // The test owns the device it makes.
        const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
        // The sequences below take a plain pointer; the unique_ptr keeps the device alive until
        // the test ends.
        QPointingDevice* screen = device.get();
        QSignalSpy loaded(home, &HomePage::dataLoaded);
        const QPoint start = card->rect().center();
        // The temporary sequence sends its event when it is destroyed at the end of the statement,
        // so press, moves and release arrive one by one. Point id 0 throughout makes them one
        // finger.
        QTest::touchEvent(card, screen).press(0, start, card);
        for (int step = 20; step <= 120; step += 20)
            QTest::touchEvent(card, screen).move(0, start + QPoint(0, step), card);
        QVERIFY(grid->pullIndicator()->isVisible());
        QTest::touchEvent(card, screen).release(0, start + QPoint(0, 120), card);
        QVERIFY(loaded.wait(30000));
        QCOMPARE(t.navigator().depth(), 1);
    }
};

QTEST_MAIN(TestDashboardGestures)
#include "tst_dashboard_gestures.moc"
