/*
 * Drives the page that lists, creates, renames and deletes a company's calendars, checking what it
 * shows and which rows the test service holds afterwards. The tests seed their own context, open
 * the page through showPage(), which waits for the first load, and find dialogs by type with
 * openDialog(). A successful write is followed by waiting for the dialog to go or a notice to
 * come, then for the list to be reloaded, and then by reading the table. Preferences and the theme
 * are set before the page is built; faults, the offline state and counter resets come after, so
 * that they act on the step under test and not on the first load.
 */
#include "core/api/api_client.h"
#include "core/services/preferences_store.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/calendar_register/calendar_edit_dialog.h"
#include "presentation/pages/calendar_register/calendars_page.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

const QString kCalendars = QStringLiteral("CM02_CALENDARS");

// Two calendars belong to company 1 and one to company 2, which must not be listed. "Autunno" has
// the higher id and is stored after "Traslochi", so the expected order by name differs from both
// the id order and the stored one. "Default" is not a row here: the page adds it.
Json seed() {
    return Json{
        {"CM01", {{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}, {"CM01_ISDELETED", 0}}}},
        {"CM02",
         {{{"CM02_ID", 4}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Traslochi"}},
          {{"CM02_ID", 9}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Autunno"}},
          {{"CM02_ID", 12}, {"CM02_ID_CM01", 2}, {"CM02_NOME", "Altra ditta"}}}},
    };
}

// The company id has to match the seed's company 1, or the page would have none of the seeded
// names to list.
Employee user(bool admin) {
    Employee e;
    e.id = 7;
    e.companyId = 1;
    e.isAdmin = admin;
    return e;
}

CalendarsPage* showPage(PageTestContext& t, bool admin = true) {
    Page* page = PageFactory::calendarsPage(*t.context, user(admin));
    t.show(page);
    auto* calendars = qobject_cast<CalendarsPage*>(page);
    // Waits for the load and for the page's running tasks. A timeout is not reported here: the
    // page is returned as it stands and the test's own checks have to notice.
    waitUntil([calendars] { return !calendars->isLoading() && calendars->runningTasks() == 0; }, 30000);
    // The rows' buttons show on the event loop's next turn.
    QCoreApplication::processEvents();
    return calendars;
}

// The search is repeated until a dialog of this type is in the window, and the pointer is assigned
// inside the condition so that the one found is kept. Null when none appears in time.
template <class Dialog> Dialog* openDialog(PageTestContext& t) {
    Dialog* dialog = nullptr;
    waitUntil([&] { return (dialog = t.window->findChild<Dialog*>()) != nullptr; }, 30000);
    return dialog;
}

Json calendarRow(PageTestContext& t, int id) {
    for (const Json& row : t.service.rows("CM02_CALENDARS"))
        if (row["CM02_ID"].get<int>() == id)
            return row;
    // A null value stands for "no such row", which lets a test check a deletion with is_null().
    return Json();
}

} // namespace

// The tests share no state: they build a new context from seed(), and the rows of a test do so
// too.
class TestCalendarsPage : public QObject {
    Q_OBJECT
private slots:
    void ordinaryUserIsRefused();
    void listsTheCompanysCalendars();
    void createAndRenameStoreTheTrimmedName_data();
    void createAndRenameStoreTheTrimmedName();
    void blankNameIsRefused();
    void offlineRefusesBothWrites_data();
    void offlineRefusesBothWrites();
    void deleteAfterConfirmation();
    void failedWriteKeepsTheDialogOpen();
    void buttonColoursFromThePreferences_data();
    void buttonColoursFromThePreferences();
    void editButtonsStandOutOnDarkBases_data();
    void editButtonsStandOutOnDarkBases();
};

void TestCalendarsPage::ordinaryUserIsRefused() {
    PageTestContext t(seed());
    CalendarsPage* page = showPage(t, false);
    QCOMPARE(page->scaffold()->title(), QString("Calendari"));
    auto* denied = page->findChild<QLabel*>("accessDenied");
    QVERIFY(denied && denied->text() == "Accesso negato");
    // The button is not merely disabled for an ordinary user: there is none, and the getter gives
    // null.
    QVERIFY(!page->newButton());
    QVERIFY(page->rowNames().isEmpty());
}

void TestCalendarsPage::listsTheCompanysCalendars() {
    PageTestContext t(seed());
    CalendarsPage* page = showPage(t);
    QCOMPARE(page->scaffold()->title(), QString("Anagrafica Calendari"));
    // "Default" stays in front and the company's own calendars follow by name; "Altra ditta" of
    // company 2 is left out.
    QCOMPARE(page->rowNames(), (QStringList{"Default", "Autunno", "Traslochi"}));
    // "Default" has no buttons.
    QCOMPARE(page->editButtons().size(), 2);
    // Two buttons for three names: a button's index is one less than its row's, so index 0 is
    // "Autunno" and index 1 "Traslochi". The tests below rely on this.
    QCOMPARE(page->deleteButtons().size(), 2);
    QCOMPARE(page->editButtons().first()->toolTip(), QString("Modifica"));
    QCOMPARE(page->deleteButtons().first()->toolTip(), QString("Elimina"));
    // Every row as tall as the others, "Default" too.
    QLabel* defaultRow = nullptr;
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Default"))
            defaultRow = label;
    QVERIFY(defaultRow);
    auto* grid = qobject_cast<QGridLayout*>(defaultRow->parentWidget()->layout());
    QVERIFY(grid);
    // Until the layout has run the cells have no height, and the comparisons below would pass on 0
    // against 0.
    QTRY_VERIFY_WITH_TIMEOUT(grid->cellRect(2, 1).height() > 0, 30000);
    QCOMPARE(grid->cellRect(1, 1).height(), grid->cellRect(2, 1).height());
    QCOMPARE(grid->cellRect(1, 1).height(), grid->cellRect(3, 1).height());
}

void TestCalendarsPage::createAndRenameStoreTheTrimmedName_data() {
    QTest::addColumn<bool>("rename");
    // Whether the name is saved with Return in the field or with a click on the save button.
    QTest::addColumn<bool>("enter");
    QTest::newRow("create") << false << false;
    QTest::newRow("rename") << true << false;
    QTest::newRow("create, Enter in the name") << false << true;
    QTest::newRow("rename, Enter in the name") << true << true;
}

void TestCalendarsPage::createAndRenameStoreTheTrimmedName() {
    QFETCH(bool, rename);
    QFETCH(bool, enter);
    PageTestContext t(seed());
    CalendarsPage* page = showPage(t);
    if (rename)
        QTest::mouseClick(page->editButtons()[1], Qt::LeftButton); // "Traslochi", id 4
    else
        QTest::mouseClick(page->newButton(), Qt::LeftButton);
    auto* dialog = openDialog<CalendarEditDialog>(t);
    QVERIFY(dialog);
    // Renaming starts from the present name, creating from an empty field.
    QCOMPARE(dialog->nameField()->text(), rename ? QString("Traslochi") : QString());
    // Selected so that typing replaces the old name; otherwise the new text would be added to
    // "Traslochi". On an empty field this does nothing.
    dialog->nameField()->lineEdit()->selectAll();
    QTest::keyClicks(dialog->nameField()->lineEdit(), "  Inverno  ");
    // A double click, or Enter twice, saves once.
    for (int i = 0; i < 2; ++i) {
        // Both presses go to the same dialog, one straight after the other, so the second comes
        // before the test has waited for the first to be saved.
        if (enter)
            QTest::keyClick(dialog->nameField()->lineEdit(), Qt::Key_Return);
        else
            QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<CalendarEditDialog*>(), 30000);
    // The dialog's going does not mean that the list is up to date, so the new name and the end of
    // the reload are awaited as well.
    QTRY_VERIFY_WITH_TIMEOUT(page->rowNames().contains("Inverno") && !page->isLoading(), 30000);

    const Json rows = t.service.rows("CM02_CALENDARS");
    // The stored name is compared exactly: with its spaces kept it would not match and the count
    // would be 0, while a creation saved twice would make it 2.
    int named = 0;
    for (const Json& row : rows)
        if (row["CM02_NOME"] == "Inverno") {
            ++named;
            QCOMPARE(row["CM02_ID_CM01"].get<int>(), 1);
            if (rename)
                QCOMPARE(row["CM02_ID"].get<int>(), 4);
        }
    QCOMPARE(named, 1);
    // Creating adds one row to the three seeded; renaming keeps three, and the check in the loop
    // makes sure that id 4 was changed in place.
    QCOMPARE(int(rows.size()), rename ? 3 : 4);
}

void TestCalendarsPage::blankNameIsRefused() {
    PageTestContext t(seed());
    CalendarsPage* page = showPage(t);
    QTest::mouseClick(page->newButton(), Qt::LeftButton);
    auto* dialog = openDialog<CalendarEditDialog>(t);
    QVERIFY(dialog);
    QTest::keyClicks(dialog->nameField()->lineEdit(), "   ");
    // Reset with the dialog already open, so that a request counted below can come just from the
    // click on save.
    t.service.faults().resetCounts();
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QCOMPARE(dialog->nameField()->errorText(), std::optional<QString>("Il nome è obbligatorio"));
    // The refusal is decided in the click: nothing is on its way.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ApiClient::exchangesInFlight(), 0);
    QCOMPARE(t.service.requestCount(), 0);
    QVERIFY(dialog->isVisible());
    // "Annulla" closes it with nothing written.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<CalendarEditDialog*>(), 30000);
    // The three seeded rows, the other company's included, are still all there is.
    QCOMPARE(int(t.service.rows("CM02_CALENDARS").size()), 3);
}

void TestCalendarsPage::offlineRefusesBothWrites_data() {
    QTest::addColumn<int>("action"); // 0 new, 1 edit, 2 delete
    // Creating and editing share one text and deleting has its own. The leading spaces belong to
    // the text and are compared too.
    QTest::addColumn<QString>("notice");
    QTest::newRow("new") << 0 << "     Sei offline. Impossibile gestire i calendari.";
    QTest::newRow("edit") << 1 << "     Sei offline. Impossibile gestire i calendari.";
    QTest::newRow("delete") << 2 << "     Sei offline. Impossibile eliminare i calendari.";
}

void TestCalendarsPage::offlineRefusesBothWrites() {
    QFETCH(int, action);
    QFETCH(QString, notice);
    PageTestContext t(seed());
    CalendarsPage* page = showPage(t);
    // Set once the page has loaded, so that the edit and delete buttons exist to be clicked.
    t.connectivity.service().setLogicalOffline(true);
    t.notices().clearHistory();
    NeumorphicButton* button = action == 0   ? page->newButton()
                               : action == 1 ? page->editButtons().first()
                                             : page->deleteButtons().first();
    QTest::mouseClick(button, Qt::LeftButton);
    // The whole history is compared, so a second notice would fail as well as a missing one.
    QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts(), QStringList{notice}, 30000);
    // Searched by the base class, which finds any dialog derived from it.
    QVERIFY(!t.window->findChild<NeumorphicDialogBase*>());
    QCOMPARE(t.notices().history().first().background, Notices::orange());
}

void TestCalendarsPage::deleteAfterConfirmation() {
    PageTestContext t(seed());
    CalendarsPage* page = showPage(t);
    QTest::mouseClick(page->deleteButtons().first(), Qt::LeftButton); // "Autunno", id 9
    auto* alert = openDialog<NeumorphicConfirmAlert>(t);
    QVERIFY(alert);
    QVERIFY(alert->findChildren<QLabel*>().size() > 0);
    // The message is looked for among all the alert's labels, and just its beginning is compared:
    // the question with the calendar's name in it and the start of the warning about the vehicles
    // and operators that use it.
    bool messageShown = false;
    for (QLabel* label : alert->findChildren<QLabel*>())
        messageShown |= label->text().startsWith("Sei sicuro di voler eliminare il calendario \"Autunno\"?\n\n"
                                                 "Tutti i veicoli o operatori con questo calendario");
    QVERIFY(messageShown);
    QCOMPARE(alert->confirmButton()->text(), QString("Elimina"));
    QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
    // The notice comes first and the reloaded list may follow later, so they are awaited one after
    // the other before the row is looked up in the service.
    QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().contains("Calendario eliminato."), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->rowNames().contains("Autunno") && !page->isLoading(), 30000);
    QVERIFY(calendarRow(t, 9).is_null());
    QCOMPARE(page->rowNames(), (QStringList{"Default", "Traslochi"}));
}

void TestCalendarsPage::failedWriteKeepsTheDialogOpen() {
    PageTestContext t(seed());
    CalendarsPage* page = showPage(t);
    // Set after the page's load and limited to POST on the calendar table, so creating fails while
    // reading goes on as usual.
    t.service.faults().failWith("POST", kCalendars, 500);
    QTest::mouseClick(page->newButton(), Qt::LeftButton);
    auto* dialog = openDialog<CalendarEditDialog>(t);
    QVERIFY(dialog);
    QTest::keyClicks(dialog->nameField()->lineEdit(), "Estate");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!t.notices().historyTexts().filter("Errore: ").isEmpty(), 30000);
    QCOMPARE(t.notices().history().last().background, Notices::red());
    // Compared by pointer: it must be the dialog the name was typed into, not a new one opened in
    // its place.
    QVERIFY(t.window->findChild<CalendarEditDialog*>() == dialog);
    QVERIFY(dialog->isVisible());
    // The typed name is still there and the save button can be pressed, so the user can try again
    // without starting over.
    QCOMPARE(dialog->nameField()->text(), QString("Estate"));
    QVERIFY(dialog->saveButton()->isEnabled());
    QCOMPARE(page->rowNames(), (QStringList{"Default", "Autunno", "Traslochi"}));
}

void TestCalendarsPage::buttonColoursFromThePreferences_data() {
    QTest::addColumn<QString>("stored"); // the edit key's text; empty: absent
    QTest::addColumn<QRgb>("edit");
    // A missing key and an unreadable text give the same default. "FF112233" has no # and starts
    // with the alpha: FF, then red 11, green 22 and blue 33.
    QTest::newRow("absent") << QString() << QRgb(0xFF4C4C4C);
    QTest::newRow("stored") << "FF112233" << QRgb(0xFF112233);
    QTest::newRow("malformed") << "verde" << QRgb(0xFF4C4C4C);
}

void TestCalendarsPage::buttonColoursFromThePreferences() {
    QFETCH(QString, stored);
    QFETCH(QRgb, edit);
    PageTestContext t(seed());
    if (!stored.isEmpty())
        t.prefs.setString("btnTextColorEdit_light", stored);
    // A malformed text in one key leaves the keys after it readable.
    t.prefs.setString("btnTextColorDelete_light", "#zz");
    // Stored along with the malformed delete colour. Delete then falls back to its default while
    // confirm is read as 00AA00; cancel is not stored at all and shows its default too.
    t.prefs.setString("btnTextColorConfirm_light", "FF00AA00");
    CalendarsPage* page = showPage(t);
    QCOMPARE(page->editButtonColor().rgba(), edit);
    QCOMPARE(page->deleteButtonColor().rgba(), QRgb(0xFFCA2A2A));
    QCOMPARE(page->confirmButtonColor().rgba(), QRgb(0xFF00AA00));
    QCOMPARE(page->cancelButtonColor().rgba(), QRgb(0xFF6E6E6E));
    // The colour has to reach the buttons themselves and not just the page's getters; the button
    // for a new calendar takes the confirm colour.
    QCOMPARE(page->editButtons().first()->contentColor().rgba(), edit);
    QCOMPARE(page->newButton()->contentColor().rgba(), QRgb(0xFF00AA00));
}

// The edit default, a dark grey, would all but vanish into a dark base: the pencils show in the icon colour there,
// and a colour of the user's own that stands out is kept.
void TestCalendarsPage::editButtonsStandOutOnDarkBases_data() {
    QTest::addColumn<AppCustomTheme>("theme");
    QTest::addColumn<QString>("stored"); // the dark edit key's text; empty: absent
    // True where the pencil is expected in the icon colour. A stored #303030 is replaced because
    // it is itself too dark for the base, while the amber #FFC107 is kept.
    QTest::addColumn<bool>("iconColour");
    QTest::newRow("black, absent") << AppCustomTheme::black << QString() << true;
    QTest::newRow("carbon, absent") << AppCustomTheme::carbon << QString() << true;
    QTest::newRow("black, dark own") << AppCustomTheme::black << "#303030" << true;
    QTest::newRow("black, amber") << AppCustomTheme::black << "#FFC107" << false;
}

void TestCalendarsPage::editButtonsStandOutOnDarkBases() {
    QFETCH(AppCustomTheme, theme);
    QFETCH(QString, stored);
    QFETCH(bool, iconColour);
    PageTestContext t(seed());
    // The theme is set before the page is built and before the expected icon colour is asked for,
    // and the stored colour goes under the key ending in _dark.
    t.theme.setTheme(theme);
    if (!stored.isEmpty())
        t.prefs.setString("btnTextColorEdit_dark", stored);
    CalendarsPage* page = showPage(t);
    QVERIFY(!page->editButtons().isEmpty());
    // The stored text is parsed just in the row that expects the user's own colour, where it is
    // not empty.
    const QColor expected = iconColour ? NeumorphicConstants::getIconColor() : QColor(stored);
    // In ARGB32 a pixel can be compared directly with the expected rgba() value.
    const QImage shown = page->editButtons().first()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Counts exact matches only. Smoothed edge pixels are blends with the base and do not count,
    // so more than 10 matches means that the stroke itself has the colour and not some stray
    // point.
    int pencil = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            pencil += shown.pixel(x, y) == expected.rgba() ? 1 : 0;
    QVERIFY2(pencil > 10, qPrintable(QString("%1 pixels of %2").arg(pencil).arg(expected.name())));
}

// Supplies the program's main(). The moc output is included after it because the test class is
// declared in this source file and not in a header.
QTEST_MAIN(TestCalendarsPage)
#include "tst_calendars_page.moc"
