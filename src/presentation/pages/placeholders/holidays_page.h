/*
 * Declares a page that owns a copy of its employee, so the reference from employee() stays valid
 * as long as the page does.
 */
#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"

class MainScaffold;

// The holiday register, framed; its list comes later.
class HolidaysPage : public Page {
    Q_OBJECT
public:
    HolidaysPage(AppContext& context, Employee employee, QWidget* parent = nullptr);

    const Employee& employee() const { return _employee; }
    MainScaffold* scaffold() const { return _scaffold; }

private:
    Employee _employee;
    MainScaffold* _scaffold;
};
