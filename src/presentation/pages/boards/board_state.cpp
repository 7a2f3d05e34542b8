#include "presentation/pages/boards/board_state.h"

#include "core/api/api_client.h"
#include "core/api/app_exception.h"
#include "core/database/database_helper.h"
#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "core/services/preferences_store.h"
#include "core/services/settings_service.h"
#include "core/utils/clock.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/holiday_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "data/repositories/vehicle_repository.h"

#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QtGlobal>

#include <cmath>
#include <exception>

namespace {

// Starts a task nobody waits for; a failure that reaches here is printed, never lost in silence.
void startDetached(QCoro::Task<> task) {
    [](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await running;
        } catch (...) {
            qWarning().noquote() << AppException::describe(std::current_exception());
        }
    }(std::move(task));
}

// The value of a task that was started with others, or the failure kept for later.
template <class T> struct Outcome {
    T value{};
    std::exception_ptr failure;
};

// Waits for a task started with others and keeps its value or its failure, so that every task of a group is waited
// for even when one of them fails.
template <class T> QCoro::Task<> settle(QCoro::Task<T> task, Outcome<T>& outcome) {
    try {
        outcome.value = co_await task;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
}

void rethrowFirst(std::initializer_list<std::exception_ptr> failures) {
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// A window's engagements and, once they are in, their links.
struct WindowOutcome {
    Outcome<QList<Engagement>> engagements;
    Outcome<QList<BoardLink>> links;
};

QList<int> idsOf(const QList<Engagement>& engagements) {
    QList<int> ids;
    ids.reserve(engagements.size());
    for (const Engagement& engagement : engagements)
        ids << engagement.id;
    return ids;
}

// The links of the given engagements as (engagement, resource) pairs. Touches no board state: it runs after awaits
// that the board may not outlive.
QCoro::Task<QList<BoardLink>> readLinks(BoardKind kind, DatabaseHelper* database, int companyId,
                                        QList<Engagement> engagements) {
    QList<BoardLink> links;
    if (engagements.isEmpty())
        co_return links;
    ApiClient api;
    DatabaseHelper& db = *database;
    std::optional<QList<int>> ids = idsOf(engagements);
    if (kind == BoardKind::vehicle) {
        LinkEngagementVehicleRepository repository(api, db);
        auto task = repository.getLinksByCompany(companyId, ids);
        const QList<LinkEngagementVehicle> read = co_await task;
        links.reserve(read.size());
        for (const LinkEngagementVehicle& link : read)
            links << BoardLink{link.engagementId, link.vehicleId};
    } else {
        LinkEngagementEmployeeRepository repository(api, db);
        auto task = repository.getLinksByCompany(companyId, ids);
        const QList<LinkEngagementEmployee> read = co_await task;
        links.reserve(read.size());
        for (const LinkEngagementEmployee& link : read)
            links << BoardLink{link.engagementId, link.employeeId};
    }
    co_return links;
}

// The window's engagements, then their links as soon as those are in: the links' read, the longest of a load, does
// not wait for the resources' read and its cache work.
QCoro::Task<> readWindow(EngagementRepository& repository, BoardKind kind, DatabaseHelper* db, int companyId,
                         std::optional<QDateTime> start, std::optional<QDateTime> end, WindowOutcome& outcome) {
    auto engagementsTask = settle(repository.getEngagementsByCompany(companyId, start, end), outcome.engagements);
    co_await engagementsTask;
    if (outcome.engagements.failure)
        co_return;
    auto linksTask = settle(readLinks(kind, db, companyId, outcome.engagements.value), outcome.links);
    co_await linksTask;
}

const QString kSkipped = QStringLiteral("CALENDAR_PAGE: _loadData saltato, fetch già in corso.");

} // namespace

BoardState::BoardState(BoardKind kind, BoardEnvironment environment, QObject* parent)
    : QObject(parent), _kind(kind), _env(std::move(environment)) {
    _autoRefreshTimer = new QTimer(this);
    _autoRefreshTimer->setInterval(autoRefreshSeconds * 1000);
    connect(_autoRefreshTimer, &QTimer::timeout, this, &BoardState::_onAutoRefreshTick);
    _highlightTimer = new QTimer(this);
    _highlightTimer->setSingleShot(true);
    _highlightTimer->setInterval(highlightMs);
    connect(_highlightTimer, &QTimer::timeout, this, [this] {
        _highlightedIndex = -1;
        emit appearanceChanged();
    });
    if (_env.connectivity)
        connect(_env.connectivity, &ConnectivityService::offlineStream, this, [this] { emit appearanceChanged(); });
    if (_env.theme)
        connect(_env.theme, &ThemeProvider::changed, this, [this] { startDetached(_loadCustomColors()); });
}

BoardState::~BoardState() = default;

void BoardState::initState() {
    if (_started)
        return;
    _started = true;
    startDetached(_loadCustomColors());
    startDetached(_loadHolidayPreferences());
    startDetached(_loadFiltersAndThenData());
    _startAutoRefreshTimer();
}

QDate BoardState::today() const {
    return (_env.clock ? *_env.clock : Clock::instance()).today();
}

bool BoardState::isDarkTheme() const {
    return _env.theme && _env.theme->isDark();
}

bool BoardState::isOffline() const {
    return _env.connectivity && _env.connectivity->isOffline();
}

bool BoardState::canDrag() const {
    return _dragAndDropEnabled && !isOffline();
}

const Vehicle* BoardState::vehicleAt(int index) const {
    return index >= 0 && index < _vehicles.size() ? &_vehicles[index] : nullptr;
}

const Employee* BoardState::employeeAt(int index) const {
    return index >= 0 && index < _employees.size() ? &_employees[index] : nullptr;
}

QString BoardState::calendarFilterKey() const {
    const QString prefix = _kind == BoardKind::vehicle ? QStringLiteral("vehicle_calendar_selectedCalendarId_")
                                                       : QStringLiteral("employee_calendar_selectedCalendarId_");
    return prefix + QString::number(_env.user.id) + u'_' + QString::number(_env.user.companyId);
}

QString BoardState::activeFilterKey() const {
    const QString prefix = _kind == BoardKind::vehicle ? QStringLiteral("vehicle_calendar_showOnlyActive_")
                                                       : QStringLiteral("employee_calendar_showOnlyActive_");
    return prefix + QString::number(_env.user.id) + u'_' + QString::number(_env.user.companyId);
}

QString BoardState::columnWidthsKey() const {
    return _kind == BoardKind::vehicle ? QStringLiteral("vehicle_calendar_column_widths")
                                       : QStringLiteral("employee_calendar_column_widths");
}

QString BoardState::widthText(double width) {
    QString text = QString::number(width, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && std::isfinite(width))
        text += QStringLiteral(".0");
    return text;
}

double BoardState::widthFromText(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < BoardLayout::minimumColumnWidth)
        return BoardLayout::defaultColumnWidth;
    return value;
}

QList<double> BoardState::_widthsFor(int count) const {
    QList<double> widths(count, BoardLayout::defaultColumnWidth);
    const QString key = columnWidthsKey();
    if (!_env.preferences || _env.preferences->kindOf(key) != PreferencesStore::Kind::StringList)
        return widths;
    const QStringList saved = *_env.preferences->getStringList(key);
    if (saved.size() != count)
        return widths;
    for (int i = 0; i < count; ++i)
        widths[i] = widthFromText(saved[i]);
    return widths;
}

void BoardState::_setResources(const QList<Vehicle>& vehicles) {
    _vehicles = vehicles;
    _resources.clear();
    _resources.reserve(vehicles.size());
    for (const Vehicle& vehicle : vehicles)
        _resources << BoardResource{vehicle.id, vehicle.name.value_or(QStringLiteral("Veicolo Sconosciuto")),
                                    vehicle.isActive.has_value() && !*vehicle.isActive};
}

void BoardState::_setResources(const QList<Employee>& employees) {
    _employees = employees;
    _resources.clear();
    _resources.reserve(employees.size());
    for (const Employee& employee : employees)
        _resources << BoardResource{employee.id,
                                    employee.name.value_or(QString()) + u'\n' + employee.surname.value_or(QString()),
                                    employee.isActive.has_value() && !*employee.isActive};
}

void BoardState::applyLoad(const QList<Vehicle>& vehicles, const QList<Engagement>& engagements,
                           const QList<BoardLink>& links, const QList<Holiday>& holidays) {
    CellMap cells;
    cells.merge(engagements, links);
    cells.sortCells();
    _setResources(vehicles);
    _columnWidths = _widthsFor(int(vehicles.size()));
    _calendarRows = DayWindow::entries(today(), _daysBack, _daysForward);
    _applyCells(std::move(cells), holidays);
}

void BoardState::applyLoad(const QList<Employee>& employees, const QList<Engagement>& engagements,
                           const QList<BoardLink>& links, const QList<Holiday>& holidays) {
    CellMap cells;
    cells.merge(engagements, links);
    cells.sortCells();
    _setResources(employees);
    _calendarRows = DayWindow::entries(today(), _daysBack, _daysForward);
    _columnWidths = _widthsFor(int(_calendarRows.size()));
    _applyCells(std::move(cells), holidays);
}

void BoardState::_applyCells(CellMap cells, const QList<Holiday>& holidays) {
    _engagementsByCell = std::move(cells);
    _holidayRule.setHolidays(holidays);
    _rebuildBackgrounds();
    _isLoading = false;
    emit layoutChanged();
    emit changed();
}

void BoardState::_rebuildBackgrounds() {
    _rowBackgrounds = _holidayRule._calculateRowBackgrounds(_calendarRows, today(), _colors);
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

BoardState::Request BoardState::_currentRequest() const {
    return Request{_selectedCalendarId, _showOnlyActive, _daysBack, _daysForward};
}

QCoro::Task<> BoardState::_loadCustomColors() {
    QPointer<BoardState> self(this);
    if (_env.preferences)
        _colors = BoardColors::read(*_env.preferences, isDarkTheme(), _kind);
    _rebuildBackgrounds();
    emit appearanceChanged();
    auto darkTask = SettingsService::getForceDarkText();
    const bool forceDark = co_await darkTask;
    if (!self)
        co_return;
    _forceDarkText = forceDark;
    emit appearanceChanged();
}

QCoro::Task<> BoardState::_loadHolidayPreferences() {
    QPointer<BoardState> self(this);
    auto saturdayTask = SettingsService::getHolidayShowSaturday();
    const bool saturday = co_await saturdayTask;
    auto sundayTask = SettingsService::getHolidayShowSunday();
    const bool sunday = co_await sundayTask;
    auto easterTask = SettingsService::getHolidayShowEaster();
    const bool easter = co_await easterTask;
    if (!self)
        co_return;
    _holidayRule.showSaturday = saturday;
    _holidayRule.showSunday = sunday;
    _holidayRule.showEaster = easter;
    _rebuildBackgrounds();
    emit appearanceChanged();
}

QCoro::Task<> BoardState::_loadFiltersAndThenData() {
    QPointer<BoardState> self(this);
    int calendarId = 0;
    bool onlyActive = false;
    if (_env.preferences) {
        calendarId = int(_env.preferences->getInt(calendarFilterKey()).value_or(0));
        onlyActive = _env.preferences->getBool(activeFilterKey()).value_or(false);
    }
    auto dragTask = SettingsService::getDragAndDropEnabled();
    const bool dragEnabled = co_await dragTask;
    if (!self)
        co_return;
    auto scrollbarTask = SettingsService::getAlwaysShowScrollbars();
    const bool scrollbars = co_await scrollbarTask;
    if (!self)
        co_return;
    _selectedCalendarId = calendarId;
    _showOnlyActive = onlyActive;
    _dragAndDropEnabled = dragEnabled;
    _alwaysShowScrollbars = scrollbars;
    emit changed();
    emit appearanceChanged();
    auto load = _loadData();
    co_await load;
}

QCoro::Task<> BoardState::_onCalendarFilterChanged(int calendarId) {
    emit closeEndDrawer();
    if (calendarId == _selectedCalendarId)
        co_return;
    if (_env.preferences)
        _env.preferences->setInt(calendarFilterKey(), calendarId);
    _selectedCalendarId = calendarId;
    emit changed();
    startDetached(_loadData());
}

QCoro::Task<> BoardState::_onActiveFilterChanged(bool showOnlyActive) {
    emit closeEndDrawer();
    if (showOnlyActive == _showOnlyActive)
        co_return;
    if (_env.preferences)
        _env.preferences->setBool(activeFilterKey(), showOnlyActive);
    _showOnlyActive = showOnlyActive;
    emit changed();
    startDetached(_loadData());
}

QCoro::Task<> BoardState::_loadData() {
    if (_isFetching) {
        if (_kind == BoardKind::vehicle)
            qInfo().noquote() << kSkipped;
        co_return;
    }
    QPointer<BoardState> self(this);
    _isFetching = true;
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
        const Request asked = _currentRequest();
        auto pass = _runFullLoad(asked);
        const bool stale = co_await pass;
        if (!self)
            co_return;
        if (!stale)
            break;
    }
    _isFetching = false;
}

QCoro::Task<bool> BoardState::_runFullLoad(Request asked) {
    QPointer<BoardState> self(this);
    const bool vehicle = _kind == BoardKind::vehicle;
    ++_generation;
    bool stale = false;
    std::exception_ptr failure;
    try {
        ApiClient api;
        DatabaseHelper& db = *_env.db;
        const int companyId = _env.user.companyId;
        VehicleRepository vehicleRepository(api, db);
        EmployeeRepository employeeRepository(api, db);
        EngagementRepository engagementRepository(api, db);
        CompanyRepository companyRepository(api, db);
        HolidayRepository holidayRepository(api, db);
        if (vehicle)
            qInfo().noquote() << "CALENDAR_PAGE: Avvio caricamento dati. Offline mode supportata (v2).";

        std::optional<QDateTime> windowStart = DayWindow::start(today(), asked.daysBack);
        std::optional<QDateTime> windowEnd = DayWindow::end(today(), asked.daysBack, asked.daysForward);

        auto colorsTask = _loadCustomColors();
        co_await colorsTask;
        if (!self)
            co_return false;

        // The four reads run at once, and the links' read as soon as the engagements are in; each is awaited even
        // when another failed, since they use this frame.
        std::optional<int> calendarId = asked.calendarId;
        const bool onlyActive = asked.showOnlyActive;
        Outcome<QList<Vehicle>> vehicles;
        Outcome<QList<Employee>> employees;
        WindowOutcome window;
        Outcome<Company> company;
        Outcome<QList<Holiday>> holidays;
        auto resourcesTask =
            vehicle ? settle(vehicleRepository.getVehiclesByCompany(companyId, calendarId, onlyActive), vehicles)
                    : settle(employeeRepository.getEmployeesByCompany(companyId, calendarId, onlyActive), employees);
        auto windowTask = readWindow(engagementRepository, _kind, &db, companyId, windowStart, windowEnd, window);
        auto companyTask = settle(companyRepository.getCompanyById(companyId), company);
        auto holidaysTask = settle(holidayRepository.getHolidaysByCompany(companyId), holidays);
        co_await resourcesTask;
        co_await windowTask;
        co_await companyTask;
        co_await holidaysTask;
        if (!self)
            co_return false;
        rethrowFirst(
            {vehicles.failure, employees.failure, window.engagements.failure, company.failure, holidays.failure});
        const QList<Engagement>& engagements = window.engagements.value;

        emit companyNameLoaded(company.value.companyName.value_or(QString()));

        if (_currentRequest() != asked) {
            stale = true;
            co_return stale;
        }
        const int resourceCount = int(vehicle ? vehicles.value.size() : employees.value.size());
        if (resourceCount == 0) {
            _showNoResourcesMessage();
            if (vehicle) {
                _setResources(QList<Vehicle>{});
            } else {
                _setResources(QList<Employee>{});
                _holidayRule.setHolidays(holidays.value);
                _rebuildBackgrounds();
            }
            _isLoading = false;
            emit layoutChanged();
            emit changed();
            co_return stale;
        }

        // A links' failure counts only where the links are used.
        rethrowFirst({window.links.failure});
        const QList<BoardLink>& links = window.links.value;

        if (vehicle) {
            qInfo().noquote() << "--- DEBUG CALENDARIO VEICOLI ---";
            qInfo().noquote() << "Azienda ID: " + QString::number(companyId);
            qInfo().noquote() << "Interventi recuperati: " + QString::number(engagements.size());
            qInfo().noquote() << "Link Veicolo-Intervento recuperati: " + QString::number(links.size());
            qInfo().noquote() << "---------------------------------";
        }

        if (vehicle)
            applyLoad(vehicles.value, engagements, links, holidays.value);
        else
            applyLoad(employees.value, engagements, links, holidays.value);
        if (_scroller && (_savedVerticalOffset || _savedHorizontalOffset))
            _scroller->jumpAfterNextFrame(_savedVerticalOffset, _savedHorizontalOffset);
        _savedVerticalOffset.reset();
        _savedHorizontalOffset.reset();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        const QString printed = AppException::describe(failure);
        if (_kind == BoardKind::vehicle) {
            qWarning().noquote() << "--- ERRORE CARICAMENTO DATI CALENDARIO ---";
            qWarning().noquote() << printed;
            qWarning().noquote() << "-----------------------------------------";
        } else {
            qWarning().noquote() << "Errore caricamento calendario operatori: " + printed;
        }
        _errorMessage = QStringLiteral("Errore nel caricamento dei dati: ") + printed;
        _isLoading = false;
        emit changed();
    }
    co_return stale;
}

QCoro::Task<bool> BoardState::_mergeRange(std::pair<QDateTime, QDateTime> range) {
    QPointer<BoardState> self(this);
    bool merged = false;
    try {
        ApiClient api;
        EngagementRepository engagementRepository(api, *_env.db);
        const int companyId = _env.user.companyId;
        std::optional<QDateTime> start = range.first;
        std::optional<QDateTime> end = range.second;
        auto engagementsTask = engagementRepository.getEngagementsByCompany(companyId, start, end);
        const QList<Engagement> engagements = co_await engagementsTask;
        if (!self)
            co_return merged;
        auto linksTask = readLinks(_kind, _env.db, companyId, engagements);
        const QList<BoardLink> links = co_await linksTask;
        if (!self)
            co_return merged;
        _engagementsByCell.merge(engagements, links);
        _engagementsByCell.sortCells();
        merged = true;
    } catch (...) {
    }
    co_return merged;
}

QCoro::Task<> BoardState::_addMoreDays() {
    if (_isLoadingMore)
        co_return;
    QPointer<BoardState> self(this);
    _isLoadingMore = true;
    ++_generation;
    emit changed();
    const auto range = DayWindow::nextRange(today(), _daysBack, _daysForward);
    auto merge = _mergeRange(range);
    const bool merged = co_await merge;
    if (!self)
        co_return;
    if (merged) {
        _daysForward += DayWindow::pageDays;
        _prepareCalendarRows();
        if (_kind == BoardKind::employee)
            while (_columnWidths.size() < _calendarRows.size())
                _columnWidths << BoardLayout::defaultColumnWidth;
        emit layoutChanged();
    }
    _isLoadingMore = false;
    emit changed();
}

QCoro::Task<> BoardState::_addPreviousDays() {
    if (_isLoadingPrevious)
        co_return;
    QPointer<BoardState> self(this);
    _isLoadingPrevious = true;
    ++_generation;
    emit changed();
    const bool attached = _scroller && _scroller->isAttached();
    const bool vehicle = _kind == BoardKind::vehicle;
    const double oldOffset = attached ? (vehicle ? _scroller->scrollOffset().y() : _scroller->scrollOffset().x()) : 0;
    const double oldMax =
        attached ? (vehicle ? _scroller->maxScrollOffset().y() : _scroller->maxScrollOffset().x()) : 0;
    const auto range = DayWindow::previousRange(today(), _daysBack);
    auto merge = _mergeRange(range);
    const bool merged = co_await merge;
    if (!self)
        co_return;
    if (merged) {
        _daysBack += DayWindow::pageDays;
        _daysForward += DayWindow::pageDays;
        const int before = int(_calendarRows.size());
        _prepareCalendarRows();
        if (!vehicle) {
            const int grown = int(_calendarRows.size()) - before;
            for (int i = 0; i < grown; ++i)
                _columnWidths.prepend(BoardLayout::defaultColumnWidth);
        }
        emit layoutChanged();
        if (_scroller && _scroller->isAttached())
            _scroller->keepPlaceAfterNextFrame(oldOffset, oldMax);
    }
    _isLoadingPrevious = false;
    emit changed();
}

QCoro::Task<> BoardState::_refreshDataInBackground() {
    if (_isRefreshing || _isLoading)
        co_return;
    QPointer<BoardState> self(this);
    const bool vehicle = _kind == BoardKind::vehicle;
    _isRefreshing = true;
    _errorMessage.reset();
    emit changed();
    const quint64 startedAt = _generation;
    const Request asked = _currentRequest();
    std::exception_ptr failure;
    try {
        ApiClient api;
        DatabaseHelper& db = *_env.db;
        const int companyId = _env.user.companyId;
        VehicleRepository vehicleRepository(api, db);
        EmployeeRepository employeeRepository(api, db);
        EngagementRepository engagementRepository(api, db);
        std::optional<QDateTime> windowStart = DayWindow::start(today(), asked.daysBack);
        std::optional<QDateTime> windowEnd = DayWindow::end(today(), asked.daysBack, asked.daysForward);
        std::optional<int> calendarId = asked.calendarId;
        const bool onlyActive = asked.showOnlyActive;
        Outcome<QList<Vehicle>> vehicles;
        Outcome<QList<Employee>> employees;
        WindowOutcome window;
        auto resourcesTask =
            vehicle ? settle(vehicleRepository.getVehiclesByCompany(companyId, calendarId, onlyActive), vehicles)
                    : settle(employeeRepository.getEmployeesByCompany(companyId, calendarId, onlyActive), employees);
        auto windowTask = readWindow(engagementRepository, _kind, &db, companyId, windowStart, windowEnd, window);
        co_await resourcesTask;
        co_await windowTask;
        if (!self)
            co_return;
        rethrowFirst({vehicles.failure, employees.failure, window.engagements.failure});
        const int resourceCount = int(vehicle ? vehicles.value.size() : employees.value.size());
        // Dropped when a full load, a paging step or a move began meanwhile, or the filters or window moved on.
        const auto overtaken = [&] { return _generation != startedAt || _currentRequest() != asked; };
        if (resourceCount == 0) {
            if (!overtaken()) {
                _showNoResourcesMessage();
                if (vehicle)
                    _setResources(QList<Vehicle>{});
                else
                    _setResources(QList<Employee>{});
                emit layoutChanged();
            }
        } else {
            rethrowFirst({window.links.failure});
            if (!overtaken()) {
                CellMap cells;
                cells.merge(window.engagements.value, window.links.value);
                cells.sortCells();
                if (vehicle) {
                    _setResources(vehicles.value);
                    if (_columnWidths.size() != resourceCount)
                        _columnWidths = _widthsFor(resourceCount);
                } else {
                    _setResources(employees.value);
                }
                _engagementsByCell = std::move(cells);
                emit layoutChanged();
            } else {
                qInfo().noquote() << "CALENDAR_PAGE: aggiornamento in background scartato, dati più recenti in uso.";
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        emit notice(QStringLiteral("Errore durante l'aggiornamento: ") + AppException::describe(failure),
                    NoticeKind::error);
    _isRefreshing = false;
    emit changed();
}

void BoardState::_startAutoRefreshTimer() {
    _autoRefreshTimer->stop();
    _autoRefreshTimer->start();
}

void BoardState::_onAutoRefreshTick() {
    if (_isLoading || _isRefreshing || _isMoving)
        return;
    qInfo().noquote() << (_kind == BoardKind::vehicle
                              ? QStringLiteral("--- Auto-refreshing calendar data ---")
                              : QStringLiteral("--- Auto-refreshing employee calendar data ---"));
    startDetached(_refreshDataInBackground());
}

void BoardState::didPopNext() {
    startDetached(_loadFiltersAndThenData());
    startDetached(_loadHolidayPreferences());
}

void BoardState::_onScroll() {
    if (!_scroller || !_scroller->isAttached())
        return;
    const bool vehicle = _kind == BoardKind::vehicle;
    const double offset = vehicle ? _scroller->scrollOffset().y() : _scroller->scrollOffset().x();
    const double max = vehicle ? _scroller->maxScrollOffset().y() : _scroller->maxScrollOffset().x();
    const bool nearEnd = offset >= max - pagingButtonDistance;
    const bool nearStart = offset <= pagingButtonDistance;
    if (nearEnd == _showLoadMoreButton && nearStart == _showLoadPreviousButton)
        return;
    _showLoadMoreButton = nearEnd;
    _showLoadPreviousButton = nearStart;
    emit changed();
}

void BoardState::_scrollToToday() {
    const QDate day = today();
    int found = -1;
    for (int i = 0; i < _calendarRows.size(); ++i) {
        if (!_calendarRows[i].isSeparator && _calendarRows[i].day == day) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return;
    _highlightTimer->stop();
    _highlightedIndex = found;
    _highlightTimer->start();
    emit appearanceChanged();
    if (!_scroller || !_scroller->isAttached())
        return;
    const bool vehicle = _kind == BoardKind::vehicle;
    const QSizeF viewport = _scroller->viewportSize();
    const double target = _scroller->offsetOfEntry(found) - (vehicle ? viewport.height() / 3 : viewport.width() / 2);
    _scroller->animateDayAxisTo(std::max(0.0, target), scrollToTodayMs);
}

void BoardState::resizeColumn(int widthIndex, double delta) {
    if (widthIndex < 0 || widthIndex >= _columnWidths.size())
        return;
    _columnWidths[widthIndex] = std::max(BoardLayout::minimumColumnWidth, _columnWidths[widthIndex] + delta);
    emit layoutChanged();
}

QCoro::Task<> BoardState::_saveColumnWidths() {
    // Both boards print a failed save and keep the widths in memory; nothing escapes to the event handler.
    try {
        QStringList texts;
        texts.reserve(_columnWidths.size());
        for (double width : _columnWidths)
            texts << widthText(width);
        if (!_env.preferences)
            throw std::runtime_error("no preferences store");
        _env.preferences->setStringList(columnWidthsKey(), texts);
    } catch (...) {
        qWarning().noquote() << "Errore nel salvataggio delle larghezze delle colonne: " +
                                    AppException::describe(std::current_exception());
    }
    co_return;
}

void BoardState::toggleExpanded(int engagementId) {
    if (_expandedEngagements.contains(engagementId))
        _expandedEngagements.remove(engagementId);
    else
        _expandedEngagements.insert(engagementId);
    emit layoutChanged();
}

void BoardState::setMoving(bool moving) {
    if (moving)
        ++_generation;
    _isMoving = moving;
    emit changed();
}
