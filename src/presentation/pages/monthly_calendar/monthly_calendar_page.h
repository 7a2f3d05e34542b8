#pragma once

#include "data/models/employee.h"
#include "data/models/engagement.h"
#include "data/models/holiday.h"
#include "data/models/link_engagement_employee.h"
#include "data/models/link_engagement_vehicle.h"
#include "data/models/vehicle.h"
#include "presentation/app/page.h"
#include "presentation/pages/monthly_calendar/month_calendar_grid.h"
#include "presentation/pages/monthly_calendar/monthly_calendar_rules.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>

#include <optional>

class EngagementCard;
class MainScaffold;
class NeumorphicButton;
class NeumorphicCircularLoader;
class NeumorphicInputField;
class PreferencesStore;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class Repositories;

// One operator's engagements on a month grid, or one day at a time in a narrow window. An ordinary user sees his
// own; an administrator picks any active operator of the company. Some users see no further than the next working
// day (MonthlyCalendarRules). Loads run one after the other; when the service cannot be asked the month is rebuilt
// from the company-wide reads that the cache answers. Overlapping engagement loads carry a generation, and only the
// newest one stores its result or its error.
class MonthlyCalendarPage : public Page {
    Q_OBJECT
public:
    static constexpr int wideFrom = 600;

    MonthlyCalendarPage(AppContext& context, Employee employee, QWidget* parent = nullptr);
    ~MonthlyCalendarPage() override;

    const Employee& employee() const { return _employee; }
    MainScaffold* scaffold() const { return _scaffold; }

    // The state the screen shows.
    const QList<Employee>& activeEmployees() const { return _activeEmployees; }
    const QList<Vehicle>& vehicles() const { return _vehicles; }
    const std::optional<Employee>& selectedEmployee() const { return _selectedEmployee; }
    bool isLoading() const { return _isLoading; }
    bool isLoadingEngagements() const { return _isLoadingEngagements; }
    const std::optional<QString>& errorMessage() const { return _errorMessage; }
    const QMap<QDate, QList<Engagement>>& engagementsByDay() const { return _engagementsByDay; }
    const QHash<int, QList<Employee>>& engagementEmployees() const { return _engagementEmployees; }
    const QHash<int, QList<Vehicle>>& engagementVehicles() const { return _engagementVehicles; }
    QDate focusedDay() const { return _focusedDay; }
    QDate selectedDay() const { return _selectedDay; }
    const QList<Holiday>& holidays() const { return _holidays; }
    MonthlyCalendarRules::HolidaySwitches holidaySwitches() const { return _holidaySwitches; }
    const MonthCalendarColors& colors() const { return _colors; }
    bool forceDarkText() const { return _forceDarkText; }
    std::optional<QColor> cancelButtonColor() const { return _cancelButtonColor; }

    // The screen's parts.
    NeumorphicInputField* employeeField() const { return _employeeField; }
    bool showsMonthGrid() const;
    bool showsSingleDay() const;
    QLabel* bodyMessage() const { return _message; }
    MonthCalendarGrid* grid() const { return _grid; }
    QScrollArea* gridScroll() const { return _gridScroll; }
    NeumorphicButton* previousMonthButton() const { return _previousMonthButton; }
    NeumorphicButton* nextMonthButton() const { return _nextMonthButton; }
    QLabel* monthTitle() const { return _monthTitle; }
    NeumorphicButton* dayBackButton() const { return _dayBack; }
    NeumorphicButton* dayForwardButton() const { return _dayForward; }
    QLabel* dayTitle() const { return _dayTitle; }
    QLabel* dayEmptyLabel() const { return _dayEmpty; }
    QList<EngagementCard*> cards() const { return _cards; }

signals:
    // A load ended (stored or dropped); tests wait on it.
    void stateChanged();

protected:
    // What one engagement load reads.
    struct EngagementReads {
        QList<Engagement> engagements;
        QList<LinkEngagementEmployee> employeeLinks;
        QList<LinkEngagementVehicle> vehicleLinks;
    };
    // The operator's links, then his engagements and their links; nothing when he has no link.
    virtual QCoro::Task<std::optional<EngagementReads>> readEmployeeEngagements(int employeeId, int companyId);
    // The same from the company-wide reads, narrowed to the operator's engagements.
    virtual QCoro::Task<EngagementReads> readCompanyEngagements(int employeeId, int companyId);

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What the first load reads; empty when the page went meanwhile.
    struct Resources {
        QList<Vehicle> vehicles;
        QList<Employee> activeEmployees;
        QList<Holiday> holidays;
    };

    QList<Engagement> _getEngagementsForDay(const QDate& day) const;
    bool _isUserRestricted() const;
    bool _isDayRestricted(const QDate& day) const;
    bool _isHoliday(const QDate& day) const;
    bool _offersNextMonth() const;
    void _onDaySelected(const QDate& selected, const QDate& focused);

    void _loadEngagementsForEmployee(int employeeId);
    void _showEmployeePicker();
    void _previousMonth();
    void _nextMonth();
    void _previousDay();
    void _nextDay();
    void _openEditor(int engagementId);
    void _openMapLink(const QString& link);
    void _makePhoneCall(const QString& number);

    QCoro::Task<> _initializeAndLoadData();
    QCoro::Task<Resources> _readResources(int companyId);
    QCoro::Task<> _loadEngagements(int employeeId);
    QCoro::Task<> _loadHolidayPreferences();
    QCoro::Task<> _loadCustomColors();
    QCoro::Task<> _pickEmployee();
    QCoro::Task<> _editEngagement(int engagementId);
    void _themeChanged();
    void _store(const EngagementReads& reads);
    QColor _getColorFromPrefs(const PreferencesStore& store, const QString& key, const QColor& fallback) const;

    void _buildScreen();
    void _refresh();
    void _refreshGrid();
    void _refreshDay();

    Employee _employee;
    MainScaffold* _scaffold = nullptr;

    QList<Employee> _activeEmployees;
    QList<Vehicle> _vehicles;
    std::optional<Employee> _selectedEmployee;
    bool _isLoading = true;
    bool _isLoadingEngagements = false;
    std::optional<QString> _errorMessage;
    QMap<QDate, QList<Engagement>> _engagementsByDay;
    QHash<int, QList<Employee>> _engagementEmployees;
    QHash<int, QList<Vehicle>> _engagementVehicles;
    QDate _focusedDay;
    QDate _selectedDay;
    QList<Holiday> _holidays;
    MonthlyCalendarRules::HolidaySwitches _holidaySwitches;
    MonthCalendarColors _colors;
    bool _forceDarkText = false;
    std::optional<QColor> _cancelButtonColor;
    int _engagementGeneration = 0;
    bool _started = false;

    NeumorphicInputField* _employeeField = nullptr;
    NeumorphicCircularLoader* _loader = nullptr;
    QLabel* _message = nullptr;
    QScrollArea* _gridScroll = nullptr;
    QWidget* _gridLoaderBox = nullptr;
    QWidget* _calendarPanel = nullptr;
    NeumorphicButton* _previousMonthButton = nullptr;
    NeumorphicButton* _nextMonthButton = nullptr;
    QLabel* _monthTitle = nullptr;
    MonthCalendarGrid* _grid = nullptr;
    QWidget* _dayView = nullptr;
    NeumorphicButton* _dayBack = nullptr;
    NeumorphicButton* _dayForward = nullptr;
    QLabel* _dayTitle = nullptr;
    QWidget* _dayLoaderBox = nullptr;
    QLabel* _dayEmpty = nullptr;
    QScrollArea* _dayList = nullptr;
    QVBoxLayout* _dayListLayout = nullptr;
    QList<EngagementCard*> _cards;
};
