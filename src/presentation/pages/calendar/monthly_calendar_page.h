/*
 * A page that holds its own employee and a pointer to the scaffold made during construction, and
 * offers both to callers for reading only.
 */
#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"

class MainScaffold;

// One operator's month, framed; the calendar comes later.
class MonthlyCalendarPage : public Page {
    Q_OBJECT
public:
    MonthlyCalendarPage(AppContext& context, Employee employee, QWidget* parent = nullptr);

    const Employee& employee() const { return _employee; }
    MainScaffold* scaffold() const { return _scaffold; }

private:
    Employee _employee;
    MainScaffold* _scaffold;
};
