#pragma once

#include "data/models/employee.h"
#include "data/models/login_details.h"

#include <QList>
#include <QString>

// The login's rules, apart from the page: how a number is cleaned, which rows of the login view may enter, and
// which page an operator enters first.
namespace LoginRules {

// Every white-space character, "-", "(" and ")" removed; a leading "+" stays.
QString cleanPhoneNumber(const QString& text);

// The rows whose company is not deleted, as operators carrying only the login view's fields, in order.
QList<Employee> employeesFromDetails(const QList<LoginDetails>& rows);

// The class name of the first page: for an administrator the one the setting names ("vehicle_calendar",
// "employee_calendar", "monthly_calendar"; anything else the dashboard), for anyone else the monthly calendar.
QString firstPageFor(const Employee& employee, const QString& defaultPageSetting);

} // namespace LoginRules
