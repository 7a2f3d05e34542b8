#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"

#include <optional>

class MainScaffold;

// The engagement editor, framed; the editor comes later. No id opens a new engagement. It closes with true after
// a save or a deletion.
class EngagementEditPage : public Page {
    Q_OBJECT
public:
    EngagementEditPage(AppContext& context, Employee employee, std::optional<int> engagementId,
                       QWidget* parent = nullptr);

    const Employee& employee() const { return _employee; }
    std::optional<int> engagementId() const { return _engagementId; }
    MainScaffold* scaffold() const { return _scaffold; }

private:
    Employee _employee;
    std::optional<int> _engagementId;
    MainScaffold* _scaffold;
};
