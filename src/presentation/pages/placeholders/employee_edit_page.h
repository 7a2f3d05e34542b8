/*
 * Declares a page that records its opening arguments as its own members and gives them back
 * through read-only accessors, so that they can be read for as long as the page lives.
 */
#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"

#include <QList>

#include <functional>
#include <optional>

class MainScaffold;

// The operator editor, framed; its form comes later. It keeps what it was opened with.
class EmployeeEditPage : public Page {
    Q_OBJECT
public:
    EmployeeEditPage(AppContext& context, std::optional<int> employeeId, int companyId, std::optional<double> position,
                     QList<Employee> employees, Employee user, bool embedded, std::function<void()> onSave = {},
                     QWidget* parent = nullptr);

    std::optional<int> employeeId() const { return _employeeId; }
    int companyId() const { return _companyId; }
    std::optional<double> position() const { return _position; }
    // The reference points into the page, so a caller that may outlive the page must copy the
    // list.
    const QList<Employee>& employees() const { return _employees; }
    const Employee& user() const { return _user; }
    bool embedded() const { return _embedded; }
    // An empty function converts to false, so a page opened with the default onSave reports no
    // action.
    bool hasSaveAction() const { return bool(_onSave); }
    MainScaffold* scaffold() const { return _scaffold; }

private:
    std::optional<int> _employeeId;
    int _companyId;
    std::optional<double> _position;
    QList<Employee> _employees;
    Employee _user;
    bool _embedded;
    std::function<void()> _onSave;
    MainScaffold* _scaffold;
};
