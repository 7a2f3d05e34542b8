#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"

class MainScaffold;

// The operator planning board, framed; the board comes later.
class EmployeeCalendarPage : public Page {
    Q_OBJECT
public:
    EmployeeCalendarPage(AppContext& context, Employee employee, QWidget* parent = nullptr);

    const Employee& employee() const { return _employee; }
    MainScaffold* scaffold() const { return _scaffold; }

private:
    Employee _employee;
    MainScaffold* _scaffold;
};
