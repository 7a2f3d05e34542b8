/*
 * Exercises the month grid alone and the single-day and multi-day selectors built on it. The two
 * holder dialogs stand in for real callers: a selector's callback closes its holder with the
 * chosen value, so the tests click buttons and then read the holder's result. Cancelling or
 * clicking outside closes the holder with no result. The clock is fixed once for the whole run
 * because some tests depend on today, and the preferences are cleared before each test because one
 * of them stores colours.
 */
#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/utils/clock.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"
#include "presentation/widgets/pickers/month_grid.h"
#include "presentation/widgets/pickers/neumorphic_date_selector.h"
#include "presentation/widgets/pickers/neumorphic_multi_date_selector.h"
#include "support/widget_theme_fixture.h"

#include <QTest>
#include <QVBoxLayout>

namespace {
// The caller's dialog: closes with the day the selector hands over, as the editors do.
class Holder : public NeumorphicDialog<QDateTime> {
public:
    NeumorphicDateSelector* selector;
    // The selector is built in the body, once the base class has made the panel it needs as
    // parent. Its callback captures this, so it must not run after the holder is gone.
    explicit Holder(const QDateTime& initial) {
        selector = new NeumorphicDateSelector(
            initial, [this](const QDateTime& d) { closeWith(d); }, panel());
        panelLayout()->addWidget(selector);
    }
};

class MultiHolder : public NeumorphicDialog<QList<QDateTime>> {
public:
    NeumorphicMultiDateSelector* selector;
    // The disabled days go only to the selector; the holder passes on whatever list it is handed.
    MultiHolder(const QList<QDateTime>& initial, const QList<QDateTime>& disabled) {
        selector = new NeumorphicMultiDateSelector(
            initial, disabled, [this](const QList<QDateTime>& d) { closeWith(d); }, panel());
        panelLayout()->addWidget(selector);
    }
};

// The time defaults to midnight, which is also the time the selectors give to a day picked in the
// grid.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}
} // namespace

class TestDatePickers : public QObject {
    Q_OBJECT

private:
    WidgetThemeFixture _theme;
    std::shared_ptr<FixedClock> _clock;

private slots:
    // Today becomes 14 March 2025 for every test, which cellLooks and multiEmptyAndCancel rely on.
    void initTestCase() {
        _theme.install(this);
        _clock = std::make_shared<FixedClock>(at(2025, 3, 14, 9, 30));
        Clock::setInstance(_clock);
    }

    // Qt Test calls this before each test function and each data row, so stored colours cannot
    // leak into the next one.
    void init() { _theme.store()->clear(); }

    void monthCells_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("blanks");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("rows");
        // Weeks start on Monday, so the blanks are the days before the 1st. February 2024 starts
        // on a Thursday: 3 blanks and 29 days make 32 cells, which need 5 rows.
        QTest::newRow("leap 2024-02") << 2024 << 2 << 3 << 29 << 5;
        QTest::newRow("leap 2000-02 (by 400)") << 2000 << 2 << 1 << 29 << 5;
        QTest::newRow("not leap 2100-02 (by 100)") << 2100 << 2 << 0 << 28 << 4;
        QTest::newRow("2025-02") << 2025 << 2 << 5 << 28 << 5;
        QTest::newRow("2021-02 Monday start fills four rows") << 2021 << 2 << 0 << 28 << 4;
        QTest::newRow("2024-09 Sunday start, six blanks") << 2024 << 9 << 6 << 30 << 6;
        // 5 blanks and 31 days make 36 cells, one more than five rows can hold.
        QTest::newRow("2025-03 Saturday start, six rows") << 2025 << 3 << 5 << 31 << 6;
        QTest::newRow("2025-12") << 2025 << 12 << 0 << 31 << 5;
    }

    void monthCells() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, blanks);
        QFETCH(int, days);
        QFETCH(int, rows);
        QCOMPARE(MonthGrid::leadingBlanks(year, month), blanks);
        QCOMPARE(MonthGrid::daysInMonth(year, month), days);
        const QList<int> cells = MonthGrid::cells(year, month);
        QCOMPARE(cells.size(), blanks + days);
        // A blank is stored as 0, which no real day uses.
        QCOMPARE(cells.count(0), blanks);
        QCOMPARE(cells.last(), days); // nothing after the last day

        // Day 17 is passed to show that the grid reduces its date to the first of the month.
        MonthGrid grid(QDate(year, month, 17));
        QCOMPARE(grid.currentMonth(), QDate(year, month, 1));
        // The cell widgets stand for real days only, so the blanks are not counted here.
        QCOMPARE(grid.dayCells().size(), days);
        QCOMPARE(grid.rowCount(), rows);
    }

    void headerTexts() {
        QCOMPARE(MonthGrid::monthTitle(QDate(2025, 1, 1)), QStringLiteral("gennaio 2025"));
        QCOMPARE(MonthGrid::monthTitle(QDate(2024, 12, 1)), QStringLiteral("dicembre 2024"));
        QCOMPARE(MonthGrid::weekdayLabels(), QStringList({"Lun", "Mar", "Mer", "Gio", "Ven", "Sab", "Dom"}));
    }

    // Both steps cross a year boundary, where the year has to change along with the month.
    void monthStepping() {
        MonthGrid grid(QDate(2025, 1, 20));
        QTest::mouseClick(grid.previousButton(), Qt::LeftButton);
        QCOMPARE(grid.currentMonth(), QDate(2024, 12, 1));
        QCOMPARE(grid.title(), QStringLiteral("dicembre 2024"));
        grid.setCurrentMonth(QDate(2025, 12, 1));
        QTest::mouseClick(grid.nextButton(), Qt::LeftButton);
        QCOMPARE(grid.currentMonth(), QDate(2026, 1, 1));
    }

    void selectorHandsBackTheDay() {
        {
            // Unchanged, the initial value comes back with its time of day.
            Holder holder(at(2025, 3, 31, 15, 40));
            holder.open();
            QCOMPARE(holder.selector->grid()->title(), QStringLiteral("marzo 2025"));
            QCOMPARE(holder.selector->currentMonth(), at(2025, 3, 1));
            // Depth -2 is the pressed-in look of the selected day.
            QCOMPARE(holder.selector->grid()->dayCell(31)->look().depth, -2.0);
            QTest::mouseClick(holder.selector->confirmButton(), Qt::LeftButton);
            QCOMPARE(holder.result(), std::optional<QDateTime>(at(2025, 3, 31, 15, 40)));
        }
        {
            Holder holder(at(2025, 3, 31, 15, 40));
            holder.open();
            // Picking a day replaces the whole value, so 15:40 gives way to midnight even though
            // the initial value had a time.
            QTest::mouseClick(holder.selector->grid()->dayCell(12), Qt::LeftButton);
            QTest::mouseClick(holder.selector->confirmButton(), Qt::LeftButton);
            QCOMPARE(holder.result(), std::optional<QDateTime>(at(2025, 3, 12)));
        }
        {
            Holder holder(at(2025, 3, 31, 15, 40));
            holder.open();
            QTest::mouseClick(holder.selector->grid()->dayCell(12), Qt::LeftButton);
            // A day was picked before cancelling, which shows that the pick alone does not reach
            // the result.
            QTest::mouseClick(holder.selector->cancelButton(), Qt::LeftButton);
            QVERIFY(holder.isClosed());
            QCOMPARE(holder.result(), std::nullopt);
        }
        {
            Holder holder(at(2025, 3, 31));
            // The size leaves space around the panel, so (2, 2) is a click outside it.
            holder.resize(600, 700);
            holder.open();
            QTest::mouseClick(&holder, Qt::LeftButton, {}, QPoint(2, 2));
            QVERIFY(holder.isClosed());
            QCOMPARE(holder.result(), std::nullopt);
        }
    }

    void cellLooks() {
        // Today is 14 March 2025.
        NeumorphicDateSelector selector(at(2025, 3, 20, 8), nullptr);
        auto* grid = selector.grid();
        const auto today = grid->dayCell(14)->look();
        // Today is flat like an ordinary day and stands out only by its bold accent text.
        QCOMPARE(today.depth, 0.0);
        QCOMPARE(grid->dayCell(14)->textColor(), NeumorphicConstants::accentColor);
        QVERIFY(today.bold);
        QCOMPARE(grid->dayCell(20)->fillColor(), NeumorphicConstants::accentColor);
        QCOMPARE(grid->dayCell(20)->textColor(), QColor(Qt::white));
        QVERIFY(!grid->dayCell(3)->look().bold);
        QCOMPARE(grid->dayCell(3)->fillColor(), NeumorphicConstants::getBaseColor());

        // The selection survives a month away and back; today that is selected shows the selected look.
        grid->nextMonth();
        // April has a 20th too, and it must stay flat: the selection is matched by full date and
        // not by day number.
        for (auto* cell : grid->dayCells())
            QCOMPARE(cell->look().depth, 0.0);
        grid->previousMonth();
        QCOMPARE(grid->dayCell(20)->look().depth, -2.0);
        // The selected look must win here, since today's accent text would vanish on the accent
        // fill.
        QTest::mouseClick(grid->dayCell(14), Qt::LeftButton);
        QCOMPARE(grid->dayCell(14)->fillColor(), NeumorphicConstants::accentColor);
        QCOMPARE(grid->dayCell(14)->textColor(), QColor(Qt::white));
    }

    void buttonColours() {
        {
            // With nothing stored, both buttons use their built-in colours.
            NeumorphicDateSelector selector(at(2025, 3, 1), nullptr);
            QCOMPARE(selector.confirmButtonColor(), QColor::fromRgba(0xFF495AB9));
            QCOMPARE(selector.cancelButtonColor(), QColor::fromRgba(0xFF6E6E6E));
        }
        _theme.store()->setString("btnTextColorConfirm_light", "#112233");
        _theme.store()->setString("btnTextColorCancel_light", "nonsense");
        // A new selector is built after the values are stored, so it starts out with them.
        NeumorphicDateSelector selector(at(2025, 3, 1), nullptr);
        QCOMPARE(selector.confirmButtonColor(), QColor::fromRgba(0xFF112233));
        // A stored value that cannot be read as a colour gives a different grey from a value that
        // is absent, which gave 6E6E6E above.
        QCOMPARE(selector.cancelButtonColor(), QColor::fromRgba(0xFF9E9E9E)); // lenient: grey
        QCOMPARE(selector.confirmButton()->contentColor(), QColor::fromRgba(0xFF112233));
    }

    // Clicks toggle days, and the set is kept while the month changes. The 1st and the 7th of June
    // end up off; 10 June, 3 May and 20 June remain.
    void multiSelectionSortedAcrossMonths() {
        MultiHolder holder({at(2025, 6, 1)}, {});
        holder.open();
        auto* s = holder.selector;
        QCOMPARE(s->currentMonth(), at(2025, 6, 1));
        QTest::mouseClick(s->grid()->dayCell(1), Qt::LeftButton); // deselects the initial day
        QTest::mouseClick(s->grid()->dayCell(10), Qt::LeftButton);
        s->grid()->previousMonth();
        QTest::mouseClick(s->grid()->dayCell(3), Qt::LeftButton);
        s->grid()->nextMonth();
        QTest::mouseClick(s->grid()->dayCell(20), Qt::LeftButton);
        QTest::mouseClick(s->grid()->dayCell(7), Qt::LeftButton);
        QTest::mouseClick(s->grid()->dayCell(7), Qt::LeftButton); // off again
        QTest::mouseClick(s->duplicateButton(), Qt::LeftButton);
        // The result is in date order and not click order: 3 May was clicked after 10 June but
        // comes first.
        QCOMPARE(holder.result(), std::optional<QList<QDateTime>>({at(2025, 5, 3), at(2025, 6, 10), at(2025, 6, 20)}));
    }

    void multiDisabledAndInitialDays() {
        // Two values of one day count once; the first value's month opens, not the earliest's.
        MultiHolder holder({at(2025, 8, 5, 10), at(2025, 8, 5, 18), at(2025, 2, 1), at(2025, 8, 9, 7)},
                           {at(2025, 8, 9, 12), at(2025, 8, 12, 8)});
        holder.open();
        auto* s = holder.selector;
        QCOMPARE(s->currentMonth(), at(2025, 8, 1));

        auto* disabled = s->grid()->dayCell(12);
        QCOMPARE(disabled->look().depth, -1.0);
        QVERIFY(disabled->look().strikeOut);
        QCOMPARE(disabled->textColor().alpha(), 77);
        // The tolerance allows for QColor storing alpha as an integer; 128 of 255, for example, is
        // 0.502.
        QVERIFY(qAbs(disabled->fillColor().alphaF() - 0.5) < 0.01);
        // The click must leave the selection alone, although the cell is still there to receive
        // it.
        QTest::mouseClick(disabled, Qt::LeftButton);
        QVERIFY(!s->isSelected(QDate(2025, 8, 12)));

        // Both initial and disabled: selected, struck through, cannot be deselected.
        auto* both = s->grid()->dayCell(9);
        QCOMPARE(both->fillColor(), NeumorphicConstants::accentColor);
        QVERIFY(both->look().strikeOut);
        QTest::mouseClick(both, Qt::LeftButton);
        QVERIFY(s->isSelected(QDate(2025, 8, 9)));

        QTest::mouseClick(s->duplicateButton(), Qt::LeftButton);
        // Times are dropped, the doubled 5 August appears once, and 1 February is kept although
        // its month was never shown.
        QCOMPARE(holder.result(), std::optional<QList<QDateTime>>({at(2025, 2, 1), at(2025, 8, 5), at(2025, 8, 9)}));
    }

    void multiEmptyAndCancel() {
        {
            MultiHolder holder({}, {});
            holder.open();
            QCOMPARE(holder.selector->currentMonth(), at(2025, 3, 1)); // today's month
            QTest::mouseClick(holder.selector->duplicateButton(), Qt::LeftButton);
            // Confirming with no day selected gives an empty list, which a caller can tell apart
            // from the missing result of a cancel.
            QCOMPARE(holder.result(), std::optional<QList<QDateTime>>(QList<QDateTime>{}));
        }
        {
            MultiHolder holder({at(2025, 3, 3)}, {});
            holder.open();
            QTest::mouseClick(holder.selector->cancelButton(), Qt::LeftButton);
            QVERIFY(holder.isClosed());
            QCOMPARE(holder.result(), std::nullopt);
        }
        {
            MultiHolder holder({}, {});
            QCOMPARE(holder.selector->duplicateButtonColor(), QColor::fromRgba(0xFFF17100));
        }
    }
};

QTEST_MAIN(TestDatePickers)
#include "tst_date_pickers.moc"
