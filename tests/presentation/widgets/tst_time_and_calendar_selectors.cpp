/*
 * Drives the time and the calendar selector with simulated mouse clicks and checks what they show
 * and what they return. A dialog is built from an initial selection, opened, clicked through, and
 * then confirmed or dismissed; its result is an optional that stays empty unless it was confirmed.
 * The tests share a fixture with the theme provider and the preferences store. The store is
 * emptied before each test, the theme is not, so a test that switches the theme also puts it back.
 */
#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_cell.h"
#include "presentation/widgets/pickers/neumorphic_calendar_selector.h"
#include "presentation/widgets/pickers/neumorphic_time_selector.h"
#include "support/widget_theme_fixture.h"

#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

class TestTimeAndCalendarSelectors : public QObject {
    Q_OBJECT

private:
    WidgetThemeFixture _theme;

    // Enlarges the dialog first, so that the corner point (2, 2) lies on the dialog itself, away
    // from its content. Call it after open(), as the click is expected to close the dialog.
    static void tapOutside(NeumorphicDialogBase& dialog) {
        dialog.resize(700, 700);
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(2, 2));
    }

    // The ids 3 and 5 differ from their rows 1 and 2, so code that mixes up rows and ids gives a
    // wrong result.
    static QList<Calendar> calendars() { return {Calendar{3, 1, "Officina"}, Calendar{5, 1, "Cantiere"}}; }

    // Row of a calendar id: "Default" first, then the calendars in order.
    static void toggle(NeumorphicCalendarSelector& dialog, int row) {
        QTest::mouseClick(dialog.rowSwitch(row), Qt::LeftButton);
    }

private slots:
    void initTestCase() { _theme.install(this); }

    // QTest calls this before each data row too, so a stored colour cannot leak from one case into
    // the next.
    void init() { _theme.store()->clear(); }

    // Minutes go to the nearest multiple of five: a remainder of 1 or 2 goes down, 3 or 4 goes up.
    // So 14:07 becomes 14:05 and 14:08 becomes 14:10.
    void rounding_data() {
        QTest::addColumn<QTime>("initial");
        QTest::addColumn<QTime>("shown");
        QTest::newRow("14:00") << QTime(14, 0) << QTime(14, 0);
        QTest::newRow("14:02 down") << QTime(14, 2) << QTime(14, 0);
        QTest::newRow("14:03 up") << QTime(14, 3) << QTime(14, 5);
        QTest::newRow("14:07") << QTime(14, 7) << QTime(14, 5);
        QTest::newRow("14:08") << QTime(14, 8) << QTime(14, 10);
        QTest::newRow("08:14") << QTime(8, 14) << QTime(8, 15);
        QTest::newRow("14:57") << QTime(14, 57) << QTime(14, 55);
        // 58 rounds to 60, which has to carry into the hour and not appear as a minute.
        QTest::newRow("14:58 next hour") << QTime(14, 58) << QTime(15, 0);
        QTest::newRow("09:58") << QTime(9, 58) << QTime(10, 0);
        // The carry passes midnight; a QTime has no day, so the result is simply 00:00.
        QTest::newRow("23:58 wraps") << QTime(23, 58) << QTime(0, 0);
        QTest::newRow("23:59 wraps") << QTime(23, 59) << QTime(0, 0);
    }

    void rounding() {
        QFETCH(QTime, initial);
        QFETCH(QTime, shown);
        // The rounding is checked by itself first, then through the dialog, so a failure tells
        // which of the two is wrong.
        QCOMPARE(NeumorphicTimeSelector::roundedTime(initial), shown);
        NeumorphicTimeSelector dialog(initial);
        QCOMPARE(dialog.hourBox()->text(), QString::asprintf("%02d", shown.hour()));
        QCOMPARE(dialog.minuteBox()->text(), QString::asprintf("%02d", shown.minute()));
        QVERIFY(dialog.isHourMode());
        QCOMPARE(dialog.caption(), QStringLiteral("Seleziona Ora"));
        QCOMPARE(dialog.gridCells().size(), 24);
        // The cells start at hour 0, so the index is the hour. The rounded hour is the one marked:
        // for 14:58 it is cell 15, not 14.
        QCOMPARE(dialog.gridCells()[shown.hour()]->fillColor(), NeumorphicConstants::accentColor);
        // The hour box is the pressed one while the hours show.
        QCOMPARE(dialog.hourBox()->depth(), -2.0);
        QCOMPARE(dialog.minuteBox()->depth(), 4.0);
    }

    // The raised box's shadow fades out inside its widget in every theme: nothing of it is cut at the edges.
    void raisedBoxShadowNotCut_data() {
        // The theme is passed as an int and cast back in the test, so the enum needs no metatype
        // declaration.
        QTest::addColumn<int>("theme");
        for (auto theme : {AppCustomTheme::white, AppCustomTheme::grey, AppCustomTheme::black, AppCustomTheme::carbon})
            QTest::newRow(qPrintable(AppCustomThemes::name(theme))) << int(theme);
    }

    void raisedBoxShadowNotCut() {
        QFETCH(int, theme);
        const AppCustomTheme before = _theme.provider()->customTheme();
        // A guard and not a last line, because a failing check returns early and would leave the
        // wrong theme to the tests that follow. The dialog is declared later and is therefore
        // destroyed before the theme goes back.
        auto restore = qScopeGuard([&] { _theme.provider()->setTheme(before); });
        _theme.provider()->setTheme(AppCustomTheme(theme));
        NeumorphicTimeSelector dialog(QTime(9, 30));
        // Only one box is raised at a time. The first pass measures the minute box, and the click
        // at its end switches to minutes, which raises the hour box for the second pass.
        for (NeumorphicCell* box : {dialog.minuteBox(), dialog.hourBox()}) {
            QCOMPARE(box->depth(), 4.0); // the minute box first: raised in hour mode
            QImage image(box->size(), QImage::Format_ARGB32_Premultiplied);
            // Starts from zero alpha, so any alpha found later was painted by the box.
            image.fill(Qt::transparent);
            // DrawChildren without DrawWindowBackground keeps the window background out of the
            // image; it would cover the edges and hide the shadow's own alpha.
            box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            // Collects the highest alpha on the outermost rows and columns. A shadow that is cut
            // off still has strength there, one that fades out has next to none.
            int strongest = 0;
            for (int x = 0; x < image.width(); ++x)
                strongest =
                    std::max({strongest, qAlpha(image.pixel(x, 0)), qAlpha(image.pixel(x, image.height() - 1))});
            for (int y = 0; y < image.height(); ++y)
                strongest = std::max({strongest, qAlpha(image.pixel(0, y)), qAlpha(image.pixel(image.width() - 1, y))});
            // Up to 8 of 255, about 3 percent, passes as faded out.
            QVERIFY2(strongest <= 8, qPrintable(QStringLiteral("shadow alpha %1 at the edge").arg(strongest)));
            QTest::mouseClick(dialog.minuteBox(), Qt::LeftButton); // now the hour box is raised
        }
    }

    void modesAndResult() {
        // 08:14 is shown as 08:15, so hour 8 is already marked when the dialog opens.
        NeumorphicTimeSelector dialog(QTime(8, 14));
        dialog.open();
        // The hour already selected still moves on to the minutes.
        QTest::mouseClick(dialog.gridCells()[8], Qt::LeftButton);
        QVERIFY(!dialog.isHourMode());
        QCOMPARE(dialog.caption(), QStringLiteral("Seleziona Minuti"));
        // Twelve cells in steps of five minutes, so the minute is the index times five: cell 3 is
        // 15 and cell 9 is 45.
        QCOMPARE(dialog.gridCells().size(), 12);
        QCOMPARE(dialog.gridCells()[3]->text(), QStringLiteral("15"));
        QCOMPARE(dialog.gridCells()[0]->text(), QStringLiteral("00"));
        QTest::mouseClick(dialog.gridCells()[9], Qt::LeftButton); // 45; the mode stays
        QVERIFY(!dialog.isHourMode());
        QTest::mouseClick(dialog.hourBox(), Qt::LeftButton);
        QVERIFY(dialog.isHourMode());
        QTest::mouseClick(dialog.gridCells()[17], Qt::LeftButton);
        // Going back to change the hour must not reset the minute picked before.
        QCOMPARE(dialog.selectedMinute(), 45);
        QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), std::optional<QTime>(QTime(17, 45)));
        // All four rows of hours fit the area without scrolling.
        NeumorphicTimeSelector other(QTime(0, 0));
        // Showing the dialog makes its layout run; before that the scroll bar's range would say
        // nothing about whether the rows fit.
        other.show();
        QCOMPARE(other.gridArea()->verticalScrollBar()->maximum(), 0);
    }

    void confirmInHourModeAndCancel() {
        {
            NeumorphicTimeSelector dialog(QTime(8, 14));
            dialog.open();
            QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
            // Confirming without ever visiting the minutes returns the rounded time, not the 08:14
            // passed in.
            QCOMPARE(dialog.result(), std::optional<QTime>(QTime(8, 15)));
        }
        {
            NeumorphicTimeSelector dialog(QTime(8, 14));
            dialog.open();
            // An hour is picked first, so that cancelling has a change to throw away.
            QTest::mouseClick(dialog.gridCells()[3], Qt::LeftButton);
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            QVERIFY(dialog.isClosed());
            QCOMPARE(dialog.result(), std::nullopt);
        }
        {
            NeumorphicTimeSelector dialog(QTime(8, 14));
            dialog.open();
            tapOutside(dialog);
            QVERIFY(dialog.isClosed());
            QCOMPARE(dialog.result(), std::nullopt);
        }
    }

    // The first and last columns hold calendar ids, the middle one row numbers: row 0 is id 0, row
    // 1 is id 3, row 2 is id 5. The last selected id cannot be switched off, and a newly selected
    // one goes to the end.
    void calendarToggleRule_data() {
        QTest::addColumn<QList<int>>("initial");
        QTest::addColumn<QList<int>>("rows"); // switches tapped, in order
        QTest::addColumn<QList<int>>("result");
        QTest::newRow("last one stays") << QList<int>{0} << QList<int>{0} << QList<int>{0};
        // Tapping row 1 gives {0, 3}; now 0 is no longer the last one, so tapping row 0 leaves
        // {3}.
        QTest::newRow("add then drop default") << QList<int>{0} << QList<int>{1, 0} << QList<int>{3};
        QTest::newRow("selection order") << QList<int>{3} << QList<int>{0, 2} << QList<int>{3, 0, 5};
        QTest::newRow("empty confirmed at once") << QList<int>{} << QList<int>{} << QList<int>{};
        // An empty start is allowed, but cannot be reached again: the first tap gives {5} and the
        // second is refused.
        QTest::newRow("empty, then one, which stays") << QList<int>{} << QList<int>{2, 2} << QList<int>{5};
        // Id 99 has no row, yet it stays in the selection and counts as a remaining one: {99}
        // becomes {99, 0}, and 0 may then be dropped.
        QTest::newRow("unknown id counts") << QList<int>{99} << QList<int>{0, 0} << QList<int>{99};
        QTest::newRow("unknown id, last rule") << QList<int>{99, 0} << QList<int>{0} << QList<int>{99};
        // The first tap leaves {3}, the second appends 0, giving {3, 0} and not the initial order.
        QTest::newRow("off and on moves to end") << QList<int>{0, 3} << QList<int>{0, 0} << QList<int>{3, 0};
    }

    void calendarToggleRule() {
        QFETCH(QList<int>, initial);
        QFETCH(QList<int>, rows);
        QFETCH(QList<int>, result);
        NeumorphicCalendarSelector dialog(calendars(), initial);
        dialog.open();
        QCOMPARE(dialog.rowCount(), 3);
        QCOMPARE(dialog.rowLabel(0)->text(), QStringLiteral("Default"));
        QCOMPARE(dialog.rowLabel(2)->text(), QStringLiteral("Cantiere"));
        for (int row : rows)
            toggle(dialog, row);
        // Switches show the selection; selected labels are bold.
        for (int row = 0; row < 3; ++row) {
            const int id = row == 0 ? 0 : calendars()[row - 1].id;
            // This also covers a refused tap: the switch that was clicked must still show on, in
            // step with the selection.
            QCOMPARE(dialog.rowSwitch(row)->value(), result.contains(id));
            QCOMPARE(dialog.rowLabel(row)->font().bold(), result.contains(id));
        }
        QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
        // The comparison respects order. A confirmed empty list is a result with a value, distinct
        // from the nullopt of a cancelled dialog.
        QCOMPARE(dialog.result(), std::optional<QList<int>>(result));
    }

    // The list area shows "Default" and three calendars whole, shadows included; a longer list scrolls, and its
    // last row comes fully into view at the end.
    void calendarRowsFullyVisible_data() {
        // Counts the calendars without the "Default" row, so 3 means four rows and 8 means nine.
        QTest::addColumn<int>("calendarCount");
        QTest::newRow("default and three") << 3;
        QTest::newRow("scrolling") << 8;
    }

    void calendarRowsFullyVisible() {
        QFETCH(int, calendarCount);
        QList<Calendar> list;
        for (int i = 0; i < calendarCount; ++i)
            list.append(Calendar{10 + i, 1, QStringLiteral("Calendario %1").arg(i)});
        NeumorphicCalendarSelector dialog(list, {0});
        dialog.resize(500, 800);
        dialog.open();
        // The positions read below are final only once the window is on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QScrollArea* area = nullptr;
        // Climbs from a label through its parents until one is a scroll area; qobject_cast gives
        // null for the others. If none is found the loop ends with null and the check after it
        // fails.
        for (QWidget* w = dialog.rowLabel(0); w && !area; w = w->parentWidget())
            area = qobject_cast<QScrollArea*>(w);
        QVERIFY(area);
        QCOMPARE(area->height(), 300);
        QWidget* viewport = area->viewport();
        // A row counts as shown if its whole panel lies within the viewport and its label has at
        // least the height it asks for. The second condition catches rows that fit only because
        // they were squeezed.
        auto shown = [&](int row) {
            QWidget* item = dialog.rowLabel(row)->parentWidget(); // the row's panel, with its shadow room
            const QRect r(item->mapTo(viewport, QPoint(0, 0)), item->size());
            return viewport->rect().contains(r) &&
                   dialog.rowLabel(row)->height() >= dialog.rowLabel(row)->sizeHint().height();
        };
        if (calendarCount == 3) {
            QCOMPARE(area->verticalScrollBar()->maximum(), 0);
            for (int row = 0; row < dialog.rowCount(); ++row)
                QVERIFY2(shown(row), qPrintable(QStringLiteral("row %1 cut").arg(row)));
        } else {
            for (int row = 0; row < 4; ++row)
                QVERIFY2(shown(row), qPrintable(QStringLiteral("row %1 cut").arg(row)));
            QVERIFY(area->verticalScrollBar()->maximum() > 0);
            // Goes to the very end, where the last row must be whole, with the room for its
            // shadow.
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            QVERIFY(shown(dialog.rowCount() - 1));
        }
        // The buttons stay below the list, not over it.
        const QRect listRect(area->mapTo(&dialog, QPoint(0, 0)), area->size());
        QVERIFY(dialog.confirmButton()->mapTo(&dialog, QPoint(0, 0)).y() >= listRect.bottom());
    }

    void calendarCancelAndColours() {
        {
            NeumorphicCalendarSelector dialog(calendars(), {0});
            dialog.open();
            // Changes the selection first, so the empty result proves that cancelling discards it.
            toggle(dialog, 1);
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            QCOMPARE(dialog.result(), std::nullopt);
            // The store was emptied in init(), so these are the colours used when no preference is
            // set.
            QCOMPARE(dialog.confirmButtonColor(), QColor::fromRgba(0xFF495AB9));
            QCOMPARE(dialog.cancelButtonColor(), QColor::fromRgba(0xFF6E6E6E));
        }
        {
            NeumorphicCalendarSelector dialog(calendars(), {0});
            dialog.open();
            tapOutside(dialog);
            QCOMPARE(dialog.result(), std::nullopt);
        }
        _theme.provider()->setTheme(AppCustomTheme::carbon);
        // "#zz" cannot be read as a colour. It is stored before the dialog is built, which must
        // then fall back to a default for the dark theme instead of using an invalid colour.
        _theme.store()->setString("btnTextColorConfirm_dark", "#zz");
        NeumorphicCalendarSelector dialog(calendars(), {0});
        QCOMPARE(dialog.confirmButtonColor(), QColor::fromRgba(0xFF9E9E9E));
        QCOMPARE(dialog.cancelButtonColor(), QColor::fromRgba(0xFF6E6E6E));
        _theme.provider()->setTheme(AppCustomTheme::grey);
    }
};

QTEST_MAIN(TestTimeAndCalendarSelectors)
#include "tst_time_and_calendar_selectors.moc"
