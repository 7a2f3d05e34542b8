#pragma once

#include "data/models/calendar.h"
#include "presentation/pages/boards/calendar_choices.h"
#include "presentation/pages/boards/filter_drawer.h"

#include <QList>

#include <functional>

class AppContext;
class AppNeumorphicSwitch;
class FilterRadioTile;
class NeumorphicCircularLoader;

// The vehicle board's end drawer: the only-active switch and the calendar list. It is made anew at each opening,
// so it shows the board's current values and reads the calendars again; it stores nothing and reports each choice
// to the board, which closes it.
class CalendarFilterDrawer : public FilterDrawer {
    Q_OBJECT
public:
    CalendarFilterDrawer(AppContext& context, int companyId, bool showOnlyActive, int selectedCalendarId,
                         std::function<void(int)> onCalendarChanged, std::function<void(bool)> onActiveChanged,
                         QWidget* parent = nullptr);

    bool isLoading() const { return _choices.isLoading(); }
    const QList<Calendar>& calendars() const { return _choices.calendars(); }
    QList<FilterRadioTile*> tiles() const { return _tiles; }
    AppNeumorphicSwitch* activeSwitch() const { return _switch; }
    NeumorphicCircularLoader* loader() const { return _loader; }

private:
    void _rebuild();

    AppContext& _context;
    bool _showOnlyActive;
    int _selectedCalendarId;
    std::function<void(bool)> _onActiveChanged;
    CalendarChoices _choices;

    QWidget* _body = nullptr;
    QList<FilterRadioTile*> _tiles;
    AppNeumorphicSwitch* _switch = nullptr;
    NeumorphicCircularLoader* _loader = nullptr;
};
