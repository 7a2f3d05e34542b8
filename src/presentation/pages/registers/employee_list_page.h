#pragma once

#include "data/models/employee.h"
#include "presentation/pages/registers/register_list_page.h"

#include <QList>

#include <memory>
#include <optional>

// The company's operators for an administrator (search, reorder, add, edit); for anyone else a list of the own
// record alone, opened in the same editor.
class EmployeeListPage : public RegisterListPage {
    Q_OBJECT
public:
    EmployeeListPage(AppContext& context, Employee user);

    QList<Employee> filteredEmployees() const { return *_filteredEmployees; }
    QList<Employee> allEmployees() const { return *_allEmployees; }
    std::optional<int> selectedEmployeeId() const { return selectedId(); }
    bool isLoading() const { return _isLoading; }
    std::optional<double> positionBase() const;
    RegisterRow rowOf(const Employee& employee) const;

    void _loadEmployees();
    // A tap on the row: selects it in the wide layout, pushes its editor in the narrow one.
    void rowTapped(int row) override;
    void _onReorder(int oldIndex, int newIndex);

protected:
    void refreshList() override { _loadEmployees(); }
    void searchChanged(const QString& text) override;
    void rowDropped(int oldIndex, int newIndex) override { _onReorder(oldIndex, newIndex); }
    void addTapped() override;
    QWidget* buildEditor(const QString& key) override;
    Page* buildPage(std::optional<int> employeeId, std::optional<double> position) override;

private:
    using Shared = std::shared_ptr<QList<Employee>>;

    bool _isAdmin() const { return user().isAdmin == true; }
    QCoro::Task<> _load();
    QCoro::Task<> _savePosition(int employeeId, double position, int index);
    void _filterEmployees();
    void _show();
    void _syncHandles();

    Shared _allEmployees = std::make_shared<QList<Employee>>();
    Shared _filteredEmployees = _allEmployees;
    bool _isLoading = true;
    std::optional<QString> _errorMessage;
    int _loadSerial = 0;
};
