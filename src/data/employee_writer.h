#pragma once

#include "core/api/api_client.h"
#include "core/api/create_keys.h"
#include "core/database/database_helper.h"
#include "data/models/employee.h"
#include "data/register_record_writer.h"
#include "data/repositories/employee_repository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

// What the operator's form holds when it is saved: the fields as changes, the password as typed (empty keeps the
// stored one), and the two notice periods as typed.
struct EmployeeDraft {
    // calendarIds none while the operator's calendars are not known: they are then left as they are.
    Employee::Changes changes;
    QString password;
    QString alertDaysBeforeLicense;
    QString alertDaysBeforeMedical;
};

// The one writer of operators: a new one with its calendars, a change, the photo, the deletion and the login's
// stamp, each ending in one RecordChangeResult. The keys are those of the user action it serves (a save and its
// retries). The client and the cache must outlive every task started on it.
class EmployeeWriter : public RegisterRecordWriter<EmployeeRepository, Employee, QString> {
public:
    EmployeeWriter(ApiClient& api, DatabaseHelper& db, CreateKeys keys = CreateKeys());

    // A new operator of the company, placed after the one at lastPosition (none: at the top).
    QCoro::Task<Result> createEmployee(EmployeeDraft draft, int companyId, std::optional<double> lastPosition);
    // The stored operator with the draft's changes.
    QCoro::Task<Result> updateEmployee(EmployeeDraft draft, Employee stored);
    // The login stamped on the operator's record: the app's version, the computer's name and its public address
    // (empty when unknown), at loggedInAt (the owner's clock). A stamp is no reason to stop a login: one that does not
    // go through is printed by the repository, and the result says saved either way.
    QCoro::Task<Result> stampLogin(int employeeId, QString appVersion, QString deviceModel, QString ipAddress,
                                   QDateTime loggedInAt);

    // The changes the draft makes: an unreadable notice period is 0 days.
    static Employee::Changes changesOf(const EmployeeDraft& draft);

protected:
    QCoro::Task<Employee> storeNew(Employee record, QString password) override;
};
