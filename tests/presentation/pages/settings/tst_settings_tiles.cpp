/*
 * Opens the settings page for operators with different rights, clicks its tiles and dialogs, and
 * compares the outcome in the preferences, the service's rows, the notices and the current page.
 * Stored preferences, the theme and the installation's settings are put in place before open(), so
 * that the page is built from them; faults and loss of connection are switched on after it, so
 * that they strike the action and not the loading. A deletion runs through a confirm code, a busy
 * ring and the service, and ends on the login page or back on the settings. Dialogs are looked up
 * in the test's window, so one must be gone before the next of its kind is sought.
 */
#include "core/api/api_client.h"
#include "core/theme/color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/page_factory.h"
#include "presentation/application_theme_binder.h"
#include "presentation/pages/editor/engagement_type_list_page.h"
#include "presentation/pages/settings/appearance_section.h"
#include "presentation/pages/settings/busy_dialog.h"
#include "presentation/pages/settings/engagement_colors_section.h"
#include "presentation/pages/settings/settings_choice_dialog.h"
#include "presentation/pages/settings/settings_page.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/pages/settings/settings_tile.h"
#include "presentation/pages/settings/storage_drive_section.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/pages/shell/menu_model.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"
#include "support/drive_login_browser.h"
#include "support/fake_drive_server.h"
#include "support/page_test_context.h"
#include "support/settings_page_driver.h"
#include "support/wait_until.h"
#include "support/window_titled.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTcpServer>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

using namespace SettingsPageDriver;

// The settings page's tiles by the user's rights, their choices, the reset, the links and the deletions.
class TestSettingsTiles : public QObject {
    Q_OBJECT
private slots:
    // The accent colour outlives a single test, and the tests here store and reset a custom one;
    // starting from the default keeps the rows independent of their order.
    void init() { NeumorphicConstants::accentColor = NeumorphicConstants::defaultAccentColor(); }

    void tilesByRights_data() {
        QTest::addColumn<int>("company");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("creator");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // One list serves both ways: the administrators' rows expect these tiles present, and the
        // plain operator of company 5 must find none of them.
        const QStringList adminTiles{"Pagina iniziale",
                                     "Tipo Menu",
                                     "Abilita trascinamento",
                                     "Timeout Risposta API",
                                     "Colore di default per nuovi interventi",
                                     "Trasparenza sfondo orario",
                                     "Gestione Tipologie Intervento"};
        // In company 5 the two deletions exclude each other: the creator is offered the company's,
        // while an administrator who did not create it and a plain operator are offered their own
        // account's.
        QTest::newRow("creator") << 5 << true << true << (adminTiles + QStringList{"Elimina Azienda"})
                                 << QStringList{"Elimina Account"};
        QTest::newRow("admin") << 5 << true << false << (adminTiles + QStringList{"Elimina Account"})
                               << QStringList{"Elimina Azienda"};
        QTest::newRow("other") << 5 << false << false
                               << QStringList{"Elimina Account",
                                              "Colore giorni festivi",
                                              "Duplica",
                                              "Testo interventi sempre scuro",
                                              "Scrollbars sempre visibili",
                                              "Ripristina impostazioni"}
                               << (adminTiles + QStringList{"Elimina Azienda"});
        // In company 1 neither deletion is offered, not even to its creator.
        QTest::newRow("company 1 creator")
            << 1 << true << true << adminTiles << QStringList{"Elimina Azienda", "Elimina Account"};
        QTest::newRow("company 1 other") << 1 << false << false << QStringList{"Ripristina impostazioni"}
                                         << QStringList{"Elimina Azienda", "Elimina Account"};
    }
    void tilesByRights() {
        QFETCH(int, company);
        QFETCH(bool, admin);
        QFETCH(bool, creator);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        PageTestContext t(seed());
        auto* page = open(t, person(3, company, admin, creator));
        for (const QString& title : present)
            QVERIFY2(page->tile(title), qPrintable(title));
        for (const QString& title : absent)
            QVERIFY2(!page->tile(title), qPrintable(title));
        QCOMPARE(page->sectionTitles().contains("Colori Intervento"), admin);
        // The box depends on the admin right alone, the button also on the company: for the
        // creator in company 1 the box is enabled, while true && false keeps the button hidden.
        QCOMPARE(page->storage()->storageBox()->isEnabled(), admin);
        QCOMPARE(page->storage()->reconnectButton()->isVisibleTo(page), admin && company == 5);
    }

    // The engagement types' tile opens their register over the settings, for the same operator.
    void engagementTypesTileOpensTheRegister() {
        PageTestContext t(seed());
        auto* page = open(t, person(1, 5, true, true));
        tap(page, "Gestione Tipologie Intervento");
        EngagementTypeListPage* types = nullptr;
        // The cast is repeated at each poll, since the settings page stays current until the
        // register has been opened; types is null until then.
        QTRY_VERIFY_WITH_TIMEOUT((types = qobject_cast<EngagementTypeListPage*>(t.currentPage())) != nullptr, 30000);
        QCOMPARE(t.navigator().depth(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(types->table(), 30000);
    }

    void choiceDialogsShowAndMarkTheStoredValues_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("marked");
        // The last column is the index of the marked option: "employee_calendar" is the third, so
        // 2. A stored value that matches no option is shown as "Dashboard" but marks nothing, and
        // indexOf then gives -1.
        QTest::newRow("known") << "employee_calendar"
                               << "Calendario Operatori" << 2;
        QTest::newRow("unknown") << "agenda"
                                 << "Dashboard" << -1;
    }
    void choiceDialogsShowAndMarkTheStoredValues() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(int, marked);
        PageTestContext t(seed());
        t.prefs.setString("default_page_after_login", stored);
        // Differs from "rapido" only by its capital, which is enough to make it unknown, so the
        // button falls back to "Standard".
        t.prefs.setString("menu_type_preference", "Rapido");
        auto* page = open(t, person(1, 5, true, true));
        QCOMPARE(page->appearance()->defaultPageButton()->text(), shown);
        QCOMPARE(page->appearance()->menuTypeButton()->text(), QString("Standard"));

        QTest::mouseClick(page->appearance()->defaultPageButton(), Qt::LeftButton);
        auto* dialog = waitFor<SettingsChoiceDialog>(t);
        QVERIFY(dialog);
        QCOMPARE(dialog->marked().indexOf(true), marked);
        QCOMPARE(dialog->optionButtons().size(), 4);
        QTest::mouseClick(dialog->optionButtons()[3], Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.prefs.getString("default_page_after_login"),
                                  std::optional<QString>("monthly_calendar"), 30000);
        QCOMPARE(page->appearance()->defaultPageButton()->text(), QString("Calendario Mensile"));

        // The first dialog has to be gone before the second is opened, or waitFor could return the
        // one that is closing.
        QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<SettingsChoiceDialog*>(), 30000);
        QTest::mouseClick(page->appearance()->menuTypeButton(), Qt::LeftButton);
        dialog = waitFor<SettingsChoiceDialog>(t);
        QVERIFY(dialog);
        QCOMPARE(dialog->marked(), (QList<bool>{false, false})); // only an exact "standard" or "rapido"
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<SettingsChoiceDialog*>() && page->runningTasks() == 0, 30000);
        // Opening and cancelling must not tidy the stored text: "Rapido" stays, although the page
        // shows it as "Standard".
        QCOMPARE(t.prefs.getString("menu_type_preference"), std::optional<QString>("Rapido"));
    }

    // The chosen option's check mark keeps clear of the pressed-in face's right edge.
    void choiceDialogCheckMarkInsideTheOption() {
        PageTestContext t(seed());
        t.prefs.setString("default_page_after_login", "employee_calendar");
        auto* page = open(t, person(1, 5, true, true));
        QTest::mouseClick(page->appearance()->defaultPageButton(), Qt::LeftButton);
        auto* dialog = waitFor<SettingsChoiceDialog>(t);
        QVERIFY(dialog);
        // This index is valid only because the stored value is a known one; for an unknown value
        // indexOf would give -1, which is no element of the list.
        NeumorphicButton* option = dialog->optionButtons()[dialog->marked().indexOf(true)];
        auto* check = option->findChild<QLabel*>();
        QVERIFY(check);
        // A dialog just opened may not have its final layout yet, and positions taken from a still
        // narrow button would say nothing.
        QTRY_VERIFY_WITH_TIMEOUT(check->isVisible() && option->width() > 200, 30000);
        // The widget reaches beyond its visible face by the surface margins. With a width of 300
        // and a right margin of 12 the face ends at 288, and the check mark must end before 280.
        const int faceRight = option->width() - option->surfaceMargins().right();
        QVERIFY2(
            check->geometry().right() < faceRight - 8,
            qPrintable(QStringLiteral("check ends at %1, face at %2").arg(check->geometry().right()).arg(faceRight)));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<SettingsChoiceDialog*>() && page->runningTasks() == 0, 30000);
    }

    void timeoutSliderStoresMultiplesOfFive() {
        PageTestContext t(seed());
        auto* page = open(t, person(1, 5, true, true));
        // The slider counts tenths of a second: 175 is 17.5 s, halfway between the multiples 15
        // and 20, and goes up to 20. The slider itself then moves to 200, so that it agrees with
        // the stored value.
        page->appearance()->timeoutSlider()->setValue(175);
        QTRY_COMPARE_WITH_TIMEOUT(t.prefs.getInt("api_timeout_seconds"), std::optional<qint64>(20), 30000);
        QCOMPARE(page->appearance()->timeoutValueLabel()->text(), QString("20 s"));
        QCOMPARE(page->appearance()->timeoutSlider()->value(), 200);
    }

    void reset_data() {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("kept");
        // The reset clears the colours stored under the suffix of the theme in use and leaves the
        // other suffix alone: carbon counts as dark, white as light.
        QTest::newRow("carbon") << int(AppCustomTheme::carbon) << "_dark"
                                << "_light";
        QTest::newRow("white") << int(AppCustomTheme::white) << "_light"
                               << "_dark";
    }
    void reset() {
        QFETCH(int, theme);
        QFETCH(QString, removed);
        QFETCH(QString, kept);
        PageTestContext t(seed());
        t.theme.setTheme(AppCustomTheme(theme));
        // Both suffixes get values, so that a reset of too much is caught as well as one of too
        // little.
        for (const QString& suffix : {QString("_light"), QString("_dark")}) {
            t.prefs.setString("defaultHolidayColor" + suffix, "#123456");
            t.prefs.setString("btnTextColorDuplicate" + suffix, "#654321");
        }
        // The values set from here on differ from those expected after the reset, so an untouched
        // preference cannot pass for a restored one.
        t.prefs.setString("customAccentColor", "#00FF00");
        t.prefs.setDouble("engagementBackgroundOpacity", 0.2);
        t.prefs.setBool("holiday_show_sunday", false);
        t.prefs.setString("menu_type_preference", "rapido");
        t.prefs.setInt("api_timeout_seconds", 30);
        const auto themeBefore = t.prefs.getString("appCustomTheme");
        // This operator is no administrator, yet the reset also restores the menu type and the API
        // time-out, whose tiles tilesByRights looks for only in the administrators' rows.
        auto* page = open(t, person(3, 5, false));
        tap(page, "Ripristina impostazioni");
        auto* alert = waitFor<NeumorphicConfirmAlert>(t);
        QVERIFY(alert);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(lastNotice(t), QString("Tutte le impostazioni sono state ripristinate."), 30000);
        // Two ways of resetting are told apart: the holiday and duplicate-button colours and the
        // opacity lose their entries, while the accent colour, holiday flags, menu type, time-out
        // and scrollbars are stored with their default.
        QVERIFY(!t.prefs.contains("defaultHolidayColor" + removed));
        QVERIFY(!t.prefs.contains("btnTextColorDuplicate" + removed));
        QCOMPARE(t.prefs.getString("defaultHolidayColor" + kept), std::optional<QString>("#123456"));
        QCOMPARE(t.prefs.getString("customAccentColor"), std::optional<QString>("#6674C4"));
        QVERIFY(!t.prefs.contains("engagementBackgroundOpacity"));
        for (const char* key : {"holiday_show_saturday", "holiday_show_sunday", "holiday_show_easter"})
            QCOMPARE(t.prefs.getBool(key), std::optional<bool>(true));
        QCOMPARE(t.prefs.getString("menu_type_preference"), std::optional<QString>("standard"));
        QCOMPARE(t.prefs.getInt("api_timeout_seconds"), std::optional<qint64>(15));
        QCOMPARE(t.prefs.getBool("always_show_scrollbars"), std::optional<bool>(false));
        // The theme is not part of the reset and must stay, both in the running theme object and
        // in the preferences.
        QCOMPARE(int(t.theme.customTheme()), theme);
        QCOMPARE(t.prefs.getString("appCustomTheme"), themeBefore);
        // Rests on the order of AppCustomTheme: values above 1 are taken as dark, which must hold
        // for carbon and not for white. With its entry removed, the holiday colour falls back to
        // the default for that brightness.
        const bool dark = theme > 1;
        QCOMPARE(page->colorOf("defaultHolidayColor"), dark ? QColor("#4A1F1F") : QColor("#FFEBEE"));
    }

    void versionsAndLinks() {
        // The application version is process-wide: it must be set before the page reads it, and it
        // stays in force for tests that run later.
        QCoreApplication::setApplicationVersion("0.0.9");
        PageTestContext t(seed());
        t.changeInstallation([](InstallationSettings& s) { s.productWebSite = "https://flottaxis.example"; });
        auto* page = open(t, person(3, 5, false));
        QTRY_COMPARE_WITH_TIMEOUT(page->values().latestVersion, QString("Versione 0.1.0 del 01/01/2024"), 30000);
        QCOMPARE(page->values().currentVersion, QString("Versione 0.0.9"));
        QVERIFY(page->tile("Versione Scaricabile")->subtitleLabel()->font().bold());
        tap(page, "Privacy Policy");
        QCOMPARE(t.urlOpener.opened, QList<QUrl>{QUrl("https://flottaxis.example/privacy/")});
        // From here the opener reports failure, and the page has to name the address it could not
        // open. The notice is compared without a wait, so it must be there when tap() returns.
        t.urlOpener.answer = false;
        tap(page, "Versione Scaricabile");
        QCOMPARE(lastNotice(t), QString("Impossibile aprire il link: https://flottaxis.example/download/"));
    }

    void deletionOfflineOrCancelledChangesNothing() {
        PageTestContext t(seed());
        auto* page = open(t, person(3, 5, false));
        // Going offline after the page has opened shows that the connection is checked at the tap,
        // not just when the page is built.
        t.connectivity.service().setLogicalOffline(true);
        tap(page, "Elimina Account");
        QCOMPARE(lastNotice(t), QString("Sei offline. Impossibile eliminare l'account."));
        QVERIFY(!t.window->findChild<NeumorphicConfirmCode*>());
        t.connectivity.service().resetLogicalOffline();

        tap(page, "Elimina Account");
        auto* code = waitFor<NeumorphicConfirmCode>(t);
        QVERIFY(code);
        QCOMPARE(code->targetCode().size(), 5);
        QTest::mouseClick(code->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<NeumorphicConfirmCode*>() && page->runningTasks() == 0, 30000);
        // An unchanged row alone could mean that a request is still under way; with no exchange in
        // flight the row read next is final.
        QCOMPARE(ApiClient::exchangesInFlight(), 0);
        QCOMPARE(t.service.rows("EM01_EMPLOYEES")[2]["EM01_ISDELETED"].get<int>(), 0);
        QCOMPARE(t.currentPage(), page);
    }

    void deletionForgetsTheLoginAndLeavesOnlyTheLoginPage_data() {
        QTest::addColumn<bool>("closePage");
        QTest::newRow("page shown") << false;
        QTest::newRow("page closed meanwhile") << true;
    }
    void deletionForgetsTheLoginAndLeavesOnlyTheLoginPage() {
        QFETCH(bool, closePage);
        PageTestContext t(seed());
        t.prefs.setString("last_logged_in_number", "333003");
        t.prefs.setInt("last_used_company_id", 5);
        t.credentials.set("saved_password", "segreta");
        WindowTitled titled(t, QString("Trasporti Rossi"));
        auto* page = open(t, person(3, 5, false));
        tap(page, "Elimina Account");
        auto* code = waitFor<NeumorphicConfirmCode>(t);
        QVERIFY(code);
        const QString digits = code->targetCode();
        // The code has one box per digit, so the digits are typed one by one: for 40712 the first
        // box gets 4 and the last gets 2.
        for (int i = 0; i < digits.size(); ++i)
            QTest::keyClicks(code->digitBoxes()[i], digits.mid(i, 1));
        // The delay keeps the deletion under way long enough for the ring to be seen and the page
        // to be replaced meanwhile. It is set after the page has opened, so that loading is not
        // slowed.
        t.service.faults().stall("EM01_EMPLOYEES", 300);
        QTest::mouseClick(code->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(t.window->findChild<BusyDialog*>(), 30000);
        // Takes the settings page away while its deletion is still running: the way to the login
        // page must not depend on it. The page pointer is not used after this point, since the
        // page may be gone.
        if (closePage)
            t.navigator().replaceAll(PageFactory::holidaysPage(*t.context, person(3, 5, false)));
        QTRY_COMPARE_WITH_TIMEOUT(t.currentPage()->routeName(), QString("LoginPage"), 30000);
        // A depth of 1 means that no page of the deleted account is left to go back to.
        QCOMPARE(t.navigator().depth(), 1);
        QCOMPARE(t.service.rows("EM01_EMPLOYEES")[2]["EM01_ISDELETED"].get<int>(), 1);
        QVERIFY(!t.prefs.contains("last_logged_in_number"));
        QVERIFY(!t.prefs.contains("last_used_company_id"));
        QVERIFY(!t.credentials.contains("saved_password"));
        QVERIFY(t.notices().historyTexts().contains("Account eliminato con successo."));
        // The login page's title names no company.
        QCOMPARE(t.window->windowHandle()->title(), WindowPersistence::baseTitle());
        QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<BusyDialog*>(), 30000);
    }

    // The account or the company marked deleted, or refused by the service: then the session and its login stay.
    void deletionOfAccountOrCompany_data() {
        QTest::addColumn<bool>("company");
        QTest::addColumn<bool>("refused");
        QTest::newRow("account") << false << false;
        QTest::newRow("account refused") << false << true;
        QTest::newRow("company") << true << false;
        QTest::newRow("company refused") << true << true;
    }
    void deletionOfAccountOrCompany() {
        QFETCH(bool, company);
        QFETCH(bool, refused);
        PageTestContext t(seed());
        t.prefs.setString("last_logged_in_number", "333001");
        // Table, flag column and row index go together: the company is the first row of its table,
        // operator 3 the third of the employees, hence 2.
        const QString table = company ? "CM01_COMPANY" : "EM01_EMPLOYEES";
        const std::string deleted = company ? "CM01_ISDELETED" : "EM01_ISDELETED";
        const int row = company ? 0 : 2;
        // The operator must be one who is offered the tile: the creator for the company, a plain
        // operator for the account.
        auto* page = open(t, company ? person(1, 5, true, true) : person(3, 5, false));
        // Set after the page has opened and for PUT alone, so reading still works and only the
        // marking as deleted fails.
        if (refused)
            t.service.faults().failWith("PUT", table, 500);
        tap(page, company ? "Elimina Azienda" : "Elimina Account");
        auto* code = waitFor<NeumorphicConfirmCode>(t);
        QVERIFY(code);
        const QString digits = code->targetCode();
        for (int i = 0; i < digits.size(); ++i)
            QTest::keyClicks(code->digitBoxes()[i], digits.mid(i, 1));
        QTest::mouseClick(code->confirmButton(), Qt::LeftButton);
        if (refused) {
            QTRY_VERIFY_WITH_TIMEOUT(lastNotice(t).startsWith("Errore durante l'eliminazione: "), 30000);
            QCOMPARE(t.notices().history().last().background, QColor("#F44336"));
            QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<BusyDialog*>() && page->runningTasks() == 0, 30000);
            QCOMPARE(t.currentPage(), page);
            QVERIFY(t.prefs.contains("last_logged_in_number"));
            t.service.faults().clear();
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(t.currentPage()->routeName(), QString("LoginPage"), 30000);
            QCOMPARE(lastNotice(t),
                     company ? QString("Azienda eliminata con successo.") : QString("Account eliminato con successo."));
            QVERIFY(!t.prefs.contains("last_logged_in_number"));
        }
        QCOMPARE(t.service.rows(table)[row][deleted].get<int>(), refused ? 0 : 1);
        // The company's deletion leaves its operators' records as they are; the account's leaves the company.
        const QString other = company ? "EM01_EMPLOYEES" : "CM01_COMPANY";
        // Row 0 of the employees is operator 1, the very one who deletes the company here; even
        // that record must keep its 0.
        const std::string otherDeleted = company ? "EM01_ISDELETED" : "CM01_ISDELETED";
        QCOMPARE(t.service.rows(other)[0][otherDeleted].get<int>(), 0);
    }

    void lastAdministratorIsRefused() {
        PageTestContext t(seed(0));
        // Operator 1 is still an administrator but no longer active; 2 is the only active one.
        t.service.exec("UPDATE EM01_EMPLOYEES SET EM01_ISACTIVE = 0 WHERE EM01_ID = 1");
        t.service.exec("UPDATE EM01_EMPLOYEES SET EM01_ISACTIVE = 1 WHERE EM01_ID = 2");
        auto* page = open(t, person(2, 5, true));
        tap(page, "Elimina Account");
        QTRY_COMPARE_WITH_TIMEOUT(lastNotice(t), QString("Non è possibile eliminare l'ultimo amministratore."), 30000);
        // A refusal by this rule has its own colour, different from the #F44336 of a failed
        // deletion, and it comes before any code is asked for.
        QCOMPARE(t.notices().history().last().background, QColor("#FD6328"));
        QVERIFY(!t.window->findChild<NeumorphicConfirmCode*>());

        // With another active administrator the deletion is asked for.
        t.service.exec("UPDATE EM01_EMPLOYEES SET EM01_ISACTIVE = 1 WHERE EM01_ID = 1");
        // The page is still the same one, so the active administrators have to be looked up at
        // each tap; a result kept from the first would refuse here too.
        tap(page, "Elimina Account");
        QVERIFY(waitFor<NeumorphicConfirmCode>(t));
    }
};

// Provides main() and runs the slots with their data rows. The class is declared in a .cpp file,
// so its .moc has to be included after it.
QTEST_MAIN(TestSettingsTiles)
#include "tst_settings_tiles.moc"
