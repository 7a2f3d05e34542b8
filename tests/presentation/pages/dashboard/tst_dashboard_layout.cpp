/*
 * Checks the dashboard from its stored card order to its painted rows. The layout tests put lists
 * in a preferences file, let DashboardLayout load or change them, and read the result through a
 * newly opened store, so that what counts is what was written. The grid tests compare column count
 * and cell size on both sides of the width breakpoints, first on a bare grid and then in a window.
 * The last tests ask the detail bodies for the texts and rectangles of a row, and compare one
 * row's drawing with the pixels in the scrolled view.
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

// The dashboard's layout: loaded, stored, columns by width, and its cards' detail bodies.
class TestDashboardLayout : public QObject {
    Q_OBJECT
private slots:

    // ---- layout ----

    void layoutLoads_data() {
        // The optional tells a key that was never stored from one stored as an empty list: L()
        // leaves the key out of the file, L(QStringList()) writes an empty list.
        QTest::addColumn<std::optional<QStringList>>("storedVisible");
        QTest::addColumn<std::optional<QStringList>>("storedHidden");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("hidden");
        using L = std::optional<QStringList>;
        QTest::newRow("first start") << L() << L() << all << QStringList();
        // The two known keys keep their stored order, no_such_card disappears, and the keys named
        // in neither list follow in their default order.
        QTest::newRow("stray text dropped, new keys at the end")
            << L({"vehicle_stats", "no_such_card", "revisions"}) << L(QStringList())
            << (QStringList{"vehicle_stats", "revisions"} + without(all, {"vehicle_stats", "revisions"}))
            << QStringList();
        QTest::newRow("only a hidden list")
            << L() << L(QStringList{"bollo"}) << without(all, {"bollo"}) << QStringList{"bollo"};
        // An empty visible list does not keep the dashboard empty. Only the two keys in the hidden
        // list stay hidden; the others are in neither list and so count as new.
        QTest::newRow("every card hidden") << L(QStringList()) << L({"vehicle_monthly_stats", "revisions"})
                                           << without(all, {"vehicle_monthly_stats", "revisions"})
                                           << QStringList{"vehicle_monthly_stats", "revisions"};
        // Visible becomes ispesl, bollo once the second ispesl is dropped. In the hidden list
        // bollo loses to the visible one and licenses is kept once. The remaining keys are
        // appended to the visible ones.
        QTest::newRow("repeats keep the first, both lists keep visible")
            << L({"ispesl", "bollo", "ispesl"}) << L({"bollo", "licenses", "licenses"})
            << (QStringList{"ispesl", "bollo"} + without(all, {"ispesl", "bollo", "licenses"}))
            << QStringList{"licenses"};
    }
    void layoutLoads() {
        QFETCH(std::optional<QStringList>, storedVisible);
        QFETCH(std::optional<QStringList>, storedHidden);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, hidden);
        TempStore dir;
        {
            // This store lives only in the inner block, so the layout below loads through a store
            // opened after the lists were written.
            PreferencesStore prefs(dir.filePath("prefs.json"));
            if (storedVisible)
                prefs.setStringList(DashboardLayout::visibleKey, *storedVisible);
            if (storedHidden)
                prefs.setStringList(DashboardLayout::hiddenKey, *storedHidden);
        }
        PreferencesStore prefs(dir.filePath("prefs.json"));
        DashboardLayout layout(prefs);
        QVERIFY(layout.load());
        QCOMPARE(layout.visible(), visible);
        QCOMPARE(layout.hidden(), hidden);
        // Written back on every start, cleaned.
        PreferencesStore reread(dir.filePath("prefs.json"));
        // load itself writes both keys, even if neither was stored: the first start leaves the
        // default order and an empty hidden list in the file.
        QCOMPARE(reread.getStringList(DashboardLayout::visibleKey), std::optional<QStringList>(visible));
        QCOMPARE(reread.getStringList(DashboardLayout::hiddenKey), std::optional<QStringList>(hidden));
    }

    void unreadableLayoutGivesTheDefaultUnsaved() {
        TempStore dir;
        PreferencesStore prefs(dir.filePath("prefs.json"));
        // A plain string where a list is expected makes load return false. The default order is
        // then shown, but the stored value must survive, as the last comparison checks.
        prefs.setString(DashboardLayout::visibleKey, "revisions");
        DashboardLayout layout(prefs);
        QVERIFY(!layout.load());
        QCOMPARE(layout.visible(), all);
        QCOMPARE(prefs.getString(DashboardLayout::visibleKey), std::optional<QString>("revisions"));
    }

    void hideShowAndMoveAreStored() {
        TempStore dir;
        PreferencesStore prefs(dir.filePath("prefs.json"));
        prefs.setStringList(DashboardLayout::visibleKey, {"revisions", "ispesl", "bollo"});
        // The hidden list takes the remaining keys, so load finds none that is new and the visible
        // list stays at exactly three cards.
        prefs.setStringList(DashboardLayout::hiddenKey, without(all, {"revisions", "ispesl", "bollo"}));
        DashboardLayout layout(prefs);
        QVERIFY(layout.load());
        // Traced: revisions, ispesl, bollo becomes ispesl, bollo, revisions.
        layout.move(0, 2);
        QCOMPARE(layout.visible(), (QStringList{"ispesl", "bollo", "revisions"}));
        layout.hide("bollo");
        QCOMPARE(layout.hidden().last(), QStringLiteral("bollo"));
        // Hiding bollo left ispesl, revisions. A card shown again goes to the end of the visible
        // list, not back to an earlier place.
        layout.show("insurance");
        QCOMPARE(layout.visible(), (QStringList{"ispesl", "revisions", "insurance"}));
        PreferencesStore reread(dir.filePath("prefs.json"));
        QCOMPARE(reread.getStringList(DashboardLayout::visibleKey), std::optional<QStringList>(layout.visible()));
        QCOMPARE(reread.getStringList(DashboardLayout::hiddenKey), std::optional<QStringList>(layout.hidden()));
    }

    // Two instances on one profile, each with its dashboard open over the same file, change its cards one after
    // the other ("hide KEY", "show KEY", "move FROM TO"): each keeps the other's change.
    void twoInstancesKeepEachOthersCardChanges_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("hidden");
        // The starting point of both instances: the default order without licenses, which the test
        // stores as hidden before they load.
        const QStringList shown = without(all, {"licenses"});
        // The hidden list also records the sequence: licenses was there from the start, bollo came
        // with the first change, ispesl with the second.
        QTest::newRow("each hides a card")
            << "hide bollo"
            << "hide ispesl" << without(shown, {"bollo", "ispesl"}) << QStringList{"licenses", "bollo", "ispesl"};
        // The second instance still shows bollo when it hides it, yet the key must end up in the
        // hidden list once.
        QTest::newRow("both hide the same card")
            << "hide bollo"
            << "hide bollo" << without(shown, {"bollo"}) << QStringList{"licenses", "bollo"};
        // The card shown by the first instance stands at the end of the list, and the second
        // instance's change must not hide it again.
        QTest::newRow("one shows a card, the other hides another")
            << "show licenses"
            << "hide ispesl" << (without(shown, {"ispesl"}) << "licenses") << QStringList{"ispesl"};
        // The move puts revisions behind ispesl and bollo. Taking bollo out then leaves ispesl,
        // revisions in front of the untouched rest, so the new order survives the other instance's
        // hide.
        QTest::newRow("one moves a card, the other hides another")
            << "move 0 2"
            << "hide bollo" << (QStringList{"ispesl", "revisions"} + without(shown, {"revisions", "ispesl", "bollo"}))
            << QStringList{"licenses", "bollo"};
    }
    void twoInstancesKeepEachOthersCardChanges() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, hidden);
        TempStore dir;
        const QString path = dir.filePath("prefs.json");
        PreferencesStore(path).setStringList(DashboardLayout::hiddenKey, {"licenses"});
        PreferencesStore storeA(path);
        PreferencesStore storeB(path);
        DashboardLayout a(storeA);
        DashboardLayout b(storeB);
        // Both load before either changes anything, so each holds the same starting lists in
        // memory.
        QVERIFY(a.load());
        QVERIFY(b.load());
        auto apply = [](DashboardLayout& layout, const QString& change) {
            const QStringList words = change.split(' ');
            if (words[0] == "hide")
                layout.hide(words[1]);
            else if (words[0] == "show")
                layout.show(words[1]);
            else
                layout.move(words[1].toInt(), words[2].toInt());
        };
        // The change from b reaches the file first. The lists that a loaded are out of date by
        // then, and writing them back as they are would undo what b did.
        apply(b, first);
        apply(a, second);
        PreferencesStore reread(path);
        QCOMPARE(reread.getStringList(DashboardLayout::visibleKey), std::optional<QStringList>(visible));
        QCOMPARE(reread.getStringList(DashboardLayout::hiddenKey), std::optional<QStringList>(hidden));
        // The next start shows the same.
        DashboardLayout next(reread);
        // Loading cleans and rewrites the lists, so this also shows that the merged result passes
        // through a start unchanged.
        QVERIFY(next.load());
        QCOMPARE(next.visible(), visible);
        QCOMPARE(next.hidden(), hidden);
    }

    void columnsByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("ratio");
        // The ratio is width over height. At 599 one column is 599 wide and int(599 / 1.2) = 499
        // high; at 600 two columns give (600 - 8) / 2 = 296, square.
        QTest::newRow("599") << 599 << 1 << 1.2;
        QTest::newRow("600") << 600 << 2 << 1.0;
        QTest::newRow("899") << 899 << 2 << 1.0;
        // Three gaps of 8 leave 876 of the 900 px, so a cell is 219 wide, less than half of the
        // 445 it has at 899.
        QTest::newRow("900") << 900 << 4 << 1.0;
    }
    void columnsByWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(double, ratio);
        DashboardGrid grid;
        QList<QWidget*> cells{new QWidget, new QWidget, new QWidget, new QWidget, new QWidget};
        grid.setCells({"a", "b", "c", "d", "e"}, cells);
        // The width is handed in directly, so the breakpoints are tested without a window, margins
        // or a scroll bar.
        grid.layoutFor(width);
        QCOMPARE(grid.columns(), columns);
        QCOMPARE(grid.cellSize().width(), (width - 8 * (columns - 1)) / columns);
        // The height is cut to whole pixels, not rounded, and the expected width above uses
        // integer division in the same way.
        QCOMPARE(grid.cellSize().height(), int(grid.cellSize().width() / ratio));
        // With one column the second cell starts a new row at x 0; otherwise it follows the first
        // cell and the gap.
        QCOMPARE(cells[1]->x(), columns > 1 ? grid.cellSize().width() + 8 : 0);
    }

    void columnsFollowTheWindowWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("599") << 599 << 1;
        // At exactly 600 the grid itself is narrower than 600, so a breakpoint measured on the
        // grid would still give one column. The row for 900 does the same for four columns.
        QTest::newRow("600") << 600 << 2;
        QTest::newRow("635") << 635 << 2;
        QTest::newRow("899") << 899 << 2;
        QTest::newRow("900") << 900 << 4;
        QTest::newRow("935") << 935 << 4;
    }
    void columnsFollowTheWindowWidth() {
        // The grid sits inside margins and beside a scroll bar; the breakpoints are the window's all the same.
        QFETCH(int, width);
        QFETCH(int, columns);
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        t.window->resize(width, 700);
        // A resize may take effect later, so the window's width is waited for before the columns
        // are judged.
        QTRY_COMPARE_WITH_TIMEOUT(t.window->width(), width, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(home->grid()->columns(), columns, 30000);
        // Guards the premise of the test: were the grid as wide as the window, the two ways of
        // measuring could not be told apart.
        QVERIFY(home->grid()->width() < width);
        const int gap = DashboardLayout::gap;
        // The window decides how many columns there are, but the cells share out the grid's own
        // width.
        QTRY_COMPARE_WITH_TIMEOUT(home->grid()->cellSize().width(),
                                  (home->grid()->width() - gap * (columns - 1)) / columns, 30000);
    }

    // ---- detail bodies ----

    void rowsElide_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("width");
        const QString longTitle = "Trasloco ufficio e magazzino con furgone grande e due operatori";
        QTest::newRow("long title at 180") << longTitle << 180;
        QTest::newRow("long title at 260") << longTitle << 260;
        QTest::newRow("long title at 420") << longTitle << 420;
        // A single word has no space to break at, so the cut has to fall inside it.
        QTest::newRow("one long word at 200") << QString(60, u'W') << 200;
        // At 60 px not even the date fits, so the checks on exact positions and the ellipsis are
        // skipped and only the limits on the row's edges remain.
        QTest::newRow("narrower than the date") << longTitle << 60;
    }
    void rowsElide() {
        QFETCH(QString, title);
        QFETCH(int, width);
        Engagement e;
        e.dateIni = QDateTime(QDate(2026, 12, 15), QTime(19, 45));
        e.title = title;
        UpcomingEngagementsDetails upcoming({e});
        upcoming.resize(width, 100);
        // shown gives the texts as they are cut for the current width together with their
        // rectangles, so the row can be checked without painting it.
        const DetailBody::Shown shown = upcoming.shown(0);
        // The date and time stay whole; the title follows 8 px after them, cut with an ellipsis.
        QCOMPARE(shown.left, QStringLiteral("15/12 - 19:45"));
        const QFont bold = [&] {
            // Measured with the font the date is expected to be drawn in, 13 px bold; the plain
            // font further down serves for the other texts.
            QFont f = upcoming.font();
            f.setPixelSize(13);
            f.setBold(true);
            return f;
        }();
        if (width > 100) {
            QCOMPARE(shown.leftRect.width(), QFontMetrics(bold).horizontalAdvance(shown.left));
            // QRect::right() is the last pixel inside the rectangle, one less than left plus
            // width, hence the extra 1 when measuring the space between the two.
            QCOMPARE(shown.rightRect.left() - shown.leftRect.right() - 1, DetailBody::gap);
            QVERIFY2(shown.right.endsWith(QChar(0x2026)), qPrintable(shown.right));
        }
        QFont plain = upcoming.font();
        plain.setPixelSize(13);
        // Holds at every width, 60 included: whatever text is left must fit in its rectangle.
        QVERIFY(QFontMetrics(plain).horizontalAdvance(shown.right) <= shown.rightRect.width());
        QVERIFY(shown.rightRect.right() <= width - DetailBody::sidePadding);

        // A vehicle row the other way round: its name is cut, the due date whole at the right.
        Vehicle v;
        v.name = title;
        v.plate = "AB123CD";
        v.dateNextRevision = QDateTime(QDate(2026, 12, 15), QTime(0, 0));
        ExpiringVehiclesDetails vehicles({v}, "revisione", QDateTime(QDate(2026, 3, 16), QTime(10, 0)));
        vehicles.resize(width, 100);
        const DetailBody::Shown row = vehicles.shown(0);
        QCOMPARE(row.right, QStringLiteral("15/12/26"));
        // The date ends flush with the side padding; the 1 again comes from right() naming the
        // last pixel inside.
        QCOMPARE(row.rightRect.right(), width - DetailBody::sidePadding - 1);
        if (width > 100) {
            // At least the gap must stay free between the name and the date.
            QVERIFY(row.leftRect.right() + 1 + DetailBody::gap <= row.rightRect.left());
            QVERIFY2(row.left.endsWith(QChar(0x2026)), qPrintable(row.left));
        }
        QVERIFY(QFontMetrics(plain).horizontalAdvance(row.left) <= row.leftRect.width());
    }

    void aThousandRowsAreOneWidgetAndScroll() {
        QList<StatEmployeeTotal> stats;
        for (int i = 0; i < 1000; ++i) {
            StatEmployeeTotal s;
            s.name = QStringLiteral("Nome%1").arg(i);
            s.surname = QStringLiteral("Cognome");
            // The totals fall as the index rises, so a row's texts follow from its index alone:
            // row 50 has 950 engagements and 1900 hours.
            s.totalEngagements = 1000 - i;
            s.totalHours = 2.0 * (1000 - i);
            stats << s;
        }
        int taps = 0;
        DashboardCard::Options o;
        o.title = "Statistiche Operatori";
        o.onTap = [&] { ++taps; };
        auto* body = new EmployeeStatsDetails(stats);
        o.details = body;
        DashboardCard card(ThemeProvider::instance(), o);
        card.resize(480, 320);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // With a widget for each row there would be over a thousand children. Fewer than 20 means
        // that the body draws its rows itself.
        QVERIFY2(card.findChildren<QWidget*>().size() < 20,
                 qPrintable(QString::number(card.findChildren<QWidget*>().size())));

        // The wheel scrolls the rows; the row at the top of the view is the one the list holds there.
        QScrollArea* scroll = scrollAround(body);
        QVERIFY(scroll);
        QWidget* viewport = scroll->viewport();
        // An angle delta of 120 is one notch of a common wheel, and a negative one scrolls down;
        // forty of them go well past the first rows.
        for (int i = 0; i < 40; ++i) {
            const QPointF at = viewport->rect().center();
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        const int offset = scroll->verticalScrollBar()->value();
        QVERIFY(offset > 1000);
        // The body lies in the scroll area, so the scroll offset is the body's own y coordinate at
        // the top edge of the view.
        const int top = body->rowAt(offset);
        QVERIFY(top > 20);
        QCOMPARE(body->shown(top).left, QStringLiteral("Nome%1 Cognome").arg(top));
        QCOMPARE(body->shown(top).right, DetailBody::totalsText(1000 - top, 2.0 * (1000 - top)));
        // What is painted there is that row's text: the top of the view equals a fresh drawing of the row.
        const QRect rowInView = body->shown(top).row.translated(0, -offset);
        const QImage view = viewport->grab().toImage();
        const QRect rowRect = body->shown(top).row;
        QImage alone(rowRect.size(), QImage::Format_ARGB32_Premultiplied);
        alone.fill(Qt::transparent);
        // Without the flag for the window background, the image stays transparent wherever the row
        // draws nothing, which lets its ink be told apart below.
        body->render(&alone, QPoint(), QRegion(rowRect), QWidget::DrawChildren);
        // The top row may be partly scrolled out of the view, so only the part inside it can be
        // compared.
        const QRect visible = rowInView.intersected(view.rect());
        QVERIFY(!visible.isEmpty());
        // The body paints only its texts: its fully covered pixels must be in the view as they are.
        int inked = 0;
        for (int y = visible.top(); y <= visible.bottom(); ++y)
            for (int x = visible.left(); x <= visible.right(); ++x) {
                const QRgb drawn = alone.pixel(x - rowRect.left(), y + offset - rowRect.top());
                // The smoothed edges of the letters are blended with the card behind them in the
                // view, so only opaque pixels can match exactly.
                if (qAlpha(drawn) < 255)
                    continue;
                ++inked;
                QCOMPARE(view.pixel(x, y), drawn);
            }
        // Without a least number of compared pixels, a row that drew nothing would pass the loop.
        QVERIFY2(inked > 20, qPrintable(QString::number(inked)));

        // A press on a row is a press on the card.
        const QPoint onRow = body->mapTo(&card, QPoint(40, body->shown(top).row.center().y()));
        // One click is sent to the card at the row's position and one to the body itself. Both
        // must end in the card's onTap, so the body may not swallow the press.
        QTest::mouseClick(&card, Qt::LeftButton, {}, onRow);
        QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(40, body->shown(top).row.center().y()));
        QCOMPARE(taps, 2);
    }
};

QTEST_MAIN(TestDashboardLayout)
#include "tst_dashboard_layout.moc"
