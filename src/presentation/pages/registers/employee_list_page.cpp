#include "presentation/pages/registers/employee_list_page.h"

#include "core/api/api_client.h"
#include "core/services/connectivity_service.h"
#include "core/theme/neumorphic_constants.h"
#include "data/repositories/employee_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/registers/employee_edit_page.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/pages/registers/register_rules.h"

#include <QPointer>

namespace {
const QString kNewEmployee = QStringLiteral("new-employee");
}

EmployeeListPage::EmployeeListPage(AppContext& context, Employee user)
    : RegisterListPage(context, std::move(user),
                       Texts{QStringLiteral("Elenco Operatori"), RegisterIcons::people,
                             QStringLiteral("Aggiungi Operatore"), QStringLiteral("Cerca operatore..."),
                             RegisterIcons::person_search,
                             QStringLiteral("Seleziona un operatore dalla lista\no creane uno nuovo."), kNewEmployee}) {
    setAddAllowed(_isAdmin());
    setSearchShown(_isAdmin());
    connect(&context.connectivity(), &ConnectivityService::offlineStream, this, [this] { _syncHandles(); });
    _syncHandles();
    _loadEmployees();
}

std::optional<double> EmployeeListPage::positionBase() const {
    if (_allEmployees->isEmpty())
        return 0.0;
    return _allEmployees->last().position;
}

RegisterRow EmployeeListPage::rowOf(const Employee& employee) const {
    RegisterRow row;
    row.id = employee.id;
    row.title = employee.name.value_or(QString()) + u' ' + employee.surname.value_or(QString());
    row.subtitle = employee.mobilePhone.value_or(QStringLiteral("Nessun cellulare"));
    if (employee.imageExtension && !employee.imageExtension->isEmpty())
        row.imageUrl = ApiClient::getImageUrl(QStringLiteral("employees/") + QString::number(employee.id),
                                              employee.imageExtension, employee.changeDate);
    const QString name = employee.name.value_or(QString());
    row.letter = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
    if (employee.isActive == false)
        row.badges.append({Icons::lock, QColor(0xF4, 0x43, 0x36), QStringLiteral("Operatore non attivo")});
    if (employee.isAdmin == true)
        row.badges.append({RegisterIcons::admin_panel_settings, NeumorphicConstants::accentColor,
                           QStringLiteral("Amministratore"), 20, row.badges.isEmpty() ? 0 : 8});
    if (employee.lastAppVersion && !employee.lastAppVersion->isEmpty())
        row.version = *employee.lastAppVersion;
    return row;
}

void EmployeeListPage::_syncHandles() {
    // Handles only for an administrator while no search narrows the list.
    if (!_isAdmin() || !searchText().isEmpty())
        setHandles(RegisterListModel::Handles::Hidden);
    else
        setHandles(context().connectivity().isOffline() ? RegisterListModel::Handles::Dimmed
                                                        : RegisterListModel::Handles::Active);
}

void EmployeeListPage::_loadEmployees() {
    run(_load());
}

QCoro::Task<> EmployeeListPage::_load() {
    auto alive = guard();
    const int serial = ++_loadSerial;
    _isLoading = true;
    _errorMessage.reset();
    _show();
    if (!_isAdmin()) {
        // Anyone else sees only the own record; nothing is asked of the service.
        _allEmployees = std::make_shared<QList<Employee>>(QList<Employee>{user()});
        _filteredEmployees = _allEmployees;
        _isLoading = false;
        _show();
        co_return;
    }
    std::exception_ptr failure;
    QList<Employee> loaded;
    try {
        auto repos = context().repositories();
        auto employees = repos.make<EmployeeRepository>();
        const int companyId = user().companyId;
        auto task = employees.getEmployeesByCompany(companyId);
        loaded = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // A load started later owns the lists; this answer is dropped.
    if (!alive || serial != _loadSerial)
        co_return;
    if (failure)
        _errorMessage = QStringLiteral("Errore nel caricamento degli operatori: ") + Page::failureText(failure);
    else {
        _allEmployees = std::make_shared<QList<Employee>>(std::move(loaded));
        _filteredEmployees = _allEmployees;
    }
    _isLoading = false;
    _show();
}

void EmployeeListPage::searchChanged(const QString&) {
    _filterEmployees();
    _syncHandles();
}

void EmployeeListPage::_filterEmployees() {
    const QString query = searchText().toLower();
    auto shown = std::make_shared<QList<Employee>>();
    for (const Employee& employee : *_allEmployees) {
        if (employee.name.value_or(QString()).toLower().contains(query) ||
            employee.surname.value_or(QString()).toLower().contains(query) ||
            employee.mobilePhone.value_or(QString()).toLower().contains(query))
            shown->append(employee);
    }
    _filteredEmployees = shown;
    if (!_isLoading && !_errorMessage)
        _show();
}

void EmployeeListPage::_show() {
    if (_isLoading)
        showLoading();
    else if (_errorMessage)
        showMessage(*_errorMessage);
    else if (_allEmployees->isEmpty() && searchText().isEmpty())
        showMessage(QStringLiteral("Nessun operatore trovato."));
    else {
        // The list as it is now: every change to it shows it again.
        const Shared shown = _filteredEmployees;
        showRows(
            int(shown->size()), [this, shown](int row) { return rowOf((*shown)[row]); }, selectedId());
    }
}

void EmployeeListPage::rowTapped(int row) {
    if (row < 0 || row >= _filteredEmployees->size())
        return;
    openRecord((*_filteredEmployees)[row].id);
}

void EmployeeListPage::addTapped() {
    if (!_isAdmin())
        return;
    openNew(positionBase());
}

Page* EmployeeListPage::buildPage(std::optional<int> employeeId, std::optional<double> position) {
    return PageFactory::employeeEditPage(context(), employeeId, user().companyId, position, *_allEmployees, user());
}

QWidget* EmployeeListPage::buildEditor(const QString& key) {
    QPointer<EmployeeListPage> self(this);
    if (key == kNewEmployee) {
        return new EmployeeEditPage(context(), std::nullopt, user().companyId, positionBase(), *_allEmployees, user(),
                                    true, [self](bool) {
                                        if (self)
                                            self->newRecordSaved();
                                    });
    }
    const int id = key.toInt();
    return new EmployeeEditPage(context(), id, user().companyId, std::nullopt, *_allEmployees, user(), true,
                                [self, id](bool deleted) {
                                    if (!self)
                                        return;
                                    if (deleted) {
                                        auto drop = [id](QList<Employee>& list) {
                                            list.removeIf([id](const Employee& e) { return e.id == id; });
                                        };
                                        drop(*self->_allEmployees);
                                        if (self->_filteredEmployees != self->_allEmployees)
                                            drop(*self->_filteredEmployees);
                                        self->clearSelection();
                                        self->_show();
                                        self->syncDetail();
                                    }
                                    self->_loadEmployees();
                                });
}

void EmployeeListPage::_onReorder(int oldIndex, int newIndex) {
    // Only an administrator reorders, and only the whole list.
    if (!_isAdmin() || !searchText().isEmpty())
        return;
    if (context().connectivity().isOffline()) {
        notices().show(QStringLiteral("Funzione non disponibile offline"), Notices::orange());
        return;
    }
    const int index = RegisterRules::applyMove(*_filteredEmployees, oldIndex, newIndex);
    _show();
    QList<std::optional<double>> positions;
    for (const Employee& employee : *_filteredEmployees)
        positions.append(employee.position);
    const double position = RegisterRules::positionAfterMove(positions, index);
    run(_savePosition((*_filteredEmployees)[index].id, position, index));
}

QCoro::Task<> EmployeeListPage::_savePosition(int employeeId, double position, int index) {
    auto alive = guard();
    std::exception_ptr failure;
    try {
        auto repos = context().repositories();
        auto employees = repos.make<EmployeeRepository>();
        auto task = employees.updateEmployeePosition(employeeId, position);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    notices().dismissCurrent();
    if (failure) {
        notices().show(QStringLiteral("Errore: impossibile salvare la nuova posizione. ") + Page::failureText(failure),
                       Notices::red());
        _loadEmployees();
        co_return;
    }
    if (index < _filteredEmployees->size() && (*_filteredEmployees)[index].id == employeeId) {
        (*_filteredEmployees)[index] = (*_filteredEmployees)[index].copyWith(Employee::Changes{.position = position});
        _show();
    }
    // Told once the service has it.
    notices().show(QStringLiteral("Posizione operatore aggiornata."), Notices::defaultColor(), std::chrono::seconds(2));
}
