#pragma once

#include "data/models/company.h"
#include "data/models/conflict_check_result.h"
#include "data/models/employee.h"
#include "data/models/engagement.h"
#include "data/models/engagement_type.h"
#include "data/models/vehicle.h"
#include "presentation/app/page.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QTime>

#include <functional>
#include <optional>

struct EngagementDraft;
class MainScaffold;
class NeumorphicButton;
class NeumorphicCircularLoader;
class NeumorphicContainer;
class NeumorphicInputField;
class QBoxLayout;
class QFrame;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The engagement editor: creates, shows, changes, duplicates and deletes one engagement with its operators and
// vehicles. No id opens a new engagement. It closes with true after a save, a deletion or a duplication that made
// copies, and with nothing for a plain back. An operator who is not an administrator gets it read-only.
class EngagementEditPage : public Page {
    Q_OBJECT
public:
    static constexpr int twoColumnWidth = 720;
    static constexpr int backButtonWindowWidth = 700;
    static QColor defaultColor() { return QColor::fromRgba(0xFF4CAF50); }

    EngagementEditPage(AppContext& context, Employee employee, std::optional<int> engagementId,
                       QWidget* parent = nullptr);
    ~EngagementEditPage() override;

    const Employee& employee() const { return _employee; }
    std::optional<int> engagementId() const { return _engagementId; }
    MainScaffold* scaffold() const { return _scaffold; }

    // The two colour readers of the editor: a text that cannot be read is green; the alpha is not written.
    static QColor _hexToColor(const QString& text);
    static QString _colorToHex(const QColor& color);
    // A time typed or written by the editor; none when it cannot be read.
    static std::optional<QTime> _parseTimeFromString(const QString& text);
    // The editor's time text: "HH:mm" when the system's clock has 24 hours, else the 12-hour form with its marker.
    static QString _timeText(const QTime& time, const QLocale& system = systemLocale());
    // The locale whose time format tells a 12-hour clock from a 24-hour one: the system's, since the app's own
    // locale is en_US whatever the system is set to. Tests stand in another system; none gives the real one back.
    static QLocale systemLocale();
    static void setSystemLocale(std::optional<QLocale> locale);
    // The minute brought to the nearest multiple of five (60 goes to the next hour).
    static QTime _roundToFive(const QTime& time);
    // "d/m/y" read leniently, values beyond their range rolling over; none for any other text.
    static std::optional<QDate> _parseDateLeniently(const QString& text);

    // What the page holds, for its tests.
    bool _isEditMode() const { return _engagementId.has_value(); }
    bool isLoading() const { return _isLoading; }
    bool isSaving() const { return _isSaving; }
    // While a save runs the back action is a busy ring; a key or the mouse cannot leave either.
    bool acceptsBack() const override { return !_isSaving; }
    bool isReadOnly() const { return _isReadOnly; }
    bool isLoadingCompany() const { return _isLoadingCompany; }
    bool saveAttempted() const { return _saveAttempted; }
    std::optional<QString> errorMessage() const { return _errorMessage; }
    const std::optional<Engagement>& engagement() const { return _engagement; }
    const std::optional<Company>& company() const { return _company; }
    QColor selectedColor() const { return _selectedColor; }
    std::optional<QDateTime> selectedDate() const { return _selectedDate; }
    std::optional<QTime> startTime() const { return _startTime; }
    std::optional<QTime> endTime() const { return _endTime; }
    QList<int> selectedEmployeeIds() const { return _selectedEmployeeIds; }
    QList<int> selectedVehicleIds() const { return _selectedVehicleIds; }
    const QList<Employee>& availableEmployees() const { return _availableEmployees; }
    const QList<Vehicle>& availableVehicles() const { return _availableVehicles; }
    const QList<EngagementType>& engagementTypes() const { return _engagementTypes; }
    std::optional<QColor> confirmButtonColor() const { return _confirmButtonColor; }
    std::optional<QColor> deleteButtonColor() const { return _deleteButtonColor; }
    std::optional<QColor> duplicateButtonColor() const { return _duplicateButtonColor; }
    std::optional<QColor> cancelButtonColor() const { return _cancelButtonColor; }
    QString title() const;

    // The screen's parts.
    NeumorphicInputField* titleField() const { return _titleField; }
    NeumorphicInputField* dateField() const { return _dateField; }
    NeumorphicInputField* startTimeField() const { return _startTimeField; }
    NeumorphicInputField* endTimeField() const { return _endTimeField; }
    NeumorphicInputField* destinationNameField() const { return _destinationNameField; }
    NeumorphicInputField* destinationPhoneField() const { return _destinationPhoneField; }
    NeumorphicInputField* addressField() const { return _addressField; }
    NeumorphicInputField* mapsField() const { return _mapsField; }
    NeumorphicInputField* noteField() const { return _noteField; }
    NeumorphicInputField* colorField() const { return _colorField; }
    NeumorphicButton* colorButton() const { return _colorButton; }
    QWidget* employeeSelector() const { return _employeeSelector; }
    QWidget* vehicleSelector() const { return _vehicleSelector; }
    QLabel* employeeCountLabel() const { return _employeeCount; }
    QLabel* vehicleCountLabel() const { return _vehicleCount; }
    QLabel* employeeNamesLabel() const { return _employeeNames; }
    QLabel* vehicleNamesLabel() const { return _vehicleNames; }
    QWidget* readOnlyVehicleList() const { return _readOnlyVehicles; }
    QLabel* errorLabel() const { return _errorLabel; }
    QLabel* pageTitleLabel() const { return _pageTitle; }
    QLabel* infoLabel() const { return _infoLabel; }
    QWidget* actionBar() const { return _actionBar; }
    QWidget* formArea() const { return _form; }
    QScrollArea* leftScroll() const { return _leftScroll; }
    QScrollArea* rightScroll() const { return _rightScroll; }
    bool isTwoColumns() const { return _twoColumns; }
    // Whether the start and end fields stand side by side (else one under the other).
    bool timesSideBySide() const;
    // The action bar's buttons; null where the bar's shape shows none.
    NeumorphicButton* backButton() const { return _backButton; }
    NeumorphicButton* documentsButton() const { return _documentsButton; }
    NeumorphicButton* driveButton() const { return _driveButton; }
    NeumorphicButton* duplicateButton() const { return _duplicateButton; }
    NeumorphicButton* deleteButton() const { return _deleteButton; }
    NeumorphicButton* saveButton() const { return _saveButton; }
    NeumorphicButton* appBarBackButton() const { return _appBarBack; }
    QWidget* actionBarLoader() const { return _actionBarLoader; }

    // Runs the form's checks as the save does; true when all pass (always in read-only mode).
    bool validateForm();

    // Seams for what the editor opens over itself; tests replace them.
    std::function<void(int key, const Company& company, const Employee& user)> openDocuments;
    std::function<QCoro::Task<std::optional<QMap<QString, QString>>>()> connectDriveLogin;
    // Tells the user which resources a save would double-book; completes when the dialog closes.
    std::function<QCoro::Task<>(QWidget* host, ConflictCheckResult result, QColor confirmColor)> showConflictDialog;

    // The actions, as the buttons run them.
    void _selectDate();
    void _selectTime(bool start);
    void _showEmployeeSelectionDialog();
    void _showVehicleSelectionDialog();
    void _showColorPicker();
    void _openMapLink();
    void _callPhone();
    void _openDocumentsBottomSheet();
    void _connectDrive();
    void _saveEngagement();
    void _showDuplicateDialog();
    void _deleteEngagement();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _buildScreen();
    QWidget* _buildMultiSelect(const QString& label, IconData icon, std::function<void()> action, QLabel** count,
                               QWidget** panel);
    QWidget* _labelled(const QString& label, QWidget* field);
    QList<NeumorphicInputField*> _oneLineFields() const;
    void _refresh();
    void _refreshResources();
    void _refreshActionBar();
    void _refreshInfo();
    void _relayout();
    // The time fields never narrower than their widest text; side by side only where two of them fit.
    void _fitTimeFields();
    void _arrangeTimes();
    void _setLoading(bool loading);
    void _setSaving(bool saving);
    QTime _getRoundedNow() const;
    void _setInitialTimesForNewEngagement();

    void _onDateChanged(const QString& text);
    void _onTimeChanged(bool start, const QString& text);
    void _onColorChanged(const QString& text);

    QCoro::Task<> _loadCompany();
    QCoro::Task<> _loadSettings();
    QCoro::Task<> _initializeDefaultColor();
    QCoro::Task<> _loadAvailableResources();
    QCoro::Task<> _loadEngagementTypes();
    QCoro::Task<> _loadEngagementData();

    QCoro::Task<> _pickDate();
    QCoro::Task<> _pickTime(bool start);
    QCoro::Task<> _pickEmployees();
    QCoro::Task<> _pickVehicles();
    // Waits for a selection dialog; the set it answers with becomes the selection.
    QCoro::Task<> _takeSelection(QCoro::Task<std::optional<QList<int>>> pick, QList<int>* selection);
    QCoro::Task<> _pickColor();
    QCoro::Task<> _runConnectDrive();
    QCoro::Task<> _runSave();
    QCoro::Task<> _runDuplicate();
    QCoro::Task<> _runDelete();
    bool _refuseOffline(const QString& text);
    struct DraftSpan {
        QDateTime start;
        QDateTime end;
    };
    DraftSpan _draftSpan() const;
    EngagementDraft _draft() const;

    Employee _employee;
    std::optional<int> _engagementId;
    MainScaffold* _scaffold = nullptr;

    bool _isLoading = true;
    bool _isSaving = false;
    std::optional<QString> _errorMessage;
    std::optional<Engagement> _engagement;
    bool _isReadOnly = true;
    bool _saveAttempted = false;
    bool _initialTimesSet = false;
    std::optional<QColor> _confirmButtonColor;
    std::optional<QColor> _deleteButtonColor;
    std::optional<QColor> _duplicateButtonColor;
    std::optional<QColor> _cancelButtonColor;
    // Whether the user stored a colour of their own for the back buttons.
    bool _cancelColorChosen = false;
    QColor _selectedColor = defaultColor();
    std::optional<QDateTime> _selectedDate;
    std::optional<QTime> _startTime;
    std::optional<QTime> _endTime;
    QList<Employee> _availableEmployees;
    QList<int> _selectedEmployeeIds;
    QList<Vehicle> _availableVehicles;
    QList<int> _selectedVehicleIds;
    QList<EngagementType> _engagementTypes;
    bool _isLoadingCompany = true;
    std::optional<Company> _company;

    // Screen.
    QStackedWidget* _bodyStack = nullptr;
    NeumorphicCircularLoader* _loader = nullptr;
    QLabel* _errorLabel = nullptr;
    QWidget* _form = nullptr;
    QWidget* _firstPart = nullptr;
    QWidget* _secondPart = nullptr;
    QScrollArea* _leftScroll = nullptr;
    QScrollArea* _rightScroll = nullptr;
    QVBoxLayout* _leftContent = nullptr;
    QVBoxLayout* _rightContent = nullptr;
    QWidget* _leftColumn = nullptr;
    QWidget* _rightColumn = nullptr;
    QFrame* _columnDivider = nullptr;
    bool _twoColumns = false;
    QLabel* _pageTitle = nullptr;
    NeumorphicInputField* _titleField = nullptr;
    NeumorphicInputField* _dateField = nullptr;
    NeumorphicInputField* _startTimeField = nullptr;
    NeumorphicInputField* _endTimeField = nullptr;
    QBoxLayout* _timesRow = nullptr;
    NeumorphicInputField* _destinationNameField = nullptr;
    NeumorphicInputField* _destinationPhoneField = nullptr;
    NeumorphicInputField* _addressField = nullptr;
    NeumorphicInputField* _mapsField = nullptr;
    NeumorphicInputField* _noteField = nullptr;
    NeumorphicInputField* _colorField = nullptr;
    NeumorphicButton* _colorButton = nullptr;
    QWidget* _employeeSelector = nullptr;
    QWidget* _vehicleSelector = nullptr;
    QLabel* _employeeCount = nullptr;
    QLabel* _vehicleCount = nullptr;
    QLabel* _employeeNames = nullptr;
    QLabel* _vehicleNames = nullptr;
    QLabel* _readOnlyEmployees = nullptr;
    QWidget* _readOnlyVehicles = nullptr;
    QWidget* _resourcesBox = nullptr;
    QLabel* _infoLabel = nullptr;
    QWidget* _actionBar = nullptr;
    QBoxLayout* _actionBarLayout = nullptr;
    QWidget* _actionBarLoader = nullptr;
    NeumorphicButton* _backButton = nullptr;
    NeumorphicButton* _documentsButton = nullptr;
    NeumorphicButton* _driveButton = nullptr;
    NeumorphicButton* _duplicateButton = nullptr;
    NeumorphicButton* _deleteButton = nullptr;
    NeumorphicButton* _saveButton = nullptr;
    NeumorphicButton* _appBarBack = nullptr;
    QWidget* _appBarLoader = nullptr;
    bool _refreshing = false;
    QString _actionBarShape;
};
