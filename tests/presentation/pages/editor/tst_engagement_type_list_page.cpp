/*
 * Drives the engagement type list and its edit dialog with simulated clicks and keys against a
 * test service, then compares what the page shows with the rows the service holds. Each check
 * builds its own PageTestContext from world(), opens the page through open() and reaches the
 * dialog through editDialog(). Saves finish asynchronously, so results are polled with the QTRY
 * macros before single fields of a row are read. Nothing carries over between checks, as service,
 * window and notices belong to the context.
 */
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/pages/editor/engagement_type_edit_dialog.h"
#include "presentation/pages/editor/engagement_type_list_page.h"
#include "presentation/pages/editor/swatch_button.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
Employee person(bool admin) {
    Employee e;
    e.id = 1;
    e.companyId = 5;
    e.isAdmin = admin;
    return e;
}

// The company is fixed at 5, the same as person(), so the rows belong to the signed-in employee's
// company. GUID and creation date are known values that an edit can be checked against.
Json type(int id, const char* description, const char* color) {
    return {{"CM04_ID", id},       {"CM04_GUID", "guid-" + std::to_string(id)},
            {"CM04_ID_CM01", 5},   {"CM04_DESCRIPTION", description},
            {"CM04_COLOR", color}, {"CM04_CREATION_DATE", "2026-01-10T08:00:00.000"}};
}

// The second colour, "rosso", is deliberately not in hex form; the checks on the grey fallback
// depend on it.
Json world() {
    return {{"CM04", Json::array({type(1, "Consegna", "#495ab9"), type(2, "Guasto", "rosso")})}};
}

EngagementTypeListPage* open(PageTestContext& t, bool admin = true) {
    auto* page = new EngagementTypeListPage(*t.context, person(admin));
    t.show(page);
    // Waiting for the end of loading and for no running task keeps a late answer from changing the
    // table under a check. The result is not looked at: after a time-out the check goes on and
    // fails at its own assertions.
    waitUntil([page] { return !page->isLoading() && page->runningTasks() == 0; }, 30000);
    QCoreApplication::processEvents();
    return page;
}

// Polls until the dialog exists and is visible, since it need not be there when the click returns.
// After 30 seconds the last search result comes back, which can be null, so callers verify it.
EngagementTypeEditDialog* editDialog(PageTestContext& t) {
    EngagementTypeEditDialog* dialog = nullptr;
    waitUntil(
        [&] { return (dialog = t.window->findChild<EngagementTypeEditDialog*>()) != nullptr && dialog->isVisible(); },
        30000);
    return dialog;
}

// Reads the service's own rows, not the page's. The description must match exactly, blanks
// included; a null Json means no such row, which lets callers poll with is_null().
Json stored(PageTestContext& t, const char* description) {
    for (const auto& r : t.service.rows("CM04_ENGAGEMENT_TYPES"))
        if (r["CM04_DESCRIPTION"].get<std::string>() == description)
            return r;
    return Json();
}
} // namespace

class TestEngagementTypeListPage : public QObject {
    Q_OBJECT
private slots:
    void accessDenied() {
        PageTestContext t(world());
        auto* page = open(t, false);
        QVERIFY(page->deniedLabel());
        QCOMPARE(page->deniedLabel()->text(), QString("Accesso negato"));
        // The controls are not merely hidden: for an employee who is no admin the accessors return
        // null.
        QVERIFY(!page->table() && !page->newButton());
    }

    void listsTypesAndMalformedColourIsGrey() {
        PageTestContext t(world());
        auto* page = open(t);
        QCOMPARE(page->table()->rowCount(), 2);
        QCOMPARE(page->table()->item(0, 0)->text(), QString("Consegna"));
        QCOMPARE(page->rowColor(0).rgba(), 0xFF495AB9u);
        QCOMPARE(page->rowColor(1).rgba(), 0xFF9E9E9Eu);
        // The dialog opens on the grey too.
        QTest::mouseClick(page->editButton(1), Qt::LeftButton);
        auto* dialog = editDialog(t);
        QVERIFY(dialog);
        QCOMPARE(dialog->color().rgba(), 0xFF9E9E9Eu);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    }

    // Blanks around the words are kept; blanks only are refused and nothing is sent.
    void newTypeInGrey() {
        PageTestContext t(world());
        auto* page = open(t);
        QTest::mouseClick(page->newButton(), Qt::LeftButton);
        auto* dialog = editDialog(t);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->descriptionField()->lineEdit(), "   ");
        // Counted after the opening's own requests, so that any difference would come from the
        // refused save.
        const int before = t.service.requestCount("CM04_ENGAGEMENT_TYPES");
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QCOMPARE(dialog->descriptionField()->errorText().value_or(QString()), QString("La descrizione è obbligatoria"));
        QCOMPARE(t.service.requestCount("CM04_ENGAGEMENT_TYPES"), before);
        // The three blanks are still in the field, so typing adds to them and the stored
        // description is "   Nuova  ".
        QTest::keyClicks(dialog->descriptionField()->lineEdit(), "Nuova  ");
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!stored(t, "   Nuova  ").is_null(), 30000);
        // No colour was picked, so the new type is stored with the default grey, written in lower
        // case.
        QCOMPARE(QString::fromStdString(stored(t, "   Nuova  ")["CM04_COLOR"].get<std::string>()), QString("#9e9e9e"));
        QTRY_COMPARE_WITH_TIMEOUT(page->table()->rowCount(), 3, 30000);
    }

    void editKeepsIdentity() {
        PageTestContext t(world());
        auto* page = open(t);
        QTest::mouseClick(page->editButton(0), Qt::LeftButton);
        auto* dialog = editDialog(t);
        QVERIFY(dialog);
        QCOMPARE(dialog->color().rgba(), 0xFF495AB9u);
        // Selecting the old text makes the typed one replace it instead of being added to
        // "Consegna".
        dialog->descriptionField()->lineEdit()->selectAll();
        QTest::keyClicks(dialog->descriptionField()->lineEdit(), "Consegne");
        dialog->setColor(QColor::fromRgba(0xFF112233));
        // Taken before the click, as the lower bound for the change stamp checked below.
        const QDateTime beforeSave = QDateTime::currentDateTime();
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!stored(t, "Consegne").is_null(), 30000);
        const Json r = stored(t, "Consegne");
        QCOMPARE(r["CM04_ID"].get<int>(), 1);
        QCOMPARE(r["CM04_GUID"].get<std::string>(), std::string("guid-1"));
        QVERIFY(QString::fromStdString(r["CM04_CREATION_DATE"].get<std::string>()).startsWith("2026-01-10T08:00"));
        // The service stamps the change with its own time, whatever the page's clock said.
        QVERIFY(QDateTime::fromString(QString::fromStdString(r["CM04_CHANGE_DATE"].get<std::string>()),
                                      Qt::ISODateWithMs) >= beforeSave);
        QCOMPARE(QString::fromStdString(r["CM04_COLOR"].get<std::string>()), QString("#112233"));
    }

    void offlineRefusals() {
        PageTestContext t(world());
        auto* page = open(t);
        // Set only after the page has loaded, because the delete button of row 0 needs a listed
        // row.
        t.connectivity.service().setLogicalOffline(true);
        QTest::mouseClick(page->newButton(), Qt::LeftButton);
        QTest::mouseClick(page->deleteButton(0), Qt::LeftButton);
        // The notices must come in the order of the clicks, one for each, so this also shows that
        // no other notice was raised.
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts(),
                                  QStringList({"     Sei offline. Impossibile gestire le tipologie.",
                                               "     Sei offline. Impossibile eliminare le tipologie."}),
                                  30000);
        QVERIFY(!t.window->findChild<EngagementTypeEditDialog*>());
    }
};

QTEST_MAIN(TestEngagementTypeListPage)
#include "tst_engagement_type_list_page.moc"
