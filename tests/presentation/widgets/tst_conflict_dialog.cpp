/*
 * Checks what a conflict dialog shows and how waiting for it ends. Two builders make a check
 * result of a chosen size, with names numbered from 0 so that the order of the entries can be
 * checked against the text. Most tests build the dialog directly and read its accessors. The last
 * one goes through the awaitable showConflicts, using a small coroutine that raises a flag once
 * the wait is over. The theme is installed before the first dialog is built.
 */
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/dialogs/neumorphic_check_conflict.h"
#include "support/widget_theme_fixture.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Every engagement gets id 1, so entries can be told apart only by title, times and the resource
// they belong to.
Engagement engagement(const QString& title, QDateTime start, QDateTime end) {
    Engagement e;
    e.id = 1;
    e.title = title;
    e.dateIni = start;
    e.dateEnd = end;
    return e;
}

// A count of zero leaves that list empty, which is how the tests get a result with only employees
// or only vehicles.
ConflictCheckResult result(int employees, int vehicles) {
    QList<ConflictCheckResult::EmployeeConflict> busyEmployees;
    for (int i = 0; i < employees; ++i) {
        Employee person;
        person.id = 10 + i;
        person.name = QStringLiteral("Mario");
        person.surname = QStringLiteral("Rossi %1").arg(i);
        busyEmployees.append({person, engagement(QStringLiteral("Trasloco"), QDateTime(QDate(2026, 3, 16), QTime(8, 0)),
                                                 QDateTime(QDate(2026, 3, 16), QTime(10, 30)))});
    }
    QList<ConflictCheckResult::VehicleConflict> busyVehicles;
    for (int i = 0; i < vehicles; ++i) {
        Vehicle van;
        van.id = 1 + i;
        van.name = QStringLiteral("Furgone %1").arg(i);
        // The vehicle's engagement crosses midnight on purpose, from 22:00 on the 17th to 02:00 on
        // the 18th, to test a line that carries one date.
        busyVehicles.append({van, engagement(QStringLiteral("Notte"), QDateTime(QDate(2026, 3, 17), QTime(22, 0)),
                                             QDateTime(QDate(2026, 3, 18), QTime(2, 0)))});
    }
    return ConflictCheckResult(busyEmployees, busyVehicles);
}

} // namespace

class TestConflictDialog : public QObject {
    Q_OBJECT
private:
    WidgetThemeFixture _theme;

    // The conflicts live in the coroutine frame and so survive the suspension. The flag is reached
    // through a pointer and must outlive the coroutine.
    static QCoro::Task<> showInto(bool* ended, QWidget* parent) {
        ConflictCheckResult conflicts = result(1, 0);
        auto shown = NeumorphicCheckConflict::showConflicts(parent, conflicts);
        co_await shown;
        *ended = true;
    }

private slots:
    void initTestCase() { _theme.install(this); }

    void listsTheBusyResources_data() {
        QTest::addColumn<int>("employees");
        QTest::addColumn<int>("vehicles");
        QTest::newRow("operators only") << 2 << 0;
        QTest::newRow("vehicles only") << 0 << 1;
        QTest::newRow("both") << 1 << 2;
    }
    void listsTheBusyResources() {
        QFETCH(int, employees);
        QFETCH(int, vehicles);
        NeumorphicCheckConflict dialog(result(employees, vehicles), {});
        QCOMPARE(dialog.panelWidth(), 380);
        QCOMPARE(dialog.entries().size(), employees + vehicles);
        // The gap separates the two groups, so it exists only when both have entries: the rows 2/0
        // and 0/1 expect null, 1/2 expects a widget.
        QCOMPARE(dialog.gap() != nullptr, employees > 0 && vehicles > 0);
        for (int i = 0; i < employees; ++i) {
            const QString text = dialog.entries()[i]->text();
            QVERIFY2(text.contains(QStringLiteral("• Operatore: Mario Rossi %1").arg(i)), qPrintable(text));
            // The entry holds its quotation marks in escaped form, while engagementLine returns
            // them plain.
            QVERIFY(text.contains("(in &quot;Trasloco&quot; il 16/03/2026, 08:00 - 10:30)"));
        }
        for (int i = 0; i < vehicles; ++i) {
            // Vehicles come after all the employees: with one employee, vehicle 0 is entry 1.
            const QString text = dialog.entries()[employees + i]->text();
            QVERIFY(text.contains(QStringLiteral("• Veicolo: Furgone %1").arg(i)));
            // Across midnight: the start's date, both clock times.
            QVERIFY(text.contains("(in &quot;Notte&quot; il 17/03/2026, 22:00 - 02:00)"));
        }
    }

    void secondLineText() {
        const Engagement e = engagement("Trasloco", QDateTime(QDate(2026, 3, 17), QTime(22, 0)),
                                        QDateTime(QDate(2026, 3, 18), QTime(2, 0)));
        QCOMPARE(NeumorphicCheckConflict::engagementLine(e),
                 QString("  (in \"Trasloco\" il 17/03/2026, 22:00 - 02:00)"));
    }

    void longListScrollsWithTheButtonAtItsEnd() {
        QWidget window;
        // The window is kept low so that forty entries cannot fit and the list has to scroll.
        window.resize(800, 500);
        window.show();
        auto* dialog = new NeumorphicCheckConflict(result(20, 20), {}, std::nullopt, &window);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->scrollArea()->height() <= window.height());
        QScrollBar* bar = dialog->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // The button is below the last entry, inside the scrolled content.
        QWidget* content = dialog->scrollArea()->widget();
        QVERIFY(dialog->confirmButton()->parentWidget() == content);
        // Both rectangles are in parent coordinates, so comparing them means something only while
        // button and entry share a parent.
        QVERIFY(dialog->confirmButton()->geometry().top() > dialog->entries().last()->geometry().bottom());
        dialog->dismiss();
        // Deleting the dialog takes it off the window's list of children, so the window does not
        // delete it a second time.
        delete dialog;
    }

    void buttonColour() {
        NeumorphicCheckConflict plain(result(1, 0), {});
        QCOMPARE(plain.buttonColor(), NeumorphicConstants::accentColor);
        QCOMPARE(plain.confirmButton()->contentColor(), NeumorphicConstants::accentColor);
        NeumorphicCheckConflict coloured(result(1, 0), {}, QColor(Qt::darkGreen));
        QCOMPARE(coloured.confirmButton()->contentColor(), QColor(Qt::darkGreen));
        QCOMPARE(coloured.confirmButton()->text(), QString("Ho capito"));
    }

    void buttonAndTapOutsideBothEndTheWait_data() {
        QTest::addColumn<bool>("tapOutside");
        QTest::newRow("button") << false;
        QTest::newRow("tap outside") << true;
    }
    void buttonAndTapOutsideBothEndTheWait() {
        QFETCH(bool, tapOutside);
        QWidget window;
        window.resize(800, 600);
        window.show();
        bool ended = false;
        // The coroutine starts at once and returns here when it suspends, with the dialog still to
        // be answered.
        auto task = showInto(&ended, &window);
        NeumorphicCheckConflict* dialog = nullptr;
        // The assignment inside the condition keeps the pointer from the attempt that succeeded.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = window.findChild<NeumorphicCheckConflict*>()), 30000);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Without this check, a wait that ended by itself would also pass the last line.
        QVERIFY(!ended);
        // The point (2, 2) is in the dialog's outer corner, beside the panel.
        if (tapOutside)
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
        else
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
    }
};

QTEST_MAIN(TestConflictDialog)
#include "tst_conflict_dialog.moc"
