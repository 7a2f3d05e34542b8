/*
 * Clicks "Salva" and "Elimina" in the engagement editor and checks the rows, links, notices and
 * closing that follow, with failures injected at chosen requests. Faults come from two places: the
 * test service can fail or hold requests itself, and a FaultProxy placed between the app and the
 * service can refuse, drop or replace single exchanges. The rows are read straight from the
 * service, so they show what was really stored whatever the app was told. The tests share one
 * order: open the page, arm the fault or note the counts, click, wait for the notice or the
 * result, then compare. A result with a value means that the editor closed; an empty one means
 * that it stayed open.
 */
#include "core/api/api_client.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/editor/duplicate_conflicts_dialog.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_duplicate_delete_alert.h"
#include "presentation/widgets/pickers/month_grid.h"
#include "presentation/widgets/pickers/neumorphic_multi_date_selector.h"
#include "presentation/widgets/pickers/resource_selector.h"
#include "support/editor_seed.h"
#include "support/engagement_edit_page_driver.h"
#include "support/engagement_edit_page_test_access.h"
#include "support/fault_proxy.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using namespace EngagementEditPageDriver;

// What the editor's "Salva" and "Elimina" write, what they refuse, and how a failure part-way is reported.
class TestEngagementEditWrites : public QObject {
    Q_OBJECT
private slots:
    // As the app runs: its own locale en_US (a 12-hour one), the system's clock on 24 hours unless a test says.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The override outlives a single test, so it is set before every test and data row and removed
    // after it. The typed times below, such as "09:30", rely on this 24-hour clock.
    void init() { EngagementFormRules::setSystemLocale(QLocale(QLocale::Italian, QLocale::Italy)); }
    void cleanup() { EngagementFormRules::setSystemLocale(std::nullopt); }

    // The end is set to 09:00, the very start of engagement 100, so this is the boundary case: an
    // engagement of no length is refused just like one that ends before it starts.
    void timeOrderRefused() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        type(Access::endTimeField(o.page), "09:00");
        // Taken after the page has loaded and the field has been typed into, so that the
        // comparison below sees the save's own requests and nothing of the opening.
        const int before = t.service.requestCount();
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts().value(0),
                                  QString("L'ora di fine non può essere precedente o uguale all'ora di inizio."),
                                  30000);
        QCOMPARE(t.service.requestCount(), before);
    }

    // Each refusal before anything is sent: its notice and colour, and no request.
    void saveChecks_data() {
        // The first column names the one thing the row leaves undone. The test function compares
        // it with fixed words, so a new row needs a matching branch there.
        QTest::addColumn<QString>("lack");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<quint32>("background");
        // The spaces at the front belong to the notice's text and are compared with it.
        QTest::newRow("offline") << "offline"
                                 << "     Sei offline. Impossibile salvare i dati." << 0xFFFF9800u;
        QTest::newRow("no title") << "title"
                                  << "Compila tutti i campi obbligatori per l'intervento." << 0xFFFD6328u;
        // The start time keeps its default here, so an end left empty is enough to stop the save;
        // the editor does not fill in an hour of its own.
        QTest::newRow("no end time") << "end"
                                     << "Compila tutti i campi obbligatori per l'intervento." << 0xFFFD6328u;
        QTest::newRow("no resources") << "resources"
                                      << "Seleziona almeno un operatore o un veicolo." << 0xFFFD6328u;
    }
    void saveChecks() {
        QFETCH(QString, lack);
        QFETCH(QString, notice);
        QFETCH(quint32, background);
        PageTestContext t(EditorSeed::world());
        auto o = open(t, std::nullopt);
        // Everything the row does not name is filled in properly, so just one check can fail and
        // the notice is known to come from it.
        if (lack != "title")
            type(Access::titleField(o.page), "Nuovo");
        if (lack == "end")
            type(Access::endTimeField(o.page), "");
        if (lack != "resources") {
            // The toggle works by position in the list: index 1 is vehicle 21. Checking the model
            // makes sure that the choice arrived before the save relies on it.
            QVERIFY(toggleVehicle(t, o.page, 1));
            QCOMPARE(Access::model(o.page).selectedVehicleIds(), QList<int>{21});
        }
        // Set after the page and its vehicle list have loaded, because both need the service.
        if (lack == "offline")
            t.connectivity.service().setLogicalOffline(true);
        const int before = t.service.requestCount();
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        // The whole history is compared, so a second notice on top of the expected one fails the
        // test too.
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts(), QStringList{notice}, 30000);
        QCOMPARE(t.notices().history().last().background.rgba(), background);
        QCOMPARE(t.service.requestCount(), before);
        // Being offline is checked before the form is marked as tried, so that row leaves the
        // fields without their error state; the other three refusals do mark it.
        QCOMPARE(Access::model(o.page).saveAttempted(), lack != "offline");
        // A refusal has to release the saving state as well, or the user could not correct the
        // form and try again.
        QVERIFY(!Access::model(o.page).isSaving() && !o.result->has_value());
    }

    // The red border shows once a save was tried with nothing chosen, goes with the first resource and comes back
    // when both are emptied again.
    void missingResourcesRefused() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, std::nullopt);
        type(Access::titleField(o.page), "Nuovo");
        // A fresh form has nothing chosen either, but it does not accuse the user before the first
        // attempt.
        QVERIFY(!Access::employeeSelector(o.page)->property("error").toBool());
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts().value(0),
                                  QString("Seleziona almeno un operatore o un veicolo."), 30000);
        QVERIFY(Access::employeeSelector(o.page)->property("error").toBool());
        QVERIFY(Access::vehicleSelector(o.page)->property("error").toBool());
        // The same vehicle is toggled twice: the first pass chooses it and clears the border, the
        // second removes it and brings the border back without another save. Both selectors are
        // checked although just the vehicles change, since one resource of either kind is enough.
        for (bool choose : {true, false}) {
            QVERIFY(toggleVehicle(t, o.page, 0));
            QCOMPARE(Access::model(o.page).selectedVehicleIds().isEmpty(), !choose);
            QCOMPARE(Access::employeeSelector(o.page)->property("error").toBool(), !choose);
            QCOMPARE(Access::vehicleSelector(o.page)->property("error").toBool(), !choose);
        }
    }

    void unchangedEditWritesNoLink() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        // Opening the page reads the link lists as well, so the counts start again from zero here.
        t.service.faults().resetCounts();
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        QCOMPARE(o.result->value().toBool(), true);
        // Only the reads of the two link lists.
        QCOMPARE(t.service.requestCount("LK01_LINKS_EN01_EM01"), 1);
        QCOMPARE(t.service.requestCount("LK02_LINKS_EN01_VE01"), 1);
        QCOMPARE(t.notices().historyTexts().last(), QString("Intervento salvato con successo!"));
    }

    // Saved unchanged, an engagement that ends on a later day keeps its end day, the overnight one included.
    void multiDayEditKeepsItsEndDay_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("end");
        // Engagement 101 comes with the standard seed; 102 is the one added in the test function.
        QTest::newRow("next day") << 101 << "2026-03-19T17:00";
        QTest::newRow("overnight") << 102 << "2026-03-17T02:00";
    }
    void multiDayEditKeepsItsEndDay() {
        QFETCH(int, id);
        QFETCH(QString, end);
        // Engagement 102 runs from 22:00 to 02:00. By the clock alone its end lies before its
        // start, so the save has to take the days into account or it would refuse the engagement
        // or shorten it to one day.
        const Json seed = EditorSeed::worldWith(
            {102, "Notte", "2026-03-16T22:00:00.000", "2026-03-17T02:00:00.000", "LK01", 7, 3, "&h00112233"});
        PageTestContext t(seed);
        auto o = open(t, id);
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        QCOMPARE(t.notices().historyTexts().last(), QString("Intervento salvato con successo!"));
        // The comparison stops at the minutes and leaves the seconds out.
        QVERIFY(text(stored(t, id), "EN01_DATE_END").startsWith(end));
    }

    // A save writes the engagement first and its links after it, because a link needs the new id.
    // When a link fails, the engagement already stored has to be deleted again.
    void linkFailureAfterCreateLeavesNoEngagement() {
        PageTestContext t(EditorSeed::world());
        auto n = open(t, std::nullopt);
        type(Access::titleField(n.page), "Con link");
        const int before = int(t.service.rows("EN01_ENGAGEMENTS").size());
        // Just the creation of vehicle links fails. The deletion of the engagement still works,
        // and that is what lets the save undo itself.
        t.service.faults().failWith(QByteArray("POST"), QStringLiteral("LK02_LINKS_EN01_VE01"), 500);
        QVERIFY(toggleVehicle(t, n.page, 1)); // vehicle 21, free at the default time
        QCOMPARE(Access::model(n.page).selectedVehicleIds().size(), 1);
        QTest::mouseClick(Access::saveButton(n.page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().join("|").contains("Errore durante il salvataggio: "),
                                 30000);
        // The rows are counted once the save has ended completely, so that a removal still under
        // way is not mistaken for an engagement left behind.
        QTRY_VERIFY_WITH_TIMEOUT(!Access::model(n.page).isSaving(), 30000);
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before);
        // A retry once the links work makes exactly one.
        t.service.faults().clear();
        // The form kept its title and its vehicle through the failure, so nothing is entered again
        // before the retry.
        QTest::mouseClick(Access::saveButton(n.page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(n.result->has_value(), 30000);
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before + 1);
    }

    // A relay lets the new engagement's create through and answers "ok" in the service's place: the notice says in
    // the app's words that the answer could not be read, and the user's second "Salva" goes out under the same key,
    // so that the engagement the service stored is the one that gets its vehicle.
    void aCreateAnsweredWithoutItsRowIsStoredOnce() {
        PageTestContext t(EditorSeed::world());
        FaultProxy proxy("127.0.0.1", t.service.port());
        // The app is pointed at the proxy before the page opens, so all its requests from then on
        // pass through it. The counts below ask t.service directly and are not affected.
        t.changeInstallation([&](InstallationSettings& s) { s.dataServiceBase = proxy.baseUrl(); });
        auto n = open(t, std::nullopt);
        type(Access::titleField(n.page), "Risposta persa");
        QVERIFY(toggleVehicle(t, n.page, 1));
        const int before = int(t.service.rows("EN01_ENGAGEMENTS").size());
        // The fault matches by method and path, so the reads of the same table and the creation of
        // the links pass unchanged.
        FaultProxy::Fault relay{FaultProxy::Kind::replaceAnswer, "POST", "/api-new/v1/EN01_ENGAGEMENTS"};
        // The answer is valid JSON with status 200 but without the created row, so the app knows
        // neither the new id nor whether anything was stored.
        relay.answer = FaultProxy::answerOf(200, "OK", "application/json", R"({"result":"ok"})");
        proxy.add(relay);
        QTest::mouseClick(Access::saveButton(n.page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!t.notices().historyTexts().isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!Access::model(n.page).isSaving(), 30000);
        QCOMPARE(t.notices().historyTexts().last(),
                 QString("Errore durante il salvataggio: Exception: Non è stato possibile leggere la risposta del "
                         "servizio dati: i dati potrebbero essere stati salvati. Puoi ripetere il salvataggio, non "
                         "verrà creato un doppione."));
        // The parser's own error name must not reach the user.
        QVERIFY(!t.notices().historyTexts().join("|").contains("FormatException"));
        // The row exists although the app could not confirm it. The first attempt leaves it in
        // place, since without its id there is nothing to take back.
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before + 1);
        QVERIFY(!n.result->has_value());

        // The same form is sent again. The repeated key lets the service recognise the request and
        // answer with the row it already has, so the count stays at one more than before.
        QTest::mouseClick(Access::saveButton(n.page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(n.result->has_value(), 30000);
        QCOMPARE(t.notices().historyTexts().last(), QString("Intervento salvato con successo!"));
        const auto rows = t.service.rows("EN01_ENGAGEMENTS");
        QCOMPARE(int(rows.size()), before + 1);
        // The created row is taken to be the last one in the table; the title check below confirms
        // that it is the right one.
        const int id = rows.back()["EN01_ID"].get<int>();
        QCOMPARE(titleOf(t, id), QString("Risposta persa"));
        // Exactly one link: the first attempt never got as far as the links, and the second made
        // its link once.
        QCOMPARE(linksOf(t, "LK02_LINKS_EN01_VE01", id), 1);
        const QList<QByteArray> keys = proxy.idempotencyKeys("POST", "/api-new/v1/EN01_ENGAGEMENTS");
        QCOMPARE(keys.size(), 2);
        // Equal keys are what prevents the duplicate. A fresh key for each click would turn the
        // second save into a second engagement.
        QCOMPARE(keys[0], keys[1]);
    }

    // When the new engagement cannot be taken back either, the editor becomes its editor: a retry puts its links
    // right and makes no second engagement.
    void createdEngagementThatStaysIsEditedOnRetry() {
        PageTestContext t(EditorSeed::world());
        auto n = open(t, std::nullopt);
        type(Access::titleField(n.page), "Resta");
        QVERIFY(toggleVehicle(t, n.page, 1));
        const int before = int(t.service.rows("EN01_ENGAGEMENTS").size());
        // Two faults together: the link cannot be created, and then the engagement cannot be
        // deleted, so the undo fails as well and the row stays.
        t.service.faults().failWith(QByteArray("POST"), QStringLiteral("LK02_LINKS_EN01_VE01"), 500);
        t.service.faults().failWith(QByteArray("DELETE"), QStringLiteral("EN01_ENGAGEMENTS"), 500);
        QTest::mouseClick(Access::saveButton(n.page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!t.notices().historyTexts().isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!Access::model(n.page).isSaving(), 30000);
        // One notice says what stands and what did not go.
        QCOMPARE(t.notices().historyTexts().size(), 1);
        QVERIFY2(t.notices().historyTexts().last().startsWith(
                     "L'intervento «Resta» è stato salvato, ma non tutti i suoi operatori e veicoli sono stati "
                     "aggiornati. Exception: Errore nell'inviare i dati a LK02_LINKS_EN01_VE01: 500"),
                 qPrintable(t.notices().historyTexts().last()));
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before + 1);
        // The page has taken over the id of the row it created. From here on a save updates that
        // row, where an empty id would create another one.
        QVERIFY(n.page->engagementId().has_value());
        const int id = *n.page->engagementId();
        QCOMPARE(text(stored(t, id), "EN01_TITLE"), QString("Resta"));
        QCOMPARE(linksOf(t, "LK02_LINKS_EN01_VE01", id), 0);
        // The heading follows the change of role, so the user sees that the engagement now exists.
        QCOMPARE(Access::pageTitleLabel(n.page)->text(), QString("Modifica Intervento"));
        t.service.faults().clear();
        QTest::mouseClick(Access::saveButton(n.page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(n.result->has_value(), 30000);
        // The count is the same as after the failed attempt, while the missing link has been added
        // to the same id.
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before + 1);
        QCOMPARE(linksOf(t, "LK02_LINKS_EN01_VE01", id), 1);
    }

    // A clash check that cannot be made ends the save with the save's error and writes nothing.
    void failedConflictCheckEndsTheSave() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        type(Access::titleField(o.page), "Cambiato");
        // Set after the page has loaded, because the load reads the same table. The next GET on it
        // belongs to the clash check.
        t.service.faults().failWith(QByteArray("GET"), QStringLiteral("EN01_ENGAGEMENTS"), 500);
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!t.notices().historyTexts().isEmpty(), 30000);
        QVERIFY(t.notices().history().last().text.startsWith("Errore durante il salvataggio: "));
        QCOMPARE(t.notices().history().last().background.rgba(), 0xFFEA2828u);
        QTRY_VERIFY_WITH_TIMEOUT(!Access::model(o.page).isSaving(), 30000);
        QVERIFY(Access::saveButton(o.page));
        // The typed title did not reach the service: without a finished check the save does not go
        // on to its update.
        QCOMPARE(titleOf(t, 100), QString("Consegna"));
        QVERIFY(!o.result->has_value());
    }

    void clashOpensDialogAndWritesNothing() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 111);
        // Move 111 onto engagement 100's time and day: operator 2 is busy there.
        type(Access::dateField(o.page), "16/03/2026");
        type(Access::startTimeField(o.page), "09:30");
        type(Access::endTimeField(o.page), "10:30");
        int shown = 0;
        // The dialog is replaced by a counter, so the save continues without a user to close it.
        // Just a result that really holds conflicts is counted.
        o.page->showConflictDialog = [&shown](QWidget*, ConflictCheckResult result, QColor) -> QCoro::Task<> {
            if (result.hasConflicts())
                ++shown;
            co_return;
        };
        // The clash is found from 09:30 to 10:30 inside engagement 100's 09:00 to 11:00; an
        // overlap in part of the time is enough.
        t.service.faults().resetCounts();
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown, 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!Access::model(o.page).isSaving(), 30000);
        QVERIFY(!o.result->has_value());
        // Engagement 111 must still start on its old day, the 24th, which shows that the dialog
        // replaces the write and does not merely follow it.
        for (const auto& row : t.service.rows("EN01_ENGAGEMENTS"))
            if (row["EN01_ID"].get<int>() == 111)
                QVERIFY(text(row, "EN01_DATE_INI").startsWith("2026-03-24"));
    }

    // Engagements 110, 111 and 112 form one series, and 111 in the middle is the one edited, so a
    // carry-over has to reach members on both sides of it.
    void seriesSave_data() {
        QTest::addColumn<bool>("all");
        QTest::newRow("only this") << false;
        QTest::newRow("whole series") << true;
    }
    void seriesSave() {
        QFETCH(bool, all);
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 111);
        type(Access::titleField(o.page), "Serie nuova");
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        // The save stops at this question and goes on when it is answered, so the alert is awaited
        // before anything is checked.
        auto* alert = waitFor<NeumorphicConfirmAlert>(t);
        QVERIFY(alert);
        // Cancelling does not abandon the save: it declines the carry-over, and 111 is saved on
        // its own.
        QTest::mouseClick(all ? alert->confirmButton() : alert->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        QCOMPARE(titleOf(t, 111), QString("Serie nuova"));
        QCOMPARE(titleOf(t, 110), all ? QString("Serie nuova") : QString("Serie"));
        QCOMPARE(titleOf(t, 112), all ? QString("Serie nuova") : QString("Serie"));
        // Members keep their own day.
        QVERIFY(text(stored(t, 112), "EN01_DATE_INI").startsWith("2026-03-25"));
        // With the whole series the carry-over reports first and the save itself last, so the
        // extra notice goes in front.
        QStringList expected{"Intervento salvato con successo!"};
        if (all)
            expected.prepend("Tutti gli interventi duplicati sono stati aggiornati.");
        QCOMPARE(t.notices().historyTexts(), expected);
    }

    // A carry-over that a failure stops: the engagement stands, and so do the members updated before it; one notice
    // says both, and the editor goes as after any save that stood.
    void failedCarryOverIsReported_data() {
        QTest::addColumn<int>("passing"); // member updates that go through before the refused one
        QTest::newRow("the first member refused") << 0;
        QTest::newRow("the second member refused") << 1;
    }
    void failedCarryOverIsReported() {
        QFETCH(int, passing);
        PageTestContext t(EditorSeed::world());
        FaultProxy proxy("127.0.0.1", t.service.port());
        // The proxy is put in place before the editor opens, but without a fault yet, so loading
        // and the first part of the save run undisturbed.
        t.changeInstallation([&](InstallationSettings& s) { s.dataServiceBase = proxy.baseUrl(); });
        auto o = open(t, 111);
        type(Access::titleField(o.page), "Serie nuova");
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        auto* alert = waitFor<NeumorphicConfirmAlert>(t);
        QVERIFY(alert);
        // Armed while the question is open. The update of 111 has gone through by then, so the
        // skip counts members alone: 0 refuses the first of them, 1 lets one pass and refuses the
        // next.
        FaultProxy::Fault refusal{FaultProxy::Kind::refuse, "PUT", "/api-new/v1/EN01_ENGAGEMENTS"};
        refusal.skip = passing;
        proxy.add(refusal);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        // The editor closes with true despite the failure, because the user's own change was
        // stored.
        QCOMPARE(o.result->value().toBool(), true);
        const QStringList texts = t.notices().historyTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(
            texts[0].startsWith("Intervento salvato, ma errore durante la propagazione delle modifiche: Exception: "),
            qPrintable(texts[0]));
        QVERIFY2(texts[0].endsWith(QString("(interventi della serie aggiornati prima dell'errore: %1)").arg(passing)),
                 qPrintable(texts[0]));
        // Orange and not the red of a failed save, since part of the work stands.
        QCOMPARE(t.notices().history().last().background, Notices::orange());
        QCOMPARE(titleOf(t, 111), QString("Serie nuova"));
        // Either neighbour may be the one updated first, so the two are added up and not named.
        const int carried = int(titleOf(t, 110) == "Serie nuova") + int(titleOf(t, 112) == "Serie nuova");
        QCOMPARE(carried, passing);
    }

    // A member that the carried-over times would double-book keeps its old times and its day is named.
    void seriesSaveSkipsAClashingMember() {
        // Engagement 120 occupies 15:00 to 16:00 on the 24th, the day of member 111. Moving 110 to
        // those hours therefore clashes on the 24th and fits on the 25th.
        const Json seed =
            EditorSeed::worldWith({120, "Altro", "2026-03-24T15:00:00.000", "2026-03-24T16:00:00.000", "LK01", 50, 2});
        PageTestContext t(seed);
        auto o = open(t, 110);
        type(Access::startTimeField(o.page), "15:00");
        type(Access::endTimeField(o.page), "16:00");
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        auto* alert = waitFor<NeumorphicConfirmAlert>(t);
        QVERIFY(alert);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        // Member 111 keeps its 10:00 start, while 112 takes the new 15:00 on its own day: one
        // clash does not hold back the rest of the series.
        QVERIFY(text(stored(t, 111), "EN01_DATE_INI").startsWith("2026-03-24T10:00"));
        QVERIFY(text(stored(t, 112), "EN01_DATE_INI").startsWith("2026-03-25T15:00"));
        QCOMPARE(t.notices().historyTexts(),
                 QStringList({"Interventi duplicati aggiornati, tranne quelli in conflitto del 24/03/2026.",
                              "Intervento salvato con successo!"}));
    }

    // ---- deletion ----

    // From a member: the whole series, or the member alone while the others stay a series.
    void deletionOfAMember_data() {
        // Both choices delete the open member; the flag decides just what happens to 110 and 112.
        QTest::addColumn<bool>("wholeSeries");
        QTest::newRow("this one only") << false;
        QTest::newRow("whole series") << true;
    }
    void deletionOfAMember() {
        QFETCH(bool, wholeSeries);
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 111);
        QTest::mouseClick(Access::deleteButton(o.page), Qt::LeftButton);
        // A member of a series gets this alert with two ways to delete, where a plain engagement
        // gets a simple confirmation.
        auto* alert = waitFor<NeumorphicDuplicateDeleteAlert>(t);
        QVERIFY(alert);
        QTest::mouseClick(wholeSeries ? alert->seriesButton() : alert->singleButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        QCOMPARE(o.result->value().toBool(), true);
        // stored() gives a null value for a row that does not exist, so null here means deleted.
        QVERIFY(stored(t, 111).is_null());
        // The links have to go together with the engagement, or they would point to an id that no
        // longer exists.
        QCOMPARE(linksOf(t, "LK01_LINKS_EN01_EM01", 111), 0);
        QCOMPARE(stored(t, 110).is_null(), wholeSeries);
        QCOMPARE(stored(t, 112).is_null(), wholeSeries);
        // The two that remain must still be found as one series from 110, so removing the middle
        // member does not break their connection.
        if (!wholeSeries)
            QCOMPARE(seriesRows(t, 110, 0).size(), 2);
        QCOMPARE(t.notices().historyTexts(), QStringList{wholeSeries ? "Interventi eliminati con successo!"
                                                                     : "Intervento eliminato con successo!"});
        // A deletion that succeeded is shown in the same red that a failed save uses, so the
        // colour alone does not tell the two apart.
        QCOMPARE(t.notices().history().last().background.rgba(), 0xFFEA2828u);
    }

    void plainDeletion() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        QTest::mouseClick(Access::deleteButton(o.page), Qt::LeftButton);
        NeumorphicConfirmAlert* alert = nullptr;
        // The assignment inside the condition is intended: the search is repeated until the alert
        // exists, and the pointer found last stays available for the click.
        QTRY_VERIFY_WITH_TIMEOUT((alert = t.window->findChild<NeumorphicConfirmAlert*>()) != nullptr, 30000);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        QCOMPARE(o.result->value().toBool(), true);
        for (const auto& row : t.service.rows("EN01_ENGAGEMENTS"))
            QVERIFY(row["EN01_ID"].get<int>() != 100);
        // The whole table is expected to be empty, which relies on the seed linking vehicles to
        // engagement 100 and to no other.
        QVERIFY(t.service.rows("LK02_LINKS_EN01_VE01").empty());
        QCOMPARE(t.notices().historyTexts().last(), QString("Intervento eliminato con successo!"));
    }

    void failedDeletionKeepsEditorOpen() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        // Reads and the other tables keep working, so the failure is known to come from the
        // deletion of the engagement itself.
        t.service.faults().failWith(QByteArray("DELETE"), QStringLiteral("EN01_ENGAGEMENTS"), 500);
        QTest::mouseClick(Access::deleteButton(o.page), Qt::LeftButton);
        NeumorphicConfirmAlert* alert = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((alert = t.window->findChild<NeumorphicConfirmAlert*>()) != nullptr, 30000);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().join("|").contains("Errore durante l'eliminazione: "),
                                 30000);
        // A deletion runs under the loading state and not the saving one. It has to end after a
        // failure, so that the form can be used again.
        QTRY_VERIFY_WITH_TIMEOUT(!Access::model(o.page).isLoading(), 30000);
        QVERIFY(!o.result->has_value());
    }

    // A series deletion that a failure stops: the members deleted before it stay deleted, the notice says how many,
    // and the editor goes so that the page below shows what stands; with none deleted the editor stays.
    void failedSeriesDeletion_data() {
        QTest::addColumn<int>("passing"); // member deletions that go through before the refused one
        QTest::newRow("the first member refused") << 0;
        QTest::newRow("the second member refused") << 1;
    }
    void failedSeriesDeletion() {
        QFETCH(int, passing);
        PageTestContext t(EditorSeed::world());
        FaultProxy proxy("127.0.0.1", t.service.port());
        t.changeInstallation([&](InstallationSettings& s) { s.dataServiceBase = proxy.baseUrl(); });
        auto o = open(t, 111);
        // Armed before the click, since no other deletion of an engagement comes first. The skip
        // counts the series' three members, the open one included.
        FaultProxy::Fault refusal{FaultProxy::Kind::refuse, "DELETE", "/api-new/v1/EN01_ENGAGEMENTS"};
        refusal.skip = passing;
        proxy.add(refusal);
        QTest::mouseClick(Access::deleteButton(o.page), Qt::LeftButton);
        auto* alert = waitFor<NeumorphicDuplicateDeleteAlert>(t);
        QVERIFY(alert);
        QTest::mouseClick(alert->seriesButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts().size(), 1, 30000);
        const QString text = t.notices().historyTexts().first();
        QVERIFY2(text.startsWith("Errore durante l'eliminazione: Exception: "), qPrintable(text));
        int left = 0;
        // The members are counted together because the order of deletion is not fixed here: with
        // one passing, two of the three remain.
        for (int id : {110, 111, 112})
            left += stored(t, id).is_null() ? 0 : 1;
        QCOMPARE(left, 3 - passing);
        // Whether anything was deleted decides both the text and the closing: after a partial
        // deletion the editor may be showing a row that is gone, so it closes with true.
        if (passing > 0) {
            QVERIFY2(text.endsWith(QString("(interventi della serie eliminati prima dell'errore: %1)").arg(passing)),
                     qPrintable(text));
            QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
            QCOMPARE(o.result->value().toBool(), true);
        } else {
            // With nothing deleted the notice leaves out the count altogether and does not speak
            // of zero members.
            QVERIFY2(!text.contains("prima dell'errore"), qPrintable(text));
            QTRY_VERIFY_WITH_TIMEOUT(!Access::model(o.page).isLoading(), 30000);
            QVERIFY(!o.result->has_value());
        }
        // Checked once more at the end, so that closing or staying open has not added a second
        // notice.
        QCOMPARE(t.notices().historyTexts().size(), 1);
    }

    // ---- every successful save closes the editor ----

    // The user's "Salva" (or the duplication's day) through a network that drops or refuses one request, or while
    // another page was pushed over the editor as its write waited for the answer: the editor goes with true as soon
    // as the change stood (the page pushed over it stays on top), the service holds exactly the rows of one save,
    // and a "Salva" clicked as the success shows starts nothing more.
    void successfulSaveClosesTheEditor_data() {
        // The method and the table serve two purposes: they select the request for the proxy's
        // fault, and in the rows with a page pushed over they select the one the service holds
        // back.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("fault"); // FaultProxy::Kind; -1: none
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("pushedOver");
        QTest::addColumn<int>("rowsMade");
        // The two faults differ in what the service knows. A dropped answer leaves the row stored
        // and the app unsure, while a refused request stores nothing.
        const int drop = int(FaultProxy::Kind::dropAfterForwarding);
        const int refuse = int(FaultProxy::Kind::refuse);
        const QByteArray post = "POST";
        const QByteArray put = "PUT";
        const QByteArray engagements = "EN01_ENGAGEMENTS";
        const QByteArray vehicleLinks = "LK02_LINKS_EN01_VE01";
        // A dropped answer is expected to be recovered within one click, so those rows have one
        // attempt. A refused request is reported to the user, who then clicks again, so those have
        // two.
        QTest::newRow("create") << "create" << -1 << post << engagements << 1 << false << 1;
        QTest::newRow("create, its answer dropped") << "create" << drop << post << engagements << 1 << false << 1;
        QTest::newRow("create, a link's answer dropped") << "create" << drop << post << vehicleLinks << 1 << false << 1;
        QTest::newRow("create refused, saved again") << "create" << refuse << post << engagements << 2 << false << 1;
        QTest::newRow("create, a page pushed over it") << "create" << -1 << post << engagements << 1 << true << 1;
        QTest::newRow("create dropped, a page pushed over it")
            << "create" << drop << post << engagements << 1 << true << 1;
        // An edit adds no rows; its title is compared at the end instead.
        QTest::newRow("edit") << "edit" << -1 << put << engagements << 1 << false << 0;
        QTest::newRow("edit, its answer dropped") << "edit" << drop << put << engagements << 1 << false << 0;
        QTest::newRow("edit refused, saved again") << "edit" << refuse << put << engagements << 2 << false << 0;
        QTest::newRow("edit, a page pushed over it") << "edit" << -1 << put << engagements << 1 << true << 0;
        // Duplicating engagement 100 onto one day creates one row and must close the editor just
        // as a save does.
        QTest::newRow("duplication") << "duplicate" << -1 << post << engagements << 1 << false << 1;
        QTest::newRow("duplication, its answer dropped")
            << "duplicate" << drop << post << engagements << 1 << false << 1;
        QTest::newRow("duplication, a page pushed over it")
            << "duplicate" << -1 << post << engagements << 1 << true << 1;
    }
    void successfulSaveClosesTheEditor() {
        QFETCH(QString, action);
        QFETCH(int, fault);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, table);
        QFETCH(int, attempts);
        QFETCH(bool, pushedOver);
        QFETCH(int, rowsMade);
        PageTestContext t(EditorSeed::world());
        FaultProxy proxy("127.0.0.1", t.service.port());
        t.changeInstallation([&](InstallationSettings& s) { s.dataServiceBase = proxy.baseUrl(); });
        auto o = open(t, action == "create" ? std::nullopt : std::optional<int>(100));
        // The bottom page of the stack is what should show at the end. Should the editor not be on
        // top after opening, this stays null and the later comparison fails.
        Page* below = t.currentPage() == o.page ? t.navigator().pages().first() : nullptr;
        // The editor is destroyed during the test. A QPointer turns null at that moment, while the
        // plain pointer in o.page would be left dangling.
        const QPointer<EngagementEditPage> page = o.page;
        if (action == "create") {
            type(Access::titleField(o.page), "Nuovo");
            QVERIFY(toggleVehicle(t, o.page, 1)); // vehicle 21, free at the default time
        } else if (action == "edit") {
            type(Access::titleField(o.page), "Cambiato");
        }
        const int before = int(t.service.rows("EN01_ENGAGEMENTS").size());
        // Added after the form is filled in and the rows are counted, so the one fault is not used
        // up by the preparation.
        if (fault >= 0)
            proxy.add({FaultProxy::Kind(fault), method, "/api-new/v1/" + table});
        // The hold has to stand before the click, or the write could be answered before the second
        // page is pushed.
        if (pushedOver)
            t.service.faults().hold(method, QString::fromLatin1(table));
        const QString done = action == "duplicate"
                                 ? QStringLiteral("Duplicazione completata con successo: 1 interventi creati.")
                                 : QStringLiteral("Intervento salvato con successo!");
        QPointer<Page> over;
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            // Notices of an earlier attempt stay in the history, so each attempt waits for it to
            // grow and not for it to be filled.
            const qsizetype noticesBefore = t.notices().history().size();
            if (action == "duplicate")
                QVERIFY(chooseDays(t, o.page, {17}));
            else
                QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
            if (pushedOver) {
                // The page is pushed once the write has reached the service and is waiting there;
                // releasing it after the push makes the answer arrive while the editor is covered.
                QVERIFY(waitUntil([&] { return t.service.faults().heldCount() > 0; }, 30000));
                over = new Page(*t.context);
                auto pushed = t.navigator().push(over);
                t.service.faults().release();
            }
            QTRY_VERIFY_WITH_TIMEOUT(t.notices().history().size() > noticesBefore, 30000);
            // An attempt before the last must fail visibly: no success notice, the saving state
            // ended and the editor still open. Without the wait the next click could fall into the
            // save still running and be lost.
            if (attempt < attempts) {
                QVERIFY2(!t.notices().historyTexts().contains(done), qPrintable(t.notices().historyTexts().join("|")));
                QTRY_VERIFY_WITH_TIMEOUT(!Access::model(o.page).isSaving(), 30000);
                QVERIFY(!o.result->has_value());
            }
        }
        QVERIFY2(t.notices().historyTexts().contains(done), qPrintable(t.notices().historyTexts().join("|")));
        // The success shows: a click on "Salva" now, while the editor may still be on screen, starts no save.
        const int writesBefore = t.service.requestCount("EN01_ENGAGEMENTS");
        // The editor may be gone already or have lost its button, so each step is tested before
        // the click. If nothing is left to click, the case is met anyway.
        if (page && Access::saveButton(page) && Access::saveButton(page)->isVisible())
            QTest::mouseClick(Access::saveButton(page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        QCOMPARE(o.result->value().toBool(), true);
        // The result arrives before the page object is destroyed, so its end is awaited
        // separately.
        QTRY_VERIFY_WITH_TIMEOUT(!page, 30000);
        if (pushedOver) {
            // The page pushed over it is the user's now; going back from it leads past the closed editor.
            QCOMPARE(t.currentPage(), over.data());
            // The closed editor was taken out from beneath this page, so one step back has to
            // reach the page below it directly.
            t.navigator().pop();
        }
        QCOMPARE(t.currentPage(), below);
        QCOMPARE(t.navigator().depth(), 1);
        // Background tasks are allowed to finish first; a second save started by the extra click
        // would otherwise escape the counts that follow.
        QVERIFY(waitUntil([&] { return t.context->tasks().running() == 0; }, 30000));
        QCOMPARE(t.service.requestCount("EN01_ENGAGEMENTS"), writesBefore);
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before + rowsMade);
        // Exactly one success notice over all attempts, so neither the retry nor the extra click
        // announced the save twice.
        QCOMPARE(t.notices().historyTexts().count(done), 1);
        if (action == "edit")
            QCOMPARE(titleOf(t, 100), QString("Cambiato"));
        // Shows that the fault really struck. If its path did not match, the row would pass as an
        // ordinary save and prove nothing about the network.
        if (fault >= 0)
            QCOMPARE(proxy.faulted(), 1);
    }
};

// This makes the file a test program of its own, so the locale default set in initTestCase()
// applies to these tests alone.
QTEST_MAIN(TestEngagementEditWrites)
#include "tst_engagement_edit_writes.moc"
