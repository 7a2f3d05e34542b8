#pragma once

#include "data/models/employee.h"
#include "data/models/holiday.h"
#include "data/models/vehicle.h"
#include "presentation/pages/boards/board_colors.h"
#include "presentation/pages/boards/board_kind.h"
#include "presentation/pages/boards/board_layout.h"
#include "presentation/pages/boards/cell_map.h"
#include "presentation/pages/boards/day_window.h"
#include "presentation/pages/boards/holiday_rule.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>

class Clock;
class ConnectivityService;
class DatabaseHelper;
class PreferencesStore;
class QTimer;
class ThemeProvider;

// What a board needs of the application: the user, the cache, the preferences, the offline state, the theme and
// the clock.
struct BoardEnvironment {
    Employee user;
    DatabaseHelper* db = nullptr;
    PreferencesStore* preferences = nullptr;
    ConnectivityService* connectivity = nullptr;
    ThemeProvider* theme = nullptr;
    const Clock* clock = nullptr;
};

// The scrolled view a board's state keeps its place in; the grid is one.
class BoardScroller {
public:
    virtual ~BoardScroller() = default;
    virtual bool isAttached() const = 0;
    virtual QPointF scrollOffset() const = 0;
    virtual QPointF maxScrollOffset() const = 0;
    virtual QSizeF viewportSize() const = 0;
    // After the next frame has been drawn: the offset that each given value asks for, limited to the range.
    virtual void jumpAfterNextFrame(std::optional<double> vertical, std::optional<double> horizontal) = 0;
    // After the next frame: keep the day axis's content on screen in place while the range grew at its start.
    virtual void keepPlaceAfterNextFrame(double oldOffset, double oldMaxOffset) = 0;
    virtual void animateDayAxisTo(double offset, int durationMs) = 0;
    // Where an entry of the day axis begins, as the day axis scrolls to it.
    virtual double offsetOfEntry(int entryIndex) const = 0;
};

// The state of a planning board: its resources, day window, cell map, widths, filters, colours and flags, and the
// reads that fill them (the full load, the paging steps, the background refresh). Everything runs on the UI
// thread; the view reads the fields and repaints on the signals.
//
// Every read carries a generation: a full load that ends while its filters or window no longer are the current
// ones stores nothing and loads again; a background refresh is dropped when a full load, a paging step or a move
// began after it started.
class BoardState : public QObject {
    Q_OBJECT
public:
    enum class NoticeKind { floating, error };

    BoardState(BoardKind kind, BoardEnvironment environment, QObject* parent = nullptr);
    ~BoardState() override;

    BoardKind kind() const { return _kind; }
    const BoardEnvironment& environment() const { return _env; }
    void setScroller(BoardScroller* scroller) { _scroller = scroller; }

    // The start of the board: the colours, the holiday settings, the filters and the first full load, the refresh
    // timer. Called once by the page.
    void initState();

    QCoro::Task<> _loadFiltersAndThenData();
    QCoro::Task<> _onCalendarFilterChanged(int calendarId);
    QCoro::Task<> _onActiveFilterChanged(bool showOnlyActive);
    QCoro::Task<> _loadData();
    QCoro::Task<> _loadCustomColors();
    QCoro::Task<> _loadHolidayPreferences();
    QCoro::Task<> _addMoreDays();
    QCoro::Task<> _addPreviousDays();
    QCoro::Task<> _refreshDataInBackground();
    void _prepareCalendarRows();
    void _scrollToToday();
    // The day axis was scrolled: the paging buttons show near its ends.
    void _onScroll();
    // A page or dialog over the board was closed.
    void didPopNext();
    // The periodic tick of the refresh timer.
    void _onAutoRefreshTick();
    void _startAutoRefreshTimer();

    // Stores what a full load read: the resources, the widths, the day window, the cell map and the holidays.
    void applyLoad(const QList<Vehicle>& vehicles, const QList<Engagement>& engagements, const QList<BoardLink>& links,
                   const QList<Holiday>& holidays);
    void applyLoad(const QList<Employee>& employees, const QList<Engagement>& engagements,
                   const QList<BoardLink>& links, const QList<Holiday>& holidays);

    // Column resize: during the drag the width follows (at least 50); at its end the list is saved.
    void resizeColumn(int widthIndex, double delta);
    QCoro::Task<> _saveColumnWidths();

    // The fold button of a card.
    void toggleExpanded(int engagementId);
    // A move of a dropped engagement runs (set by the drop handling).
    void setMoving(bool moving);

    // The preference keys of this board.
    QString calendarFilterKey() const;
    QString activeFilterKey() const;
    QString columnWidthsKey() const;
    // The width list as saved: shortest decimal text with at least one decimal place.
    static QString widthText(double width);
    // A saved width: not a finite number of at least 50 reads as 150.0.
    static double widthFromText(const QString& text);

    // The fields.
    bool _isLoading = true;
    bool _isLoadingMore = false;
    bool _isMoving = false;
    bool _isRefreshing = false;
    bool _isFetching = false;
    std::optional<QString> _errorMessage;
    QList<Vehicle> _vehicles;
    QList<Employee> _employees;
    QList<double> _columnWidths;
    QList<CalendarEntry> _calendarRows; // the operator board's columns
    HolidayRule _holidayRule;
    CellMap _engagementsByCell;
    int _daysForward = DayWindow::pageDays;
    int _daysBack = 0;
    int _selectedCalendarId = 0;
    bool _showOnlyActive = false;
    QSet<int> _expandedEngagements;
    bool _dragAndDropEnabled = true;
    bool _forceDarkText = false;
    bool _alwaysShowScrollbars = false;
    bool _showLoadMoreButton = false;
    bool _showLoadPreviousButton = false;
    bool _isLoadingPrevious = false;
    int _highlightedIndex = -1;
    BoardColors _colors;
    std::optional<double> _savedVerticalOffset, _savedHorizontalOffset;

    // The resources as the grid shows them, in display order.
    const QList<BoardResource>& resources() const { return _resources; }
    const QList<CalendarEntry>& calendarEntries() const { return _calendarRows; }
    bool _isHoliday(const QDate& day) const { return _holidayRule._isHoliday(day); }
    // One background per day-axis entry (vehicle board's rows), recomputed when days, holidays or colours change.
    const QList<QColor>& rowBackgrounds() const { return _rowBackgrounds; }
    QDate today() const;
    bool isDarkTheme() const;
    bool isOffline() const;
    // Whether a card can be picked up now.
    bool canDrag() const;
    // The record of a resource for the drop.
    const Vehicle* vehicleAt(int resourceIndex) const;
    const Employee* employeeAt(int resourceIndex) const;

    QTimer* autoRefreshTimer() const { return _autoRefreshTimer; }
    QTimer* highlightTimer() const { return _highlightTimer; }

    static constexpr int autoRefreshSeconds = 300;
    static constexpr int highlightMs = 1500;
    static constexpr int scrollToTodayMs = 500;
    static constexpr double pagingButtonDistance = 200;

signals:
    // Flags, the error text or the loading state changed: the body may show another thing.
    void changed();
    // Resources, days, cells, widths or unfolded notes changed: the grid measures again.
    void layoutChanged();
    // Colours, highlight, holiday settings or the offline state changed: the grid repaints.
    void appearanceChanged();
    void notice(const QString& text, BoardState::NoticeKind kind);
    void companyNameLoaded(const QString& name);
    // The filter drawer should close.
    void closeEndDrawer();

private:
    struct Request {
        int calendarId = 0;
        bool showOnlyActive = false;
        int daysBack = 0;
        int daysForward = 0;
        bool operator==(const Request&) const = default;
    };
    Request _currentRequest() const;
    // One pass of the full load; true when it ended on filters or a window that are no longer current.
    QCoro::Task<bool> _runFullLoad(Request asked);
    QList<double> _widthsFor(int count) const;
    void _setResources(const QList<Vehicle>& vehicles);
    void _setResources(const QList<Employee>& employees);
    void _rebuildBackgrounds();
    void _applyCells(CellMap cells, const QList<Holiday>& holidays);
    void _showNoResourcesMessage();
    void _showNoVehiclesMessage() { _showNoResourcesMessage(); }
    void _showNoEmployeesMessage() { _showNoResourcesMessage(); }
    // Reads the engagements of a paging step's range with their links and merges them into the cell map by the
    // full load's rules (the same engagement is never twice in one cell). False when a read failed: a paging step
    // that fails leaves the board as it was. Nothing is touched once the state is gone.
    QCoro::Task<bool> _mergeRange(std::pair<QDateTime, QDateTime> range);

    BoardKind _kind;
    BoardEnvironment _env;
    BoardScroller* _scroller = nullptr;
    QList<BoardResource> _resources;
    QList<QColor> _rowBackgrounds;
    QTimer* _autoRefreshTimer = nullptr;
    QTimer* _highlightTimer = nullptr;
    quint64 _generation = 0;
    bool _started = false;
};
