/*
 * Holds the state behind a planning board of vehicles or operators: it reads the resources and a
 * window of days, places the engagements into cells and tells the view through signals what
 * changed. Full loads, background refreshes and paging steps are coroutines that can overlap, so
 * each checks a guard after its awaits before it touches a member. Two marks settle who wins:
 * _generation, raised by full loads, paging steps and moves, makes an older refresh drop its
 * result, and a Request taken at the start shows whether filters or window moved on. Resources are
 * set before the cells, and day entries are built before the widths and backgrounds that depend on
 * them.
 */
#include "presentation/pages/boards/board_state.h"

#include "presentation/pages/boards/board_reads.h"

#include "core/api/app_exception.h"
#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "core/services/preferences_store.h"
#include "core/services/settings_service.h"
#include "core/utils/background_work.h"
#include "core/utils/clock.h"
#include "core/utils/task_group.h"
#include "core/utils/visible_text.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/holiday_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/pages/holidays/holiday_switches.h"

#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QtGlobal>

#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

// A task nobody waits for; a failure that reaches here is printed, never lost in silence.
QCoro::Task<> printingFailure(QCoro::Task<> running) {
    try {
        // The task was taken by value, so this coroutine's frame owns it until it ends; a
        // reference would dangle once the starter returned.
        co_await running;
    } catch (...) {
        qWarning().noquote() << AppException::describe(std::current_exception());
    }
}

const QString kSkipped = QStringLiteral("CALENDAR_PAGE: _loadData saltato, fetch già in corso.");

// Up to this many engagements a load places its cards on the UI thread.
constexpr qsizetype kCardsPlacedHere = 2000;

// The placing of a load's cards: the engagements go over whole, to be moved into their cells; the links as a shared
// copy that neither side changes.
std::function<CellMap()> placing(QList<Engagement>&& window, const QList<BoardLink>& links) {
    // std::function needs a copyable callable, so the list sits behind a shared pointer and copies
    // of the closure share it. The call empties that list, so the result is meant to be run once.
    const auto engagements = std::make_shared<QList<Engagement>>(std::move(window));
    return [engagements, links] {
        CellMap cells;
        cells.merge(std::move(*engagements), links);
        // What the moves left of the list is freed on the release thread, not on the one that waits for the cells.
        BackgroundWork::release(std::exchange(*engagements, {}));
        // Sorting comes once, after the whole merge.
        cells.sortCells();
        return cells;
    };
}

} // namespace

// Sets up the timers and connections but starts no read and no timer; initState does that. The
// timers are children of this object, and the connections have it as context, so none of them
// fires after it is gone.
BoardState::BoardState(BoardKind kind, AppContext& context, Employee user, QObject* parent)
    : QObject(parent), _kind(kind), _context(&context), _user(std::move(user)) {
    _autoRefreshTimer = new QTimer(this);
    _autoRefreshTimer->setInterval(autoRefreshSeconds * 1000);
    connect(_autoRefreshTimer, &QTimer::timeout, this, &BoardState::_onAutoRefreshTick);
    _highlightTimer = new QTimer(this);
    // One shot per highlight: when it runs out, the index goes back to -1, which stands for no
    // highlighted entry.
    _highlightTimer->setSingleShot(true);
    _highlightTimer->setInterval(highlightMs);
    connect(_highlightTimer, &QTimer::timeout, this, [this] {
        _highlightedIndex = -1;
        emit appearanceChanged();
    });
    // Being offline forbids dragging, so a change of connection has to reach the view even though
    // no data changed.
    connect(&context.connectivity(), &ConnectivityService::offlineStream, this, [this] { emit appearanceChanged(); });
    // The colours are read for a dark or a light theme, so a theme change needs a new read and not
    // just a repaint.
    connect(&context.theme(), &ThemeProvider::changed, this, [this] { _startDetached(_loadCustomColors()); });
}

BoardState::~BoardState() {
    // A closing board's cards go the way a reloaded board's old ones go: off the UI thread.
    BackgroundWork::release(std::move(_engagementsByCell));
}

// Runs work that no caller awaits. The wrapper goes around the task before the context takes it,
// so an exception ends as a printed line.
void BoardState::_startDetached(QCoro::Task<> task) {
    // The context's tasks end before its services go, whether or not this state is still there.
    _context->tasks().start(printingFailure(std::move(task)));
}

// Starts the board once; a second call does nothing, so the timer is not restarted and no second
// load begins.
void BoardState::initState() {
    if (_started)
        return;
    _started = true;
    _startDetached(_loadCustomColors());
    _startDetached(_loadHolidayPreferences());
    // Filters and data are one task because the load builds its query from the filters; started
    // side by side, the first load could ask with the defaults.
    _startDetached(_loadFiltersAndThenData());
    _startAutoRefreshTimer();
}

QDate BoardState::today() const {
    return _context->clock().today();
}

bool BoardState::isDarkTheme() const {
    return _context->theme().isDark();
}

bool BoardState::isOffline() const {
    return _context->connectivity().isOffline();
}

// Needs both the user's setting and a connection; the setting itself is kept while offline, so
// dragging returns with the connection.
bool BoardState::canDrag() const {
    return _dragAndDropEnabled && !isOffline();
}

// Gives null for an index out of range. The pointer goes into the board's own list, so it must not
// be kept past the next change of resources.
const Vehicle* BoardState::vehicleAt(int index) const {
    return index >= 0 && index < _vehicles.size() ? &_vehicles[index] : nullptr;
}

const Employee* BoardState::employeeAt(int index) const {
    return index >= 0 && index < _employees.size() ? &_employees[index] : nullptr;
}

// The choice is kept per board kind, user and company: user 7 of company 3 gets a key ending in
// "7_3".
QString BoardState::calendarFilterKey() const {
    const QString prefix = _kind == BoardKind::vehicle ? QStringLiteral("vehicle_calendar_selectedCalendarId_")
                                                       : QStringLiteral("employee_calendar_selectedCalendarId_");
    return prefix + QString::number(_user.id) + u'_' + QString::number(_user.companyId);
}

QString BoardState::activeFilterKey() const {
    const QString prefix = _kind == BoardKind::vehicle ? QStringLiteral("vehicle_calendar_showOnlyActive_")
                                                       : QStringLiteral("employee_calendar_showOnlyActive_");
    return prefix + QString::number(_user.id) + u'_' + QString::number(_user.companyId);
}

// Unlike the filter keys this one carries no user or company, so the widths are shared by all who
// use the same preferences.
QString BoardState::columnWidthsKey() const {
    return _kind == BoardKind::vehicle ? QStringLiteral("vehicle_calendar_column_widths")
                                       : QStringLiteral("employee_calendar_column_widths");
}

// Writes the shortest text that reads back as the same double, and marks whole numbers as
// decimals: 120 becomes "120.0" and 87.5 stays "87.5". Text with an exponent, infinity and NaN
// gets no suffix.
QString BoardState::widthText(double width) {
    QString text = QString::number(width, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && std::isfinite(width))
        text += QStringLiteral(".0");
    return text;
}

// Text that is no number, is not finite or lies below the minimum gives the default width. A width
// that is too small is thus replaced, not raised to the minimum.
double BoardState::widthFromText(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < BoardLayout::minimumColumnWidth)
        return BoardLayout::defaultColumnWidth;
    return value;
}

// Saved widths belong to positions, so they are used only when their number equals the columns
// asked for. With 5 saved and 6 columns, all six get the default, since it is unknown which column
// is new.
QList<double> BoardState::_widthsFor(int count) const {
    QList<double> widths(count, BoardLayout::defaultColumnWidth);
    const QString key = columnWidthsKey();
    const PreferencesStore& preferences = _context->preferences();
    if (preferences.kindOf(key) != PreferencesStore::Kind::StringList)
        return widths;
    // The check of the kind above ensures that a string list is stored here, so the optional can
    // be dereferenced.
    const QStringList saved = *preferences.getStringList(key);
    if (saved.size() != count)
        return widths;
    for (int i = 0; i < count; ++i)
        widths[i] = widthFromText(saved[i]);
    return widths;
}

// Keeps the full records and builds the display list in the same order, so one index serves both.
// The last flag is set only for a vehicle known to be inactive; an unknown state does not set it.
void BoardState::_setResources(const QList<Vehicle>& vehicles) {
    _vehicles = vehicles;
    _resources.clear();
    _resources.reserve(vehicles.size());
    for (const Vehicle& vehicle : vehicles)
        _resources << BoardResource{
            vehicle.id, vehicle.name ? VisibleText::of(*vehicle.name) : QStringLiteral("Veicolo Sconosciuto"),
            vehicle.isActive.has_value() && !*vehicle.isActive};
}

// Works as the vehicles' overload does, with first name and surname joined by a line break; a
// missing one counts as empty text before VisibleText handles the whole.
void BoardState::_setResources(const QList<Employee>& employees) {
    _employees = employees;
    _resources.clear();
    _resources.reserve(employees.size());
    for (const Employee& employee : employees)
        _resources << BoardResource{
            employee.id,
            VisibleText::of(employee.name.value_or(QString()) + u'\n' + employee.surname.value_or(QString())),
            employee.isActive.has_value() && !*employee.isActive};
}

// The type of the empty list picks the overload, so the records and the display list of this
// board's kind are emptied together.
void BoardState::_clearResources() {
    if (_kind == BoardKind::vehicle)
        _setResources(QList<Vehicle>{});
    else
        _setResources(QList<Employee>{});
}

// Shows data that is already at hand, without a read and wholly on the calling thread. The vehicle
// board has one column per vehicle, hence the explicit count.
void BoardState::applyLoad(const QList<Vehicle>& vehicles, const QList<Engagement>& engagements,
                           const QList<BoardLink>& links, const QList<Holiday>& holidays) {
    _setResources(vehicles);
    _applyLoad(engagements, links, holidays, int(vehicles.size()));
}

void BoardState::applyLoad(const QList<Employee>& employees, const QList<Engagement>& engagements,
                           const QList<BoardLink>& links, const QList<Holiday>& holidays) {
    _setResources(employees);
    // The operator board's columns are its days.
    _applyLoad(engagements, links, holidays, std::nullopt);
}

// Expects the resources to be set already; the cells are built aside and then stored the way a
// full load stores them.
void BoardState::_applyLoad(const QList<Engagement>& engagements, const QList<BoardLink>& links,
                            const QList<Holiday>& holidays, std::optional<int> columns) {
    CellMap cells;
    cells.merge(engagements, links);
    cells.sortCells();
    _applyCells(std::move(cells), holidays, columns);
}

// The common end of both ways of loading. No column count means one column per day entry,
// separators included, so the entries must be built before the widths are looked up. The signals
// go out last, when rows, widths, cells and backgrounds agree.
void BoardState::_applyCells(CellMap cells, const QList<Holiday>& holidays, std::optional<int> columns) {
    _calendarRows = DayWindow::entries(today(), _daysBack, _daysForward);
    _columnWidths = _widthsFor(columns.value_or(int(_calendarRows.size())));
    // The new cells are in place before the old map is handed over, so the board holds a complete
    // map throughout.
    BackgroundWork::release(std::exchange(_engagementsByCell, std::move(cells)));
    _holidayRule.setHolidays(holidays);
    _rebuildBackgrounds();
    _isLoading = false;
    emit layoutChanged();
    emit changed();
}

// Backgrounds are derived from the entries, today's date, the holiday rule and the colours, so a
// change to one of these must be followed by this call. It emits nothing; the callers do.
void BoardState::_rebuildBackgrounds() {
    _rowBackgrounds = _holidayRule.calculateRowBackgrounds(_calendarRows, today(), _colors);
}

void BoardState::_prepareCalendarRows() {
    _calendarRows = DayWindow::entries(today(), _daysBack, _daysForward);
    _rebuildBackgrounds();
}

void BoardState::_showNoResourcesMessage() {
    emit notice(_kind == BoardKind::vehicle ? QStringLiteral("Nessun veicolo associato a questo calendario.")
                                            : QStringLiteral("Nessun operatore associato a questo calendario."),
                NoticeKind::floating);
}

// What a read depends on and what can change during its awaits. Reads keep a copy and compare it
// with a new one before they store.
BoardState::Request BoardState::_currentRequest() const {
    return Request{_selectedCalendarId, _showOnlyActive, _daysBack, _daysForward};
}

// Filters and day counts come from the request and not from the members, so the query matches what
// is compared later even if the members move on.
BoardQuery BoardState::_queryFor(const Request& asked) const {
    BoardQuery query;
    query.companyId = _user.companyId;
    query.calendarId = asked.calendarId;
    query.onlyActive = asked.showOnlyActive;
    query.start = DayWindow::start(today(), asked.daysBack);
    query.end = DayWindow::end(today(), asked.daysBack, asked.daysForward);
    query.connectivity = &_context->connectivity();
    return query;
}

// Works in two steps: the colours are read and announced before the first await, and the forced
// dark text follows with a signal of its own. The view therefore need not wait for the setting to
// get its colours.
QCoro::Task<> BoardState::_loadCustomColors() {
    auto self = _context->guard(this);
    _colors = BoardColors::read(_context->preferences(), isDarkTheme(), _kind);
    _rebuildBackgrounds();
    emit appearanceChanged();
    auto darkTask = SettingsService::getForceDarkText();
    const bool forceDark = co_await darkTask;
    if (!self)
        co_return;
    _forceDarkText = forceDark;
    emit appearanceChanged();
}

// The switches change only how days are painted, so the backgrounds are rebuilt and no data is
// read again.
QCoro::Task<> BoardState::_loadHolidayPreferences() {
    auto self = _context->guard(this);
    auto read = HolidaySwitches::read();
    const HolidaySwitches switches = co_await read;
    if (!self)
        co_return;
    _holidayRule.showSaturday = switches.saturday;
    _holidayRule.showSunday = switches.sunday;
    _holidayRule.showEaster = switches.easter;
    _rebuildBackgrounds();
    emit appearanceChanged();
}

QCoro::Task<> BoardState::_loadFiltersAndThenData() {
    auto self = _context->guard(this);
    const PreferencesStore& preferences = _context->preferences();
    const int calendarId = int(preferences.getInt(calendarFilterKey()).value_or(0));
    const bool onlyActive = preferences.getBool(activeFilterKey()).value_or(false);
    auto dragTask = SettingsService::getDragAndDropEnabled();
    const bool dragEnabled = co_await dragTask;
    if (!self)
        co_return;
    auto scrollbarTask = SettingsService::getAlwaysShowScrollbars();
    const bool scrollbars = co_await scrollbarTask;
    if (!self)
        co_return;
    // The values were gathered in locals and are stored together after the last await, so no load
    // can see a new calendar with an old active filter from here.
    _selectedCalendarId = calendarId;
    _showOnlyActive = onlyActive;
    _dragAndDropEnabled = dragEnabled;
    _alwaysShowScrollbars = scrollbars;
    emit changed();
    emit appearanceChanged();
    auto load = loadData();
    co_await load;
}

// The drawer closes even when the same value was picked. Otherwise the new value must be stored
// before the load starts, because the load takes its request from the members right away.
void BoardState::_applyFilter(bool changedValue, const std::function<void()>& store) {
    emit closeEndDrawer();
    if (!changedValue)
        return;
    store();
    emit changed();
    _startDetached(loadData());
}

// Nothing is awaited here: the load is started detached, so the returned task is finished before
// the new data is in.
QCoro::Task<> BoardState::changeCalendarFilter(int calendarId) {
    _applyFilter(calendarId != _selectedCalendarId, [this, calendarId] {
        _context->preferences().setInt(calendarFilterKey(), calendarId);
        _selectedCalendarId = calendarId;
    });
    co_return;
}

// Follows the same path as the calendar filter: preference and member change together, then a load
// starts.
QCoro::Task<> BoardState::changeActiveFilter(bool showOnlyActive) {
    _applyFilter(showOnlyActive != _showOnlyActive, [this, showOnlyActive] {
        _context->preferences().setBool(activeFilterKey(), showOnlyActive);
        _showOnlyActive = showOnlyActive;
    });
    co_return;
}

QCoro::Task<> BoardState::loadData() {
    // A second call is dropped, yet its new filter is not lost. If the running pass asked for
    // calendar 2 and the user picked 5, the comparison in _readAndStore finds the difference and
    // the loop below runs again for 5.
    if (_isFetching) {
        if (_kind == BoardKind::vehicle)
            qInfo().noquote() << kSkipped;
        co_return;
    }
    auto self = _context->guard(this);
    _isFetching = true;
    // The place is noted before the view hears of the loading, and _readAndStore restores it once
    // the new cells are stored. Without an attached scroller, offsets saved earlier stay.
    if (_scroller && _scroller->isAttached()) {
        const QPointF offset = _scroller->scrollOffset();
        _savedVerticalOffset = offset.y();
        _savedHorizontalOffset = offset.x();
    }
    _isLoading = true;
    _errorMessage.reset();
    emit changed();
    // A load whose filters or window changed while it ran stores nothing and runs again for the new ones.
    for (;;) {
        // Taken anew in each round, so a repeated pass asks for the current filters and window.
        const Request asked = _currentRequest();
        auto pass = _runFullLoad(asked);
        const bool stale = co_await pass;
        if (!self)
            co_return;
        if (!stale)
            break;
    }
    // Cleared after the last round and not between rounds; otherwise another load could slip in
    // while this one repeats.
    _isFetching = false;
    emit loadEnded();
}

// Turns a failed pass into the error message. It returns true only for a stale pass; a failure
// returns false and so ends the loop instead of repeating the failing read.
QCoro::Task<bool> BoardState::_runFullLoad(Request asked) {
    auto self = _context->guard(this);
    auto passTask = settle(_readAndStore(asked));
    const Settled<bool> pass = co_await passTask;
    if (!self)
        co_return false;
    if (pass.ok())
        co_return *pass.value;
    const QString printed = AppException::describe(pass.failure);
    if (_kind == BoardKind::vehicle) {
        qWarning().noquote() << "--- ERRORE CARICAMENTO DATI CALENDARIO ---";
        qWarning().noquote() << printed;
        qWarning().noquote() << "-----------------------------------------";
    } else {
        qWarning().noquote() << "Errore caricamento calendario operatori: " + printed;
    }
    // Failures of the reads are thrown before anything is stored, so the cells from an earlier
    // load are still there behind the message.
    _errorMessage = QStringLiteral("Errore nel caricamento dei dati: ") + printed;
    _isLoading = false;
    emit changed();
    co_return false;
}

// One pass of a full load. It returns true when the request was overtaken, in which case no data
// is stored, and throws when a read it needs failed.
QCoro::Task<bool> BoardState::_readAndStore(Request asked) {
    auto self = _context->guard(this);
    const bool vehicle = _kind == BoardKind::vehicle;
    // From here on a background refresh that began earlier finds another generation and drops its
    // older result.
    ++_generation;
    bool stale = false;
    AppContext& context = *_context;
    const int companyId = _user.companyId;
    auto repos = context.repositories();
    auto companyRepository = repos.make<CompanyRepository>();
    auto holidayRepository = repos.make<HolidayRepository>();
    if (vehicle)
        qInfo().noquote() << "CALENDAR_PAGE: Avvio caricamento dati. Offline mode supportata (v2).";
    const BoardQuery query = _queryFor(asked);

    auto colorsTask = _loadCustomColors();
    co_await colorsTask;
    if (!self)
        co_return stale;

    // The four reads run at once (the window's first: it is the long one that the links' read waits for), and the
    // links' read as soon as the engagements are in; each is awaited even when another failed, since they use this
    // frame.
    auto windowTask = settle(BoardReads::readWindow(_kind, repos, query));
    auto resourcesTask = settle(BoardReads::readResources(_kind, repos, query));
    auto companyTask = settle(companyRepository.getCompanyById(companyId));
    auto holidaysTask = settle(holidayRepository.getHolidaysByCompany(companyId));
    // Awaited before the others so that a large placing can start while they are still under way.
    Settled<BoardReads::WindowRead> windowRead = co_await windowTask;
    // Thousands of cards are placed and sorted off the UI thread, which keeps painting the busy ring meanwhile, and
    // as soon as the window is in: offline the cache reads the resources after it, and the placing needs none of
    // them. A board of a few hundred places them here, below, since the way to a worker and back costs more than the
    // placing.
    qsizetype engagementCount = 0;
    qsizetype linkCount = 0;
    std::optional<QCoro::Task<CellMap>> building;
    // Both the engagements and their links are needed for placing. If one is missing nothing is
    // started here, and the checks below decide whether that failure counts.
    if (windowRead.ok() && windowRead.value->links.ok()) {
        // The counts are taken before the list may be moved away, because the log lines below
        // still need them. With 2000 engagements the placing stays here; with 2001 it goes to a
        // worker.
        engagementCount = windowRead.value->engagements.size();
        linkCount = windowRead.value->links.value->size();
        if (engagementCount > kCardsPlacedHere)
            building.emplace(BackgroundWork::run<CellMap>(
                placing(std::move(windowRead.value->engagements), *windowRead.value->links.value)));
    }
    const Settled<BoardReads::ResourcesRead> resourcesRead = co_await resourcesTask;
    const Settled<Company> company = co_await companyTask;
    const Settled<QList<Holiday>> holidays = co_await holidaysTask;
    CellMap cells;
    if (building) {
        auto placed = std::move(*building);
        cells = co_await placed;
    }
    // One check is enough for all the awaits above, since the code between them uses only this
    // frame's values.
    if (!self)
        co_return stale;
    // Reports the first failure in this order. The links' own failure is left out, as it matters
    // only if there are resources.
    rethrowFirst({resourcesRead.failure, windowRead.failure, company.failure, holidays.failure});
    const BoardReads::ResourcesRead& resources = *resourcesRead.value;
    BoardReads::WindowRead& window = *windowRead.value;

    emit companyNameLoaded(company.value->companyName.value_or(QString()));

    // Filters may have changed or a paging step may have widened the window during the reads.
    // Storing this answer would then show days or resources that do not fit the members, so the
    // caller is told to run again.
    if (_currentRequest() != asked) {
        stale = true;
        co_return stale;
    }
    // An empty answer is a valid result: it ends the loading with a notice, and the links are not
    // looked at.
    if (resources.size(_kind) == 0) {
        _showNoResourcesMessage();
        _clearResources();
        if (!vehicle) {
            _holidayRule.setHolidays(*holidays.value);
            _rebuildBackgrounds();
        }
        _isLoading = false;
        emit layoutChanged();
        emit changed();
        co_return stale;
    }

    // A links' failure counts only where the links are used.
    rethrowFirst({window.links.failure});
    const QList<BoardLink>& links = *window.links.value;

    if (vehicle) {
        qInfo().noquote() << "--- DEBUG CALENDARIO VEICOLI ---";
        qInfo().noquote() << "Azienda ID: " + QString::number(companyId);
        qInfo().noquote() << "Interventi recuperati: " + QString::number(engagementCount);
        qInfo().noquote() << "Link Veicolo-Intervento recuperati: " + QString::number(linkCount);
        qInfo().noquote() << "---------------------------------";
    }
    // The optional still holds a value after its task was moved out, so it still tells that a
    // worker has placed the cards. Without this check the emptied list would be placed over the
    // finished cells.
    if (!building)
        cells = placing(std::move(window.engagements), links)();
    if (_currentRequest() != asked) {
        stale = true;
        co_return stale;
    }
    if (vehicle) {
        _setResources(resources.vehicles);
        _applyCells(std::move(cells), *holidays.value, int(resources.vehicles.size()));
    } else {
        _setResources(resources.employees);
        // The operator board's columns are its days.
        _applyCells(std::move(cells), *holidays.value, std::nullopt);
    }
    // The jump waits for the next frame, when the new layout has been drawn.
    if (_scroller && (_savedVerticalOffset || _savedHorizontalOffset))
        _scroller->jumpAfterNextFrame(_savedVerticalOffset, _savedHorizontalOffset);
    // Forgotten after use, so that a later load without an attached scroller does not jump to an
    // old place.
    _savedVerticalOffset.reset();
    _savedHorizontalOffset.reset();
    co_return stale;
}

// Reads a further range and adds it to the cells in place. A failure is not thrown but returned as
// false, with the cells untouched. The calendar and active filters stay unset because the window's
// read does not use them.
QCoro::Task<bool> BoardState::_mergeRange(std::pair<QDateTime, QDateTime> range) {
    auto self = _context->guard(this);
    auto repos = _context->repositories();
    BoardQuery query;
    query.companyId = _user.companyId;
    query.start = range.first;
    query.end = range.second;
    query.connectivity = &_context->connectivity();
    auto windowTask = settle(BoardReads::readWindow(_kind, repos, query));
    const Settled<BoardReads::WindowRead> window = co_await windowTask;
    if (!self || !window.ok() || !window.value->links.ok())
        co_return false;
    _engagementsByCell.merge(window.value->engagements, *window.value->links.value);
    // The added engagements join the existing map, so its cells are put in order again.
    _engagementsByCell.sortCells();
    co_return true;
}

// The days run downwards on the vehicle board and sideways on the operator board. Callers must
// have checked that there is a scroller.
double BoardState::_dayAxisOffset() const {
    const QPointF offset = _scroller->scrollOffset();
    return _kind == BoardKind::vehicle ? offset.y() : offset.x();
}

double BoardState::_dayAxisMaxOffset() const {
    const QPointF offset = _scroller->maxScrollOffset();
    return _kind == BoardKind::vehicle ? offset.y() : offset.x();
}

// The frame of both paging directions: one step at a time per flag, and the window grows only
// after its data was merged. After a failure the day counts are unchanged, so the next try asks
// for the same range.
QCoro::Task<> BoardState::_pagingStep(bool& busy, std::pair<QDateTime, QDateTime> range, std::function<void()> grow) {
    if (busy)
        co_return;
    auto self = _context->guard(this);
    busy = true;
    // A refresh begun for the smaller window would replace the cells without the days merged here,
    // so it is made to drop its result.
    ++_generation;
    emit changed();
    auto merge = _mergeRange(range);
    const bool merged = co_await merge;
    // The flag is a reference to a member, so it must not be written, nor grow be called, once the
    // board is gone.
    if (!self)
        co_return;
    if (merged)
        grow();
    busy = false;
    emit changed();
}

QCoro::Task<> BoardState::addMoreDays() {
    return _pagingStep(_isLoadingMore, DayWindow::nextRange(today(), _daysBack, _daysForward), [this] {
        _daysForward += DayWindow::pageDays;
        _prepareCalendarRows();
        // Here the columns are day entries. The new ones come at the end, so widths are appended
        // and the earlier columns keep theirs.
        if (_kind == BoardKind::employee)
            while (_columnWidths.size() < _calendarRows.size())
                _columnWidths << BoardLayout::defaultColumnWidth;
        emit layoutChanged();
    });
}

QCoro::Task<> BoardState::addPreviousDays() {
    // Where the day axis stands as the step starts: the days put in front must not move what is on screen.
    const bool attached = _scroller && _scroller->isAttached();
    const double oldOffset = attached ? _dayAxisOffset() : 0;
    const double oldMax = attached ? _dayAxisMaxOffset() : 0;
    return _pagingStep(_isLoadingPrevious, DayWindow::previousRange(today(), _daysBack), [this, oldOffset, oldMax] {
        _daysBack += DayWindow::pageDays;
        // DayWindow is given both counts to find the window's end, so both grow here, whereas
        // addMoreDays raises only the forward one.
        _daysForward += DayWindow::pageDays;
        const int before = int(_calendarRows.size());
        _prepareCalendarRows();
        if (_kind == BoardKind::employee) {
            // Counted in entries and not in days, since separators take a column too. Going from
            // 60 entries to 92 puts 32 default widths in front, and each old width stays with its
            // day.
            const int grown = int(_calendarRows.size()) - before;
            for (int i = 0; i < grown; ++i)
                _columnWidths.prepend(BoardLayout::defaultColumnWidth);
        }
        emit layoutChanged();
        // Asked again because the scroller may have gone during the read. The call follows the
        // layout signal, so the place is corrected for the grown range.
        if (_scroller && _scroller->isAttached())
            _scroller->keepPlaceAfterNextFrame(oldOffset, oldMax);
    });
}

// Renews the data without the loading state, so the board stays usable. It gives way to a running
// load or refresh, and a failure becomes a notice while the shown data stays.
QCoro::Task<> BoardState::refreshDataInBackground() {
    if (_isRefreshing || _isLoading)
        co_return;
    auto self = _context->guard(this);
    _isRefreshing = true;
    _errorMessage.reset();
    emit changed();
    auto passTask = settle(_refreshPass());
    const Settled<void> pass = co_await passTask;
    if (!self)
        co_return;
    if (!pass.ok())
        emit notice(QStringLiteral("Errore durante l'aggiornamento: ") + AppException::describe(pass.failure),
                    NoticeKind::error);
    _isRefreshing = false;
    emit changed();
}

QCoro::Task<> BoardState::_refreshPass() {
    auto self = _context->guard(this);
    const bool vehicle = _kind == BoardKind::vehicle;
    // Remembered for the comparison after the read: if a move raises the generation from 5 to 6
    // meanwhile, the answer may predate the move and is dropped.
    const quint64 startedAt = _generation;
    const Request asked = _currentRequest();
    auto repos = _context->repositories();
    const BoardQuery query = _queryFor(asked);
    auto boardTask = BoardReads::readBoard(_kind, repos, query);
    const BoardReads::BoardRead board = co_await boardTask;
    if (!self)
        co_return;
    rethrowFirst({board.failure()});
    const BoardReads::ResourcesRead& resources = *board.resources.value;
    const BoardReads::WindowRead& window = *board.window.value;
    const int resourceCount = resources.size(_kind);
    // Dropped when a full load, a paging step or a move began meanwhile, or the filters or window moved on.
    const auto overtaken = [&] { return _generation != startedAt || _currentRequest() != asked; };
    if (resourceCount == 0) {
        if (!overtaken()) {
            _showNoResourcesMessage();
            _clearResources();
            emit layoutChanged();
        }
        co_return;
    }
    rethrowFirst({window.links.failure});
    if (overtaken()) {
        qInfo().noquote() << "CALENDAR_PAGE: aggiornamento in background scartato, dati più recenti in uso.";
        co_return;
    }
    // The cells are built aside from the answer. Nothing is awaited between the check above and
    // the storing below, so the check still holds when the board changes.
    CellMap cells;
    cells.merge(window.engagements, *window.links.value);
    cells.sortCells();
    if (vehicle) {
        _setResources(resources.vehicles);
        // The widths in memory are kept while the number of vehicles is the same, so a refresh
        // does not undo a resize that was not saved.
        if (_columnWidths.size() != resourceCount)
            _columnWidths = _widthsFor(resourceCount);
    } else {
        _setResources(resources.employees);
    }
    _engagementsByCell = std::move(cells);
    emit layoutChanged();
}

void BoardState::_startAutoRefreshTimer() {
    _autoRefreshTimer->stop();
    _autoRefreshTimer->start();
}

// A tick that comes at a busy moment is skipped, not postponed; the next one follows a full
// interval later. During a move a refresh would replace the cells under the dragged card.
void BoardState::_onAutoRefreshTick() {
    if (_isLoading || _isRefreshing || _isMoving)
        return;
    qInfo().noquote() << (_kind == BoardKind::vehicle
                              ? QStringLiteral("--- Auto-refreshing calendar data ---")
                              : QStringLiteral("--- Auto-refreshing employee calendar data ---"));
    _startDetached(refreshDataInBackground());
}

// Settings, filters and data are read again as at the start, while the running timer is left
// alone.
void BoardState::didPopNext() {
    _startDetached(_loadFiltersAndThenData());
    _startDetached(_loadHolidayPreferences());
}

// Signals only when a button appears or disappears, so it can be called for every scroll step. If
// everything fits on screen, offset and maximum are both 0 and both buttons show.
void BoardState::updatePagingButtons() {
    if (!_scroller || !_scroller->isAttached())
        return;
    const double offset = _dayAxisOffset();
    const double max = _dayAxisMaxOffset();
    const bool nearEnd = offset >= max - pagingButtonDistance;
    const bool nearStart = offset <= pagingButtonDistance;
    if (nearEnd == _showLoadMoreButton && nearStart == _showLoadPreviousButton)
        return;
    _showLoadMoreButton = nearEnd;
    _showLoadPreviousButton = nearStart;
    emit changed();
}

void BoardState::scrollToToday() {
    const QDate day = today();
    int found = -1;
    for (int i = 0; i < _calendarRows.size(); ++i) {
        // A separator is passed over even if it carries the same day, so the day's own entry is
        // found.
        if (!_calendarRows[i].isSeparator && _calendarRows[i].day == day) {
            found = i;
            break;
        }
    }
    // Nothing happens if the entries do not hold today, for example before the first load has
    // built them.
    if (found < 0)
        return;
    // Started afresh, so a second call during a highlight gives the full time again.
    _highlightTimer->stop();
    _highlightedIndex = found;
    _highlightTimer->start();
    emit appearanceChanged();
    // The highlight works without a scroller; only the movement needs one.
    if (!_scroller || !_scroller->isAttached())
        return;
    const bool vehicle = _kind == BoardKind::vehicle;
    const QSizeF viewport = _scroller->viewportSize();
    // Today lands a third of the way down or in the middle across. On the vehicle board an entry
    // at 900 in a view 600 high gives 900 - 200 = 700; an entry at 100 gives -100, which is
    // limited to 0 below.
    const double target = _scroller->offsetOfEntry(found) - (vehicle ? viewport.height() / 3 : viewport.width() / 2);
    _scroller->animateDayAxisTo(std::max(0.0, target), scrollToTodayMs);
}

// Changes the width in memory only; saveColumnWidths stores it. A column stops at the minimum
// width however far it is dragged.
void BoardState::resizeColumn(int widthIndex, double delta) {
    if (widthIndex < 0 || widthIndex >= _columnWidths.size())
        return;
    _columnWidths[widthIndex] = std::max(BoardLayout::minimumColumnWidth, _columnWidths[widthIndex] + delta);
    emit layoutChanged();
}

QCoro::Task<> BoardState::saveColumnWidths() {
    // Both boards print a failed save and keep the widths in memory; nothing escapes to the event handler.
    try {
        QStringList texts;
        texts.reserve(_columnWidths.size());
        // All widths are written in column order, since _widthsFor reads them back by position and
        // accepts only a list of the same length.
        for (double width : _columnWidths)
            texts << widthText(width);
        // A column's place names it: another instance's resize of another column stays.
        _context->preferences().setStringList(columnWidthsKey(), texts, PreferencesStore::ListMerge::Positions);
    } catch (...) {
        qWarning().noquote() << "Errore nel salvataggio delle larghezze delle colonne: " +
                                    AppException::describe(std::current_exception());
    }
    co_return;
}

// Kept by engagement id and not by cell, so an open card stays open when a load replaces the
// cells.
void BoardState::toggleExpanded(int engagementId) {
    if (_expandedEngagements.contains(engagementId))
        _expandedEngagements.remove(engagementId);
    else
        _expandedEngagements.insert(engagementId);
    emit layoutChanged();
}

// Only the start of a move raises the generation, which discards a refresh already under way;
// while the flag is set, the timer starts no new one.
void BoardState::setMoving(bool moving) {
    if (moving)
        ++_generation;
    _isMoving = moving;
    emit changed();
}
