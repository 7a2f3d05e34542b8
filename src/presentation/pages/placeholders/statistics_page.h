#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"
#include "presentation/pages/statistics/statistics_types.h"

#include <optional>

class MainScaffold;

// The statistics, framed; its charts come later. It keeps the subject and period it was opened on.
class StatisticsPage : public Page {
    Q_OBJECT
public:
    StatisticsPage(AppContext& context, Employee employee, std::optional<EntityType> entityType = std::nullopt,
                   std::optional<ViewType> viewType = std::nullopt, QWidget* parent = nullptr);

    const Employee& employee() const { return _employee; }
    std::optional<EntityType> entityType() const { return _entityType; }
    std::optional<ViewType> viewType() const { return _viewType; }
    MainScaffold* scaffold() const { return _scaffold; }

private:
    Employee _employee;
    std::optional<EntityType> _entityType;
    std::optional<ViewType> _viewType;
    MainScaffold* _scaffold;
};
