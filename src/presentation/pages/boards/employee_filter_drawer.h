#pragma once

#include "presentation/pages/boards/filter_drawer.h"

#include <QList>

#include <functional>

class AppContext;
class AppNeumorphicSwitch;
class FilterRadioTile;
class CalendarFilterSection;

// The operator board's end drawer: the only-active switch, usable at once, and the calendar list, which loads on
// its own. Made anew at each opening; it stores nothing and reports each choice to the board, which closes it.
class EmployeeFilterDrawer : public FilterDrawer {
    Q_OBJECT
public:
    EmployeeFilterDrawer(AppContext& context, int companyId, bool showOnlyActive, int selectedCalendarId,
                         std::function<void(bool)> onActiveChanged, std::function<void(int)> onCalendarChanged,
                         QWidget* parent = nullptr);

    AppNeumorphicSwitch* activeSwitch() const { return _switch; }
    // The calendar list's state.
    bool isLoading() const;
    QList<FilterRadioTile*> tiles() const;
    QWidget* loader() const;

private:
    AppNeumorphicSwitch* _switch = nullptr;
    CalendarFilterSection* _section;
};
