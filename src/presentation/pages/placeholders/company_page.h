/*
 * Declares a page whose accessors give back the employee it stores by value and the scaffold that
 * its constructor takes care to set.
 */
#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"

class MainScaffold;

// The company record, framed; its form comes later.
class CompanyPage : public Page {
    Q_OBJECT
public:
    CompanyPage(AppContext& context, Employee employee, QWidget* parent = nullptr);

    const Employee& employee() const { return _employee; }
    MainScaffold* scaffold() const { return _scaffold; }

private:
    Employee _employee;
    MainScaffold* _scaffold;
};
