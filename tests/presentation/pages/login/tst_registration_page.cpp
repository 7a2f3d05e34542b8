/*
 * Fills in and sends the registration form against a local data service, then checks the rows
 * created, the notices and the page that follows. openRegistration stacks the form on a login
 * page, fill types a Form whose defaults are valid, and a test changes just the value it is about.
 * Registering creates a company and then its first operator, so the tests look at both tables,
 * also when the second step fails or the user backs out. The outcome arrives later than the click,
 * and the tests wait for a route, an alert or the end of the busy state before reading rows.
 */
#include "data/repositories/employee_repository.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/login/accent_button.h"
#include "presentation/pages/login/login_page.h"
#include "presentation/pages/login/registration_page.h"
#include "presentation/pages/registers/employee_list_page.h"
#include "presentation/pages/registers/register_list_view.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using nlohmann::ordered_json;

namespace {
// A form that can be sent as it stands. The mobile number holds a blank and a dash on purpose: the
// tests look for it as "3334445566".
struct Form {
    QString company = "Trasporti Verdi";
    QString surname = "Verdi";
    QString name = "Anna";
    QString mobile = "333 444-5566";
    QString password = "segreta1";
    QString confirm = "segreta1";
    bool terms = true;
};

// Brings the page to the state of the form, whatever it held before, by emptying the fields and
// then typing. An empty string leaves its field empty.
void fill(RegistrationPage* page, const Form& form) {
    const std::pair<NeumorphicInputField*, QString> fields[] = {
        {page->companyNameField(), form.company}, {page->surnameField(), form.surname},
        {page->nameField(), form.name},           {page->mobileField(), form.mobile},
        {page->passwordField(), form.password},   {page->confirmPasswordField(), form.confirm}};
    for (const auto& [field, text] : fields) {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }
    // A click flips the switch, so it is made only when the present value differs from the wanted
    // one.
    if (page->termsSwitch()->value() != form.terms)
        QTest::mouseClick(page->termsSwitch(), Qt::LeftButton);
}

// The login page with the registration pushed over it, as "REGISTRATI" leaves them.
RegistrationPage* openRegistration(PageTestContext& t) {
    // The login page goes first and the registration is pushed on it, giving a depth of 2. The
    // tests on going back and on success depend on that.
    t.show(PageFactory::loginPage(*t.context));
    auto* page = static_cast<RegistrationPage*>(PageFactory::registrationPage(*t.context));
    auto pushed = t.navigator().push(page);
    return page;
}

ordered_json rowsWhere(PageTestContext& t, const char* table, const char* column, const ordered_json& value) {
    ordered_json found = ordered_json::array();
    // A row without the column is passed over. The check has to come first, because reading a
    // missing key of a constant JSON object is not allowed.
    for (const auto& row : t.service.rows(table))
        if (row.contains(column) && row[column] == value)
            found.push_back(row);
    return found;
}

// Searches from the window, since the alert need not be a child of the page. If none is found
// within 30 seconds the result is null, so the caller checks it before clicking.
NeumorphicConfirmAlert* waitForAlert(QWidget* page) {
    NeumorphicConfirmAlert* alert = nullptr;
    waitUntil([&] { return (alert = page->window()->findChild<NeumorphicConfirmAlert*>()) && alert->isVisible(); },
              30000);
    return alert;
}
} // namespace

class TestRegistrationPage : public QObject {
    Q_OBJECT

private slots:
    void buttonState_data();
    void buttonState();
    void passwordsDiffer();
    void phoneInUse_data();
    void phoneInUse();
    void failedOperatorTakesTheCompanyBack();
    void successLeavesOnlyTheDashboardAndTheNumberLogsIn();
    void creatorIsListedAndMayAddOperators();
    void termsLink_data();
    void termsLink();
    void backReturnsToTheLogin();
};

// The button needs six filled fields and accepted terms. One row leaves the terms off, and the
// loop adds six rows that each leave one field empty.
void TestRegistrationPage::buttonState_data() {
    QTest::addColumn<int>("emptyField"); // -1: none
    QTest::addColumn<bool>("terms");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("all filled, terms on") << -1 << true << true;
    QTest::newRow("terms off") << -1 << false << false;
    for (int i = 0; i < 6; ++i)
        QTest::addRow("field %d empty", i) << i << true << false;
}

void TestRegistrationPage::buttonState() {
    QFETCH(int, emptyField);
    QFETCH(bool, terms);
    QFETCH(bool, enabled);
    PageTestContext t;
    RegistrationPage* page = openRegistration(t);
    QVERIFY(!page->registerButton()->isEnabled());
    Form form;
    form.terms = terms;
    // The order here has to match the list of fields further down, because emptyField is the index
    // into both. Index 3, for example, is the mobile number in each.
    QString* texts[] = {&form.company, &form.surname, &form.name, &form.mobile, &form.password, &form.confirm};
    if (emptyField >= 0)
        *texts[emptyField] = QString();
    fill(page, form);
    QCOMPARE(page->registerButton()->isEnabled(), enabled);
    // A single blank counts as filled.
    if (emptyField >= 0) {
        NeumorphicInputField* fields[] = {page->companyNameField(), page->surnameField(),
                                          page->nameField(),        page->mobileField(),
                                          page->passwordField(),    page->confirmPasswordField()};
        // The blank completes the form, so the button now depends on the terms alone. Blanks are
        // not trimmed for this check.
        QTest::keyClicks(fields[emptyField]->lineEdit(), " ");
        QCOMPARE(page->registerButton()->isEnabled(), terms);
    }
    // Turning the switch off greys it again.
    if (terms) {
        QTest::mouseClick(page->termsSwitch(), Qt::LeftButton);
        QVERIFY(!page->registerButton()->isEnabled());
    }
}

void TestRegistrationPage::passwordsDiffer() {
    PageTestContext t;
    RegistrationPage* page = openRegistration(t);
    Form form;
    // Differs from the password in its last character only, so the button is enabled and the
    // mismatch shows up at the click.
    form.confirm = "segreta2";
    fill(page, form);
    QTest::mouseClick(page->registerButton(), Qt::LeftButton);
    // Read without waiting: the comparison happens on the page before anything is sent, which is
    // also why no company row may exist below.
    QCOMPARE(t.notices().historyTexts(), QStringList{"Le password non coincidono."});
    QCOMPARE(t.notices().current()->duration, std::chrono::milliseconds(4000));
    QVERIFY(!page->isBusy());
    QCOMPARE(t.service.rows("CM01_COMPANY").size(), std::size_t(0));
}

// The same number may be used in several companies, so the user is asked. One row continues and
// the other cancels.
void TestRegistrationPage::phoneInUse_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("continue") << true;
    QTest::newRow("cancel") << false;
}

void TestRegistrationPage::phoneInUse() {
    QFETCH(bool, confirm);
    PageTestContext t;
    // The seeded number is "3334445566" and the form types "333 444-5566". The alert appears only
    // if the two are compared without blanks and dashes.
    t.service.service().seed({{"CM01", {{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Alfa"}, {"CM01_ISDELETED", 0}}}},
                              {"EM01",
                               {{{"EM01_ID", 1},
                                 {"EM01_ID_CM01", 1},
                                 {"EM01_MOBILE_PHONE", "3334445566"},
                                 {"EM01_ISDELETED", 0},
                                 {"EM01_ISACTIVE", 1},
                                 {"EM01_PASSWORD", EmployeeRepository::encryptPassword("altra").toStdString()}}}}});
    RegistrationPage* page = openRegistration(t);
    fill(page, Form{});
    QTest::mouseClick(page->registerButton(), Qt::LeftButton);
    NeumorphicConfirmAlert* alert = waitForAlert(page);
    QVERIFY(alert);
    // The page stays busy while the question is open, as the registration is only halted at that
    // point.
    QVERIFY(page->isBusy());
    QTest::mouseClick(confirm ? alert->confirmButton() : alert->cancelButton(), Qt::LeftButton);
    if (confirm) {
        QTRY_COMPARE_WITH_TIMEOUT(t.currentPage()->routeName(), QStringLiteral("HomePage"), 30000);
        // Continuing adds a second company and a second operator with the same number; the
        // existing ones stay.
        QCOMPARE(t.service.rows("CM01_COMPANY").size(), std::size_t(2));
        QCOMPARE(rowsWhere(t, "EM01_EMPLOYEES", "EM01_MOBILE_PHONE", "3334445566").size(), std::size_t(2));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 30000);
        // After cancelling, the form is still there with its text and nothing was written.
        QCOMPARE(t.currentPage(), page);
        QCOMPARE(page->companyNameField()->text(), QStringLiteral("Trasporti Verdi"));
        QCOMPARE(t.service.rows("CM01_COMPANY").size(), std::size_t(1));
        QVERIFY(t.notices().historyTexts().isEmpty());
    }
}

// The two rows are not created in one step. When the operator is refused, the company made just
// before has to be withdrawn, or it would stay active without anyone in it.
void TestRegistrationPage::failedOperatorTakesTheCompanyBack() {
    PageTestContext t;
    // Only the creation of the operator fails, with status 500; the company before it is still
    // accepted.
    t.service.faults().failWith("POST", "EM01_EMPLOYEES", 500);
    RegistrationPage* page = openRegistration(t);
    fill(page, Form{});
    QTest::mouseClick(page->registerButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 30000);
    QCOMPARE(t.notices().historyTexts().size(), 1);
    QVERIFY2(t.notices().historyTexts().first().startsWith("Errore durante la registrazione: Exception: "),
             qPrintable(t.notices().historyTexts().first()));
    const ordered_json companies = rowsWhere(t, "CM01_COMPANY", "CM01_COMPANY_NAME", "Trasporti Verdi");
    QCOMPARE(companies.size(), std::size_t(1));
    // Taken back means marked as deleted. The row itself remains, which is why one company is
    // still found.
    QCOMPARE(companies[0]["CM01_ISDELETED"].get<int>(), 1);
    QCOMPARE(t.currentPage(), page);
}

void TestRegistrationPage::successLeavesOnlyTheDashboardAndTheNumberLogsIn() {
    PageTestContext t;
    RegistrationPage* page = openRegistration(t);
    QCOMPARE(t.navigator().depth(), 2);
    fill(page, Form{});
    QTest::mouseClick(page->registerButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(t.currentPage()->routeName(), QStringLiteral("HomePage"), 30000);
    // Down from 2 to 1: the registration and the login under it are both gone, so there is no way
    // back to them.
    QCOMPARE(t.navigator().depth(), 1);
    QCOMPARE(t.notices().historyTexts(), QStringList{"Registrazione completata con successo!"});
    const ordered_json created = rowsWhere(t, "EM01_EMPLOYEES", "EM01_NAME", "Anna");
    QCOMPARE(created.size(), std::size_t(1));
    // Whoever registers a company becomes its administrator and is marked as its creator.
    QCOMPARE(created[0]["EM01_ISADMIN"].get<int>(), 1);
    QCOMPARE(created[0]["EM01_COMPANY_CREATOR"].get<int>(), 1);
    // The new operator is logged in directly, with the company id the service gave to the new row.
    QCOMPARE(t.context->employee()->companyId, created[0]["EM01_ID_CM01"].get<int>());
    // Nothing is remembered for the automatic login.
    QVERIFY(!t.prefs.contains(LoginPage::lastNumberKey));
    QVERIFY(!t.credentials.contains(CredentialStore::savedPasswordKey));

    // The number typed with blanks logs in, typed plain.
    auto* login = static_cast<LoginPage*>(PageFactory::loginPage(*t.context));
    t.show(login);
    // With no number or password remembered, the page settles on the empty form, and typing can
    // start without clearing it.
    QTRY_VERIFY_WITH_TIMEOUT(!login->isAutoLogin(), 30000);
    QTest::keyClicks(login->phoneField()->lineEdit(), "3334445566");
    QTest::keyClicks(login->passwordField()->lineEdit(), "segreta1");
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(t.currentPage()->routeName(), QStringLiteral("HomePage"), 30000);
}

// The operator lists ask for EM01_HIDDEN 0: the registration sends its flags itself, as the registers do.
void TestRegistrationPage::creatorIsListedAndMayAddOperators() {
    PageTestContext t;
    // Has to be switched on before the registration, as the bodies are read back after the
    // requests were sent.
    t.service.faults().keepBodies(true);
    RegistrationPage* page = openRegistration(t);
    fill(page, Form{});
    QTest::mouseClick(page->registerButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(t.currentPage()->routeName(), QStringLiteral("HomePage"), 30000);
    // The body as sent is checked, not the stored row, since a stored row could also show defaults
    // filled in by the service.
    const ordered_json sent = ordered_json::parse(t.service.faults().lastBody("POST", "EM01_EMPLOYEES").toStdString());
    QCOMPARE(sent["EM01_HIDDEN"], 0);
    QCOMPARE(sent["EM01_ISDELETED"], 0);
    const ordered_json company = ordered_json::parse(t.service.faults().lastBody("POST", "CM01_COMPANY").toStdString());
    QCOMPARE(company["CM01_ISDELETED"], 0);

    t.window->resize(1200, 800);
    // The list is opened for the operator who has just registered, so the new account must find
    // itself in it.
    auto* list = static_cast<EmployeeListPage*>(PageFactory::employeeListPage(*t.context, *t.context->employee()));
    auto pushed = t.navigator().push(list);
    QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading(), 30000);
    QCOMPARE(list->filteredEmployees().size(), 1);
    QCOMPARE(list->filteredEmployees()[0].id, t.context->employee()->id);
    // isVisibleTo asks whether the button would show when the list does, so the state of the
    // windows around it does not matter.
    QVERIFY(list->panelAddButton()->isVisibleTo(list));
    QCOMPARE(list->listView()->model()->rowCount(), 1);
}

void TestRegistrationPage::termsLink_data() {
    QTest::addColumn<bool>("opens");
    QTest::newRow("opened") << true;
    QTest::newRow("cannot open") << false;
}

void TestRegistrationPage::termsLink() {
    QFETCH(bool, opens);
    PageTestContext t;
    // Set before the page is built, so that the link is made from this address.
    t.changeInstallation([](InstallationSettings& s) { s.productWebSite = "https://flottaxis.example"; });
    t.urlOpener.answer = opens;
    RegistrationPage* page = openRegistration(t);
    QLabel* link = page->termsLink();
    QTRY_VERIFY_WITH_TIMEOUT(link->isVisible(), 30000);
    // Clicks near the left edge at half height, where the text starts, instead of in the middle of
    // the label.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(10, link->height() / 2));
    const QString address = "https://flottaxis.example/termini-e-condizioni/";
    // The list holds one address, so a single click must ask for it exactly once, in the failing
    // row too.
    QTRY_COMPARE_WITH_TIMEOUT(t.urlOpener.opened, QList<QUrl>{QUrl(address)}, 30000);
    if (opens)
        QVERIFY(t.notices().historyTexts().isEmpty());
    else
        QCOMPARE(t.notices().historyTexts(), QStringList{"Impossibile aprire il link: " + address});
}

// The form is filled in first to show that leaving it sends nothing. The page is popped at once,
// so the route can be read without waiting.
void TestRegistrationPage::backReturnsToTheLogin() {
    PageTestContext t;
    RegistrationPage* page = openRegistration(t);
    fill(page, Form{});
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    QCOMPARE(t.currentPage()->routeName(), QStringLiteral("LoginPage"));
    QCOMPARE(t.navigator().depth(), 1);
    QCOMPARE(t.service.rows("CM01_COMPANY").size(), std::size_t(0));
}

// Supplies main(). The moc output for the test class is included after it, as the class is
// declared in this source file.
QTEST_MAIN(TestRegistrationPage)
#include "tst_registration_page.moc"
