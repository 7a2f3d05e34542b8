/*
 * Describes, as a table of cases, how a page is opened over the seeded data, when it counts as
 * loaded and which text it must then show. all() builds the table and showAndLoad() runs one case:
 * it opens the page, puts it on screen, follows it to a successor where the case asks for that,
 * and waits for the load. The expected texts depend on the rows from seed() and EditorSeed, so
 * data and table have to change together. The page casts in a case rely on its own open step
 * having made that type of page.
 */
#include "support/page_loads.h"

#include "data/models/company.h"
#include "data/repositories/employee_repository.h"
#include "presentation/app/credential_store.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/boards/planning_board_page.h"
#include "presentation/pages/calendar_register/calendars_page.h"
#include "presentation/pages/dashboard/home_page.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/pages/holidays/holidays_page.h"
#include "presentation/pages/login/login_page.h"
#include "presentation/pages/monthly_calendar/monthly_calendar_page.h"
#include "presentation/pages/registers/company_page.h"
#include "presentation/pages/registers/employee_edit_page.h"
#include "presentation/pages/registers/employee_list_page.h"
#include "presentation/pages/registers/vehicle_detail_form.h"
#include "presentation/pages/registers/vehicle_edit_page.h"
#include "presentation/pages/registers/vehicle_list_page.h"
#include "presentation/pages/settings/settings_page.h"
#include "presentation/pages/statistics/statistics_page.h"
#include "presentation/pages/statistics/statistics_state.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "support/editor_seed.h"
#include "support/engagement_edit_page_test_access.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QPointer>

namespace PageLoads {

using Json = nlohmann::ordered_json;

namespace {

// An operator who is no administrator: the monthly calendar opens on his own engagements.
Employee bruno() {
    // The id is that of the operator whom the "operator editor" case opens and expects as Bruno,
    // so this user stands for a seeded record.
    Employee e = EditorSeed::user(false);
    e.id = 2;
    e.name = QStringLiteral("Bruno");
    e.surname = QStringLiteral("Rossi");
    return e;
}

// A record without a name still adds an empty entry, so a nameless one between two others reads
// "Furgone,,Gru" and fails the comparison instead of vanishing from it.
template <class Record> QString namesOf(const QList<Record>& records) {
    QStringList names;
    for (const Record& record : records)
        names << record.name.value_or(QString());
    return names.join(u',');
}

// Shared by the vehicle and the operator board. Both state flags must be down and no task may be
// running, so a board between two steps of its load does not pass.
bool boardLoaded(Page* page) {
    auto* board = static_cast<PlanningBoardPage*>(page);
    return !board->state()->isLoading() && !board->state()->isFetching() && page->runningTasks() == 0;
}

// Joins the row labels in board order, with a label broken over two lines put on one:
// "Bruno\nRossi" becomes "Bruno Rossi". The suffix depends on a single cell, that of resourceId on
// 16 March 2026, which proves that engagements arrived as well as resources. The cases ask for
// vehicle 20 and operator 2.
QString boardShown(Page* page, int resourceId) {
    auto* board = static_cast<PlanningBoardPage*>(page);
    QStringList names;
    for (const BoardResource& resource : board->state()->resources())
        names << QString(resource.label).replace(u'\n', u' ');
    const bool booked = board->state()->engagementsByCell().contains(CellMap::key(resourceId, QDate(2026, 3, 16)));
    return names.join(u',') + (booked ? QStringLiteral(" / booked on the 16th") : QString());
}

// Turns a task with a result into one without, for the context's task runner. The task is taken by
// value, so it lives in the coroutine's frame until the awaited push has ended.
QCoro::Task<> popped(QCoro::Task<QVariant> pushed) {
    co_await pushed;
}

// The administrator's number and password as an earlier login with "Salva password" left them, the password also
// in the service's store: the login page logs in with them by itself. No session stands yet: the login makes it.
Page* rememberedLogin(PageTestContext& t) {
    const QString number = QStringLiteral("333001");
    const QString password = QStringLiteral("segreto");
    t.context->clearSession();
    // The service's vault hashes the output of encryptPassword(), not the plain text, while the
    // credential store below gets the plain text. Storing the same form in both places would break
    // the login.
    const QString hash = t.service.service().passwordVault().hash(EmployeeRepository::encryptPassword(password));
    t.service.exec(QStringLiteral("UPDATE EM01_EMPLOYEES SET EM01_PASSWORD = '%1' WHERE EM01_ID = 1").arg(hash));
    t.prefs.setString(LoginPage::lastNumberKey, number);
    t.credentials.set(CredentialStore::savedPasswordKey, password);
    return PageFactory::loginPage(*t.context);
}

// The page the remembered login leads to: the first page once it has entered it, or the login page once it has
// given up and shows its form.
Page* afterTheLogin(PageTestContext& t, Page* login) {
    // The login page may be destroyed while the wait runs, so it is watched through a QPointer,
    // and the null test comes first to guard the calls after it. The current page is returned, not
    // the argument, which may be gone by then. A timeout is not reported here: showAndLoad() goes
    // on to its own wait with whatever page is current.
    const QPointer<LoginPage> page(qobject_cast<LoginPage*>(login));
    waitUntil([&] { return !page || t.currentPage() != page.data() || !page->isAutoLogin(); }, 30000);
    return t.currentPage();
}

} // namespace

// Puts two CM02 rows and one CM03 row into the editor's world, replacing those tables if it has
// them. The "calendar register" case expects the two CM02 names after "Default", and the
// "holidays" case expects "Patrono" alone.
Json seed() {
    Json world = EditorSeed::world();
    world["CM02"] = Json::array({{{"CM02_ID", 3}, {"CM02_ID_CM01", 5}, {"CM02_NOME", "Cantieri"}},
                                 {{"CM02_ID", 4}, {"CM02_ID_CM01", 5}, {"CM02_NOME", "Traslochi"}}});
    world["CM03"] = Json::array(
        {{{"CM03_ID", 7}, {"CM03_ID_CM01", 5}, {"CM03_NAME", "Patrono"}, {"CM03_DAY", 19}, {"CM03_MONTH", 3}}});
    return world;
}

Employee administrator() {
    return EditorSeed::user(true);
}

// Fills the context's session for cases that start with a user at work. The login case clears the
// session again in its open step, so calling this before it does no harm.
void logIn(PageTestContext& t, const Employee& user) {
    t.context->setEmployee(user);
    t.context->setCompany(Company::fromJson(EditorSeed::company()));
}

// Each row gives the name, the open step, the loaded test, a reader of what the page shows and the
// text expected from that reader. Most loaded tests pair the page's own flag with runningTasks()
// == 0, because the flag alone says nothing about other tasks the page has started.
QList<PageCase> all() {
    return {
        {"login", &rememberedLogin,
         [](Page* page) {
             // This case can end on either of two pages, hence the checked casts. A login page
             // that has given up also counts as loaded, so a failed login ends the wait early and
             // shows up in the text.
             if (auto* home = qobject_cast<HomePage*>(page))
                 return !home->isLoading() && page->runningTasks() == 0;
             auto* login = qobject_cast<LoginPage*>(page);
             return login && !login->isAutoLogin() && page->runningTasks() == 0;
         },
         [](Page* page) {
             auto* home = qobject_cast<HomePage*>(page);
             if (!home)
                 return QStringLiteral("still the login page");
             // The open step cleared the session, so a company found here was set by the login
             // itself.
             const std::optional<Company>& company = page->context().company();
             return QStringLiteral("%1: %2 operators, %3 vehicles")
                 .arg(company ? company->companyName.value_or(QString()) : QString())
                 .arg(home->totalEmployees())
                 .arg(home->totalVehicles());
         },
         "Trasporti Rossi: 3 operators, 2 vehicles", true, &afterTheLogin},
        {"dashboard", [](PageTestContext& t) { return PageFactory::homePage(*t.context, administrator()); },
         [](Page* page) {
             auto* home = static_cast<HomePage*>(page);
             return !home->isLoading() && page->runningTasks() == 0;
         },
         [](Page* page) {
             auto* home = static_cast<HomePage*>(page);
             return QStringLiteral("%1 operators, %2 vehicles").arg(home->totalEmployees()).arg(home->totalVehicles());
         },
         "3 operators, 2 vehicles"},
        {"vehicle board",
         [](PageTestContext& t) { return PageFactory::vehicleCalendarPage(*t.context, administrator()); }, &boardLoaded,
         [](Page* page) { return boardShown(page, 20); }, "Furgone,Gru / booked on the 16th"},
        {"operator board",
         [](PageTestContext& t) { return PageFactory::employeeCalendarPage(*t.context, administrator()); },
         &boardLoaded, [](Page* page) { return boardShown(page, 2); },
         "Anna Admin,Bruno Rossi,Carla Verdi,Dario Inattivo / booked on the 16th"},
        {"monthly calendar", [](PageTestContext& t) { return PageFactory::monthlyCalendarPage(*t.context, bruno()); },
         [](Page* page) {
             // The engagements have a loading flag of their own, so the page's general flag is not
             // enough for the count below.
             auto* month = static_cast<MonthlyCalendarPage*>(page);
             return !month->isLoading() && !month->isLoadingEngagements() && page->runningTasks() == 0;
         },
         [](Page* page) {
             auto* month = static_cast<MonthlyCalendarPage*>(page);
             // Adds up the lists of the days, so an engagement listed under two days counts twice.
             // The operators in the text are the active ones: 3 here, against four names in the
             // operator list.
             int engagements = 0;
             for (const QList<Engagement>& day : month->engagementsByDay())
                 engagements += int(day.size());
             return QStringLiteral("%1 operators, %2 vehicles, %3 engagements")
                 .arg(month->activeEmployees().size())
                 .arg(month->vehicles().size())
                 .arg(engagements);
         },
         "3 operators, 2 vehicles, 4 engagements"},
        {"vehicle list", [](PageTestContext& t) { return PageFactory::vehicleListPage(*t.context, administrator()); },
         [](Page* page) { return !static_cast<VehicleListPage*>(page)->isLoading() && page->runningTasks() == 0; },
         [](Page* page) { return namesOf(static_cast<VehicleListPage*>(page)->filteredVehicles()); }, "Furgone,Gru"},
        {"operator list", [](PageTestContext& t) { return PageFactory::employeeListPage(*t.context, administrator()); },
         [](Page* page) { return !static_cast<EmployeeListPage*>(page)->isLoading() && page->runningTasks() == 0; },
         [](Page* page) { return namesOf(static_cast<EmployeeListPage*>(page)->filteredEmployees()); },
         "Anna,Bruno,Carla,Dario"},
        {"calendar register",
         [](PageTestContext& t) { return PageFactory::calendarsPage(*t.context, administrator()); },
         [](Page* page) { return !static_cast<CalendarsPage*>(page)->isLoading() && page->runningTasks() == 0; },
         [](Page* page) { return static_cast<CalendarsPage*>(page)->rowNames().join(u','); },
         "Default,Cantieri,Traslochi"},
        {"holidays", [](PageTestContext& t) { return PageFactory::holidaysPage(*t.context, administrator()); },
         [](Page* page) { return !static_cast<HolidaysPage*>(page)->isLoading() && page->runningTasks() == 0; },
         [](Page* page) { return static_cast<HolidaysPage*>(page)->shownNames().join(u','); }, "Patrono"},
        {"statistics", [](PageTestContext& t) { return PageFactory::statisticsPage(*t.context, administrator()); },
         [](Page* page) {
             return !static_cast<StatisticsPage*>(page)->state().isLoading() && page->runningTasks() == 0;
         },
         [](Page* page) {
             QStringList names;
             for (const StatisticsRow& row : static_cast<StatisticsPage*>(page)->state().allData())
                 names << row.name.value_or(QString());
             return names.join(u',');
         },
         "Bruno,Carla"},
        {"company page", [](PageTestContext& t) { return PageFactory::companyPage(*t.context, administrator()); },
         [](Page* page) { return !static_cast<CompanyPage*>(page)->isLoading() && page->runningTasks() == 0; },
         [](Page* page) {
             // A page that finished loading without a company gives an empty text, which fails the
             // comparison instead of reading an empty optional.
             const std::optional<Company>& company = static_cast<CompanyPage*>(page)->company();
             return company ? company->companyName.value_or(QString()) : QString();
         },
         "Trasporti Rossi"},
        {"settings", [](PageTestContext& t) { return PageFactory::settingsPage(*t.context, administrator()); },
         [](Page* page) { return static_cast<SettingsPage*>(page)->isLoaded() && page->runningTasks() == 0; },
         [](Page* page) {
             const std::optional<Company>& company = static_cast<SettingsPage*>(page)->values().company;
             return company ? company->companyName.value_or(QString()) : QString();
         },
         "Trasporti Rossi", true},
        {"operator editor",
         [](PageTestContext& t) {
             return PageFactory::employeeEditPage(*t.context, 2, 5, 2.0, QList<Employee>(), administrator());
         },
         [](Page* page) { return !static_cast<EmployeeEditPage*>(page)->isLoading() && page->runningTasks() == 0; },
         [](Page* page) {
             const std::optional<Employee>& employee = static_cast<EmployeeEditPage*>(page)->employee();
             return employee ? employee->name.value_or(QString()) : QString();
         },
         "Bruno"},
        {"vehicle editor",
         [](PageTestContext& t) { return PageFactory::vehicleEditPage(*t.context, 20, 5, 20.0, administrator()); },
         [](Page* page) {
             // The form inside the page loads the vehicle and counts its own tasks, so both the
             // form's and the page's counters have to reach zero.
             VehicleDetailForm* form = static_cast<VehicleEditPage*>(page)->form();
             return !form->isLoading() && form->runningTasks() == 0 && page->runningTasks() == 0;
         },
         [](Page* page) {
             const std::optional<Vehicle>& vehicle = static_cast<VehicleEditPage*>(page)->form()->vehicle();
             return vehicle ? vehicle->name.value_or(QString()) : QString();
         },
         "Furgone"},
        {"engagement editor",
         [](PageTestContext& t) { return new EngagementEditPage(*t.context, administrator(), 100); },
         [](Page* page) { return EngagementEditPageTestAccess::isSettled(static_cast<EngagementEditPage*>(page)); },
         [](Page* page) {
             return EngagementEditPageTestAccess::titleField(static_cast<EngagementEditPage*>(page))->text();
         },
         "Consegna"},
    };
}

// Returns the page the case ends on, which for the login case may differ from the one it opened.
Page* showAndLoad(PageTestContext& t, const PageCase& page) {
    Page* shown = page.open(t);
    if (auto* editor = qobject_cast<EngagementEditPage*>(shown)) {
        // The engagement editor is pushed over an empty page, so the navigator has a page beneath
        // it; the other pages are shown directly. The push is handed to the context's tasks and
        // not awaited here, since this function still has to wait for the load.
        t.show(new Page(*t.context));
        auto pushed = t.navigator().push(editor);
        t.context->tasks().start(popped(std::move(pushed)));
    } else {
        t.show(shown);
    }
    // This has to come before the loaded test, which must see the successor: the page opened first
    // may no longer exist. The login case can therefore wait twice, up to 30000 each time.
    if (page.through)
        shown = page.through(t, shown);
    // A timeout only warns, and the page is returned as it stands, so the caller's comparison with
    // the expected text tells what was missing.
    if (!waitUntil([&] { return page.loaded(shown); }, 30000))
        qWarning("%s did not load", page.name);
    // Handles events still queued when the loaded test turned true, before the caller reads the
    // page.
    QCoreApplication::processEvents();
    return shown;
}

} // namespace PageLoads
