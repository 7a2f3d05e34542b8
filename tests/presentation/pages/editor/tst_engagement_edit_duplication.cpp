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

// The editor's duplication onto chosen days: busy days skipped, the series joined, a failure part-way undone.
class TestEngagementEditDuplication : public QObject {
    Q_OBJECT
private slots:
    // As the app runs: its own locale en_US (a 12-hour one), the system's clock on 24 hours unless a test says.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init() { EngagementFormRules::setSystemLocale(QLocale(QLocale::Italian, QLocale::Italy)); }
    void cleanup() { EngagementFormRules::setSystemLocale(std::nullopt); }

    void duplicationSkipsABusyDay() {
        const Json seed = EditorSeed::worldWith(
            {130, "Occupato", "2026-03-18T09:30:00.000", "2026-03-18T10:00:00.000", "LK02", 30, 20});
        PageTestContext t(seed);
        auto o = open(t, 100);
        const int before = int(t.service.rows("EN01_ENGAGEMENTS").size());
        QTest::mouseClick(Access::duplicateButton(o.page), Qt::LeftButton);
        auto* selector = waitFor<NeumorphicMultiDateSelector>(t);
        QVERIFY(selector);
        // The form's own day cannot be chosen.
        QVERIFY(selector->isDisabled(QDate(2026, 3, 16)));
        for (int day : {17, 18, 19})
            emit selector->grid()->dayTapped(QDate(2026, 3, day));
        QTest::mouseClick(selector->duplicateButton(), Qt::LeftButton);
        auto* conflicts = waitFor<DuplicateConflictsDialog>(t);
        QVERIFY(conflicts);
        QVERIFY(conflicts->proceedButton());
        const auto labels = conflicts->findChildren<QLabel*>();
        QStringList texts;
        for (auto* l : labels)
            texts << l->text();
        QVERIFY(texts.contains("• 18/03/2026: 1 Veicoli occupati."));
        QVERIFY(texts.contains("Vuoi procedere duplicando l'intervento SOLO nelle date senza conflitti (2 date)?"));
        QTest::mouseClick(conflicts->proceedButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        QCOMPARE(o.result->value().toBool(), true);
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before + 2);
        QCOMPARE(stored(t, 100)["EN01_ID_DUPLICA"].get<int>(), 100);
        int copies = 0;
        for (const auto& r : t.service.rows("EN01_ENGAGEMENTS"))
            if (r["EN01_ID"].get<int>() != 100 && r["EN01_ID_DUPLICA"].get<int>() == 100)
                ++copies;
        QCOMPARE(copies, 2);
        QCOMPARE(t.notices().historyTexts().last(),
                 QString("Duplicazione completata con successo: 2 interventi creati."));
    }

    // Without both times nothing is asked; a clash check that fails ends the duplication with its error.
    void duplicationRefusals_data() {
        QTest::addColumn<bool>("withoutStart");
        QTest::newRow("no start time") << true;
        QTest::newRow("check fails") << false;
    }
    void duplicationRefusals() {
        QFETCH(bool, withoutStart);
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        const int before = int(t.service.rows("EN01_ENGAGEMENTS").size());
        if (withoutStart) {
            type(Access::startTimeField(o.page), "");
            QTest::mouseClick(Access::duplicateButton(o.page), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts(),
                                      QStringList{"Compila tutti i campi obbligatori per l'intervento."}, 30000);
            // The refusal's notice comes from the click that would have opened the selector.
            QVERIFY(!t.window->findChild<NeumorphicMultiDateSelector*>());
        } else {
            t.service.faults().failWith(QByteArray("GET"), QStringLiteral("EN01_ENGAGEMENTS"), 500);
            QVERIFY(chooseDays(t, o.page, {17}));
            QTRY_VERIFY_WITH_TIMEOUT(!t.notices().historyTexts().isEmpty(), 30000);
            QVERIFY(t.notices().history().last().text.startsWith("Errore durante la duplicazione: "));
            QCOMPARE(t.notices().history().last().background.rgba(), 0xFFF44336u);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!Access::model(o.page).isSaving(), 30000);
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before);
        QVERIFY(!o.result->has_value());
    }

    // A day found free before the conflicts dialog but booked while it waited is skipped and named; with nothing
    // left to copy the editor stays open.
    void duplicationSkipsADayBookedMeanwhile_data() {
        QTest::addColumn<QList<int>>("bookedMeanwhile");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("one day") << QList<int>{19} << 1
                                 << QStringList{"Date saltate perché nel frattempo occupate: 19/03/2026.",
                                                "Duplicazione completata con successo: 1 interventi creati."};
        QTest::newRow("every free day") << QList<int>{17, 19} << 0
                                        << QStringList{"Date saltate perché nel frattempo occupate: 17/03/2026, "
                                                       "19/03/2026."};
    }
    void duplicationSkipsADayBookedMeanwhile() {
        QFETCH(QList<int>, bookedMeanwhile);
        QFETCH(int, copies);
        QFETCH(QStringList, notices);
        const Json seed = EditorSeed::worldWith(
            {130, "Occupato", "2026-03-18T09:30:00.000", "2026-03-18T10:00:00.000", "LK02", 30, 20});
        PageTestContext t(seed);
        auto o = open(t, 100);
        // A page that saved copies pops and goes.
        const QPointer<EngagementEditPage> page = o.page;
        QVERIFY(chooseDays(t, o.page, {17, 18, 19}));
        auto* conflicts = waitFor<DuplicateConflictsDialog>(t);
        QVERIFY(conflicts);
        int id = 140;
        for (int day : bookedMeanwhile)
            bookVehicle(t, id++, day);
        QTest::mouseClick(conflicts->proceedButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts(), notices, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!page || !Access::model(page).isSaving(), 30000);
        const auto made = seriesRows(t, 100, 100);
        QCOMPARE(int(made.size()), copies);
        if (copies == 1)
            QVERIFY(text(made[0], "EN01_DATE_INI").startsWith("2026-03-17T09:00"));
        QCOMPARE(stored(t, 100)["EN01_ID_DUPLICA"].get<int>(), copies > 0 ? 100 : 0);
        // A page that saved copies hands its result on as it pops; one that did not stays with none.
        if (copies > 0)
            QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        QCOMPARE(o.result->has_value(), copies > 0);
        if (copies > 0)
            QCOMPARE(o.result->value().toBool(), true);
    }

    // An end before the start makes copies that end the next day, and that next-day span is the one checked.
    void overnightDuplicationChecksTheWrittenSpan() {
        const Json seed =
            EditorSeed::worldWith({130, "Notte", "2026-03-18T01:00:00.000", "2026-03-18T01:30:00.000", "LK02", 30, 20});
        PageTestContext t(seed);
        auto o = open(t, 100);
        type(Access::startTimeField(o.page), "22:00");
        type(Access::endTimeField(o.page), "02:00");
        QVERIFY(chooseDays(t, o.page, {17, 19}));
        auto* conflicts = waitFor<DuplicateConflictsDialog>(t);
        QVERIFY(conflicts);
        QStringList texts;
        for (auto* l : conflicts->findChildren<QLabel*>())
            texts << l->text();
        QVERIFY2(texts.contains("• 17/03/2026: 1 Veicoli occupati."), qPrintable(texts.join("|")));
        QTest::mouseClick(conflicts->proceedButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        const auto made = seriesRows(t, 100, 100);
        QCOMPARE(made.size(), 1);
        QVERIFY(text(made[0], "EN01_DATE_INI").startsWith("2026-03-19T22:00"));
        QVERIFY(text(made[0], "EN01_DATE_END").startsWith("2026-03-20T02:00"));
        // The source keeps its stored times; it only joins the series.
        QVERIFY(text(stored(t, 100), "EN01_DATE_INI").startsWith("2026-03-16T09:00"));
    }

    // Copies of the master, and of a member, join the series the source is in; the source is left as it was.
    void reDuplicationJoinsTheSeries_data() {
        QTest::addColumn<int>("source");
        QTest::newRow("master") << 110;
        QTest::newRow("member") << 111;
    }
    void reDuplicationJoinsTheSeries() {
        QFETCH(int, source);
        PageTestContext t(EditorSeed::world());
        auto o = open(t, source);
        const Json before = stored(t, source);
        QVERIFY(chooseDays(t, o.page, {26, 27}));
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        QCOMPARE(o.result->value().toBool(), true);
        QCOMPARE(t.notices().historyTexts().last(),
                 QString("Duplicazione completata con successo: 2 interventi creati."));
        QVERIFY(stored(t, source) == before);
        // 110, 111, 112 and the two new copies, each copy with its operator.
        const auto series = seriesRows(t, 110, 0);
        QCOMPARE(series.size(), 5);
        for (const auto& r : series)
            QCOMPARE(linksOf(t, "LK01_LINKS_EN01_EM01", r["EN01_ID"].get<int>()), 1);
    }

    // A copy whose links fail is taken back; the source became the master with the first copy, and the notice says
    // how many copies stand.
    void failurePartWayLeavesOneSeries() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        const int engagementsBefore = int(t.service.rows("EN01_ENGAGEMENTS").size());
        const int vehicleLinksBefore = int(t.service.rows("LK02_LINKS_EN01_VE01").size());
        // Engagement requests answer slowly, so the operator links can be made to fail after the first copy.
        t.service.faults().stall(QStringLiteral("EN01_ENGAGEMENTS"), 150);
        QVERIFY(chooseDays(t, o.page, {17, 18, 19}));
        QVERIFY(waitUntil(
            [&] {
                const auto made = seriesRows(t, 100, 100);
                return !made.isEmpty() && linksOf(t, "LK01_LINKS_EN01_EM01", made[0]["EN01_ID"].get<int>()) == 1;
            },
            30000));
        t.service.faults().failWith(QByteArray("POST"), QStringLiteral("LK01_LINKS_EN01_EM01"), 500);
        QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().join("|").contains("Errore durante la duplicazione: "),
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!Access::model(o.page).isSaving(), 30000);
        const auto last = t.notices().history().last();
        QVERIFY2(last.text.endsWith("(interventi creati prima dell'errore: 1)"), qPrintable(last.text));
        QCOMPARE(last.background.rgba(), 0xFFF44336u);
        const auto made = seriesRows(t, 100, 100);
        QCOMPARE(made.size(), 1);
        QVERIFY(text(made[0], "EN01_DATE_INI").startsWith("2026-03-17T09:00"));
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), engagementsBefore + 1);
        // The failed copy's vehicle link went with it.
        QCOMPARE(int(t.service.rows("LK02_LINKS_EN01_VE01").size()), vehicleLinksBefore + 1);
        QCOMPARE(stored(t, 100)["EN01_ID_DUPLICA"].get<int>(), 100);
        QCOMPARE(Access::model(o.page).engagement()->idDuplicate.value_or(0), 100);
        QVERIFY(!o.result->has_value());
    }

    // When the source cannot be marked as the series' master, its first copy is taken back: no copy stands in a
    // series its source does not name. When that fails too, the copy stands and the notice says so.
    void failedMasterMarkTakesTheCopyBack_data() {
        QTest::addColumn<bool>("takeBackFails");
        QTest::addColumn<QString>("ending");
        QTest::newRow("the copy is taken back") << false << "(interventi creati prima dell'errore: 0)";
        QTest::newRow("the copy cannot be taken back") << true << "(interventi creati prima dell'errore: 1)";
    }
    void failedMasterMarkTakesTheCopyBack() {
        QFETCH(bool, takeBackFails);
        QFETCH(QString, ending);
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        const int engagementsBefore = int(t.service.rows("EN01_ENGAGEMENTS").size());
        t.service.faults().failWith(QByteArray("PUT"), QStringLiteral("EN01_ENGAGEMENTS"), 500);
        if (takeBackFails)
            t.service.faults().failWith(QByteArray("DELETE"), QStringLiteral("EN01_ENGAGEMENTS"), 500);
        QVERIFY(chooseDays(t, o.page, {17, 18}));
        QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().join("|").contains("Errore durante la duplicazione: "),
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!Access::model(o.page).isSaving(), 30000);
        const auto last = t.notices().history().last();
        QVERIFY2(last.text.endsWith(ending), qPrintable(last.text));
        // The failure told is the one that left the copy standing: its deletion's.
        QCOMPARE(last.text.contains("Errore nell'eliminare"), takeBackFails);
        QCOMPARE(int(seriesRows(t, 100, 100).size()), takeBackFails ? 1 : 0);
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), engagementsBefore + (takeBackFails ? 1 : 0));
        QVERIFY(!stored(t, 100).contains("EN01_ID_DUPLICA") || stored(t, 100)["EN01_ID_DUPLICA"].is_null() ||
                stored(t, 100)["EN01_ID_DUPLICA"].get<int>() == 0);
        QVERIFY(!o.result->has_value());
    }
};

QTEST_MAIN(TestEngagementEditDuplication)
#include "tst_engagement_edit_duplication.moc"
