/*
 * Plain functions that turn what was typed, the login rows and a stored setting into what the
 * login works with. They keep no state and wait for nothing.
 */
#include "presentation/pages/login/login_rules.h"

#include <QRegularExpression>

QString LoginRules::cleanPhoneNumber(const QString& text) {
    // Built once and reused by later calls. For example "+1 (23) 4-5" becomes "+12345".
    static const QRegularExpression pattern(QStringLiteral("[\\s\\-\\(\\)]"));
    QString cleaned = text;
    cleaned.remove(pattern);
    return cleaned;
}

QList<Employee> LoginRules::employeesFromDetails(const QList<LoginDetails>& rows) {
    QList<Employee> employees;
    for (const LoginDetails& row : rows) {
        if (row.companyDeleted)
            continue;
        // Fields not copied here keep the defaults of Employee, so the result is no full operator
        // record. Duplicate rows stay duplicates.
        Employee e;
        e.id = row.id;
        e.companyId = row.companyId;
        e.mobilePhone = row.mobilePhone;
        e.password = row.password;
        e.isActive = row.isActive;
        e.isAdmin = row.isAdmin;
        e.surname = row.surname;
        e.name = row.name;
        e.imageExtension = row.imageExtension;
        e.companyCreator = row.companyCreator;
        employees.append(e);
    }
    return employees;
}

QString LoginRules::firstPageFor(const Employee& employee, const QString& setting) {
    // An unset isAdmin counts as false, so the setting "vehicle_calendar" still gives such an
    // operator MonthlyCalendarPage.
    if (employee.isAdmin.value_or(false) != true)
        return QStringLiteral("MonthlyCalendarPage");
    if (setting == QLatin1String("vehicle_calendar"))
        return QStringLiteral("VehicleCalendarPage");
    if (setting == QLatin1String("employee_calendar"))
        return QStringLiteral("EmployeeCalendarPage");
    if (setting == QLatin1String("monthly_calendar"))
        return QStringLiteral("MonthlyCalendarPage");
    return QStringLiteral("HomePage");
}
