// The monthly calendar's grid as assistive technology and the keyboard meet it: a table of the weeks by the
// weekdays, each day named by its date with its chips' names after it and holding the chips as buttons; one Tab stop
// on the chosen day, the arrow keys from day to day and through a day's chips, Return choosing a day or opening a
// chip's engagement as a tap does.
#include "calendar_seed.h"

#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/pages/monthly_calendar/monthly_calendar_page.h"
#include "presentation/widgets/controls/accessible_control.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

namespace MonthTableTest {

using Json = nlohmann::ordered_json;

// Bruno, booked to both of the seed's engagements: Monday 16 March 2026 (today) and Tuesday 17.
Employee bruno() {
    Employee e;
    e.id = 2;
    e.companyId = 5;
    e.isAdmin = false;
    e.isActive = true;
    e.name = QStringLiteral("Bruno");
    e.surname = QStringLiteral("Rossi");
    return e;
}

Json seed() {
    Json seed = CalendarSeed::company();
    seed["LK01"].push_back(CalendarSeed::link("LK01", 5, 5, 101, 2));
    return seed;
}

MonthlyCalendarPage* open(PageTestContext& t) {
    auto* page = new MonthlyCalendarPage(*t.context, bruno());
    t.show(page);
    waitUntil([page] { return !page->isLoading() && !page->isLoadingEngagements() && page->runningTasks() == 0; },
              30000);
    QCoreApplication::processEvents();
    return page;
}

QString focusSaid() {
    QWidget* focus = QApplication::focusWidget();
    QAccessibleInterface* element = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
    if (!element)
        return QStringLiteral("nothing");
    const char* role = element->role() == QAccessible::Cell     ? "Cell"
                       : element->role() == QAccessible::Button ? "Button"
                                                                : "Other";
    return QString::fromLatin1(role) + u':' + element->text(QAccessible::Name);
}

} // namespace MonthTableTest

class TestMonthTable : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Accessibility::install(); }

    void readsAsATableOfWeeksAndWeekdays() {
        PageTestContext t(MonthTableTest::seed());
        MonthlyCalendarPage* page = MonthTableTest::open(t);
        QVERIFY(page->showsMonthGrid());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(page->grid());
        QCOMPARE(iface->role(), QAccessible::Table);
        QCOMPARE(iface->text(QAccessible::Name), page->monthTitle()->text());
        QAccessibleTableInterface* table = iface->tableInterface();
        QVERIFY(table);
        // March 2026 begins on a Sunday: six weeks, Monday first.
        QCOMPARE(table->rowCount(), 6);
        QCOMPARE(table->columnCount(), 7);
        QCOMPARE(table->columnDescription(0), QStringLiteral("Lun"));
        QCOMPARE(table->columnDescription(6), QStringLiteral("Dom"));

        // Monday 16 March: the fourth week's first day, with its chip.
        QAccessibleInterface* day = table->cellAt(3, 0);
        QVERIFY(day);
        QCOMPARE(day->role(), QAccessible::Cell);
        QCOMPARE(day->text(QAccessible::Name), QStringLiteral("lunedì 16 marzo 2026"));
        QCOMPARE(day->text(QAccessible::Description), QStringLiteral("Intervento A 09:00 - 11:00"));
        QVERIFY(day->state().selected);
        QAccessibleTableCellInterface* cell = day->tableCellInterface();
        QVERIFY(cell);
        QCOMPARE(cell->rowIndex(), 3);
        QCOMPARE(cell->columnIndex(), 0);
        QCOMPARE(cell->table(), iface);
        QCOMPARE(cell->columnHeaderCells().value(0)->text(QAccessible::Name), QStringLiteral("Lun"));
        QCOMPARE(cell->columnHeaderCells().value(0)->role(), QAccessible::ColumnHeader);
        QCOMPARE(table->selectedCells(), QList<QAccessibleInterface*>{day});
        // The chip is a button inside the day, named by its title and times.
        EngagementChip* chip = page->grid()->cell(QDate(2026, 3, 16))->chips().value(0);
        QVERIFY(chip);
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(chip);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Intervento A 09:00 - 11:00"));
        QAccessibleInterface* up = button->parent();
        while (up && up != day)
            up = up->parent();
        QCOMPARE(up, day);
        // The first week's Sunday is 1 March; the leading days are February's.
        QCOMPARE(table->cellAt(0, 6)->text(QAccessible::Name), QStringLiteral("domenica 1 marzo 2026"));
        QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("lunedì 23 febbraio 2026"));
        // The weekday headers come first among the table's children, then the days.
        QCOMPARE(iface->childCount(), 7 + 42);
        QCOMPARE(iface->indexOfChild(day), 7 + 21);
    }

    void arrowKeysGoThroughDaysAndChips_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("heard");
        // What Return does at the end: the engagement's editor opens, or the day is chosen.
        QTest::addColumn<int>("opens");
        QTest::addColumn<QDate>("chosen");
        QTest::newRow("down into the chip, on to the next week, back up to the chip")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}
            << QStringList{"Button:Intervento A 09:00 - 11:00", "Cell:lunedì 23 marzo 2026",
                           "Button:Intervento A 09:00 - 11:00"}
            << 100 << QDate();
        QTest::newRow("right to Tuesday, down to its chip")
            << QList<int>{Qt::Key_Right, Qt::Key_Down}
            << QStringList{"Cell:martedì 17 marzo 2026", "Button:Intervento B 14:00 - 15:00"} << 101 << QDate();
        QTest::newRow("left across the week's start, then chosen")
            << QList<int>{Qt::Key_Left} << QStringList{"Cell:domenica 15 marzo 2026"} << 0 << QDate(2026, 3, 15);
        QTest::newRow("up from the chip to its day, up a week, chosen")
            << QList<int>{Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}
            << QStringList{"Button:Intervento A 09:00 - 11:00", "Cell:lunedì 16 marzo 2026", "Cell:lunedì 9 marzo 2026"}
            << 0 << QDate(2026, 3, 9);
    }

    void arrowKeysGoThroughDaysAndChips() {
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, heard);
        QFETCH(int, opens);
        QFETCH(QDate, chosen);
        PageTestContext t(MonthTableTest::seed());
        MonthlyCalendarPage* page = MonthTableTest::open(t);
        MonthCalendarGrid* grid = page->grid();
        // One Tab stop: the chosen day, today.
        MonthDayCell* stop = grid->tabStop();
        QVERIFY(stop);
        QCOMPARE(stop->day(), QDate(2026, 3, 16));
        int stops = 0;
        for (QWidget* w : grid->findChildren<QWidget*>())
            stops += (w->focusPolicy() & Qt::TabFocus) ? 1 : 0;
        QCOMPARE(stops, 1);
        stop->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(stop->hasFocus(), 30000);
        QCOMPARE(MonthTableTest::focusSaid(), QStringLiteral("Cell:lunedì 16 marzo 2026"));

        for (int i = 0; i < keys.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(keys[i]));
            QCOMPARE(MonthTableTest::focusSaid(), heard[i]);
            // The Tab stop goes along, so that Tab comes back where the keys left.
            MonthDayCell* day = grid->tabStop();
            QVERIFY(day->hasFocus() || day->focusedChip() >= 0);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (opens > 0) {
            QTRY_COMPARE_WITH_TIMEOUT(t.navigator().currentPage()->routeName(), QStringLiteral("EngagementEditPage"),
                                      30000);
            QCOMPARE(static_cast<EngagementEditPage*>(t.navigator().currentPage())->engagementId(),
                     std::optional<int>(opens));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(page->selectedDay(), chosen, 30000);
        // The grid was built anew for the choice: the focus stays on the day, now chosen.
        MonthDayCell* day = page->grid()->cell(chosen);
        QVERIFY(day);
        QTRY_VERIFY_WITH_TIMEOUT(day->hasFocus(), 30000);
        QVERIFY(QAccessible::queryAccessibleInterface(day)->state().selected);
        QCOMPARE(page->grid()->tabStop(), day);
    }
};

QTEST_MAIN(TestMonthTable)
#include "tst_month_table.moc"
