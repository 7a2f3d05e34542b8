/*
 * Runs the employee list page against a scripted service and checks what it shows, asks and saves.
 * Each test builds its own PageTestContext from baseSeed(), lets open() show the page and wait for
 * its data, then reads rows, handle state and notices from the page and the context. Drag moves go
 * through RegisterListPageTestAccess::drop, and service faults stall or fail the save behind them.
 * Request counts must be taken before the action they measure, since they only mean something as a
 * difference.
 */
#include "core/services/connectivity_service.h"
#include "presentation/pages/registers/employee_edit_page.h"
#include "presentation/pages/registers/employee_list_page.h"
#include "presentation/pages/registers/register_list_view.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "register_fixture.h"
#include "support/register_list_page_test_access.h"
#include "support/wait_until.h"

#include <QLineEdit>
#include <QTest>

using namespace RegisterFixture;

// The operator list on top of the shared register list: what a non-administrator gets, the position notice.
class TestEmployeeListPage : public QObject {
    Q_OBJECT

    static EmployeeListPage* open(PageTestContext& t, bool admin, int width = 1200) {
        // The width is set before the page is shown, so the layout under test is the one it opens
        // with.
        t.window->resize(width, 800);
        // The signed-in user is id 1 as administrator and id 2 otherwise, which is why the
        // operator tests expect record 2.
        auto* page = new EmployeeListPage(*t.context, user(admin, admin ? 1 : 2));
        t.show(page);
        waitUntil([page] { return !page->isLoading(); }, 30000);
        return page;
    }

private slots:
    void operatorSeesOnlyTheOwnRecord_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1200;
        QTest::newRow("narrow") << 600;
    }
    void operatorSeesOnlyTheOwnRecord() {
        QFETCH(int, width);
        PageTestContext t(baseSeed());
        // Counted before the page exists, so even a request made while it opens would break the
        // equality below.
        const int before = t.service.requestCount();
        auto* page = open(t, false, width);
        QCOMPARE(t.service.requestCount(), before); // nothing asked
        QCOMPARE(page->filteredEmployees().size(), 1);
        QCOMPARE(page->filteredEmployees()[0].id, 2);
        QCOMPARE(page->listModel()->handles(), RegisterListModel::Handles::Hidden);
        QVERIFY(!page->searchField()->isVisibleTo(page));
        QVERIFY(!page->panelAddButton()->isVisibleTo(page));
        QVERIFY(!page->scaffold()->floatingActionButton());
        auto* list = page->listView();
        // Item views take mouse events on their viewport, and visualRect() answers in viewport
        // coordinates, so the click lands in the middle of the first row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        EmployeeEditPage* editor = nullptr;
        // At 1200 the editor sits beside the list as its detail; at 600 it becomes the current
        // page, which has to be waited for.
        if (width >= 900) {
            editor = qobject_cast<EmployeeEditPage*>(page->detailEditor());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(t.currentPage()->routeName(), QStringLiteral("EmployeeEditPage"), 30000);
            editor = qobject_cast<EmployeeEditPage*>(t.currentPage());
        }
        QVERIFY(editor);
        // Its reads end before the service goes with the test.
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isLoading(), 30000);
        QCOMPARE(editor->employeeId(), std::optional<int>(2));
    }

    void rowsOfAdministrators() {
        PageTestContext t(baseSeed());
        auto* page = open(t, true);
        QCOMPARE(page->filteredEmployees().size(), 3);
        const RegisterRow mario = page->rowOf(page->filteredEmployees()[0]);
        QCOMPARE(mario.title, QStringLiteral("Mario Rossi"));
        QCOMPARE(mario.letter, QStringLiteral("M"));
        QCOMPARE(mario.badges.size(), 1);
        // A copy, so the changes below reach rowOf() without touching the page's own list.
        Employee both = page->filteredEmployees()[0];
        both.isActive = false;
        both.name = QString();
        both.lastAppVersion = QStringLiteral("2.1.0");
        const RegisterRow row = page->rowOf(both);
        QCOMPARE(row.letter, QStringLiteral("?"));
        // Mario has one badge; switching him inactive makes two, with the inactive badge in front
        // and a gap of 8 before the second.
        QCOMPARE(row.badges.size(), 2);
        QCOMPARE(row.badges[0].tooltip, QStringLiteral("Operatore non attivo"));
        QCOMPARE(row.badges[1].gapBefore, 8);
        QCOMPARE(row.version, QStringLiteral("2.1.0"));
        // A search hides the handles until it is cleared.
        QCOMPARE(page->listModel()->handles(), RegisterListModel::Handles::Active);
        QTest::keyClicks(page->searchField()->lineEdit(), "ann");
        QCOMPARE(page->filteredEmployees().size(), 1);
        QCOMPARE(page->listModel()->handles(), RegisterListModel::Handles::Hidden);
        // Moving a row within filtered results must leave no notice behind, neither success nor
        // error.
        RegisterListPageTestAccess::drop(page, 0, 1);
        QCOMPARE(t.notices().historyTexts(), QStringList{});
        page->searchField()->lineEdit()->clear();
        QCOMPARE(page->listModel()->handles(), RegisterListModel::Handles::Active);
    }

    void positionNoticeOnlyAfterSuccess() {
        PageTestContext t(baseSeed());
        auto* page = open(t, true);
        t.service.faults().stall("EM01_EMPLOYEES", 500);
        // The baseline is taken after opening, because earlier requests on this table would
        // otherwise satisfy the wait for the save.
        const int before = t.service.requestCount("EM01_EMPLOYEES");
        RegisterListPageTestAccess::drop(page, 2, 0);
        // The save is at the service and waits there.
        QTRY_VERIFY_WITH_TIMEOUT(t.service.requestCount("EM01_EMPLOYEES") > before, 30000);
        QCOMPARE(t.notices().historyTexts(), QStringList{});
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts(), QStringList{"Posizione operatore aggiornata."}, 30000);
        QCOMPARE(t.service.rows("EM01_EMPLOYEES")[2]["EM01_POSITION"].get<double>(), 5.0);
    }

    void failedPositionShowsRedAndReloads() {
        PageTestContext t(baseSeed());
        auto* page = open(t, true);
        // Only PUT fails, so the reload that restores the order can still read the table.
        t.service.faults().failWith("PUT", "EM01_EMPLOYEES", 500);
        RegisterListPageTestAccess::drop(page, 2, 0);
        // Checked without waiting: record 3 is already on top before the service has answered.
        QCOMPARE(page->filteredEmployees()[0].id, 3);
        QTRY_VERIFY_WITH_TIMEOUT(!t.notices().historyTexts().isEmpty(), 30000);
        QVERIFY(t.notices().historyTexts()[0].startsWith("Errore: impossibile salvare la nuova posizione. "));
        QCOMPARE(t.notices().history()[0].background, Notices::red());
        // The reload brings record 1 back to the top, undoing the move that was not saved.
        QTRY_COMPARE_WITH_TIMEOUT(page->filteredEmployees()[0].id, 1, 30000);
    }
};

QTEST_MAIN(TestEmployeeListPage)
#include "tst_employee_list_page.moc"
