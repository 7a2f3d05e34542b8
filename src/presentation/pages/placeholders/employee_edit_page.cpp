/*
 * Stores the opening arguments in the page and then builds its frame, with a title and a menu
 * icon, around an otherwise empty editor.
 */
#include "presentation/pages/placeholders/employee_edit_page.h"

#include "presentation/pages/shell/framed_placeholder.h"
#include "presentation/pages/shell/menu_model.h"

EmployeeEditPage::EmployeeEditPage(AppContext& context, std::optional<int> employeeId, int companyId,
                                   std::optional<double> position, QList<Employee> employees, Employee user,
                                   bool embedded, std::function<void()> onSave, QWidget* parent)
    : Page(context, parent), _employeeId(employeeId), _companyId(companyId), _position(position),
      _employees(std::move(employees)), _user(std::move(user)), _embedded(embedded), _onSave(std::move(onSave)) {
    // The stored _user is passed because the parameter user was already moved from.
    _scaffold = FramedPlaceholder::build(this, context, _user, QStringLiteral("Dati operatore"), MenuIcons::person);
}
