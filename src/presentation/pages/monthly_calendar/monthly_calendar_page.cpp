/*
 * Shows one employee's engagements as a month grid on a wide page and as a single day's cards on a
 * narrow one. State lives in plain members; each action or load changes them and calls _refresh,
 * which decides what is visible and refills only that view. Loads begin at the first show: company
 * resources first, then the engagements of the chosen employee, since the second step matches
 * links against the first's lists. Coroutines that touch the page check a guard after waiting,
 * because it may be gone by then, and engagement loads also carry a generation number so that only
 * the newest one writes. Signals from cells and cards arrive queued, as the refresh they cause
 * deletes their senders.
 */
#include "presentation/pages/monthly_calendar/monthly_calendar_page.h"

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/services/settings_service.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "core/utils/task_group.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/holiday_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "data/repositories/vehicle_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/url_opener.h"
#include "presentation/pages/monthly_calendar/employee_picker_dialog.h"
#include "presentation/pages/monthly_calendar/engagement_card.h"
#include "presentation/pages/page_labels.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/loader_box.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/controls/vertical_scroll_area.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>

namespace {
const QString noOperatorText = QStringLiteral("Seleziona un operatore per visualizzare il calendario.");

QColor holidayRed(bool dark) {
    return dark ? QColor::fromRgba(0xFFE57373) : QColor::fromRgba(0xFFFF5252);
}

QLabel* centredLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(16);
    label->setFont(font);
    return label;
}

// Shared by the month and day arrows; the day arrows pass an empty tip and so show none.
NeumorphicButton* stepButton(IconData icon, const QString& tip, QWidget* parent) {
    auto* button = new NeumorphicButton(icon, QString(), parent);
    button->setDepth(2);
    button->setPadding(8, 6);
    button->setIconSize(24);
    button->setLightShadow(ShadowColor::Adjusted);
    button->setToolTip(tip);
    return button;
}

// Goes through the palette and leaves the label's other colours as they were.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
} // namespace

MonthlyCalendarPage::MonthlyCalendarPage(AppContext& context, Employee employee, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)) {
    // Both days must be set before _buildScreen, whose last step is a _refresh that may read them.
    _focusedDay = context.clock().today();
    _selectedDay = _focusedDay;
    _buildScreen();
    connect(&context.theme(), &ThemeProvider::changed, this, &MonthlyCalendarPage::_themeChanged);
}

void MonthlyCalendarPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // The loads start when the page first comes on screen: a page that is made and never shown asks nothing.
    if (_started)
        return;
    // Set before the loads start, so that hiding and showing the page again does not repeat them.
    _started = true;
    run(_initializeAndLoadData());
    // Colours and holiday switches are extras: if they cannot be read, the page keeps the values
    // it has and shows no notice.
    run(_loadCustomColors(), FailureNotice::quiet());
    run(_loadHolidayPreferences(), FailureNotice::quiet());
}

MonthlyCalendarPage::~MonthlyCalendarPage() = default;

// ---- state and rules ----

QList<Engagement> MonthlyCalendarPage::_getEngagementsForDay(const QDate& day) const {
    // A restricted day answers as empty even when the map holds engagements for it, and both views
    // read through here, so neither shows them. A day without an entry gives an empty list too.
    if (_isDayRestricted(day))
        return {};
    return _engagementsByDay.value(day);
}

bool MonthlyCalendarPage::_isUserRestricted() const {
    return MonthlyCalendarRules::isUserRestricted(_employee);
}

// Takes the present time at each call, so the limit moves on while the page stays open.
bool MonthlyCalendarPage::_isDayRestricted(const QDate& day) const {
    return MonthlyCalendarRules::isDayRestricted(_employee, day, context().clock().now());
}

// Depends on two loads, the company's holidays and the switches; each of them ends in a refresh,
// so the answer on screen catches up.
bool MonthlyCalendarPage::_isHoliday(const QDate& day) const {
    return MonthlyCalendarRules::isHoliday(day, _holidays, _holidaySwitches);
}

bool MonthlyCalendarPage::_offersNextMonth() const {
    return MonthlyCalendarRules::offersNextMonth(_employee, _focusedDay, context().clock().now());
}

// The grid passes the tapped day as both arguments, so tapping a day of a neighbouring month also
// turns the grid to that month. Tapping the chosen day again does nothing and spares a rebuild.
void MonthlyCalendarPage::_onDaySelected(const QDate& selected, const QDate& focused) {
    if (selected == _selectedDay)
        return;
    _selectedDay = selected;
    _focusedDay = focused;
    _refresh();
}

// Moves only the month shown; the chosen day stays, and may then be off the grid.
void MonthlyCalendarPage::_previousMonth() {
    if (!MonthlyCalendarRules::canStepMonth(_focusedDay, -1))
        return;
    _focusedDay = MonthlyCalendarRules::stepMonth(_focusedDay, -1);
    _refresh();
}

void MonthlyCalendarPage::_nextMonth() {
    // Checked here as well as on the button, because a swipe or a wheel step comes in without
    // passing the button.
    if (!_offersNextMonth() || !MonthlyCalendarRules::canStepMonth(_focusedDay, 1))
        return;
    _focusedDay = MonthlyCalendarRules::stepMonth(_focusedDay, 1);
    _refresh();
}

// The day view moves both days together, so that widening the page opens the grid on the month of
// the day last shown.
void MonthlyCalendarPage::_previousDay() {
    _selectedDay = _selectedDay.addDays(-1);
    _focusedDay = _selectedDay;
    _refresh();
}

// For a restricted user the step stops at the first restricted day: the day stays as it was and a
// notice says why.
void MonthlyCalendarPage::_nextDay() {
    const QDate next = _selectedDay.addDays(1);
    if (_isUserRestricted() && _isDayRestricted(next)) {
        if (context().hasWindow())
            notices().show(QStringLiteral("Non puoi visualizzare giorni oltre il limite consentito."),
                           Notices::defaultColor(), std::chrono::seconds(4));
        return;
    }
    _selectedDay = next;
    _focusedDay = next;
    _refresh();
}

// ---- loads ----

QCoro::Task<> MonthlyCalendarPage::_initializeAndLoadData() {
    // Set and shown before the first wait, so the loader is visible while the reads run. An
    // earlier error is dropped at the same time.
    _isLoading = true;
    _errorMessage.reset();
    _refresh();
    auto alive = guard();
    // settle turns an exception into a value, so the failure can be shown in the page as a message
    // instead of leaving the coroutine.
    auto reading = settle(_readResources(_employee.companyId));
    Settled<Resources> read = co_await reading;
    if (!alive)
        co_return;
    if (read.failure) {
        _errorMessage = QStringLiteral("Errore nel caricamento delle risorse: ") + Page::failureText(read.failure);
        _isLoading = false;
        _refresh();
        emit stateChanged();
        co_return;
    }
    _activeEmployees = read.value->activeEmployees;
    _vehicles = read.value->vehicles;
    // A user who is not an administrator sees only their own calendar. An administrator starts
    // with nobody chosen and gets the prompt to pick someone.
    if (!MonthlyCalendarRules::isAdmin(_employee))
        _selectedEmployee = _employee;
    _holidays = read.value->holidays;
    _isLoading = false;
    _refresh();
    emit stateChanged();
    // Has to come after the employees and vehicles are in place: _store drops links whose employee
    // or vehicle it cannot find in those lists.
    if (_selectedEmployee)
        _loadEngagementsForEmployee(_selectedEmployee->id);
}

// Reads vehicles, employees, holiday switches and holidays one after another. If the page goes
// away in between, it returns what it has so far, which the caller discards after its own guard
// check.
QCoro::Task<MonthlyCalendarPage::Resources> MonthlyCalendarPage::_readResources(int companyId) {
    auto alive = guard();
    Resources read;
    auto repos = context().repositories();
    auto vehicleRepository = repos.make<VehicleRepository>();
    auto employeeRepository = repos.make<EmployeeRepository>();
    auto vehicleRead = vehicleRepository.getVehiclesByCompany(companyId);
    read.vehicles = co_await vehicleRead;
    if (!alive)
        co_return read;
    auto employeeRead = employeeRepository.getEmployeesByCompany(companyId);
    const QList<Employee> all = co_await employeeRead;
    if (!alive)
        co_return read;
    for (const Employee& each : all)
        if (each.isActive.value_or(false))
            read.activeEmployees.append(each);
    // Awaited before the holidays, so the switches are already in force when the caller publishes
    // the list. A failure here fails the whole read, unlike the quiet run in showEvent.
    auto switches = _loadHolidayPreferences();
    co_await switches;
    if (!alive)
        co_return read;
    auto holidayRepository = repos.make<HolidayRepository>();
    auto holidayRead = holidayRepository.getHolidaysByCompany(companyId);
    read.holidays = co_await holidayRead;
    co_return read;
}

// Starts the load without waiting for it; starting another while one is running is allowed, as the
// generation number sorts them out.
void MonthlyCalendarPage::_loadEngagementsForEmployee(int employeeId) {
    run(_loadEngagements(employeeId));
}

// Starts from the employee's own links and reads only the engagements they name. No value means
// that the employee has no links, which is different from a failure. After the first wait it uses
// only locals and arguments, so it needs no guard.
QCoro::Task<std::optional<MonthlyCalendarPage::EngagementReads>>
MonthlyCalendarPage::readEmployeeEngagements(int employeeId, int companyId) {
    auto repos = context().repositories();
    auto engagementRepository = repos.make<EngagementRepository>();
    auto employeeLinks = repos.make<LinkEngagementEmployeeRepository>();
    auto vehicleLinks = repos.make<LinkEngagementVehicleRepository>();
    auto linksRead = employeeLinks.getLinksByEmployee(employeeId, companyId);
    const QList<LinkEngagementEmployee> own = co_await linksRead;
    std::optional<EngagementReads> none;
    // Returns before the further reads, which would otherwise be asked for an empty list of ids.
    if (own.isEmpty())
        co_return none;
    QList<int> ids;
    for (const auto& link : own)
        ids.append(link.engagementId);
    EngagementReads reads;
    auto engagementRead = engagementRepository.getEngagementsByIds(ids, companyId);
    reads.engagements = co_await engagementRead;
    std::optional<QList<int>> narrowed = ids;
    // Asks for the links of everyone on these engagements, not just this employee's, so that the
    // cards can name the colleagues as well.
    auto employeeRead = employeeLinks.getLinksByCompany(companyId, narrowed);
    reads.employeeLinks = co_await employeeRead;
    auto vehicleRead = vehicleLinks.getLinksByCompany(companyId, narrowed);
    reads.vehicleLinks = co_await vehicleRead;
    std::optional<EngagementReads> result = std::move(reads);
    co_return result;
}

// Gives the same result by another road: it reads the whole company's engagements and links and
// filters them here. _loadEngagements turns to it when the narrower read fails for being offline.
// Like that one, it uses no member after its first wait.
QCoro::Task<MonthlyCalendarPage::EngagementReads> MonthlyCalendarPage::readCompanyEngagements(int employeeId,
                                                                                              int companyId) {
    auto repos = context().repositories();
    auto engagementRepository = repos.make<EngagementRepository>();
    auto employeeLinks = repos.make<LinkEngagementEmployeeRepository>();
    auto vehicleLinks = repos.make<LinkEngagementVehicleRepository>();
    auto engagementRead = engagementRepository.getEngagementsByCompany(companyId);
    const QList<Engagement> engagements = co_await engagementRead;
    auto employeeRead = employeeLinks.getLinksByCompany(companyId);
    const QList<LinkEngagementEmployee> employeeRows = co_await employeeRead;
    auto vehicleRead = vehicleLinks.getLinksByCompany(companyId);
    const QList<LinkEngagementVehicle> vehicleRows = co_await vehicleRead;
    // With links 7-A, 7-B and 9-B and employee A, the set holds only 7; both links of 7 are kept
    // below and that of 9 is dropped.
    QSet<int> ids;
    for (const auto& link : employeeRows)
        if (link.employeeId == employeeId)
            ids.insert(link.engagementId);
    EngagementReads reads;
    for (const auto& engagement : engagements)
        if (ids.contains(engagement.id))
            reads.engagements.append(engagement);
    for (const auto& link : employeeRows)
        if (ids.contains(link.engagementId))
            reads.employeeLinks.append(link);
    for (const auto& link : vehicleRows)
        if (ids.contains(link.engagementId))
            reads.vehicleLinks.append(link);
    co_return reads;
}

QCoro::Task<> MonthlyCalendarPage::_loadEngagements(int employeeId) {
    // Numbers this load. If load 4 is still waiting when load 5 starts, 4 finds the counter at 5
    // on its return and leaves without touching anything, so a slow answer for one employee cannot
    // overwrite the next one's.
    const int generation = ++_engagementGeneration;
    _isLoadingEngagements = true;
    // Emptied before the wait, so the former employee's engagements are not shown under the new
    // name.
    _engagementsByDay.clear();
    _engagementEmployees.clear();
    _engagementVehicles.clear();
    _refresh();
    auto alive = guard();
    // Copied into the coroutine, since both reads get it and the second one starts after a wait.
    const int companyId = _employee.companyId;
    auto reading = settle(readEmployeeEngagements(employeeId, companyId));
    Settled<std::optional<EngagementReads>> reads = co_await reading;
    // A newer load owns the maps now.
    if (!alive || generation != _engagementGeneration)
        co_return;
    if (reads.ok()) {
        // A successful read without a value means no engagements: the maps stay empty and no error
        // is shown.
        if (*reads.value)
            _store(**reads.value);
        _isLoadingEngagements = false;
        _errorMessage.reset();
        _refresh();
        emit stateChanged();
        co_return;
    }
    const QString printed = Page::failureText(reads.failure);
    // Only a failure recognised as being offline is worth the second read; any other one is
    // reported straight away.
    if (!MonthlyCalendarRules::isOfflineFailure(printed)) {
        _errorMessage = QStringLiteral("Errore nel caricamento degli interventi: ") + printed;
        _isLoadingEngagements = false;
        _refresh();
        emit stateChanged();
        co_return;
    }
    auto fallback = settle(readCompanyEngagements(employeeId, companyId));
    Settled<EngagementReads> cached = co_await fallback;
    // Checked again after the second wait, during which the page may have closed or a newer load
    // begun.
    if (!alive || generation != _engagementGeneration)
        co_return;
    if (cached.failure) {
        _errorMessage = QStringLiteral("Modellità Offline: Errore nel recupero dati locali. (") +
                        Page::failureText(cached.failure) + QLatin1Char(')');
    } else {
        // Success of the second read clears the message, so the first failure is not mentioned.
        _store(*cached.value);
        _errorMessage.reset();
    }
    _isLoadingEngagements = false;
    _refresh();
    emit stateChanged();
}

// Joins the links with the employees and vehicles already loaded, and replaces the three maps the
// views read. Links to an employee who is not active, or to an unknown vehicle, are left out,
// while the engagement itself stays.
void MonthlyCalendarPage::_store(const EngagementReads& reads) {
    QHash<int, Employee> employees;
    // Indexed by id first, so that each link costs one lookup rather than a walk through the list.
    for (const Employee& each : _activeEmployees)
        employees.insert(each.id, each);
    QHash<int, Vehicle> vehicles;
    for (const Vehicle& each : _vehicles)
        vehicles.insert(each.id, each);
    QHash<int, QList<Employee>> engagementEmployees;
    for (const auto& link : reads.employeeLinks)
        if (employees.contains(link.employeeId))
            engagementEmployees[link.engagementId].append(employees.value(link.employeeId));
    QHash<int, QList<Vehicle>> engagementVehicles;
    for (const auto& link : reads.vehicleLinks)
        if (vehicles.contains(link.vehicleId))
            engagementVehicles[link.engagementId].append(vehicles.value(link.vehicleId));
    // The new maps are finished in locals and then moved in, with no wait between, so no refresh
    // sees a half-filled set.
    _engagementEmployees = std::move(engagementEmployees);
    _engagementVehicles = std::move(engagementVehicles);
    _engagementsByDay = MonthlyCalendarRules::spreadByDay(reads.engagements);
}

// Also awaited by _readResources. A read that fails leaves the present switches in place, because
// they are assigned only after it succeeds.
QCoro::Task<> MonthlyCalendarPage::_loadHolidayPreferences() {
    auto alive = guard();
    auto read = HolidaySwitches::read();
    const HolidaySwitches switches = co_await read;
    if (!alive)
        co_return;
    _holidaySwitches = switches;
    _refresh();
}

// The fallback stands in for a missing key only; a stored text goes to hexToColor whatever it
// holds.
QColor MonthlyCalendarPage::_getColorFromPrefs(const PreferencesStore& store, const QString& key,
                                               const QColor& fallback) const {
    if (!store.contains(key))
        return fallback;
    return MonthlyCalendarRules::hexToColor(store.getString(key));
}

// Works in two steps: the calendar colours are read and shown at once, then the forced dark text
// and the cancel colour follow after a wait.
QCoro::Task<> MonthlyCalendarPage::_loadCustomColors() {
    auto alive = guard();
    const PreferencesStore& store = context().preferences();
    const bool dark = context().theme().isDark();
    // Preferences are kept per theme: in the dark theme the base defaultTodayColor becomes the key
    // defaultTodayColor_dark, with 0xFF4F4723 when nothing is stored. The suffix is fixed here, so
    // the cancel colour read after the wait belongs to the same theme.
    const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    auto read = [&](const char* base, QRgb light, QRgb darkDefault) {
        return _getColorFromPrefs(store, QLatin1String(base) + suffix, QColor::fromRgba(dark ? darkDefault : light));
    };
    MonthCalendarColors colors;
    colors.holiday = read("defaultHolidayColor", 0xFFFFEBEE, 0xFF4A1F1F);
    colors.today = read("defaultTodayColor", 0xFFFFFDE7, 0xFF4F4723);
    colors.normalRow = read("defaultNormalRowColor", 0xFFFAFAFA, 0xFF1E1E1E);
    colors.alternateRow = read("defaultAlternateRowColor", 0xFFF5F5F5, 0xFF2C2C2C);
    colors.gridLine = read("defaultGridLineColor", 0xFFE0E0E0, 0xFF424242);
    // Assigned as a whole, so a refresh does not mix old and new colours.
    _colors = colors;
    _refresh();
    auto forceRead = SettingsService::getForceDarkText();
    const bool force = co_await forceRead;
    if (!alive)
        co_return;
    const QString cancelKey = QStringLiteral("btnTextColorCancel") + suffix;
    const QColor cancel = _getColorFromPrefs(context().preferences(), cancelKey, QColor::fromRgba(0xFF6E6E6E));
    _forceDarkText = force;
    _cancelButtonColor = cancel;
    _refresh();
}

// The stored colours differ by theme and have to be read again. The refresh at the end of these
// loads also renews the label and button colours, which are set from the theme at that moment.
void MonthlyCalendarPage::_themeChanged() {
    run(_loadCustomColors(), FailureNotice::quiet());
    run(_loadHolidayPreferences(), FailureNotice::quiet());
}

// ---- actions ----

void MonthlyCalendarPage::_showEmployeePicker() {
    // The field's signals are connected for all users, so this is where the picker is refused to
    // those who are not administrators.
    if (!MonthlyCalendarRules::isAdmin(_employee))
        return;
    run(_pickEmployee());
}

// Opens the dialog with the present choice marked and waits for the answer. No answer, or the same
// employee again, changes nothing and loads nothing.
QCoro::Task<> MonthlyCalendarPage::_pickEmployee() {
    auto alive = guard();
    std::optional<int> selectedId;
    if (_selectedEmployee)
        selectedId = _selectedEmployee->id;
    QWidget* host = window();
    auto* dialog = new EmployeePickerDialog(_activeEmployees, selectedId, _cancelButtonColor, host->height(), host);
    auto shown = dialog->showAsync();
    const std::optional<Employee> chosen = co_await shown;
    if (!alive || !chosen)
        co_return;
    if (_selectedEmployee && _selectedEmployee->id == chosen->id)
        co_return;
    _selectedEmployee = *chosen;
    // Shows the new name straight away; the load that follows refreshes again once its flags are
    // set.
    _refresh();
    _loadEngagementsForEmployee(chosen->id);
}

void MonthlyCalendarPage::_openEditor(int engagementId) {
    run(_editEngagement(engagementId));
}

// Reloads only after a save. It takes the employee chosen at that moment, which need not be the
// one chosen when the editor opened.
QCoro::Task<> MonthlyCalendarPage::_editEngagement(int engagementId) {
    auto alive = guard();
    std::optional<int> id = engagementId;
    auto edited = PageFactory::editEngagement(context(), _employee, id);
    const bool saved = co_await edited;
    if (alive && saved && _selectedEmployee)
        _loadEngagementsForEmployee(_selectedEmployee->id);
}

// A refused link and one that the system fails to open end in the same notice. Text without a
// scheme, such as a bare place name, is refused too.
void MonthlyCalendarPage::_openMapLink(const QString& link) {
    // Only web addresses leave the app; a file path or any other scheme is refused like an unreadable link.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    // Lower-cased before comparing, so the case in which the scheme was typed does not matter.
    const QString scheme = url.scheme().toLower();
    const bool web =
        url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
    if (web && context().urlOpener().open(url))
        return;
    if (context().hasWindow())
        notices().show(QStringLiteral("Impossibile aprire il link della mappa: ") + link);
}

// The number is set as the path of the URL and not parsed as part of a text. If no application
// takes it, the notice repeats the number, so the user can dial it by hand.
void MonthlyCalendarPage::_makePhoneCall(const QString& number) {
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(number);
    if (url.isValid() && context().urlOpener().open(url))
        return;
    if (context().hasWindow())
        notices().show(QStringLiteral("Impossibile avviare la chiamata a ") + number);
}

// ---- screen ----

bool MonthlyCalendarPage::showsMonthGrid() const {
    // Asks isHidden and not isVisible, which would also be false while the page itself is off
    // screen. The null test covers the time before the screen is built.
    return _gridScroll && !_gridScroll->isHidden();
}

bool MonthlyCalendarPage::showsSingleDay() const {
    return _dayView && !_dayView->isHidden();
}

// Builds everything once: the loader, the message, the month grid and the day view share one
// column, and _refresh shows the one that applies. Later changes only fill or hide these widgets.
void MonthlyCalendarPage::_buildScreen() {
    auto* body = new BaseColorWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    _employeeField = new NeumorphicInputField(QStringLiteral("Seleziona un operatore"), Icons::person_outline, body);
    _employeeField->setReadOnly(true);
    _employeeField->setSuffixIconData(Icons::arrow_drop_down);
    // The drop-down arrow is active for administrators only, in step with the check in
    // _showEmployeePicker.
    _employeeField->setSuffixActive(MonthlyCalendarRules::isAdmin(_employee));
    connect(_employeeField, &NeumorphicInputField::tapped, this, &MonthlyCalendarPage::_showEmployeePicker);
    connect(_employeeField, &NeumorphicInputField::suffixPressed, this, &MonthlyCalendarPage::_showEmployeePicker);
    column->addWidget(_employeeField);

    _loader = new NeumorphicCircularLoader(40, body);
    column->addWidget(_loader, 1, Qt::AlignCenter);
    _message = centredLabel(body);
    column->addWidget(_message, 1);

    // The month grid, in a scroll view whose bar always shows.
    _gridScroll = new VerticalScrollArea(body);
    _gridScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* gridHost = new BaseColorWidget;
    auto* gridColumn = new QVBoxLayout(gridHost);
    gridColumn->setContentsMargins(0, 0, 4, 0);
    // Stands above the panel and takes its place while engagements load, so the employee field
    // stays usable meanwhile.
    _gridLoaderBox = new LoaderBox(gridHost);
    gridColumn->addWidget(_gridLoaderBox);
    auto* panel = new NeumorphicContainer(gridHost);
    panel->setDepth(2);
    panel->setLightShadow(ShadowColor::Adjusted);
    panel->setPadding(8);
    _calendarPanel = panel;
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->addStretch(1);
    _previousMonthButton = stepButton(Icons::chevron_left, QStringLiteral("Mese precedente"), panel);
    _monthTitle = PageLabels::boldLabel(QString(), 18, panel);
    _monthTitle->setAlignment(Qt::AlignCenter);
    // Titles narrower than this keep the same width, so the arrows beside them do not shift from
    // month to month.
    _monthTitle->setMinimumWidth(200);
    _nextMonthButton = stepButton(Icons::chevron_right, QStringLiteral("Mese successivo"), panel);
    header->addWidget(_previousMonthButton);
    header->addWidget(_monthTitle);
    header->addWidget(_nextMonthButton);
    header->addStretch(1);
    panelColumn->addLayout(header);
    _grid = new MonthCalendarGrid(context().theme(), panel);
    panelColumn->addWidget(_grid);
    gridColumn->addWidget(panel);
    gridColumn->addStretch(1);
    _gridScroll->setWidget(gridHost);
    column->addWidget(_gridScroll, 1);
    connect(_previousMonthButton, &QAbstractButton::clicked, this, &MonthlyCalendarPage::_previousMonth);
    connect(_nextMonthButton, &QAbstractButton::clicked, this, &MonthlyCalendarPage::_nextMonth);
    // Queued: the grid rebuilds its cells, the sender among them.
    connect(
        _grid, &MonthCalendarGrid::dayTapped, this, [this](const QDate& day) { _onDaySelected(day, day); },
        Qt::QueuedConnection);
    connect(
        _grid, &MonthCalendarGrid::monthSwiped, this,
        [this](int months) { months < 0 ? _previousMonth() : _nextMonth(); }, Qt::QueuedConnection);
    connect(_grid, &MonthCalendarGrid::engagementTapped, this, &MonthlyCalendarPage::_openEditor, Qt::QueuedConnection);

    // The single-day view.
    _dayView = new QWidget(body);
    auto* dayColumn = new QVBoxLayout(_dayView);
    dayColumn->setContentsMargins(0, 0, 0, 0);
    auto* dayHeader = new QHBoxLayout();
    _dayBack = stepButton(Icons::arrow_back, QString(), _dayView);
    _dayForward = stepButton(Icons::arrow_forward, QString(), _dayView);
    _dayTitle = PageLabels::boldLabel(QString(), 22, _dayView);
    _dayTitle->setAlignment(Qt::AlignCenter);
    dayHeader->addWidget(_dayBack);
    dayHeader->addStretch(1);
    dayHeader->addWidget(_dayTitle);
    dayHeader->addStretch(1);
    dayHeader->addWidget(_dayForward);
    dayColumn->addLayout(dayHeader);
    _dayLoaderBox = new LoaderBox(_dayView);
    dayColumn->addWidget(_dayLoaderBox, 1);
    _dayEmpty = centredLabel(_dayView);
    dayColumn->addWidget(_dayEmpty, 1);
    _dayList = new VerticalScrollArea(_dayView);
    auto* listHost = new BaseColorWidget;
    _dayListLayout = new QVBoxLayout(listHost);
    _dayListLayout->setContentsMargins(0, 0, 0, 0);
    _dayListLayout->setSpacing(4);
    // This stretch stays the last item and holds the cards at the top; _refreshDay inserts in
    // front of it.
    _dayListLayout->addStretch(1);
    _dayList->setWidget(listHost);
    dayColumn->addWidget(_dayList, 1);
    column->addWidget(_dayView, 1);
    connect(_dayBack, &QAbstractButton::clicked, this, &MonthlyCalendarPage::_previousDay);
    connect(_dayForward, &QAbstractButton::clicked, this, &MonthlyCalendarPage::_nextDay);

    _scaffold =
        new MainScaffold(context(), _employee, body, QStringLiteral("Calendario Mensile"), Icons::calendar_month, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);
    // Must stay last: _refresh only tests _employeeField, and would otherwise use widgets not yet
    // made.
    _refresh();
}

void MonthlyCalendarPage::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    const bool wide = width() >= wideFrom;
    // Refreshes only when the width crosses the limit between the two views, not at each step of a
    // resize, which would rebuild all cells. Under the loader or a message there is no view to
    // swap.
    if (_selectedEmployee && !_isLoading && !_errorMessage && wide != showsMonthGrid())
        _refresh();
}

// The one place that decides what is on screen: the loader, else a message, else the view that
// fits the width. It may be called at any time, also before the screen exists, when it does
// nothing.
void MonthlyCalendarPage::_refresh() {
    if (!_employeeField)
        return;
    _employeeField->setText(_selectedEmployee ? EmployeePickerDialog::fullName(*_selectedEmployee)
                                              : QStringLiteral("Scegli operatore"));
    _loader->setVisible(_isLoading);
    const bool showMessage = !_isLoading && (_errorMessage || !_selectedEmployee);
    _message->setVisible(showMessage);
    // An error comes before the prompt to choose an operator when both apply.
    if (showMessage)
        _message->setText(_errorMessage ? *_errorMessage : noOperatorText);
    const bool content = !_isLoading && !showMessage;
    const bool wide = width() >= wideFrom;
    _gridScroll->setVisible(content && wide);
    _dayView->setVisible(content && !wide);
    // The hidden view is left as it is and may be out of date; crossing the width limit comes back
    // through here and fills it.
    if (content && wide)
        _refreshGrid();
    else if (content)
        _refreshDay();
}

void MonthlyCalendarPage::_refreshGrid() {
    _gridLoaderBox->setVisible(_isLoadingEngagements);
    _calendarPanel->setVisible(!_isLoadingEngagements);
    // The grid keeps its old cells behind the loader, as the refresh at the end of the load
    // rebuilds them anyway.
    if (_isLoadingEngagements)
        return;
    _monthTitle->setText(MonthlyCalendarRules::monthTitle(_focusedDay));
    setTextColor(_monthTitle, NeumorphicConstants::getTextColor());
    _previousMonthButton->setEnabled(MonthlyCalendarRules::canStepMonth(_focusedDay, -1));
    // Two different limits: the arrow disappears when this user is not offered the next month, and
    // is only greyed when the calendar itself ends.
    _nextMonthButton->setVisible(_offersNextMonth());
    _nextMonthButton->setEnabled(MonthlyCalendarRules::canStepMonth(_focusedDay, 1));
    for (auto* button : {_previousMonthButton, _nextMonthButton})
        button->setContentColor(button->isEnabled() ? NeumorphicConstants::getTextColor()
                                                    : NeumorphicConstants::getSubtitleColor());
    MonthCalendarGrid::Content content;
    content.focused = _focusedDay;
    content.selected = _selectedDay;
    content.today = context().clock().today();
    // These callbacks capture the page and are kept by the grid, which is one of its descendants.
    // They are called during setContent, so they answer from the state of this refresh.
    content.enabled = [this](const QDate& day) { return !_isDayRestricted(day); };
    content.holiday = [this](const QDate& day) { return _isHoliday(day); };
    content.engagements = [this](const QDate& day) { return _getEngagementsForDay(day); };
    content.colors = _colors;
    content.forceDarkText = _forceDarkText;
    _grid->setContent(std::move(content));
}

// Deletes the old cards and makes new ones for the chosen day. The title and its colour are set
// before the loading check, so stepping through days shows the right date while engagements are
// still on their way.
void MonthlyCalendarPage::_refreshDay() {
    _dayLoaderBox->setVisible(_isLoadingEngagements);
    // A card cannot be the direct caller here, as its signals are queued; otherwise it would be
    // deleted while still sending.
    qDeleteAll(_cards);
    _cards.clear();
    const bool dark = context().theme().isDark();
    _dayTitle->setText(MonthlyCalendarRules::dayTitle(_selectedDay));
    setTextColor(_dayTitle, _isHoliday(_selectedDay) ? holidayRed(dark) : NeumorphicConstants::getTextColor());
    for (auto* button : {_dayBack, _dayForward})
        button->setContentColor(NeumorphicConstants::getTextColor());
    if (_isLoadingEngagements) {
        _dayEmpty->hide();
        _dayList->hide();
        return;
    }
    const QList<Engagement> engagements = _getEngagementsForDay(_selectedDay);
    // The empty notice and the list exclude each other, as both have the stretch of the column.
    _dayEmpty->setVisible(engagements.isEmpty());
    _dayList->setVisible(!engagements.isEmpty());
    if (engagements.isEmpty()) {
        _dayEmpty->setText(QStringLiteral("Nessun intervento per il ") +
                           _selectedDay.toString(QStringLiteral("dd/MM/yyyy")));
        setTextColor(_dayEmpty, NeumorphicConstants::getTextColor());
        return;
    }
    QWidget* host = _dayList->widget();
    for (const Engagement& engagement : engagements) {
        // An engagement without known employees or vehicles gets empty lists, since value()
        // answers with a default for a missing id.
        auto* card = new EngagementCard(engagement, _engagementEmployees.value(engagement.id),
                                        _engagementVehicles.value(engagement.id), _forceDarkText, host);
        connect(card, &EngagementCard::tapped, this, &MonthlyCalendarPage::_openEditor, Qt::QueuedConnection);
        connect(card, &EngagementCard::phoneRequested, this, &MonthlyCalendarPage::_makePhoneCall,
                Qt::QueuedConnection);
        connect(card, &EngagementCard::mapRequested, this, &MonthlyCalendarPage::_openMapLink, Qt::QueuedConnection);
        // The place just before the closing stretch: with two cards and the stretch the count is
        // 3, so the third card goes in at 2 and the order of the list is kept.
        _dayListLayout->insertWidget(_dayListLayout->count() - 1, card);
        _cards.append(card);
    }
}
