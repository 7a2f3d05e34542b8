#pragma once

#include "data/models/employee.h"
#include "presentation/pages/registers/record_row_source.h"
#include "presentation/pages/registers/register_list_page.h"

#include <QList>

#include <optional>

// The company's operators for an administrator (search, reorder, add, edit); for anyone else a list of the own
// record alone, opened in the same editor.
class EmployeeListPage : public RegisterListPage {
    Q_OBJECT
public:
    EmployeeListPage(AppContext& context, Employee user);

    QList<Employee> filteredEmployees() const { return _employees->shown(); }
    QList<Employee> allEmployees() const { return _employees->loaded(); }
    std::optional<int> selectedEmployeeId() const { return selectedId(); }
    RegisterRow rowOf(const Employee& employee) const;

protected:
    QWidget* buildEditor(std::optional<int> employeeId, std::optional<double> position,
                         std::function<void(bool deleted)> done) override;
    Page* buildPage(std::optional<int> employeeId, std::optional<double> position) override;
    // Only an administrator reorders, and only the whole list.
    bool reorderable() const override { return _isAdmin() && searchText().isEmpty(); }

private:
    bool _isAdmin() const { return user().isAdmin == true; }

    RecordRowSource<Employee>* _employees;
};
