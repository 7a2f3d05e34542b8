#pragma once

#include "presentation/pages/boards/planning_board_page.h"

// The vehicle planning board: the days down its rows, the company's vehicles across.
class VehicleCalendarPage : public PlanningBoardPage {
    Q_OBJECT
public:
    VehicleCalendarPage(AppContext& context, Employee employee, QWidget* parent = nullptr)
        : PlanningBoardPage(context, std::move(employee), BoardKind::vehicle, parent) {}
};
