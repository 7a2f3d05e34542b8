#pragma once

#include "presentation/pages/boards/planning_board_page.h"

// The operator planning board: the company's operators down its rows, the days across.
class EmployeeCalendarPage : public PlanningBoardPage {
    Q_OBJECT
public:
    EmployeeCalendarPage(AppContext& context, Employee employee, QWidget* parent = nullptr)
        : PlanningBoardPage(context, std::move(employee), BoardKind::employee, parent) {}
};
