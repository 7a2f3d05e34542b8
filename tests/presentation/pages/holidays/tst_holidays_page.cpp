/*
 * Drives the holidays page and its dialogs with simulated clicks and compares three views of the
 * result: the names and dates shown, the notices raised and the rows the test service holds.
 * PageTestContext supplies service, preferences, connectivity and window; a fake holiday server
 * stands in for the public holiday source, and a proxy can alter the service's answers. Addresses,
 * themes and seeded rows are set before open() builds the page. Work is asynchronous, so outcomes
 * are polled with the QTRY macros, and checks that something did not happen wait for the page's
 * tasks to end first.
 */
#include "core/api/api_client.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/holidays/holiday_edit_dialog.h"
#include "presentation/pages/holidays/holidays_page.h"
#include "presentation/pages/settings/busy_dialog.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/pickers/neumorphic_nations_selector.h"
#include "support/fake_holiday_server.h"
#include "support/fault_proxy.h"
#include "support/page_test_context.h"
#include "support/wait_for_dialog.h"
#include "support/wait_until.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using Json = nlohmann::ordered_json;

// The import of a country's holidays as the country selector hands it over, without the selector's own request for
// the list of countries.
struct HolidaysPageTestAccess {
    // The country is taken by value and moved on, so callers can build it in place as {"IT",
    // "Italy"}.
    static void importFor(HolidaysPage& page, NagerCountry country) {
        page._importHolidaysForCountry(std::move(country));
    }
};

namespace {
Employee person(int id, bool admin) {
    Employee e;
    e.id = id;
    e.companyId = 5;
    e.isAdmin = admin;
    e.isActive = true;
    e.name = "Anna";
    e.surname = "Admin";
    return e;
}

// The company defaults to 5, the one person() belongs to; another number makes a row the page must
// neither show nor touch.
Json holiday(int id, const char* name, int day, int month, int company = 5) {
    return {{"CM03_ID", id}, {"CM03_ID_CM01", company}, {"CM03_NAME", name}, {"CM03_DAY", day}, {"CM03_MONTH", month}};
}

Json seed(Json holidays) {
    return {{"CM03", std::move(holidays)}};
}

// Three holidays of company 5 in calendar order, so list position and id run together: row 0 is id
// 1. The fourth belongs to company 9 and shows whether listing and clearing stay within one
// company.
Json threeHolidays() {
    return seed(Json::array({holiday(1, "Capodanno", 1, 1), holiday(2, "Patrono", 19, 3), holiday(3, "Natale", 25, 12),
                             holiday(4, "Altra azienda", 2, 2, 9)}));
}

// Waits for the load only for an admin; the check of the refused employee does its own waiting. A
// load that takes too long gives a warning and the page is returned all the same, so the failure
// shows up in the calling check's assertions.
HolidaysPage* open(PageTestContext& t, bool admin = true) {
    auto* page = static_cast<HolidaysPage*>(PageFactory::holidaysPage(*t.context, person(1, admin)));
    t.show(page);
    if (admin && !waitUntil([&] { return !page->isLoading() && page->runningTasks() == 0; }, 30000))
        qWarning("the holidays did not load");
    return page;
}

// Searches the context's window until a dialog of the wanted class exists and is visible. After 30
// seconds it returns the last search result, which may be null or a dialog still hidden.
template <class Dialog> Dialog* waitFor(PageTestContext& t) {
    Dialog* found = nullptr;
    waitUntil([&] { return (found = t.window->findChild<Dialog*>()) != nullptr && found->isVisible(); }, 30000);
    return found;
}

// Asks the service, not the page, so it tells what was really stored. Only company 5 counts, and
// the names are sorted alphabetically, which is why expected lists here differ in order from
// shownNames(), which goes by date.
QStringList names(PageTestContext& t) {
    QStringList result;
    for (const auto& row : t.service.rows("CM03_HOLIDAYS"))
        if (row["CM03_ID_CM01"] == 5)
            result.append(QString::fromStdString(row["CM03_NAME"].get<std::string>()));
    result.sort();
    return result;
}

// With no notice yet this is an empty text, so polling with startsWith() goes on instead of
// reading the last element of an empty list.
QString lastNotice(PageTestContext& t) {
    const auto texts = t.notices().historyTexts();
    return texts.isEmpty() ? QString() : texts.last();
}

// Builds the holiday source's answer from date, local name and English name. The dates are passed
// through unchecked, so that a check can also send one that is no date.
QByteArray publicHolidays(const QList<std::tuple<const char*, const char*, const char*>>& rows) {
    Json list = Json::array();
    for (const auto& [date, local, english] : rows)
        list.push_back({{"date", date}, {"localName", local}, {"name", english}, {"countryCode", "IT"}});
    return QByteArray::fromStdString(list.dump());
}
} // namespace

class TestHolidaysPage : public QObject {
    Q_OBJECT

private slots:
    void listsTheCompanysHolidaysInOrder() {
        // Seeded out of order to show that the page sorts by month and day. Month 13 has no name:
        // it is still listed, as "Sconosciuto", and comes after December.
        PageTestContext t(seed(
            Json::array({holiday(1, "Natale", 25, 12), holiday(2, "Strano", 4, 13), holiday(3, "Capodanno", 1, 1)})));
        auto* page = open(t);
        QCOMPARE(page->shownNames(), (QStringList{"Capodanno", "Natale", "Strano"}));
        QCOMPARE(page->shownDates(), (QStringList{"1 Gennaio", "25 Dicembre", "4 Sconosciuto"}));
    }

    // "Carica" and the rows' pencils take the edit colour, whose default dark grey would all but vanish into a dark
    // base: there they show in the text and icon colours.
    void editColouredButtonsStandOut_data() {
        QTest::addColumn<AppCustomTheme>("theme");
        QTest::addColumn<bool>("themeColours");
        QTest::newRow("white") << AppCustomTheme::white << false;
        QTest::newRow("black") << AppCustomTheme::black << true;
        QTest::newRow("carbon") << AppCustomTheme::carbon << true;
    }
    void editColouredButtonsStandOut() {
        QFETCH(AppCustomTheme, theme);
        QFETCH(bool, themeColours);
        PageTestContext t(seed(Json::array({holiday(1, "Natale", 25, 12)})));
        // Set before the page is built, so that its buttons are coloured under the theme being
        // checked; the expected colours are read after it as well.
        t.theme.setTheme(theme);
        auto* page = open(t);
        QVERIFY(page->editButton(0));
        // The edit colour's default: on the white theme both buttons keep it, on black and carbon
        // neither does.
        const QColor grey = QColor::fromRgba(0xFF4C4C4C);
        QCOMPARE(page->importButton()->contentColor(), themeColours ? NeumorphicConstants::getTextColor() : grey);
        QCOMPARE(page->editButton(0)->contentColor(), themeColours ? NeumorphicConstants::getIconColor() : grey);
    }

    void othersSeeAccessDenied() {
        PageTestContext t;
        auto* page = open(t, false);
        auto* denied = page->findChild<QLabel*>("accessDenied");
        QVERIFY(denied && denied->isVisible());
        QCOMPARE(denied->text(), QString("Accesso negato"));
        QVERIFY(!page->newButton());
        // Delivers events already posted, so that a load put off to the event loop would have
        // started by now. Then the page's tasks and open exchanges must be at zero; without these
        // steps a count of no requests could simply be taken too early.
        QCoreApplication::sendPostedEvents();
        QTRY_COMPARE_WITH_TIMEOUT(page->runningTasks(), 0, 30000);
        QCOMPARE(ApiClient::exchangesInFlight(), 0);
        QCOMPARE(t.service.requestCount("CM03_HOLIDAYS"), 0);
    }

    void newHolidayIsSavedTrimmedAndRefusedDatesKeepTheDialog() {
        PageTestContext t(threeHolidays());
        auto* page = open(t);
        QTest::mouseClick(page->newButton(), Qt::LeftButton);
        auto* dialog = waitFor<HolidayEditDialog>(t);
        QCOMPARE(dialog->titleText(), QString("Nuova Festività"));
        QCOMPARE(dialog->monthBox()->currentText(), QString("Gennaio"));
        QCOMPARE(dialog->dayBox()->currentText(), QString("1"));

        // Blanks only: refused in the form.
        QTest::keyClicks(dialog->nameField()->lineEdit(), "   ");
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QCOMPARE(dialog->nameError(), QString("Il nome è obbligatorio"));

        // The refused blanks are still in the field and would otherwise stand before the new name.
        dialog->nameField()->lineEdit()->clear();
        QTest::keyClicks(dialog->nameField()->lineEdit(), "  Festa  ");
        // Box indexes start at 0, so index 1 is the second month and index 29 the thirtieth day.
        dialog->monthBox()->setCurrentIndex(1); // Febbraio
        dialog->dayBox()->setCurrentIndex(29);  // 30
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Read without polling: this refusal has to be given during the click itself. The limit is
        // 29 because a holiday holds a day and a month but no year, so 29 February must stay
        // possible.
        QCOMPARE(lastNotice(t), QString("Febbraio ha al massimo 29 giorni"));
        QVERIFY(dialog->isVisible());

        dialog->dayBox()->setCurrentIndex(28); // 29: also the day and month of no other holiday
        // The dialog may be deleted once it closes. A QPointer turns null then, where the plain
        // pointer would dangle, so the wait below accepts either a deleted or a hidden dialog.
        QPointer<HolidayEditDialog> watched(dialog);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(watched.isNull() || !watched->isVisible(), 30000);
        // "  Festa  " comes back as "Festa", and 29 February puts it between 1 January and 19
        // March.
        QTRY_COMPARE_WITH_TIMEOUT(page->shownNames(), (QStringList{"Capodanno", "Festa", "Patrono", "Natale"}), 30000);
        QCOMPARE(page->shownDates()[1], QString("29 Febbraio"));
    }

    // A relay lets the new holiday's create through and answers "ok" in the service's place: the dialog stays with
    // the app's words, and its second "Salva" stores no second holiday.
    void aCreateAnsweredWithoutItsRowIsStoredOnce() {
        PageTestContext t(threeHolidays());
        FaultProxy proxy("127.0.0.1", t.service.port());
        // The data service's address is switched to the proxy before the page opens, so the page's
        // requests pass through it, while names(t) still reads the service directly.
        t.changeInstallation([&](InstallationSettings& s) { s.dataServiceBase = proxy.baseUrl(); });
        auto* page = open(t);
        QTest::mouseClick(page->newButton(), Qt::LeftButton);
        auto* dialog = waitFor<HolidayEditDialog>(t);
        QTest::keyClicks(dialog->nameField()->lineEdit(), "Festa");
        dialog->monthBox()->setCurrentIndex(5); // Giugno
        dialog->dayBox()->setCurrentIndex(1);   // 2
        // Matches the POST that creates a holiday. The replaced answer is a 200 with valid JSON
        // but without the stored row, so the page cannot tell from it what was saved.
        FaultProxy::Fault relay{FaultProxy::Kind::replaceAnswer, "POST", "/api-new/v1/CM03_HOLIDAYS"};
        relay.answer = FaultProxy::answerOf(200, "OK", "application/json", R"({"result":"ok"})");
        proxy.add(relay);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(lastNotice(t).startsWith("Errore: "), 30000);
        QCOMPARE(lastNotice(t), QString("Errore: Exception: Non è stato possibile leggere la risposta del servizio "
                                        "dati: i dati potrebbero essere stati salvati. Puoi ripetere il salvataggio, "
                                        "non verrà creato un doppione."));
        QVERIFY(dialog->isVisible());
        // The row did reach the service although the page reported an error; this is the state the
        // second save starts from.
        QCOMPARE(names(t), (QStringList{"Capodanno", "Festa", "Natale", "Patrono"}));

        QPointer<HolidayEditDialog> watched(dialog);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(watched.isNull() || !watched->isVisible(), 30000);
        // 2 June falls between 19 March and 25 December on the page.
        QTRY_COMPARE_WITH_TIMEOUT(page->shownNames(), (QStringList{"Capodanno", "Patrono", "Festa", "Natale"}), 30000);
        // One "Festa", not two: the repeated save must be recognised as the one already stored.
        QCOMPARE(names(t), (QStringList{"Capodanno", "Festa", "Natale", "Patrono"}));
    }

    void editKeepsTheRecordAndAFailedSaveKeepsTheDialog() {
        PageTestContext t(threeHolidays());
        auto* page = open(t);
        QTest::mouseClick(page->editButton(1), Qt::LeftButton);
        auto* dialog = waitFor<HolidayEditDialog>(t);
        QCOMPARE(dialog->titleText(), QString("Modifica Festività"));
        QCOMPARE(dialog->nameField()->text(), QString("Patrono"));
        QCOMPARE(dialog->monthBox()->currentText(), QString("Marzo"));
        QCOMPARE(dialog->dayBox()->currentText(), QString("19"));

        // Each PUT to the holidays fails with status 500 until clear() is called, so the first
        // save fails and the second succeeds with the same dialog.
        t.service.faults().failWith("PUT", "CM03_HOLIDAYS", 500);
        dialog->nameField()->lineEdit()->setText("San Giuseppe ");
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(lastNotice(t).startsWith("Errore: "), 30000);
        QVERIFY(dialog->isVisible());
        // What was typed survives the failure, trailing blank included: trimming does not alter
        // the field. The stored name checked at the end has lost that blank.
        QCOMPARE(dialog->nameField()->text(), QString("San Giuseppe "));

        t.service.faults().clear();
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page->shownNames(), (QStringList{"Capodanno", "San Giuseppe", "Natale"}), 30000);
        const auto rows = t.service.rows("CM03_HOLIDAYS");
        // Still id 2 under the new name: the edit changed the existing row instead of adding one.
        QCOMPARE(rows[1]["CM03_ID"].get<int>(), 2);
        QCOMPARE(QString::fromStdString(rows[1]["CM03_NAME"].get<std::string>()), QString("San Giuseppe"));
    }

    void deleteOneAfterConfirmation() {
        PageTestContext t(threeHolidays());
        auto* page = open(t);
        QTest::mouseClick(page->deleteButton(0), Qt::LeftButton);
        auto* alert = waitFor<NeumorphicConfirmAlert>(t);
        QTest::mouseClick(alert->cancelButton(), Qt::LeftButton);
        // Waits until the alert is gone and the page is idle, so that a delete wrongly started by
        // the cancel would have reached the service before the rows are counted.
        QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<NeumorphicConfirmAlert*>() && page->runningTasks() == 0, 30000);
        QCOMPARE(names(t).size(), 3);

        // Row 0 is still "Capodanno" because the cancel changed nothing.
        QTest::mouseClick(page->deleteButton(0), Qt::LeftButton);
        alert = waitFor<NeumorphicConfirmAlert>(t);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(lastNotice(t), QString("Festività eliminata."), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(page->shownNames(), (QStringList{"Patrono", "Natale"}), 30000);
        QCOMPARE(names(t), (QStringList{"Natale", "Patrono"}));
    }

    void clearAllStoppedByAFailureReloadsWhatIsLeft() {
        PageTestContext t(threeHolidays());
        auto* page = open(t);
        // The second of the listed holidays is gone from the service: its delete is refused.
        t.service.exec("DELETE FROM CM03_HOLIDAYS WHERE CM03_ID = 2");
        QTest::mouseClick(page->clearButton(), Qt::LeftButton);
        auto* alert = waitFor<NeumorphicConfirmAlert>(t);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        // One notice says what went and what stays.
        QTRY_VERIFY2_WITH_TIMEOUT(
            lastNotice(t).startsWith("Svuotamento interrotto: 1 festività eliminata su 3, le altre restano: "),
            qPrintable(lastNotice(t)), 30000);
        QCOMPARE(t.notices().historyTexts().size(), 1);
        // The progress dialog must not stay over the page after the interruption; it may still
        // exist, but not visibly.
        QVERIFY(!t.window->findChild<BusyDialog*>() || !t.window->findChild<BusyDialog*>()->isVisible());
        // The reload also drops "Patrono": the page shows what the service holds now, not its old
        // list less the one deleted holiday.
        QTRY_COMPARE_WITH_TIMEOUT(page->shownNames(), QStringList{"Natale"}, 30000);
        QCOMPARE(names(t), QStringList{"Natale"});
    }

    void clearAllDeletesEveryListedHoliday() {
        PageTestContext t(threeHolidays());
        auto* page = open(t);
        QTest::mouseClick(page->clearButton(), Qt::LeftButton);
        auto* alert = waitFor<NeumorphicConfirmAlert>(t);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(lastNotice(t), QString("Tutte le festività sono state eliminate."), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(page->shownNames().isEmpty(), 30000);
        QVERIFY(names(t).isEmpty());
        // rows() is not filtered by company as names() is, so the one row left is "Altra azienda"
        // of company 9.
        QCOMPARE(int(t.service.rows("CM03_HOLIDAYS").size()), 1); // the other company's
    }

    // A failed read is never shown as an empty table: with the service gone the cache's rows are shown at the first
    // opening already; a refusal of the service's is told.
    void aFailedReadIsNeverAnEmptyTable() {
        PageTestContext t(threeHolidays());
        delete open(t); // an online opening fills the cache
        t.service.stop();
        // Notices of the online opening are dropped, so the ones read later belong to the openings
        // that follow.
        t.notices().clearHistory();
        auto* offline = open(t);
        QCOMPARE(offline->shownNames(), (QStringList{"Capodanno", "Patrono", "Natale"}));
        // The check does not set the offline state itself: it comes from the failed attempt to
        // reach the stopped service.
        QVERIFY(t.connectivity.service().isOffline());
        delete offline;

        t.service.restart();
        // The service runs again, but the offline state has to be lifted too; otherwise the next
        // opening need not ask the service, and the 500 would not be met.
        t.connectivity.service().resetLogicalOffline();
        t.service.faults().failWith("GET", "CM03_HOLIDAYS", 500);
        auto* refused = open(t);
        // The service answered with a refusal this time, so the rows of the cache are not put in
        // its place. The list is empty, and the red notice is what tells this apart from a company
        // without holidays.
        QCOMPARE(refused->shownNames(), QStringList());
        QCOMPARE(lastNotice(t), QStringLiteral("Impossibile caricare le festività. Riprova più tardi."));
        QCOMPARE(t.notices().history().last().background, Notices::red());
    }

    void offlineRefusesWritesButSwitchesAreStored() {
        PageTestContext t(threeHolidays());
        auto* page = open(t);
        // The page is loaded online first, because the edit and delete buttons of row 0 need a
        // listed holiday.
        t.connectivity.service().setLogicalOffline(true);
        t.notices().clearHistory();
        QTest::mouseClick(page->newButton(), Qt::LeftButton);
        QTest::mouseClick(page->editButton(0), Qt::LeftButton);
        QTest::mouseClick(page->deleteButton(0), Qt::LeftButton);
        QTest::mouseClick(page->clearButton(), Qt::LeftButton);
        QTest::mouseClick(page->importButton(), Qt::LeftButton);
        // Five clicks, five notices in the same order. New and edit share one text, hence the
        // first two are alike.
        QCOMPARE(t.notices().historyTexts(), (QStringList{"     Sei offline. Impossibile gestire le festività.",
                                                          "     Sei offline. Impossibile gestire le festività.",
                                                          "     Sei offline. Impossibile eliminare le festività.",
                                                          "     Sei offline. Impossibile svuotare le festività.",
                                                          "     Sei offline. Impossibile importare festività."}));
        for (const auto& notice : t.notices().history())
            QCOMPARE(notice.background, Notices::orange());
        // Together with the next line: the refusal comes before any form or confirmation is
        // opened.
        QVERIFY(!t.window->findChild<HolidayEditDialog*>());
        QVERIFY(!t.window->findChild<NeumorphicConfirmAlert*>());

        QVERIFY(page->sundaySwitch()->value());
        QTest::mouseClick(page->sundaySwitch(), Qt::LeftButton);
        // Switches are kept in the local preferences, not in the service, so they work offline.
        QTRY_COMPARE_WITH_TIMEOUT(t.prefs.getBool("holiday_show_sunday"), std::optional<bool>(false), 30000);
        QVERIFY(!page->sundaySwitch()->value());
        // Still without a value: changing one switch writes its own key and leaves the others
        // unset.
        QCOMPARE(t.prefs.getBool("holiday_show_saturday"), std::nullopt);
    }

    void switchesShowTheStoredValues() {
        PageTestContext t;
        // Stored before the page opens, since the page takes the switch's value from the
        // preferences.
        t.prefs.setBool("holiday_show_easter", false);
        auto* page = open(t);
        // Polled, as the switch may show its default before the stored value arrives. The two
        // switches without a stored value are on.
        QTRY_VERIFY_WITH_TIMEOUT(!page->easterSwitch()->value(), 30000);
        QVERIFY(page->saturdaySwitch()->value());
        QVERIFY(page->sundaySwitch()->value());
    }

    void importSkipsEasterAndCountsWhatIsPresent_data() {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("english");
        QTest::addColumn<bool>("skipped");
        // Either name is enough to mark a row as Easter, in any case: here the local one matches,
        // further down "EaStEr" does so in the English name. "Lunedì dell'Angelo" is recognised
        // although its English name says nothing of Easter.
        QTest::newRow("Pasqua") << "PASQUA"
                                << "Easter Sunday" << true;
        QTest::newRow("angel monday") << "Lunedì dell'Angelo"
                                      << "Whit" << true;
        QTest::newRow("english easter") << "Ostern"
                                        << "EaStEr Monday" << true;
        QTest::newRow("monday after") << "Feiertag"
                                      << "Monday after Easter" << true;
        QTest::newRow("local easter") << "easter day"
                                      << "Holiday" << true;
        QTest::newRow("plain") << "Festa della Liberazione"
                               << "Liberation Day" << false;
    }
    void importSkipsEasterAndCountsWhatIsPresent() {
        QFETCH(QString, local);
        QFETCH(QString, english);
        QFETCH(bool, skipped);
        PageTestContext t(threeHolidays());
        FakeHolidayServer fake;
        t.changeInstallation([&](InstallationSettings& s) { s.holidayBase = fake.baseUrl(); });
        // publicHolidays() takes plain character pointers, so these strings hold the UTF-8 bytes
        // while the JSON is built.
        const std::string localText = local.toStdString();
        const std::string englishText = english.toStdString();
        fake.answerHolidays(2026, "IT",
                            publicHolidays({{"2026-01-01", "Capodanno", "New Year's Day"},
                                            {"2026-04-06", localText.c_str(), englishText.c_str()},
                                            {"2026-08-15", "Ferragosto", "Assumption Day"},
                                            {"2026-08-15", "Assunzione", "Assumption"},
                                            {"2026-06-02", "natale", "Republic Day"}}));
        auto* page = open(t);
        // Started directly, so that the request counted below is the import's and no country list
        // is involved.
        HolidaysPageTestAccess::importFor(*page, {"IT", "Italy"});
        QTRY_VERIFY_WITH_TIMEOUT(lastNotice(t).startsWith("Importazione"), 30000);
        // Capodanno: same day; "natale": same name as a listed one. Both Ferragosto rows: same day, both added.
        const QString expected = skipped
                                     ? "Importazione completata: 2 nuove festività aggiunte (2 ignorate/già presenti)."
                                     : "Importazione completata: 3 nuove festività aggiunte (2 ignorate/già presenti).";
        QCOMPARE(lastNotice(t), expected);
        QCOMPARE(t.notices().history().last().background, Notices::green());
        QCOMPARE(fake.holidayRequests(), QStringList{"2026/IT"});
        // Three holidays were listed before; with 2 or 3 added that makes 5 or 6.
        QTRY_COMPARE_WITH_TIMEOUT(page->shownNames().size(), skipped ? 5 : 6, 30000);
        QVERIFY(names(t).contains("Assunzione"));
        QVERIFY(names(t).contains("Ferragosto"));

        // A second import finds everything present.
        HolidaysPageTestAccess::importFor(*page, {"IT", "Italy"});
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts().size(), 2, 30000);
        QCOMPARE(lastNotice(t),
                 skipped ? QString("Importazione completata: 0 nuove festività aggiunte (4 ignorate/già presenti).")
                         : QString("Importazione completata: 0 nuove festività aggiunte (5 ignorate/già presenti)."));
    }

    void importThroughTheCountrySelector() {
        PageTestContext t;
        FakeHolidayServer fake;
        t.changeInstallation([&](InstallationSettings& s) { s.holidayBase = fake.baseUrl(); });
        // The answer to the country list request; the line after it answers the holidays of one
        // year and country, under the key that holidayRequests() reports as "2026/IT".
        fake.answer(200, R"([{"countryCode":"IT","name":"Italy"}])");
        fake.answerHolidays(2026, "IT", publicHolidays({{"2026-04-25", "Festa della Liberazione", "Liberation Day"}}));
        auto* page = open(t);
        QTest::mouseClick(page->importButton(), Qt::LeftButton);
        auto* selector = waitFor<NeumorphicNationsSelector>(t);
        // The selector may be visible before its countries have arrived, so the row is clicked
        // only once the list view is up.
        QTRY_COMPARE_WITH_TIMEOUT(selector->view(), NeumorphicNationsSelector::View::List, 30000);
        QTest::mouseClick(selector->rowButtons().first(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page->shownNames(), QStringList{"Festa della Liberazione"}, 30000);
        QCOMPARE(page->shownDates(), QStringList{"25 Aprile"});
        // The country list is asked once per opening: the import's own request came after anything the opening
        // sent, and a second opening asks once more.
        QCOMPARE(fake.holidayRequests(), QStringList{"2026/IT"});
        QCOMPARE(fake.countryRequests(), 1);
        // The first selector closed with a choice; this second one is closed by Escape and imports
        // nothing, so just the country count is looked at afterwards.
        QTest::mouseClick(page->importButton(), Qt::LeftButton);
        auto* again = waitForDialog<NeumorphicNationsSelector>();
        QVERIFY(again);
        QTRY_COMPARE_WITH_TIMEOUT(again->view(), NeumorphicNationsSelector::View::List, 30000);
        QTest::keyClick(again, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!waitForDialog<NeumorphicNationsSelector>(0), 30000);
        QCOMPARE(fake.countryRequests(), 2);
    }

    void importFailureHalfwayReloadsAndAStallEndsByTheTimeOut() {
        PageTestContext t;
        FakeHolidayServer fake;
        t.changeInstallation([&](InstallationSettings& s) { s.holidayBase = fake.baseUrl(); });
        // The good row comes first on purpose: it is stored before the unreadable date stops the
        // import, which leaves a half-done import to report.
        fake.answerHolidays(
            2026, "IT",
            publicHolidays({{"2026-04-25", "Liberazione", "Liberation Day"}, {"not a date", "Rotto", "Broken"}}));
        auto* page = open(t);
        HolidaysPageTestAccess::importFor(*page, {"IT", "Italy"});
        QTRY_VERIFY2_WITH_TIMEOUT(lastNotice(t).startsWith("Importazione interrotta: 1 nuova festività aggiunta prima "
                                                           "dell'errore: Exception: Data non valida: not a date"),
                                  qPrintable(lastNotice(t)), 30000);
        // The interruption is told once; no notice of completion follows it.
        QCOMPARE(t.notices().historyTexts().size(), 1);
        QCOMPARE(t.notices().history().last().background, Notices::red());
        // The page reloads after the failure too, so the holiday added before the error is listed.
        QTRY_COMPARE_WITH_TIMEOUT(page->shownNames(), QStringList{"Liberazione"}, 30000);

        // A time-out well inside the wait below, so that a loaded machine still sees the stall end by it.
        t.prefs.setInt("api_timeout_seconds", 3);
        // From here on the fake server leaves requests unanswered, and the 3 second time-out has
        // to end the wait.
        fake.setStalled(true);
        HolidaysPageTestAccess::importFor(*page, {"IT", "Italy"});
        // Seen while the request hangs; without this the later check that the dialog is gone could
        // succeed without its ever having been shown.
        QTRY_VERIFY_WITH_TIMEOUT(t.window->findChild<BusyDialog*>(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().size() == 2, 30000);
        // This wording has no count of added holidays, unlike "Importazione interrotta" above: the
        // failure came before any row could be read.
        QVERIFY(lastNotice(t).startsWith("Errore importazione: SocketException: "));
        QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<BusyDialog*>(), 30000);
    }
};

// As the class is declared in a .cpp, its moc output is included after it; the slots could not be
// found without it.
QTEST_MAIN(TestHolidaysPage)
#include "tst_holidays_page.moc"
