/*
 * Prepares employee records from a form draft and passes them to the shared create and change
 * steps of RegisterRecordWriter. changesOf converts the typed notice periods for both paths; a
 * create then adds company, position and flags, while an update starts from the stored employee.
 * The login stamp bypasses those steps and calls the repository directly.
 */
#include "data/employee_writer.h"

#include "data/due_date_rules.h"

// The braces fill the base's calls by position, so their order must follow the base's own.
EmployeeWriter::EmployeeWriter(ApiClient& api, DatabaseHelper& db, CreateKeys keys)
    : RegisterRecordWriter(api, db, std::move(keys),
                           {&EmployeeRepository::updateEmployee, &EmployeeRepository::changeEmployeeImage,
                            &EmployeeRepository::deleteEmployeeImage, &EmployeeRepository::softDeleteEmployee,
                            &EmployeeRepository::updateEmployeePosition}) {}

Employee::Changes EmployeeWriter::changesOf(const EmployeeDraft& draft) {
    Employee::Changes changes = draft.changes;
    // value_or(0) means a period is set either way: "15" gives 15, while an empty or unreadable
    // text gives 0 and so replaces a stored period instead of keeping it.
    changes.alertDaysBeforeLicense = DueDateRules::noticeDays(draft.alertDaysBeforeLicense).value_or(0);
    changes.alertDaysBeforeMedical = DueDateRules::noticeDays(draft.alertDaysBeforeMedical).value_or(0);
    return changes;
}

QCoro::Task<EmployeeWriter::Result> EmployeeWriter::createEmployee(EmployeeDraft draft, int companyId,
                                                                   std::optional<double> lastPosition) {
    Employee fresh;
    fresh.companyId = companyId;
    Employee::Changes changes = changesOf(draft);
    // Set on the changes before copyWith, so it replaces any position the draft brought along.
    changes.position = positionAfter(lastPosition);
    Employee record = fresh.copyWith(changes);
    // The lists read only rows marked neither deleted nor hidden; the service leaves unsent flags empty.
    record.isDeleted = false;
    record.hidden = false;
    const QString password = draft.password;
    auto creating = create(record, password);
    Result result = co_await creating;
    co_return result;
}

QCoro::Task<EmployeeWriter::Result> EmployeeWriter::updateEmployee(EmployeeDraft draft, Employee stored) {
    Employee record = stored.copyWith(changesOf(draft));
    // Unknown calendars stay as they are: the stored list is not sent again.
    if (!draft.changes.calendarIds)
        record.calendarIds.reset();
    const QString password = draft.password;
    auto changing = change(record, password);
    Result result = co_await changing;
    co_return result;
}

QCoro::Task<EmployeeWriter::Result> EmployeeWriter::stampLogin(int employeeId, QString appVersion, QString deviceModel,
                                                               QString ipAddress, QDateTime loggedInAt) {
    Result result;
    auto stamping = repository().updateLoginInfo(appVersion, deviceModel, employeeId, ipAddress, loggedInAt);
    co_await stamping;
    // No conclude runs over this result, so the outcome is set by hand, and only once the await
    // has returned without throwing.
    result.outcome = RecordChange::Outcome::saved;
    result.done << Write::update;
    co_return result;
}

QCoro::Task<Employee> EmployeeWriter::storeNew(Employee record, QString password) {
    return repository().createEmployee(std::move(record), std::move(password), keys());
}
