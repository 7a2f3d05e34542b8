// The planning boards as assistive technology and the keyboard meet them: a table of the resources and the days
// with its headers, each day cell named by its cards with their times and holding them, and a cursor that the arrow
// keys move over the cells, the cards and the corner's buttons while it stays in view; Return presses what it is on
// as a click does, and + and - unfold and fold a card's note.
#include "board_fixture.h"

#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/board_view.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/widgets/controls/accessible_control.h"
#include "support/await_task.h"
#include "support/page_test_context.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

namespace BoardTableTest {

using BoardFixture::Json;

// The page context's clock stands on Monday 16 March 2026; the window starts two days before.
const QDate today(2026, 3, 16);

// Vehicle 1 and operator 11 hold two engagements today, vehicle 2 and operator 12 (both inactive) one tomorrow with a
// note too long for one line.
Json seed() {
    using namespace BoardFixture;
    return Json{
        {"CM01", {{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}, {"CM01_ISDELETED", 0}}}},
        {"CM02", {{{"CM02_ID", 9}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Vuoto"}}}},
        {"VE01", {vehicle(1, 0, 1, 1), vehicle(2, 0, 0, 2)}},
        {"EM01", {employee(11, "Mario", "Rossi", 1, 1), employee(12, "Luca", "Bianchi", 0, 2)}},
        {"EN01",
         {engagementRow(100, today, 8, 10, "Trasloco"), engagementRow(101, today, 14, 16, "Consegna"),
          engagementRow(102, today.addDays(1), 9, 11, "Ritiro", "&h001E88E5", 0,
                        "Portare il carrello grande, le cinghie e i documenti di trasporto firmati dal cliente")}},
        {"LK02", {linkRow("LK02", 1, 1, 100, 1), linkRow("LK02", 2, 1, 101, 1), linkRow("LK02", 3, 1, 102, 2)}},
        {"LK01", {linkRow("LK01", 1, 1, 100, 11), linkRow("LK01", 2, 1, 101, 11), linkRow("LK01", 3, 1, 102, 12)}},
    };
}

// "Role:name", as a screen reader says an element.
QString said(QAccessibleInterface* element) {
    if (!element)
        return QStringLiteral("nothing");
    const char* role = "Other";
    switch (element->role()) {
    case QAccessible::Button:
        role = "Button";
        break;
    case QAccessible::Cell:
        role = "Cell";
        break;
    case QAccessible::ColumnHeader:
        role = "ColumnHeader";
        break;
    case QAccessible::RowHeader:
        role = "RowHeader";
        break;
    default:
        break;
    }
    return QString::fromLatin1(role) + u':' + element->text(QAccessible::Name);
}

// The day cell of a resource on a day, as the table counts them (header row and column apart).
QAccessibleInterface* cellOf(QAccessibleTableInterface* table, bool vehicle, int resource, const QDate& day) {
    // The window begins on 14 March; 1 April brings a separator before it.
    const int entry = int(QDate(2026, 3, 14).daysTo(day)) + (day >= QDate(2026, 4, 1) ? 1 : 0);
    return vehicle ? table->cellAt(entry, resource) : table->cellAt(resource, entry);
}

} // namespace BoardTableTest

class TestBoardTable : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Accessibility::install(); }
    void readsAsATableOfResourcesAndDays_data();
    void readsAsATableOfResourcesAndDays();
    void arrowKeysMoveTheCursorAndReturnPresses_data();
    void arrowKeysMoveTheCursorAndReturnPresses();
    void plusAndMinusFoldTheNote();
    void cursorStaysOnItsCardWhenDaysComeBefore_data();
    void cursorStaysOnItsCardWhenDaysComeBefore();
};

void TestBoardTable::readsAsATableOfResourcesAndDays_data() {
    QTest::addColumn<bool>("vehicle");
    QTest::newRow("vehicles: days down, vehicles across") << true;
    QTest::newRow("operators: operators down, days across") << false;
}

void TestBoardTable::readsAsATableOfResourcesAndDays() {
    QFETCH(bool, vehicle);
    PageTestContext t(BoardTableTest::seed());
    PlanningBoardPage* board = BoardFixture::showBoard(t, vehicle);
    QVERIFY(board);
    BoardGrid* grid = board->view()->grid();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Table);
    QCOMPARE(iface->text(QAccessible::Name),
             vehicle ? QStringLiteral("Calendario Veicoli") : QStringLiteral("Calendario Operatori"));
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(table);

    // 60 days from 14 March to 12 May, with a separator before April and one before May; two resources.
    const int days = 62;
    QCOMPARE(vehicle ? table->rowCount() : table->columnCount(), days);
    QCOMPARE(vehicle ? table->columnCount() : table->rowCount(), 2);
    const QStringList resources =
        vehicle ? QStringList{"Furgone 1", "Furgone 2"} : QStringList{"Mario Rossi", "Luca Bianchi"};
    for (int i = 0; i < 2; ++i)
        QCOMPARE(vehicle ? table->columnDescription(i) : table->rowDescription(i), resources[i]);
    QCOMPARE(vehicle ? table->rowDescription(2) : table->columnDescription(2), QStringLiteral("lun 16/03"));
    QCOMPARE(vehicle ? table->rowDescription(18) : table->columnDescription(18), QStringLiteral("Apr/2026"));

    // Today's cell of the first resource: named by its two cards, which it holds as buttons.
    QAccessibleInterface* busy = BoardTableTest::cellOf(table, vehicle, 0, BoardTableTest::today);
    QVERIFY(busy);
    QCOMPARE(busy->role(), QAccessible::Cell);
    QCOMPARE(busy->text(QAccessible::Name), QStringLiteral("Trasloco 08:00 - 10:00; Consegna 14:00 - 16:00"));
    QCOMPARE(busy->childCount(), 2);
    QCOMPARE(BoardTableTest::said(busy->child(1)), QStringLiteral("Button:Consegna 14:00 - 16:00"));
    QCOMPARE(busy->child(1)->text(QAccessible::Description), QStringLiteral("Cliente 101"));
    QVERIFY(busy->child(1)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QCOMPARE(busy->child(1)->parent(), busy);
    QAccessibleTableCellInterface* place = busy->tableCellInterface();
    QVERIFY(place);
    QCOMPARE(vehicle ? place->rowIndex() : place->columnIndex(), 2);
    QCOMPARE(vehicle ? place->columnIndex() : place->rowIndex(), 0);
    QCOMPARE(place->table(), iface);
    const QString dayHeader = vehicle ? "RowHeader:lun 16/03" : "ColumnHeader:lun 16/03";
    const QString resourceHeader = vehicle ? "ColumnHeader:Furgone 1" : "RowHeader:Mario Rossi";
    QCOMPARE(BoardTableTest::said((vehicle ? place->rowHeaderCells() : place->columnHeaderCells()).value(0)),
             dayHeader);
    QCOMPARE(BoardTableTest::said((vehicle ? place->columnHeaderCells() : place->rowHeaderCells()).value(0)),
             resourceHeader);
    // The cell shows where the grid paints it.
    const BoardLayout& layout = grid->layout();
    const QRectF painted = layout.toViewport(vehicle ? 3 : 1, vehicle ? 1 : 3,
                                             layout.cellRect(vehicle ? 3 : 1, vehicle ? 1 : 3), grid->scrollOffset());
    QCOMPARE(busy->rect(),
             QRect(grid->viewport()->mapToGlobal(painted.topLeft().toPoint()), painted.toAlignedRect().size()));

    // The second resource today holds nothing; tomorrow its one card; its header says it is inactive.
    QAccessibleInterface* empty = BoardTableTest::cellOf(table, vehicle, 1, BoardTableTest::today);
    QCOMPARE(BoardTableTest::said(empty), QStringLiteral("Cell:"));
    QCOMPARE(empty->childCount(), 0);
    QCOMPARE(BoardTableTest::cellOf(table, vehicle, 1, BoardTableTest::today.addDays(1))->text(QAccessible::Name),
             QStringLiteral("Ritiro 09:00 - 11:00"));
    QAccessibleInterface* inactive =
        (vehicle ? empty->tableCellInterface()->columnHeaderCells() : empty->tableCellInterface()->rowHeaderCells())
            .value(0);
    QCOMPARE(inactive->text(QAccessible::Description),
             vehicle ? QStringLiteral("Veicolo non attivo") : QStringLiteral("Operatore non attivo"));

    // The table's first child is the corner, holding the two buttons it paints; a press acts as their click.
    QAccessibleInterface* corner = iface->child(0);
    QCOMPARE(corner->childCount(), 2);
    QCOMPARE(BoardTableTest::said(corner->child(0)), QStringLiteral("Button:Filtri"));
    QCOMPARE(BoardTableTest::said(corner->child(1)), QStringLiteral("Button:Vai a oggi"));
    QSignalSpy filters(grid, &BoardGrid::filtersRequested);
    corner->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(filters.count(), 1);
    // Every cell is a child, the headers included, row by row.
    QCOMPARE(iface->childCount(), (table->rowCount() + 1) * (table->columnCount() + 1));
    QCOMPARE(iface->indexOfChild(busy), vehicle ? 3 * 3 + 1 : 1 * 63 + 3);
}

void TestBoardTable::arrowKeysMoveTheCursorAndReturnPresses_data() {
    QTest::addColumn<bool>("vehicle");
    QTest::addColumn<QList<int>>("keys");
    // What the focus is on after each key.
    QTest::addColumn<QStringList>("heard");
    // What Return opens at the end: an engagement's editor, or -1 for the filters.
    QTest::addColumn<int>("opens");
    const QList<int> cardsThenAcross{Qt::Key_Down, Qt::Key_Down, Qt::Key_Right};
    QTest::newRow("vehicles: down the cards to tomorrow, across to a card")
        << true << cardsThenAcross
        << QStringList{"Button:Consegna 14:00 - 16:00", "Cell:", "Button:Ritiro 09:00 - 11:00"} << 102;
    QTest::newRow("operators: down the cards to the next operator, across to a card")
        << false << cardsThenAcross
        << QStringList{"Button:Consegna 14:00 - 16:00", "Cell:", "Button:Ritiro 09:00 - 11:00"} << 102;
    QTest::newRow("vehicles: up from a card comes back to the one above")
        << true << QList<int>{Qt::Key_Down, Qt::Key_Up}
        << QStringList{"Button:Consegna 14:00 - 16:00", "Button:Trasloco 08:00 - 10:00"} << 100;
    QTest::newRow("vehicles: up into the header row and the corner")
        << true << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}
        << QStringList{"Cell:",         "Cell:",        "ColumnHeader:Furgone 1", "Button:Vai a oggi",
                       "Button:Filtri", "Button:Filtri"}
        << -1;
    QTest::newRow("operators: up into the days and left to the corner")
        << false << QList<int>{Qt::Key_Up, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Up}
        << QStringList{"ColumnHeader:lun 16/03", "ColumnHeader:dom 15/03", "ColumnHeader:sab 14/03",
                       "Button:Vai a oggi",      "Button:Filtri",          "Button:Filtri"}
        << -1;
    // Down the days past the month's end: the separator is passed over and the grid scrolls along.
    QList<int> down(17, Qt::Key_Down);
    QTest::newRow("vehicles: down past the month's end") << true << down << QStringList(17, QString()) << 0;
    QTest::newRow("operators: right past the month's end")
        << false << QList<int>(16, Qt::Key_Right) << QStringList(16, QString()) << 0;
}

void TestBoardTable::arrowKeysMoveTheCursorAndReturnPresses() {
    QFETCH(bool, vehicle);
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, heard);
    QFETCH(int, opens);
    PageTestContext t(BoardTableTest::seed());
    PlanningBoardPage* board = BoardFixture::showBoard(t, vehicle);
    QVERIFY(board);
    BoardGrid* grid = board->view()->grid();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(grid->focusPolicy() & Qt::TabFocus);
    grid->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(grid->hasFocus(), 30000);
    // The cursor starts on today's first card of the first resource.
    QCOMPARE(BoardTableTest::said(iface->focusChild()), QStringLiteral("Button:Trasloco 08:00 - 10:00"));
    QVERIFY(iface->focusChild()->state().focused);
    QVERIFY(iface->focusChild()->parent()->state().selected);

    const QRect shown(grid->viewport()->mapToGlobal(QPoint(0, 0)), grid->viewport()->size());
    for (int i = 0; i < keys.size(); ++i) {
        QTest::keyClick(grid, Qt::Key(keys[i]));
        QAccessibleInterface* focused = iface->focusChild();
        QVERIFY(focused);
        if (!heard[i].isEmpty())
            QCOMPARE(BoardTableTest::said(focused), heard[i]);
        QVERIFY(focused->state().focused);
        // The cursor's place is in view, out from under the pinned headers.
        QVERIFY2(shown.contains(focused->rect()), qPrintable(QStringLiteral("key %1").arg(i)));
    }
    if (opens == 0) {
        // Sixteen days on from 16 March (on the vehicle board the first Down goes to the second card), the April
        // separator passed over: 1 April, a day cell.
        const BoardCursor& at = grid->keyCursor();
        QVERIFY(at.isDayCell());
        const CalendarEntry* entry = grid->layout().entryAt(grid->layout().entryIndex(at.row, at.column));
        QCOMPARE(entry->day, QDate(2026, 4, 1));
        QCOMPARE(BoardTableTest::said(iface->focusChild()), QStringLiteral("Cell:"));
        const QAccessibleTableCellInterface* cell = iface->focusChild()->tableCellInterface();
        QCOMPARE(BoardTableTest::said((vehicle ? cell->rowHeaderCells() : cell->columnHeaderCells()).value(0)),
                 vehicle ? QStringLiteral("RowHeader:mer 01/04") : QStringLiteral("ColumnHeader:mer 01/04"));
        QVERIFY(grid->scrollOffset() != QPointF(0, 0));
        return;
    }
    QSignalSpy filters(grid, &BoardGrid::filtersRequested);
    QTest::keyClick(grid, Qt::Key_Return);
    if (opens < 0) {
        QCOMPARE(filters.count(), 1);
        return;
    }
    auto* editor = qobject_cast<EngagementEditPage*>(t.currentPage());
    QVERIFY(editor);
    QCOMPARE(editor->engagementId(), std::optional<int>(opens));
}

void TestBoardTable::plusAndMinusFoldTheNote() {
    PageTestContext t(BoardTableTest::seed());
    PlanningBoardPage* board = BoardFixture::showBoard(t, true);
    QVERIFY(board);
    BoardGrid* grid = board->view()->grid();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(grid);
    grid->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(grid->hasFocus(), 30000);
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right})
        QTest::keyClick(grid, Qt::Key(key));
    QAccessibleInterface* card = iface->focusChild();
    QCOMPARE(BoardTableTest::said(card), QStringLiteral("Button:Ritiro 09:00 - 11:00"));
    QVERIFY(card->state().expandable && card->state().collapsed && !card->state().expanded);
    const double folded = grid->layout().rowExtent(grid->keyCursor().row);
    QTest::keyClick(grid, Qt::Key_Plus);
    QVERIFY(board->state()->expandedEngagements().contains(102));
    QVERIFY(iface->focusChild()->state().expanded);
    QVERIFY(grid->layout().rowExtent(grid->keyCursor().row) > folded);
    // Again + leaves it open; - folds it.
    QTest::keyClick(grid, Qt::Key_Plus);
    QVERIFY(board->state()->expandedEngagements().contains(102));
    QTest::keyClick(grid, Qt::Key_Minus);
    QVERIFY(!board->state()->expandedEngagements().contains(102));
    QCOMPARE(grid->layout().rowExtent(grid->keyCursor().row), folded);
    QCOMPARE(BoardTableTest::said(iface->focusChild()), QStringLiteral("Button:Ritiro 09:00 - 11:00"));
}

void TestBoardTable::cursorStaysOnItsCardWhenDaysComeBefore_data() {
    QTest::addColumn<bool>("vehicle");
    QTest::newRow("vehicles") << true;
    QTest::newRow("operators") << false;
}

// Sixty days read before the window push today's line along: the cursor is found again on its card.
void TestBoardTable::cursorStaysOnItsCardWhenDaysComeBefore() {
    QFETCH(bool, vehicle);
    PageTestContext t(BoardTableTest::seed());
    PlanningBoardPage* board = BoardFixture::showBoard(t, vehicle);
    QVERIFY(board);
    BoardGrid* grid = board->view()->grid();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(grid);
    grid->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(grid->hasFocus(), 30000);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(BoardTableTest::said(iface->focusChild()), QStringLiteral("Button:Consegna 14:00 - 16:00"));
    const BoardCursor before = grid->keyCursor();
    awaitTask(board->state()->addPreviousDays());
    QTRY_VERIFY_WITH_TIMEOUT(!board->state()->isLoadingPrevious(), 30000);
    QCOMPARE(BoardTableTest::said(iface->focusChild()), QStringLiteral("Button:Consegna 14:00 - 16:00"));
    // 13 January to 13 March came in front, with the separators before February and March.
    const BoardCursor after = grid->keyCursor();
    QCOMPARE(vehicle ? after.row - before.row : after.column - before.column, 62);
    QCOMPARE(vehicle ? after.column : after.row, vehicle ? before.column : before.row);
    QCOMPARE(after.part, 1);
}

QTEST_MAIN(TestBoardTable)
#include "tst_board_table.moc"
