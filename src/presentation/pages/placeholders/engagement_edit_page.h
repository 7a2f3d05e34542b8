#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"

#include <optional>

class MainScaffold;

// The engagement editor, framed; its form comes later. Without an engagement id it is a new engagement.
class EngagementEditPage : public Page {
    Q_OBJECT
public:
    EngagementEditPage(AppContext& context, Employee user, std::optional<int> engagementId = std::nullopt,
                       QWidget* parent = nullptr);

    const Employee& user() const { return _user; }
    std::optional<int> engagementId() const { return _engagementId; }
    MainScaffold* scaffold() const { return _scaffold; }

private:
    Employee _user;
    std::optional<int> _engagementId;
    MainScaffold* _scaffold;
};
