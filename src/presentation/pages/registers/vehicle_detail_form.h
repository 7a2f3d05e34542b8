#pragma once

#include "data/models/calendar.h"
#include "data/models/company.h"
#include "data/models/employee.h"
#include "data/models/vehicle.h"
#include "presentation/app/page.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/widgets/controls/neumorphic_container.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>

class AppNeumorphicSwitch;
class NeumorphicButton;
class NeumorphicContainer;
class NeumorphicInputField;
class NetworkImage;
class QBoxLayout;
class QLabel;
class QVBoxLayout;

// The vehicle editor: a new vehicle, or the stored one with its photo, due dates and calendars. The vehicle list
// shows it in its detail panel; VehicleEditPage wraps it as a page of its own. It reads its vehicle once, when it
// is made: a caller that shows another vehicle makes a new form.
//
// Only an administrator changes anything; anyone else sees the vehicle read-only.
class VehicleDetailForm : public Page {
    Q_OBJECT
public:
    // From this width of the form itself the fields stand in two columns.
    static constexpr int wideWidth = 700;

    VehicleDetailForm(AppContext& context, std::optional<int> vehicleId, int companyId, Employee user,
                      std::optional<double> position, std::function<void(bool deleted)> onSaved,
                      std::function<void(bool saving)> onSavingChanged = {}, QWidget* parent = nullptr);
    ~VehicleDetailForm() override;

    void saveVehicle();
    void deleteVehicle();

    // Opens the vehicle's document sheet; tests put their own in its place, none restores the sheet.
    using DocumentsOpener = std::function<void(AppContext& context, QWidget* parent, int vehicleId,
                                               const Company& company, const Employee& user)>;
    static void setDocumentsOpener(DocumentsOpener opener);

    // What tests and the list read.
    std::optional<int> vehicleId() const { return _vehicleId; }
    bool isLoading() const { return _isLoading; }
    bool isSaving() const { return _isSaving; }
    bool isWideLayout() const { return _wide; }
    std::optional<QString> errorMessage() const { return _errorMessage; }
    const std::optional<Vehicle>& vehicle() const { return _vehicle; }
    QList<int> selectedCalendarIds() const { return _selectedCalendarIds; }
    std::optional<QDateTime> imageTimestamp() const { return _imageTimestamp; }
    QString imageUrl() const;

    // The text fields in the order of their controllers: name, serial, plate, type, revision days, ISPESL days,
    // last and next revision, last and next ISPESL, Bollo days, last and next Bollo, insurance days, last and next
    // insurance.
    NeumorphicInputField* field(const QString& label) const;
    AppNeumorphicSwitch* toggle(const QString& label) const;
    NeumorphicInputField* calendarField() const { return _calendarField; }
    QWidget* actionBar() const { return _actionBar; }
    NeumorphicButton* saveButton() const { return _saveButton; }
    NeumorphicButton* deleteButton() const { return _deleteButton; }
    NeumorphicButton* backButton() const { return _backButton; }
    QWidget* photoSection() const { return _photoSection; }
    QWidget* photoButtons() const { return _photoButtons; }
    QWidget* changePhotoButton() const { return _changePhotoButton; }
    QWidget* deletePhotoButton() const { return _deletePhotoButton; }
    QWidget* documentsButton() const { return _documentsButton; }
    QWidget* infoBlock() const { return _infoBlock; }
    QLabel* messageLabel() const { return _states.message; }
    std::optional<QDateTime> dateOf(const QString& label) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct DateGroup {
        QString heading;
        QString lastLabel, nextLabel, alertLabel, daysLabel;
    };
    struct DateField {
        NeumorphicInputField* field = nullptr;
        std::optional<QDateTime> date;
    };
    struct ClearableDate {
        QString label;
        QString column;
        std::optional<QDateTime> Vehicle::*member;
    };
    static const QList<ClearableDate>& clearableDates();

    bool _isAdmin() const { return _user.isAdmin == true; }
    bool _isEditing() const { return _vehicleId.has_value(); }
    bool _offline() const;

    QCoro::Task<> _loadInitialData();
    QCoro::Task<> _loadVehicleData();
    void _initializeControllers(const Vehicle& vehicle, const Company& company);
    void _loadSettings();
    QCoro::Task<> _save();
    QCoro::Task<> _delete();
    QCoro::Task<> _handleChangeImage();
    QCoro::Task<> _handleDeleteImage();
    // Changes the picture to the file, or deletes it without one, then reads the record again with a fresh
    // picture stamp; a failure is told.
    QCoro::Task<> _changeImage(std::optional<QString> file);
    QCoro::Task<> _selectDate(QString label);
    QCoro::Task<> _showCalendarPicker();
    void _setSaving(bool saving, bool tellCaller);

    void _buildWidgets();
    QWidget* _buildTextField(const QString& label, bool required, bool numeric);
    QWidget* _buildDateField(const QString& label);
    QWidget* _buildDateGroup(const DateGroup& group);
    QWidget* _buildImageManagementSection();
    void _buildActionBar();
    void _relayout();
    void _refresh();

    std::optional<int> _vehicleId;
    int _companyId;
    Employee _user;
    std::optional<double> _position;
    std::function<void(bool)> _onSaved;
    std::function<void(bool)> _onSavingChanged;

    std::optional<Vehicle> _vehicle;
    std::optional<Company> _company;
    QList<Calendar> _calendars;
    bool _isSaving = false;
    bool _isLoading = true;
    std::optional<QString> _errorMessage;
    std::optional<QDateTime> _imageTimestamp;
    std::optional<QColor> _confirmButtonColor, _deleteButtonColor, _editButtonColor;
    bool _isActive = true;
    QList<int> _selectedCalendarIds;
    // Whether the links the service holds are known (read with the record) or chosen here: only then are they
    // sent, so that a record read from the cache does not wipe them.
    bool _calendarIdsKnown = false;

    QList<QPair<QString, NeumorphicInputField*>> _fields;
    QList<QPair<QString, DateField>> _dates;
    QList<QPair<QString, AppNeumorphicSwitch*>> _switches;
    NeumorphicInputField* _calendarField = nullptr;

    bool _wide = true;
    bool _laidOut = false;
    RegisterForm::StateStack _states;
    QWidget* _column1 = nullptr;
    QWidget* _column2 = nullptr;
    QWidget* _photoSection = nullptr;
    QWidget* _photoButtons = nullptr;
    QWidget* _changePhotoButton = nullptr;
    QWidget* _deletePhotoButton = nullptr;
    QWidget* _documentsButton = nullptr;
    NetworkImage* _picture = nullptr;
    QWidget* _pictureFrame = nullptr;
    QWidget* _infoBlock = nullptr;
    QLabel* _infoVehicleId = nullptr;
    QLabel* _infoCompany = nullptr;
    QLabel* _infoCreated = nullptr;
    QLabel* _infoChanged = nullptr;
    NeumorphicContainer* _actionBar = nullptr;
    QBoxLayout* _actionButtons = nullptr;
    NeumorphicButton* _saveButton = nullptr;
    NeumorphicButton* _deleteButton = nullptr;
    NeumorphicButton* _backButton = nullptr;
    QWidget* _actionLoader = nullptr;
};
