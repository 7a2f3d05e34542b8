#pragma once

#include "data/models/calendar.h"
#include "data/models/company.h"
#include "data/models/employee.h"
#include "presentation/app/page.h"
#include "presentation/pages/registers/register_form.h"

#include <QColor>
#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

class AppNeumorphicSwitch;
class MainScaffold;
class NeumorphicButton;
class NeumorphicContainer;
class NeumorphicInputField;
class NetworkImage;
class QBoxLayout;
class QLabel;

// One operator: shown, created, changed or deleted, with the login (mobile number and password), the address,
// the licence and medical due dates, the calendars and the photo. Embedded in the operator list's panel on wide
// windows (it then reports through onSaved), pushed over the list on narrow ones, or opened for the user's own
// data. It edits one operator for its whole life.
class EmployeeEditPage : public Page {
    Q_OBJECT
public:
    static constexpr int wideWidth = 720;

    EmployeeEditPage(AppContext& context, std::optional<int> employeeId, int companyId, std::optional<double> position,
                     QList<Employee> allEmployees, Employee user, bool embedded,
                     std::function<void(bool deleted)> onSaved = {});
    ~EmployeeEditPage() override;

    void saveEmployee();
    void deleteEmployee();
    bool canDeleteEmployee() const;

    // Opens the operator's document sheet; tests put their own in its place, none restores the sheet.
    using DocumentsOpener = std::function<void(AppContext& context, QWidget* parent, int employeeId,
                                               const Company& company, const Employee& user)>;
    static void setDocumentsOpener(DocumentsOpener opener);

    bool isLoading() const { return _isLoading; }
    bool isSaving() const { return _isSaving; }
    // While a save runs the back action is a busy ring; a key or the mouse cannot leave either.
    bool acceptsBack() const override { return !_isSaving; }
    bool isWideLayout() const { return _wide; }
    std::optional<int> employeeId() const { return _employeeId; }
    const std::optional<Employee>& employee() const { return _employee; }
    QList<int> selectedCalendarIds() const { return _selectedCalendarIds; }
    QString imageUrl() const;

    NeumorphicInputField* field(const QString& label) const;
    AppNeumorphicSwitch* toggle(const QString& label) const;
    NeumorphicInputField* calendarField() const { return _calendarField; }
    NeumorphicButton* saveButton() const { return _saveButton; }
    NeumorphicButton* deleteButton() const { return _deleteButton; }
    QWidget* actionBar() const;
    QWidget* backAction() const { return _back; }
    QWidget* photoSection() const { return _photoSection; }
    QWidget* changePhotoButton() const { return _changePhotoButton; }
    QWidget* deletePhotoButton() const { return _deletePhotoButton; }
    QWidget* documentsButton() const { return _documentsButton; }
    QLabel* messageLabel() const { return _states.message; }
    MainScaffold* scaffold() const { return _scaffold; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _isAdmin() const { return _user.isAdmin == true; }
    bool _isEditMode() const { return _employeeId.has_value(); }
    bool _offline() const;
    bool _otherActiveAdminIn(const QList<Employee>& employees) const;

    QCoro::Task<> _loadInitialData();
    QCoro::Task<> _loadEmployeeData();
    void _initializeControllers(const Employee& employee);
    void _loadSettings();
    QCoro::Task<> _save();
    QCoro::Task<> _delete();
    QCoro::Task<> _handleChangeImage();
    QCoro::Task<> _handleDeleteImage();
    // Changes the picture to the file, or deletes it without one, and notes the record's new picture; a failure
    // is told.
    QCoro::Task<> _changeImage(std::optional<QString> file);
    QCoro::Task<> _selectDate(QString label);
    QCoro::Task<> _showCalendarPicker();
    void _makePhoneCall();
    void _sendEmail();
    void _openMap();
    void _setSaving(bool saving);

    void _buildWidgets();
    QWidget* _buildTextField(const QString& label, bool required, Qt::InputMethodHints hints = Qt::ImhNone);
    QWidget* _buildDateField(const QString& label);
    QWidget* _buildSwitch(const QString& label);
    QWidget* _buildImageManagementSection();
    void _relayout();
    void _refresh();

    std::optional<int> _employeeId;
    int _companyId;
    std::optional<double> _position;
    QList<Employee> _allEmployees;
    Employee _user;
    bool _embedded;
    std::function<void(bool)> _onSaved;

    std::optional<Employee> _employee;
    std::optional<Company> _company;
    QList<Calendar> _calendars;
    bool _isLoading = true;
    std::optional<QString> _errorMessage;
    bool _isSaving = false;
    std::optional<QDateTime> _imageTimestamp;
    std::optional<QColor> _confirmButtonColor, _deleteButtonColor, _editButtonColor;
    QList<int> _selectedCalendarIds;
    bool _calendarIdsKnown = false;
    bool _isPasswordVisible = false;
    bool _isConfirmPasswordVisible = false;

    QList<QPair<QString, NeumorphicInputField*>> _fields;
    QList<QPair<QString, std::optional<QDateTime>>> _dates;
    QList<QPair<QString, AppNeumorphicSwitch*>> _switches;
    NeumorphicInputField* _calendarField = nullptr;
    QString _passwordLabel;

    bool _wide = false;
    QWidget* _content = nullptr;
    RegisterForm::StateStack _states;
    QWidget* _column1 = nullptr;
    QWidget* _column2 = nullptr;
    QWidget* _photoSection = nullptr;
    QWidget* _photoButtons = nullptr;
    QWidget* _photoBusy = nullptr;
    QWidget* _changePhotoButton = nullptr;
    QWidget* _deletePhotoButton = nullptr;
    QWidget* _documentsButton = nullptr;
    QWidget* _pictureFrame = nullptr;
    NetworkImage* _picture = nullptr;
    QWidget* _infoBlock = nullptr;
    QList<QLabel*> _infoValues;
    NeumorphicContainer* _actionBar = nullptr;
    NeumorphicButton* _saveButton = nullptr;
    NeumorphicButton* _deleteButton = nullptr;
    QWidget* _actionLoader = nullptr;
    MainScaffold* _scaffold = nullptr;
    QWidget* _back = nullptr;
    QWidget* _busy = nullptr;
};
