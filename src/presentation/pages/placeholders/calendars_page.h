/*
 * Declares a page that holds its own copy of the employee it was opened for, beside a pointer to
 * the scaffold framing it.
 */
#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"

class MainScaffold;

// The calendar register, framed; its list comes later.
class CalendarsPage : public Page {
    Q_OBJECT
public:
    CalendarsPage(AppContext& context, Employee employee, QWidget* parent = nullptr);

    const Employee& employee() const { return _employee; }
    MainScaffold* scaffold() const { return _scaffold; }

private:
    Employee _employee;
    MainScaffold* _scaffold;
};
