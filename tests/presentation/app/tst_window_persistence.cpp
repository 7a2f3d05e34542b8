/*
 * Runs WindowPersistence against a preferences store of its own and checks what it restores, when
 * it saves and what title it gives. A test that needs a window builds a World, fills the store and
 * the display list, then starts: the restore reads both, so they must be in place first.
 * WindowPersistence is called without an object and keeps the store, the window and the display
 * list between calls, which is why World takes them back out at its end. Saves are seen from
 * outside, through a spy on the store's change signal. The tests of visibility and placement pass
 * plain rectangles and need no window.
 */
#include "core/services/preferences_store.h"
#include "presentation/app/window_persistence.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/temp_store.h"
#include "support/wait_until.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <stdexcept>

namespace {
using Displays = QList<WindowPersistence::Display>;
// A fixed list makes the choice between saved and centred place independent of the machine's own
// screens. The centring check in restore() still measures against the real primary screen.
const Displays oneFullHd{{QSize(1920, 1080), QPoint(0, 0), std::nullopt}};

} // namespace

// Lets the optional travel through the test tables as a column; an empty one stands for a key that
// is not stored.
Q_DECLARE_METATYPE(std::optional<double>)

class TestWindowPersistence : public QObject {
    Q_OBJECT

    struct World {
        // The order of these members counts: prefs takes its path from dir, and at the end the
        // window goes first, then the store, and the folder last.
        TempStore dir;
        PreferencesStore prefs{dir.filePath("prefs.json")};
        std::unique_ptr<QWindow> window = std::make_unique<QWindow>();
        World() {
            WindowPersistence::setStore(&prefs);
            window->create(); // as the app's window, which exists before init
        }
        // This body runs before the members are destroyed, so WindowPersistence lets go of the
        // window and the store while both still exist. The empty function removes the test's
        // display list, which would otherwise reach the next test.
        ~World() {
            WindowPersistence::reset();
            WindowPersistence::setStore(nullptr);
            WindowPersistence::setDisplayList({});
        }
        // The end of init's task is not the end of the restore: the window is shown only later,
        // from the event loop, so both are waited for.
        void start() {
            awaitTask(WindowPersistence::init(window.get()));
            QTRY_VERIFY_WITH_TIMEOUT(WindowPersistence::isShown(), 30000);
        }
        // Starts and waits until the showing's own geometry events have run their save's wait out; with nothing
        // changed since the restore settled, that save writes nothing.
        void startAndSettle() {
            start();
            QTRY_VERIFY_WITH_TIMEOUT(!WindowPersistence::isSavePending(), 30000);
        }
        // Moves the window and waits until it has heard of the move.
        bool moveTo(const QPoint& position) {
            // The place is that of the frame, not of the content. The result is a bool, so the
            // caller's QVERIFY ends the test itself when the move has not arrived in time.
            window->setFramePosition(position);
            return waitUntil([&] { return window->framePosition() == position; }, 30000);
        }
    };

    // The first argument of each change signal is the key. Order and repeats are kept, so one
    // comparison shows how many writes there were and in what sequence.
    static QStringList keysOf(const QSignalSpy& writes) {
        QStringList keys;
        for (const auto& args : writes)
            keys << args.at(0).toString();
        return keys;
    }

private slots:
    void restore_data();
    void restore();
    void visibilityTest();
    void burstOfMovesSavesOnce();
    void closeSavesAtOnce();
    void maximisedKeepsTheLastBounds();
    void titleWithCompany();
    void theWidgetCarriesTheTitle();
    void nothingSavedBeforeTheRestoreSettled_data();
    void nothingSavedBeforeTheRestoreSettled();
    void clampedIntoTheArea();
    void reachablePlace_data();
    void reachablePlace();
};

void TestWindowPersistence::restore_data() {
    QTest::addColumn<std::optional<double>>("x");
    QTest::addColumn<std::optional<double>>("y");
    QTest::addColumn<std::optional<double>>("w");
    QTest::addColumn<std::optional<double>>("h");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<bool>("displaysFail");
    // Expected: a position (none: centred) and a size.
    QTest::addColumn<std::optional<QPoint>>("position");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("expectMaximized");
    const std::optional<double> none;
    const std::optional<QPoint> centred;
    // An empty store gives the default size in the middle of the screen.
    QTest::newRow("first start") << none << none << none << none << false << false << centred << QSize(1200, 800)
                                 << false;
    // The centre, about 600,400, is on the 1920x1080 display, so place and size both come back as
    // stored.
    QTest::newRow("saved bounds") << std::optional(100.0) << std::optional(50.0) << std::optional(1000.0)
                                  << std::optional(700.0) << false << false << std::optional(QPoint(100, 50))
                                  << QSize(1000, 700) << false;
    // The empty position and size are only fillers here: restore() returns before comparing them
    // for a maximised window.
    QTest::newRow("maximised wins") << std::optional(100.0) << std::optional(50.0) << std::optional(1000.0)
                                    << std::optional(700.0) << true << false << centred << QSize() << true;
    // The centre would be at x 3500, past the display's 1920: the place is dropped, but the stored
    // size is still used.
    QTest::newRow("display gone") << std::optional(3000.0) << std::optional(100.0) << std::optional(1000.0)
                                  << std::optional(700.0) << false << false << centred << QSize(1000, 700) << false;
    // A place needs both x and y, while the size stands on its own.
    QTest::newRow("no y, size kept") << std::optional(100.0) << none << std::optional(1000.0) << std::optional(700.0)
                                     << false << false << centred << QSize(1000, 700) << false;
    // A width without a height is no size, so the default applies. The place goes with it,
    // although x and y are both stored.
    QTest::newRow("no height") << std::optional(100.0) << std::optional(50.0) << std::optional(1000.0) << none << false
                               << false << centred << QSize(1200, 800) << false;
    // A width of zero counts as no size and has the same outcome as a missing height.
    QTest::newRow("width 0") << std::optional(100.0) << std::optional(50.0) << std::optional(0.0)
                             << std::optional(700.0) << false << false << centred << QSize(1200, 800) << false;
    // Too small is not invalid: 300x300 is raised to the 450x600 minimum and the place is kept.
    QTest::newRow("below the minimum") << std::optional(100.0) << std::optional(50.0) << std::optional(300.0)
                                       << std::optional(300.0) << false << false << std::optional(QPoint(100, 50))
                                       << QSize(450, 600) << false;
    // The same x as in "display gone", with the opposite result: when the displays cannot be
    // asked, the stored place is used unchecked instead of being dropped.
    QTest::newRow("display list fails") << std::optional(3000.0) << std::optional(100.0) << std::optional(1000.0)
                                        << std::optional(700.0) << false << true << std::optional(QPoint(3000, 100))
                                        << QSize(1000, 700) << false;
}

void TestWindowPersistence::restore() {
    QFETCH(std::optional<double>, x);
    QFETCH(std::optional<double>, y);
    QFETCH(std::optional<double>, w);
    QFETCH(std::optional<double>, h);
    QFETCH(bool, maximized);
    QFETCH(bool, displaysFail);
    QFETCH(std::optional<QPoint>, position);
    QFETCH(QSize, size);
    QFETCH(bool, expectMaximized);

    World world;
    const std::pair<QString, std::optional<double>> values[] = {{WindowPersistence::xKey, x},
                                                                {WindowPersistence::yKey, y},
                                                                {WindowPersistence::widthKey, w},
                                                                {WindowPersistence::heightKey, h}};
    // Only values that are present are written, so an empty column leaves its key out of the store
    // altogether.
    for (const auto& [key, value] : values)
        if (value)
            world.prefs.setDouble(key, *value);
    if (maximized)
        world.prefs.setBool(WindowPersistence::maximizedKey, true);
    // The thrown error must be caught inside the restore, which then goes on to show the window;
    // the last check of this test looks for its text on the console.
    WindowPersistence::setDisplayList([displaysFail]() -> Displays {
        if (displaysFail)
            throw std::runtime_error("no displays");
        return oneFullHd;
    });
    // Capturing has to begin before the start, since the message is printed during the restore.
    ConsoleCapture console;
    world.start();

    // World's bare window has neither title nor minimum size, so both must come from init.
    QCOMPARE(world.window->title(), QStringLiteral("Flottaxis - Vers. ") + QCoreApplication::applicationVersion());
    QCOMPARE(world.window->minimumSize(), QSize(450, 600));
    QVERIFY(world.window->isVisible());
    QCOMPARE(world.window->windowStates().testFlag(Qt::WindowMaximized), expectMaximized);
    // A maximised window gets its size from the platform, so there are no bounds to compare.
    if (expectMaximized)
        return;
    QCOMPARE(world.window->size(), size);
    if (position) {
        QCOMPARE(world.window->framePosition(), *position);
    } else {
        // Centred on the primary screen (a pixel or two of frame aside).
        const QPoint offset =
            world.window->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        // The length is the sum of both distances: an offset of 3,-4 gives 7 and passes, 5,5 gives
        // 10 and fails.
        QVERIFY2(offset.manhattanLength() <= 8, qPrintable(QString("off by %1,%2").arg(offset.x()).arg(offset.y())));
    }
    if (displaysFail)
        QVERIFY(!console.startingWith("WindowPersistence: error checking displays: no displays").isEmpty());
}

void TestWindowPersistence::visibilityTest() {
    const Displays two{{QSize(1920, 1080), QPoint(0, 0), std::nullopt},
                       {QSize(1280, 1024), std::nullopt, std::nullopt}};
    // Only the rectangle's centre decides, here 100,100.
    QVERIFY(WindowPersistence::isVisibleOn(QRectF(0, 0, 200, 200), oneFullHd));
    // The centre on the left/top edge counts, on the right/bottom edge does not.
    QVERIFY(WindowPersistence::isVisibleOn(QRectF(-100, -100, 200, 200), oneFullHd));
    // The centre is at 1820 + 100 = 1920, one past the last column, so the window counts as off
    // the display although its left half is on it. The next line does the same downwards: 980 +
    // 100 = 1080.
    QVERIFY(!WindowPersistence::isVisibleOn(QRectF(1820, 0, 200, 200), oneFullHd));
    QVERIFY(!WindowPersistence::isVisibleOn(QRectF(0, 980, 200, 200), oneFullHd));
    // The centre 1100,600 is on the first display; a second one without a known position does not
    // change that.
    QVERIFY(WindowPersistence::isVisibleOn(QRectF(1000, 500, 200, 200), two));
    // This display covers x from 1920 up to 3200. The centre 2200,250 is on it, while 300,250 is
    // not: a display's own origin counts, not just its size.
    const Displays right{{QSize(1280, 1024), QPoint(1920, 0), std::nullopt}};
    QVERIFY(WindowPersistence::isVisibleOn(QRectF(2000, 100, 400, 300), right));
    QVERIFY(!WindowPersistence::isVisibleOn(QRectF(100, 100, 400, 300), right));
}

void TestWindowPersistence::burstOfMovesSavesOnce() {
    World world;
    WindowPersistence::setDisplayList([] { return oneFullHd; });
    world.startAndSettle();
    // Attached only after the showing has settled, so every write counted here comes from the
    // moves below.
    QSignalSpy writes(&world.prefs, &PreferencesStore::changed);
    QElapsedTimer sinceLastMove;
    for (int i = 0; i < 5; ++i) {
        QVERIFY(world.moveTo(QPoint(100 + 10 * i, 80)));
        // Restarted at each move, so that after the loop it measures from the last one, at x 140.
        sinceLastMove.start();
    }
    // Each move must push the save back; a delay counted from the first move could already have
    // written here.
    QCOMPARE(writes.count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(writes.count() > 0, 30000);
    // The save waits for the delay after the last move; the clock here starts a little after the code's own.
    QVERIFY2(sinceLastMove.elapsed() >= WindowPersistence::saveDelayMs / 2,
             qPrintable(QString::number(sinceLastMove.elapsed())));
    // One save writes these five keys in this order. They are spelled out instead of taken from
    // the constants, so renaming a stored key, which would lose the geometry users already have,
    // fails here.
    const QStringList once{"window_maximized", "window_x", "window_y", "window_width", "window_height"};
    QCOMPARE(keysOf(writes), once);
    QCOMPARE(world.prefs.getDouble("window_x"), std::optional(140.0));
    QCOMPARE(world.prefs.getDouble("window_y"), std::optional(80.0));
    QCOMPARE(world.prefs.getBool("window_maximized"), std::optional(false));

    // One more move and its save: any second save of the burst would have come before it.
    QVERIFY(world.moveTo(QPoint(300, 80)));
    QTRY_COMPARE_WITH_TIMEOUT(world.prefs.getDouble("window_x"), std::optional(300.0), 30000);
    // x is only the second key of a save, so its arrival does not show that the save is complete.
    // Ten writes are two whole saves, and the second writes all five keys although only x changed.
    QTRY_COMPARE_WITH_TIMEOUT(writes.count(), 2 * int(once.size()), 30000);
    QCOMPARE(keysOf(writes), once + once);
}

void TestWindowPersistence::closeSavesAtOnce() {
    World world;
    WindowPersistence::setDisplayList([] { return oneFullHd; });
    world.startAndSettle();
    world.window->resize(900, 650);
    world.window->setFramePosition(QPoint(120, 90));
    // Saved inside the close, before the event loop could run the delayed save.
    world.window->close();
    // These must stay plain comparisons: a QTRY form would run the event loop, and the delayed
    // save could then pass for the one made by closing.
    QCOMPARE(world.prefs.getDouble("window_width"), std::optional(900.0));
    QCOMPARE(world.prefs.getDouble("window_x"), std::optional(120.0));
    QCOMPARE(world.prefs.getDouble("window_height"), std::optional(650.0));
}

void TestWindowPersistence::maximisedKeepsTheLastBounds() {
    World world;
    WindowPersistence::setDisplayList([] { return oneFullHd; });
    world.start();
    world.window->resize(900, 650);
    world.window->setFramePosition(QPoint(120, 90));
    // The normal bounds have to be in the store before maximising, or there would be nothing to
    // keep.
    QTRY_COMPARE_WITH_TIMEOUT(world.prefs.getDouble("window_width"), std::optional(900.0), 30000);
    world.window->setWindowStates(Qt::WindowMaximized);
    QTRY_COMPARE_WITH_TIMEOUT(world.prefs.getBool("window_maximized"), std::optional(true), 30000);
    // Still the width from before: storing the maximised size would lose the one to go back to.
    QCOMPARE(world.prefs.getDouble("window_width"), std::optional(900.0));
}

void TestWindowPersistence::titleWithCompany() {
    World world;
    world.start();
    const QString base = WindowPersistence::baseTitle();
    awaitTask(WindowPersistence::updateTitleWithCompany(QStringLiteral("Trasporti Rossi")));
    QCOMPARE(world.window->title(), base + " - Trasporti Rossi");
    awaitTask(WindowPersistence::updateTitleWithCompany(QString()));
    QCOMPARE(world.window->title(), base);
    // A name is set again first, so that the missing one has something to remove; it must act like
    // the empty name above.
    awaitTask(WindowPersistence::updateTitleWithCompany(QStringLiteral("Alfa")));
    awaitTask(WindowPersistence::updateTitleWithCompany(std::nullopt));
    QCOMPARE(world.window->title(), base);
}

// A screen reader names the window by its widget's title: it says what the title bar says, the company's name
// with its controls written out.
void TestWindowPersistence::theWidgetCarriesTheTitle() {
    World world;
    QWidget widget;
    widget.setWindowTitle(QStringLiteral("Flottaxis"));
    // Creates the native window; before that windowHandle() is null and init would have no window
    // to work on.
    widget.winId();
    awaitTask(WindowPersistence::init(widget.windowHandle()));
    QCOMPARE(widget.windowTitle(), WindowPersistence::baseTitle());
    // U+202E turns the direction of the text after it, so a raw title would show "exe" backwards.
    // It must appear as the visible text <U+202E> in the window's title and the widget's alike.
    awaitTask(WindowPersistence::updateTitleWithCompany(QStringLiteral("Rossi\u202Eexe")));
    QCOMPARE(widget.windowTitle(), widget.windowHandle()->title());
    QCOMPARE(widget.windowTitle(), WindowPersistence::baseTitle() + " - Rossi<U+202E>exe");
    QCOMPARE(WindowPersistence::titleWithCompany(QStringLiteral("Rossi\u202Eexe")), widget.windowTitle());
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(&widget);
    QVERIFY(named);
    QCOMPARE(named->text(QAccessible::Name), widget.windowTitle());
}

void TestWindowPersistence::nothingSavedBeforeTheRestoreSettled_data() {
    QTest::addColumn<std::optional<double>>("y");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QPoint>("settledAt");
    QTest::newRow("saved bounds") << std::optional(50.0) << false << QPoint(100, 50);
    // The title bar above the display comes back on it; the clamp is the restore's, not the user's.
    QTest::newRow("clamped into the display") << std::optional(-31.0) << false << QPoint(100, 0);
    // The settled place is a filler, since a maximised window's position is not compared.
    QTest::newRow("maximised") << std::optional(50.0) << true << QPoint();
}

void TestWindowPersistence::nothingSavedBeforeTheRestoreSettled() {
    QFETCH(std::optional<double>, y);
    QFETCH(bool, maximized);
    QFETCH(QPoint, settledAt);
    World world;
    world.prefs.setDouble(WindowPersistence::xKey, 100);
    world.prefs.setDouble(WindowPersistence::yKey, *y);
    world.prefs.setDouble(WindowPersistence::widthKey, 1000);
    world.prefs.setDouble(WindowPersistence::heightKey, 700);
    if (maximized)
        world.prefs.setBool(WindowPersistence::maximizedKey, true);
    WindowPersistence::setDisplayList([] { return oneFullHd; });
    // Attached after the values above are stored, so they do not count, and before init, so that
    // anything the restore writes does.
    QSignalSpy writes(&world.prefs, &PreferencesStore::changed);
    awaitTask(WindowPersistence::init(world.window.get()));
    // Moves while the restore runs (its own, or a stray one) are not the user's.
    QVERIFY(!WindowPersistence::isShown());
    // The stray move must neither schedule a save nor last: the window still settles at the
    // expected place, not at 300,300.
    world.window->setFramePosition(QPoint(300, 300));
    QVERIFY(!WindowPersistence::isSavePending());
    QTRY_VERIFY_WITH_TIMEOUT(WindowPersistence::isShown(), 30000);
    if (!maximized)
        QCOMPARE(world.window->framePosition(), settledAt);
    QVERIFY(!WindowPersistence::isSavePending());
    // In the clamped case the window is now at y 0 while the store still holds -31, so the
    // restore's own correction is not saved as if the user had made it.
    QCOMPARE(writes.count(), 0);

    // Events that change nothing write nothing, closing included.
    world.window->setFramePosition(world.window->framePosition());
    // Closing saves at once when something has changed, so no write here means the values were
    // found equal to the restored ones.
    world.window->close();
    QCOMPARE(writes.count(), 0);
}

void TestWindowPersistence::clampedIntoTheArea() {
    const QRect area(0, 0, 1920, 1040);
    QCOMPARE(WindowPersistence::clampedInto(QRect(38, 57, 900, 650), area), QRect(38, 57, 900, 650));
    QCOMPARE(WindowPersistence::clampedInto(QRect(38, -31, 900, 650), area), QRect(38, 0, 900, 650));
    // Pulled back until the whole rectangle fits: x is 1920 - 900 = 1020 and y is 1040 - 650 =
    // 390. This is stricter than reachablePlace(), which lets a window hang over an edge.
    QCOMPARE(WindowPersistence::clampedInto(QRect(1500, 900, 900, 650), area), QRect(1020, 390, 900, 650));
    // The area's origin counts: -200 moves to the second display's left edge at 1920, not to 0.
    QCOMPARE(WindowPersistence::clampedInto(QRect(-200, 10, 900, 650), QRect(1920, 0, 1280, 1024)),
             QRect(1920, 10, 900, 650));
    // Larger than the area: as large as it.
    QCOMPARE(WindowPersistence::clampedInto(QRect(10, 10, 2500, 1200), area), area);
}

// A frame comes back where it was left while its title bar can be reached there: over any edge but the top, as far
// as 100 px of the title bar stay on the area; the top edge never above the area; a side longer than the area's
// shrinks to it.
void TestWindowPersistence::reachablePlace_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("placed");
    const QRect area(0, 0, 1600, 1000);
    const QRect panelled(0, 30, 1600, 970); // a panel along the top
    QTest::newRow("inside") << QRect(38, 57, 902, 675) << area << QRect(38, 57, 902, 675);
    QTest::newRow("over the bottom edge") << QRect(38, 380, 902, 675) << area << QRect(38, 380, 902, 675);
    QTest::newRow("over the right edge") << QRect(740, 57, 902, 675) << area << QRect(740, 57, 902, 675);
    QTest::newRow("over the bottom-right corner") << QRect(740, 380, 902, 675) << area << QRect(740, 380, 902, 675);
    QTest::newRow("over the left edge") << QRect(-40, 57, 902, 675) << area << QRect(-40, 57, 902, 675);
    QTest::newRow("title bar above the top") << QRect(38, -31, 902, 675) << area << QRect(38, 0, 902, 675);
    QTest::newRow("over the top-left corner") << QRect(-40, -31, 902, 675) << area << QRect(-40, 0, 902, 675);
    QTest::newRow("under a top panel") << QRect(38, 10, 902, 675) << panelled << QRect(38, 30, 902, 675);
    // The top edge stops at 1000 - 25 = 975, which leaves the full 25 px title bar on the area.
    QTest::newRow("title bar below the bottom") << QRect(38, 990, 902, 675) << area << QRect(38, 975, 902, 675);
    // 100 px must stay in reach, so x goes back to 1600 - 100 = 1500.
    QTest::newRow("nearly all off the right") << QRect(1550, 57, 902, 675) << area << QRect(1500, 57, 902, 675);
    // On this side the frame's right end counts: -802 + 902 = 100 px remain.
    QTest::newRow("nearly all off the left") << QRect(-850, 57, 902, 675) << area << QRect(-802, 57, 902, 675);
    // The height shrinks to 1000 and the top edge goes to 0; x and the width are left alone, as
    // each direction is handled by itself.
    QTest::newRow("taller than the area") << QRect(38, 10, 902, 1225) << area << QRect(38, 0, 902, 1000);
    QTest::newRow("wider than the area") << QRect(-30, 57, 1802, 675) << area << QRect(0, 57, 1600, 675);
    QTest::newRow("larger than the area") << QRect(10, 10, 1802, 1225) << area << QRect(0, 0, 1600, 1000);
    QTest::newRow("larger than a second display")
        << QRect(1700, 10, 1802, 1225) << QRect(1600, 0, 1280, 1024) << QRect(1600, 0, 1280, 1024);
}

void TestWindowPersistence::reachablePlace() {
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QRect, placed);
    // 25 is the title bar's height, which sets how far down a frame may start.
    QCOMPARE(WindowPersistence::reachablePlace(frame, area, 25), placed);
}

int main(int argc, char** argv) {
    // A QApplication is required, because one of the tests creates a QWidget.
    QApplication app(argc, argv);
    // Set before the tests run, since the window's title ends with the version and restore()
    // compares it.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    TestWindowPersistence test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_persistence.moc"
