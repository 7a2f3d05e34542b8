/*
 * Checks the vehicle list page from two sides: RegisterRules is called directly with tables of
 * dates and positions, and the page itself is opened on a PageTestContext and worked with mouse,
 * keyboard or RegisterListPageTestAccess. A page test seeds the fake service, opens the page and
 * then compares what the page lists with what the service has stored. Answers arrive
 * asynchronously, so changes that need the service are awaited with a time limit, while changes
 * the page makes by itself are compared at once. Faults set on the service (stalls, a failing PUT)
 * fix the order in which answers arrive.
 */
#include "core/services/connectivity_service.h"
#include "presentation/pages/registers/register_list_view.h"
#include "presentation/pages/registers/register_rules.h"
#include "presentation/pages/registers/vehicle_detail_form.h"
#include "presentation/pages/registers/vehicle_edit_page.h"
#include "presentation/pages/registers/vehicle_list_page.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "register_fixture.h"
#include "support/register_list_page_test_access.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace RegisterFixture;

// The vehicle list: warnings, the reorder arithmetic and a real drag, the master-detail panel, stale loads.
class TestVehicleListPage : public QObject {
    Q_OBJECT

    static VehicleListPage* open(PageTestContext& t, int width = 1200) {
        // The window gets its width before the page is shown, so the page is laid out for it from
        // the start. The default of 1200 lies above the 900 breakpoint, so tests that give no
        // width work with the detail panel.
        t.window->resize(width, 800);
        auto* page = new VehicleListPage(*t.context, user(true));
        t.show(page);
        // Waiting for the first load here lets the callers compare rows straight away.
        waitUntil([page] { return !page->isLoading(); }, 30000);
        return page;
    }

    // A vehicle without a name gives an empty string instead of being left out, so the result
    // keeps the length and order of the input.
    static QStringList names(const QList<Vehicle>& list) {
        QStringList out;
        for (const Vehicle& v : list)
            out << v.name.value_or(QString());
        return out;
    }

    // The titles of the rows the view shows, as it paints them, top to bottom.
    static QStringList shownTitles(RegisterListView* list) {
        // Grabbing paints the viewport now instead of at the next pass of the event loop, so a
        // scroll or model change made just before is taken into account by the rectangles read
        // below.
        list->viewport()->grab();
        QStringList out;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            // A row cut by the upper or lower edge counts as shown, since touching the viewport is
            // enough.
            if (list->visualRect(index).intersects(list->viewport()->rect()))
                out << index.data().toString();
        }
        return out;
    }

    // Reads the service's own table, not the page, so a match proves that the position was sent
    // and stored. An id that is not in the table gives -1, which none of the expected positions
    // equals.
    static double storedPosition(PageTestContext& t, int id) {
        for (const auto& row : t.service.rows("VE01_VEHICLES"))
            if (row["VE01_ID"] == id)
                return row["VE01_POSITION"].get<double>();
        return -1;
    }

private slots:
    // With the due date 20 March and a lead of 5 days the notice starts on 20 - 5 = 15 March:
    // nothing on the 14th, a deadline on the 15th, expired from the 20th on. An empty tooltip list
    // means that no warning may appear at all.
    void warnings_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<std::optional<bool>>("alert");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<int>("lead");
        QTest::addColumn<std::optional<bool>>("active");
        QTest::addColumn<QStringList>("tooltips");
        // The flags have three states. An absent active flag is not the same as off: only off
        // brings the tooltip for an inactive vehicle.
        const std::optional<bool> on = true, off = false, absent = std::nullopt;
        const QDate due(2026, 3, 20);
        QTest::newRow("flag off") << QDate(2026, 3, 25) << off << due << 5 << absent << QStringList{};
        QTest::newRow("no date") << QDate(2026, 3, 25) << on << QDate() << 5 << absent << QStringList{};
        QTest::newRow("before lead") << QDate(2026, 3, 14) << on << due << 5 << absent << QStringList{};
        QTest::newRow("in lead") << QDate(2026, 3, 15) << on << due << 5 << absent
                                 << QStringList{"Scadenza revisione: 20/3/2026"};
        // The due day itself already counts as expired, not as the last day of the notice.
        QTest::newRow("due day") << QDate(2026, 3, 20) << on << due << 5 << on
                                 << QStringList{"Revisione SCADUTA il 20/3/2026"};
        // A lead of 0 does not silence an expired date. The inactive warning is expected first,
        // and the comparison is sensitive to that order.
        QTest::newRow("past, inactive") << QDate(2026, 4, 2) << on << due << 0 << off
                                        << QStringList{"Veicolo non attivo", "Revisione SCADUTA il 20/3/2026"};
        // Summer time ends on 25 October: 14 days before 5 November is 22 October, not a day later.
        QTest::newRow("across clock change") << QDate(2026, 10, 22) << on << QDate(2026, 11, 5) << 14 << absent
                                             << QStringList{"Scadenza revisione: 5/11/2026"};
    }
    void warnings() {
        QFETCH(QDate, today);
        QFETCH(std::optional<bool>, alert);
        QFETCH(QDate, due);
        QFETCH(int, lead);
        QFETCH(std::optional<bool>, active);
        QFETCH(QStringList, tooltips);
        Vehicle v;
        v.alertNextRevision = alert;
        // An invalid QDate in the table stands for a vehicle without a date, so the field is left
        // unset rather than filled with an invalid date and time.
        if (due.isValid())
            v.dateNextRevision = QDateTime(due, QTime(0, 0));
        v.alertDaysBeforeRevision = lead;
        v.isActive = active;
        // The safety inspection follows the same rule in its own colour.
        v.alertNextIspesl = true;
        QStringList shown;
        // The inspection alert is on in each case, but the test sets no date for it, and the
        // expected lists hold no tooltip of its own.
        for (const auto& w : RegisterRules::vehicleWarnings(v, today))
            shown << w.tooltip;
        QCOMPARE(shown, tooltips);
    }

    // The target is a gap counted before the row is taken out: with three rows, 0 is above the
    // first and 3 below the last. Moving row 0 to gap 2 therefore lands it at index 1, between the
    // old second and third rows.
    void arithmetic_data() {
        QTest::addColumn<QList<std::optional<double>>>("positions");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("position");
        // At the top the missing neighbour counts as 0, so (0 + 10) / 2 = 5. Between two rows the
        // middle is taken, (20 + 30) / 2 = 25, and at the end 10 is added to the last, 30 + 10 =
        // 40. A row dropped on its own place gets (10 + 30) / 2 = 20, its old value.
        const QList<std::optional<double>> tens{10.0, 20.0, 30.0};
        // When no row has a position there is no middle to take, and the moved row gets 10 at the
        // top as well as at the end.
        const QList<std::optional<double>> absent{std::nullopt, std::nullopt, std::nullopt};
        QTest::newRow("last to top") << tens << 2 << 0 << 5.0;
        QTest::newRow("first between") << tens << 0 << 2 << 25.0;
        QTest::newRow("first to end") << tens << 0 << 3 << 40.0;
        QTest::newRow("own place") << tens << 1 << 1 << 20.0;
        QTest::newRow("absent, to end") << absent << 0 << 3 << 10.0;
        QTest::newRow("absent, elsewhere") << absent << 2 << 0 << 10.0;
        QTest::newRow("only row") << QList<std::optional<double>>{std::nullopt} << 0 << 1 << 10.0;
    }
    void arithmetic() {
        QFETCH(QList<std::optional<double>>, positions);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, position);
        // applyMove reorders the list in place and returns the row's new index, so it has to run
        // before positionAfterMove, which looks at the neighbours around that index. From 0 to 2
        // turns 10, 20, 30 into 20, 10, 30 with index 1, and the result is 25.
        const int index = RegisterRules::applyMove(positions, from, to);
        QCOMPARE(RegisterRules::positionAfterMove(positions, index), position);
    }

    void realDragOnTheHandleMovesAndStores() {
        PageTestContext t(baseSeed());
        auto* page = open(t);
        QCOMPARE(names(page->filteredVehicles()), (QStringList{"Iveco Daily", "Fiat Ducato", "Gru Liebherr"}));
        RegisterListView* list = page->listView();
        QWidget* viewport = list->viewport();
        // A press beside the handle and a move do not drag.
        const QPoint body = list->visualRect(list->model()->index(2, 0)).center();
        // The body of the row is used first, with a move of 150 pixels, so that a missing drag
        // cannot be put down to too short a way.
        QTest::mousePress(viewport, Qt::LeftButton, {}, body);
        QTest::mouseMove(viewport, body - QPoint(0, 150));
        QVERIFY(!list->draggedRow());
        // Releasing ends this gesture before the next press starts one on the handle.
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, body - QPoint(0, 150));
        // The handle drags: the last row to the top.
        const QPoint handle = list->handleCenter(2);
        // Five pixels below the upper edge of the first row is well inside its upper half, so the
        // drop goes above that row and not below it.
        const QPoint top = list->visualRect(list->model()->index(0, 0)).topLeft() + QPoint(30, 5);
        QTest::mousePress(viewport, Qt::LeftButton, {}, handle);
        QTest::mouseMove(viewport, handle - QPoint(0, 40));
        QTest::mouseMove(viewport, top);
        // While the button is held, the dragged row is still known by its starting index 2; the
        // new order is compared only after the release.
        QVERIFY(list->draggedRow() == 2);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, top);
        // The new order is there right after the release, without waiting. The notice and the
        // stored value depend on the service's answer and are awaited below.
        QCOMPARE(names(page->filteredVehicles()), (QStringList{"Gru Liebherr", "Iveco Daily", "Fiat Ducato"}));
        QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().contains("Posizione veicolo aggiornata."), 30000);
        // The row now stands above the one at 10, so its position is (0 + 10) / 2 = 5.
        QCOMPARE(storedPosition(t, 3), 5.0);
        QCOMPARE(page->filteredVehicles()[0].position, std::optional<double>(5.0));
        QCOMPARE(storedPosition(t, 1), 10.0); // no other row renumbered
    }

    void searchNarrowsTheNeighbours() {
        PageTestContext t(baseSeed());
        auto* page = open(t);
        // The search ignores case: the capitals DUC find Fiat Ducato, and the small a below leaves
        // only Gru Liebherr out.
        QTest::keyClicks(page->searchField()->lineEdit(), "DUC");
        QCOMPARE(names(page->filteredVehicles()), QStringList{"Fiat Ducato"});
        setText(page->searchField()->lineEdit(), "a");
        QCOMPARE(names(page->filteredVehicles()), (QStringList{"Iveco Daily", "Fiat Ducato"}));
        // The indexes passed to the drop count the filtered rows, so row 1 is Fiat Ducato with id
        // 2, moved above Iveco Daily.
        RegisterListPageTestAccess::drop(page, 1, 0);
        QTRY_COMPARE_WITH_TIMEOUT(storedPosition(t, 2), 5.0, 30000); // (0 + 10) / 2
        // A drop under a search leaves the order of the full list as it was; only the moved
        // vehicle's position changes in the store.
        QCOMPARE(names(page->allVehicles()), (QStringList{"Iveco Daily", "Fiat Ducato", "Gru Liebherr"}));
        // The clear button shows every loaded vehicle again.
        QTest::mouseClick(page->searchField()->suffixButton(), Qt::LeftButton);
        QCOMPARE(page->filteredVehicles().size(), 3);
    }

    void offlineDropIsRefused() {
        PageTestContext t(baseSeed());
        auto* page = open(t);
        t.connectivity.service().setLogicalOffline(true);
        // The dimmed handles show that the page has noticed the offline state. Dropping earlier
        // could still meet a page that believes it is online.
        QTRY_COMPARE_WITH_TIMEOUT(page->listModel()->handles(), RegisterListModel::Handles::Dimmed, 30000);
        // Counted only after the page has settled, so the comparison at the end sees just the
        // requests the drop would cause.
        const int before = t.service.requestCount();
        RegisterListPageTestAccess::drop(page, 2, 0);
        QCOMPARE(t.notices().historyTexts(), QStringList{"Funzione non disponibile offline"});
        QCOMPARE(names(page->filteredVehicles()), (QStringList{"Iveco Daily", "Fiat Ducato", "Gru Liebherr"}));
        // The drop is turned down before a request is made, not by a request that fails.
        QCOMPARE(t.service.requestCount(), before);
    }

    void failedPositionReloads() {
        PageTestContext t(baseSeed());
        auto* page = open(t);
        // The fault is set after the first load and covers only PUT, so the reload that follows
        // the failure can still fetch the rows.
        t.service.faults().failWith("PUT", "VE01_VEHICLES", 500);
        RegisterListPageTestAccess::drop(page, 2, 0);
        // The row moves at once, before the service has answered; this is the order the reload
        // must undo.
        QCOMPARE(page->filteredVehicles()[0].id, 3);
        QTRY_VERIFY_WITH_TIMEOUT(!t.notices().historyTexts().isEmpty(), 30000);
        QVERIFY(t.notices().historyTexts()[0].startsWith("Errore: impossibile aggiornare la posizione. "));
        // The error notice may come before the reload has finished, so the old order is awaited
        // rather than compared directly.
        QTRY_COMPARE_WITH_TIMEOUT(names(page->filteredVehicles()),
                                  (QStringList{"Iveco Daily", "Fiat Ducato", "Gru Liebherr"}), 30000);
    }

    // The two widths sit on either side of the limit: 900 is the first wide one, 899 the last
    // narrow one.
    void breakpoint_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("899") << 899 << false;
        QTest::newRow("900") << 900 << true;
    }
    void breakpoint() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        PageTestContext t(baseSeed());
        auto* page = open(t, width);
        QCOMPARE(page->isWide(), wide);
        QCOMPARE(page->detailPanel()->isVisible(), wide);
        QCOMPARE(page->panelAddButton()->isVisible(), wide);
        // The add button lives in the panel when the page is wide and floats on the scaffold when
        // it is narrow, so just one of the two is offered.
        QCOMPARE(page->scaffold()->floatingActionButton() != nullptr, !wide);
        // A tap selects in the wide layout and pushes the editor in the narrow one.
        auto* list = page->listView();
        // Row 1 is the second vehicle, whose id is 2, so mixing up row and id would show in the
        // selection below.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        if (wide) {
            QCOMPARE(page->selectedVehicleId(), std::optional<int>(2));
            QCOMPARE(page->detailKey(), QStringLiteral("2"));
            auto* form = qobject_cast<VehicleDetailForm*>(page->detailEditor());
            QVERIFY(form);
            QTRY_VERIFY_WITH_TIMEOUT(!form->isLoading(), 30000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(t.currentPage()->routeName(), QStringLiteral("VehicleEditPage"), 30000);
            // The narrow layout hands the vehicle to the pushed page and leaves its own selection
            // empty.
            QVERIFY(!page->selectedVehicleId());
            auto* pushed = qobject_cast<VehicleEditPage*>(t.currentPage());
            QVERIFY(pushed);
            QTRY_VERIFY_WITH_TIMEOUT(!pushed->form()->isLoading(), 30000);
        }
    }

    void newVehicleInThePanelThenPlaceholder() {
        PageTestContext t(baseSeed());
        auto* page = open(t);
        QTest::mouseClick(page->panelAddButton(), Qt::LeftButton);
        // A vehicle not yet stored has no id, so the panel is keyed by this fixed text in place of
        // a number.
        QCOMPARE(page->detailKey(), QStringLiteral("new-vehicle"));
        auto* form = qobject_cast<VehicleDetailForm*>(page->detailEditor());
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(!form->isLoading(), 30000);
        QTest::keyClicks(form->field("Nome Veicolo")->lineEdit(), "Nuovo");
        form->saveVehicle();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isCreatingNew(), 30000);
        // Saving ends the creation, while the fourth row comes with the list's reload, so each is
        // awaited on its own. The lines below check that the reload has not brought the editor
        // back.
        QTRY_COMPARE_WITH_TIMEOUT(page->filteredVehicles().size(), 4, 30000);
        QVERIFY(!page->isCreatingNew());
        QVERIFY(!page->detailEditor());
        QCOMPARE(page->filteredVehicles().last().position, std::optional<double>(40.0));
    }

    void deletingTheSelectedVehicleRemovesItsRow() {
        // The dialog would otherwise ask for a code the test cannot know. The source has to be set
        // before the dialog opens, and left(length) keeps to the number of digits asked for.
        NeumorphicConfirmCode::setCodeSource([](int length) { return QStringLiteral("1357").left(length); });
        PageTestContext t(baseSeed());
        auto* page = open(t);
        auto* list = page->listView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        auto* form = qobject_cast<VehicleDetailForm*>(page->detailEditor());
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(!form->isLoading(), 30000);
        // Set only after the form has loaded, so that the form's own requests are not held back.
        t.service.faults().stall("VE01_VEHICLES", 800); // the reload after the deletion comes later
        form->deleteVehicle();
        auto* dialog = waitForDialog<NeumorphicConfirmCode>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Each box takes one digit, so the code is typed box by box: 1 into the first, 3 into the
        // second and so on.
        for (int i = 0; i < 4; ++i)
            QTest::keyClicks(dialog->digitBoxes()[i], QString("1357").mid(i, 1));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->confirmButton()->isEnabled(), 30000);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->selectedVehicleId(), 30000);
        // With the reload held back, the missing row must come from the page removing it by
        // itself, not from a new list sent by the service.
        QCOMPARE(names(page->allVehicles()), (QStringList{"Iveco Daily", "Gru Liebherr"}));
        QVERIFY(!page->detailEditor());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 30000);
        QCOMPARE(page->filteredVehicles().size(), 2);
        // The source is static and would outlive this test, so it is cleared at the end.
        NeumorphicConfirmCode::setCodeSource({});
    }

    void staleFirstLoadIsDropped() {
        PageTestContext t(baseSeed());
        t.service.faults().stall("VE01_VEHICLES", 1200);
        // The page is built by hand because open() would wait for the very load that has to stay
        // unanswered here.
        auto* page = new VehicleListPage(*t.context, user(true));
        t.show(page);
        // The first request must have reached the service before the stall is lifted, or it would
        // be answered quickly and there would be no late answer to test.
        QTRY_COMPARE_WITH_TIMEOUT(t.service.requestCount("VE01_VEHICLES"), 1, 30000);
        t.service.faults().clear();
        QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
        // The page counts as loaded once the refresh is answered, although the first request is
        // still under way.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 30000);
        QCOMPARE(page->filteredVehicles()[0].name, std::optional<QString>("Iveco Daily"));
        // The first answer, read after this change, arrives last and must not replace the list.
        t.service.exec("UPDATE VE01_VEHICLES SET VE01_NAME = 'Tardivo' WHERE VE01_ID = 1");
        // The running tasks include the late request, so reaching 0 means its answer has come in.
        // Waiting on isLoading would prove nothing, as it is already false.
        QTRY_COMPARE_WITH_TIMEOUT(page->runningTasks(), 0, 30000);
        QCOMPARE(page->filteredVehicles()[0].name, std::optional<QString>("Iveco Daily"));
    }

    void longListShowsWhatItLists() {
        auto seed = baseSeed();
        // The seeded vehicles are replaced by 150 whose positions rise with their ids, so Veicolo
        // 1 is on top and row n holds id n + 1.
        seed["VE01"] = Json::array();
        for (int id = 1; id <= 150; ++id)
            seed["VE01"].push_back(
                vehicleRow(id, 10.0 * id, "Veicolo " + std::to_string(id), "AB" + std::to_string(id)));
        PageTestContext t(seed);
        auto* page = open(t);
        RegisterListView* list = page->listView();
        QCOMPARE(list->model()->rowCount(), 150);
        QCOMPARE(shownTitles(list).first(), QStringLiteral("Veicolo 1"));

        // Scrolled to the end, the last rows show the last vehicles, and a tap there opens the one tapped.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        const QStringList bottom = shownTitles(list);
        // More than three shown rows make sure that row 147, the third from the end, is in view
        // for the click below.
        QVERIFY(bottom.size() > 3);
        QCOMPARE(bottom.last(), QStringLiteral("Veicolo 150"));
        QCOMPARE(bottom[bottom.size() - 2], QStringLiteral("Veicolo 149"));
        // Row 147 holds id 148, since rows count from 0 and ids from 1.
        const QModelIndex tapped = list->model()->index(147, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(tapped).center());
        QCOMPARE(page->selectedVehicleId(), std::optional<int>(148));
        QCOMPARE(page->detailKey(), QStringLiteral("148"));
        QVERIFY(tapped.data(RegisterListModel::SelectedRole).toBool());

        // A search shows the matches, not rows kept from before; clearing it shows the whole list again.
        QTest::keyClicks(page->searchField()->lineEdit(), "veicolo 14");
        // Eleven of the 150 names match: 14 and 140 to 149. Names such as Veicolo 114 stay out
        // because the search text has a blank right before 14.
        const QStringList matches{"Veicolo 14",  "Veicolo 140", "Veicolo 141", "Veicolo 142",
                                  "Veicolo 143", "Veicolo 144", "Veicolo 145", "Veicolo 146",
                                  "Veicolo 147", "Veicolo 148", "Veicolo 149"};
        QCOMPARE(names(page->filteredVehicles()), matches);
        list->verticalScrollBar()->setValue(0);
        const QStringList found = shownTitles(list);
        // Only as many matches are compared as fit into the viewport.
        QCOMPARE(found, matches.mid(0, found.size()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        // Row 1 of the filtered list is Veicolo 140. A tap resolved against the full list would
        // have selected id 2.
        QCOMPARE(page->selectedVehicleId(), std::optional<int>(140));
        QTest::mouseClick(page->searchField()->suffixButton(), Qt::LeftButton);
        QCOMPARE(list->model()->rowCount(), 150);
        list->verticalScrollBar()->setValue(0);
        QCOMPARE(shownTitles(list).mid(0, 3), (QStringList{"Veicolo 1", "Veicolo 2", "Veicolo 3"}));
    }

    void emptyCompany() {
        auto seed = baseSeed();
        seed["VE01"] = Json::array();
        PageTestContext t(seed);
        auto* page = open(t);
        QVERIFY(page->showsMessage());
        QCOMPARE(page->messageLabel()->text(), QStringLiteral("Nessun veicolo trovato."));
        // An empty list still has a base for positions, and it is 0 rather than no value.
        QCOMPARE(page->positionBase(), std::optional<double>(0.0));
    }
};

// Generates the main function that runs the private slots, feeding each test from its _data slot
// where there is one. The moc file is included below because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_MAIN(TestVehicleListPage)
#include "tst_vehicle_list_page.moc"
