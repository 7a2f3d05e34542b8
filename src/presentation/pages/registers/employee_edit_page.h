#pragma once

#include "core/api/create_keys.h"
#include "data/models/company.h"
#include "data/models/employee.h"
#include "presentation/pages/registers/record_editor.h"
#include "presentation/pages/registers/register_rules.h"

#include <QList>

#include <functional>
#include <optional>

class ContactActions;
class QVBoxLayout;
class MainScaffold;

// One operator: shown, created, changed or deleted, with the login (mobile number and password), the address,
// the licence and medical due dates, the calendars and the photo. Embedded in the operator list's panel on wide
// windows (it then reports through onSaved), pushed over the list on narrow ones, or opened for the user's own
// data. It edits one operator for its whole life.
class EmployeeEditPage : public RecordEditor {
    Q_OBJECT
public:
    static constexpr int wideWidth = 720;

    EmployeeEditPage(AppContext& context, std::optional<int> employeeId, int companyId, std::optional<double> position,
                     QList<Employee> allEmployees, Employee user, bool embedded,
                     std::function<void(bool deleted)> onSaved = {});
    ~EmployeeEditPage() override;

    void saveEmployee() { save(); }
    void deleteEmployee() { deleteAfterQuestion(); }
    bool canDeleteEmployee() const;

    // While a save runs the back action is a busy ring; a key or the mouse cannot leave either.
    bool acceptsBack() const override { return !isSaving(); }
    std::optional<int> employeeId() const { return _employeeId; }
    const std::optional<Employee>& employee() const { return _employee; }

    QWidget* backAction() const { return _back; }
    QWidget* documentsButton() const;
    MainScaffold* scaffold() const { return _scaffold; }

protected:
    void refreshView() override;
    std::optional<PictureRef> pictureRef() const override;
    QCoro::Task<> readRecord() override;
    QCoro::Task<> writePicture(std::optional<QString> path, CreateKeys keys) override;
    QCoro::Task<std::optional<Saved>> write() override;
    void saved() override;
    Deletion deletion() const override;
    bool mayDelete() override;
    QCoro::Task<> removeRecord() override;
    void deleted() override;

private:
    bool _isEditMode() const { return _employeeId.has_value(); }
    RegisterRules::EmployeeSaveFacts _saveFacts() const;

    void _initializeControllers(const Employee& employee);
    QWidget* _buildTextField(const QString& label, bool required, Qt::InputMethodHints hints = Qt::ImhNone);
    void _buildWidgets();
    void _buildPasswordFields();
    // What only a stored operator has: the picture section, the info tiles and, for an administrator, "Elimina"; a
    // new one gets them once it is stored.
    RecordPictureSection* _buildPicture();
    QWidget* _buildInfo();
    void _becomeStored();

    std::optional<int> _employeeId;
    int _companyId;
    std::optional<double> _position;
    QList<Employee> _allEmployees;
    bool _embedded;
    std::function<void(bool)> _onSaved;

    std::optional<Employee> _employee;
    // The keys of the save under way and of its retries.
    CreateKeys _saveKeys;
    std::optional<Company> _company;
    bool _isPasswordVisible = false;
    bool _isConfirmPasswordVisible = false;
    QString _passwordLabel;

    QWidget* _content = nullptr;
    QVBoxLayout* _left = nullptr;
    QVBoxLayout* _right = nullptr;
    ContactActions* _contacts = nullptr;
    QWidget* _infoBlock = nullptr;
    QList<QLabel*> _infoValues;
    MainScaffold* _scaffold = nullptr;
    QWidget* _back = nullptr;
    QWidget* _busy = nullptr;
};
