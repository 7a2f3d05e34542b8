#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"

class MainScaffold;

// The dashboard, framed; its cards come later.
class HomePage : public Page {
    Q_OBJECT
public:
    HomePage(AppContext& context, Employee employee, QWidget* parent = nullptr);

    const Employee& employee() const { return _employee; }
    MainScaffold* scaffold() const { return _scaffold; }

private:
    Employee _employee;
    MainScaffold* _scaffold;
};
