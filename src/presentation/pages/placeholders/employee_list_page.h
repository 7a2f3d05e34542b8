/*
 * Declares a page that keeps the employee it is given by value and exposes it, with the framing
 * scaffold, through read-only accessors.
 */
#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"

class MainScaffold;

// The operator register, framed; its list comes later.
class EmployeeListPage : public Page {
    Q_OBJECT
public:
    EmployeeListPage(AppContext& context, Employee employee, QWidget* parent = nullptr);

    const Employee& employee() const { return _employee; }
    MainScaffold* scaffold() const { return _scaffold; }

private:
    Employee _employee;
    MainScaffold* _scaffold;
};
