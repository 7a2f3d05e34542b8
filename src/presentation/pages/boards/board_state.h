#pragma once

#include "data/models/employee.h"
#include "data/models/holiday.h"
#include "data/models/vehicle.h"
#include "presentation/pages/boards/board_colors.h"
#include "presentation/pages/boards/board_kind.h"
#include "presentation/pages/boards/board_layout.h"
#include "presentation/pages/boards/board_scroller.h"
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

#include <functional>
#include <optional>

class AppContext;
class QTimer;
struct BoardQuery;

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

    // The board of the user (their keys, their company) over the app's services.
    BoardState(BoardKind kind, AppContext& context, Employee user, QObject* parent = nullptr);
    ~BoardState() override;

    BoardKind kind() const { return _kind; }
    void setScroller(BoardScroller* scroller) { _scroller = scroller; }

    // The start of the board: the colours, the holiday settings, the filters and the first full load, the refresh
    // timer. Called once by the page.
    void initState();

    // A choice of the filter drawer: the drawer closes; a new value is kept for the user and reloads the board.
    QCoro::Task<> changeCalendarFilter(int calendarId);
    QCoro::Task<> changeActiveFilter(bool showOnlyActive);
    // The full load of the current window; skipped while one runs.
    QCoro::Task<> loadData();
    // The paging steps: 60 more days after the window, or 60 before it.
    QCoro::Task<> addMoreDays();
    QCoro::Task<> addPreviousDays();
    // The refresh timer's read: resources and cells anew, without the busy ring.
    QCoro::Task<> refreshDataInBackground();
    // "Vai a oggi": today's entry lights up and scrolls into view.
    void scrollToToday();
    // The day axis was scrolled: the paging buttons show near its ends.
    void updatePagingButtons();
    // A page or dialog over the board was closed.
    void didPopNext();

    // Stores what a full load read: the resources, the widths, the day window, the cell map and the holidays.
    void applyLoad(const QList<Vehicle>& vehicles, const QList<Engagement>& engagements, const QList<BoardLink>& links,
                   const QList<Holiday>& holidays);
    void applyLoad(const QList<Employee>& employees, const QList<Engagement>& engagements,
                   const QList<BoardLink>& links, const QList<Holiday>& holidays);

    // Column resize: during the drag the width follows (at least 50); at its end the list is saved.
    void resizeColumn(int widthIndex, double delta);
    QCoro::Task<> saveColumnWidths();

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

    // What the board shows.
    bool isLoading() const { return _isLoading; }
    bool isLoadingMore() const { return _isLoadingMore; }
    bool isLoadingPrevious() const { return _isLoadingPrevious; }
    bool isMoving() const { return _isMoving; }
    bool isRefreshing() const { return _isRefreshing; }
    bool isFetching() const { return _isFetching; }
    const std::optional<QString>& errorMessage() const { return _errorMessage; }
    const QList<Vehicle>& vehicles() const { return _vehicles; }
    const QList<Employee>& employees() const { return _employees; }
    const QList<double>& columnWidths() const { return _columnWidths; }
    const HolidayRule& holidayRule() const { return _holidayRule; }
    const CellMap& engagementsByCell() const { return _engagementsByCell; }
    int daysForward() const { return _daysForward; }
    int daysBack() const { return _daysBack; }
    int selectedCalendarId() const { return _selectedCalendarId; }
    bool showOnlyActive() const { return _showOnlyActive; }
    const QSet<int>& expandedEngagements() const { return _expandedEngagements; }
    bool dragAndDropEnabled() const { return _dragAndDropEnabled; }
    bool forceDarkText() const { return _forceDarkText; }
    bool alwaysShowScrollbars() const { return _alwaysShowScrollbars; }
    bool showLoadMoreButton() const { return _showLoadMoreButton; }
    bool showLoadPreviousButton() const { return _showLoadPreviousButton; }
    // The day-axis entry lit after "Vai a oggi"; -1 when none.
    int highlightedIndex() const { return _highlightedIndex; }
    const BoardColors& colors() const { return _colors; }

    // The resources as the grid shows them, in display order.
    const QList<BoardResource>& resources() const { return _resources; }
    // The day axis: the vehicle board's rows, the operator board's columns.
    const QList<CalendarEntry>& calendarEntries() const { return _calendarRows; }
    bool isHoliday(const QDate& day) const { return _holidayRule.isHoliday(day); }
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
    // A load ended, with the board, its empty state or its error.
    void loadEnded();

private:
    friend struct BoardStateTestAccess;

    struct Request {
        int calendarId = 0;
        bool showOnlyActive = false;
        int daysBack = 0;
        int daysForward = 0;
        bool operator==(const Request&) const = default;
    };
    Request _currentRequest() const;
    QCoro::Task<> _loadFiltersAndThenData();
    QCoro::Task<> _loadCustomColors();
    QCoro::Task<> _loadHolidayPreferences();
    // Closes the drawer; a changed filter is stored and reloads the board.
    void _applyFilter(bool changedValue, const std::function<void()>& store);
    BoardQuery _queryFor(const Request& asked) const;
    // One pass of the full load; true when it ended on filters or a window that are no longer current. A failure
    // shows as the board's error text.
    QCoro::Task<bool> _runFullLoad(Request asked);
    // The reads of a pass and, when they are still current, storing them; throws what failed.
    QCoro::Task<bool> _readAndStore(Request asked);
    // The background refresh's reads and, unless overtaken, storing them; throws what failed.
    QCoro::Task<> _refreshPass();
    QList<double> _widthsFor(int count) const;
    void _setResources(const QList<Vehicle>& vehicles);
    void _setResources(const QList<Employee>& employees);
    void _clearResources();
    void _prepareCalendarRows();
    void _rebuildBackgrounds();
    // The cells, days and column widths of a load over resources already set; without a column count the columns
    // are the days.
    void _applyLoad(const QList<Engagement>& engagements, const QList<BoardLink>& links, const QList<Holiday>& holidays,
                    std::optional<int> columns);
    // The same with the cell map already built.
    void _applyCells(CellMap cells, const QList<Holiday>& holidays, std::optional<int> columns);
    void _showNoResourcesMessage();
    // Reads the engagements of a paging step's range with their links and merges them into the cell map by the
    // full load's rules (the same engagement is never twice in one cell). False when a read failed: a paging step
    // that fails leaves the board as it was. Nothing is touched once the state is gone.
    QCoro::Task<bool> _mergeRange(std::pair<QDateTime, QDateTime> range);
    // A paging step: while busy no second one starts; a merged range grows the window.
    QCoro::Task<> _pagingStep(bool& busy, std::pair<QDateTime, QDateTime> range, std::function<void()> grow);
    // The periodic tick of the refresh timer.
    void _onAutoRefreshTick();
    void _startAutoRefreshTimer();
    // Starts work nobody waits for on the context's tasks; its failure is printed.
    void _startDetached(QCoro::Task<> task);
    // The position along the day axis, and its end.
    double _dayAxisOffset() const;
    double _dayAxisMaxOffset() const;

    BoardKind _kind;
    AppContext* _context;
    Employee _user;
    BoardScroller* _scroller = nullptr;

    bool _isLoading = true;
    bool _isLoadingMore = false;
    bool _isLoadingPrevious = false;
    bool _isMoving = false;
    bool _isRefreshing = false;
    bool _isFetching = false;
    std::optional<QString> _errorMessage;
    QList<Vehicle> _vehicles;
    QList<Employee> _employees;
    QList<BoardResource> _resources;
    QList<double> _columnWidths;
    QList<CalendarEntry> _calendarRows; // the operator board's columns
    QList<QColor> _rowBackgrounds;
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
    int _highlightedIndex = -1;
    BoardColors _colors;
    std::optional<double> _savedVerticalOffset, _savedHorizontalOffset;

    QTimer* _autoRefreshTimer = nullptr;
    QTimer* _highlightTimer = nullptr;
    quint64 _generation = 0;
    bool _started = false;
};
