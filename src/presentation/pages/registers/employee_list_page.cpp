/*
 * Puts a company's operators in a list and opens the editor of the one chosen. The constructor
 * gives the base its texts, then hands showRecords() the callbacks that read the records, turn one
 * into a row and save a new position. The row source that comes back is kept in _employees, and
 * the getters and both editor builders take their operators from it. The user's administrator flag
 * decides what is read and whether adding and searching are offered.
 */
#include "presentation/pages/registers/employee_list_page.h"

#include "core/theme/neumorphic_constants.h"
#include "data/employee_writer.h"
#include "data/repositories/employee_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/registers/employee_edit_page.h"
#include "presentation/pages/registers/register_form.h"

namespace {
// Anyone but an administrator sees only the own record; nothing is asked of the service.
QCoro::Task<QList<Employee>> ownRecord(Employee user) {
    // The user comes in by value, so the coroutine's frame owns the record it moves from, however
    // late the task runs.
    QList<Employee> list{std::move(user)};
    co_return list;
}
} // namespace

EmployeeListPage::EmployeeListPage(AppContext& context, Employee user)
    : RegisterListPage(
          context, std::move(user),
          Texts{.title = QStringLiteral("Elenco Operatori"),
                .icon = Icons::people,
                .addText = QStringLiteral("Aggiungi Operatore"),
                .searchHint = QStringLiteral("Cerca operatore..."),
                .placeholderIcon = Icons::person_search,
                .placeholderText = QStringLiteral("Seleziona un operatore dalla lista\no creane uno nuovo."),
                .newKey = QStringLiteral("new-employee"),
                .loadFailed = QStringLiteral("Errore nel caricamento degli operatori: "),
                .empty = QStringLiteral("Nessun operatore trovato."),
                .positionSaved = QStringLiteral("Posizione operatore aggiornata."),
                .positionFailed = QStringLiteral("Errore: impossibile salvare la nuova posizione. "),
                .positionFailedColor = Notices::red(),
                .dismissOnPositionAnswer = true}) {
    setAddAllowed(_isAdmin());
    setSearchShown(_isAdmin());
    _employees = showRecords<Employee>({
        .read = [this, &context]() -> QCoro::Task<QList<Employee>> {
            // This lambda is no coroutine itself: it hands on a task made elsewhere, so its
            // captures are not needed once it has returned.
            if (!_isAdmin())
                return ownRecord(this->user());
            return context.call<EmployeeRepository>(&EmployeeRepository::getEmployeesByCompany, this->user().companyId,
                                                    std::optional<int>(), false);
        },
        .searched = {&Employee::name, &Employee::surname, &Employee::mobilePhone},
        .row = [this](const Employee& employee) { return rowOf(employee); },
        .savePosition = positionWriter<EmployeeWriter>(),
    });
}

RegisterRow EmployeeListPage::rowOf(const Employee& employee) const {
    RegisterRow row;
    row.id = employee.id;
    row.title = employee.name.value_or(QString()) + u' ' + employee.surname.value_or(QString());
    row.subtitle = employee.mobilePhone.value_or(QStringLiteral("Nessun cellulare"));
    row.imageUrl = RecordRowSource<Employee>::pictureUrl(QStringLiteral("employees/"), employee);
    const QString name = employee.name.value_or(QString());
    // The letter for the picture's place: "mario" gives "M", a missing or empty name gives "?".
    row.letter = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
    if (employee.isActive == false)
        row.badges.append({Icons::lock, QColor(0xF4, 0x43, 0x36), QStringLiteral("Operatore non attivo")});
    // The last value is worked out before the append: 0 when this badge comes first, 8 when the
    // lock already stands before it.
    if (employee.isAdmin == true)
        row.badges.append({Icons::admin_panel_settings, NeumorphicConstants::accentColor,
                           QStringLiteral("Amministratore"), 20, row.badges.isEmpty() ? 0 : 8});
    if (employee.lastAppVersion && !employee.lastAppVersion->isEmpty())
        row.version = *employee.lastAppVersion;
    return row;
}

Page* EmployeeListPage::buildPage(std::optional<int> employeeId, std::optional<double> position) {
    // The editor gets the whole loaded list, not just the rows a search has left.
    return PageFactory::employeeEditPage(context(), employeeId, user().companyId, position, _employees->loaded(),
                                         user());
}

QWidget* EmployeeListPage::buildEditor(std::optional<int> employeeId, std::optional<double> position,
                                       std::function<void(bool deleted)> done) {
    // The editor is made without a parent, so the caller must take it over; done goes along as its
    // onSaved.
    return new EmployeeEditPage(context(), employeeId, user().companyId, position, _employees->loaded(), user(), true,
                                std::move(done));
}
