#pragma once

#include "presentation/pages/boards/calendar_choices.h"

#include <QList>
#include <QWidget>

#include <functional>

class AppContext;
class FilterRadioTile;
class QVBoxLayout;

// The operator drawer's calendar list, below the switch, which stays usable while the list loads: a ring while the
// calendars load, then their tiles.
class CalendarFilterSection : public QWidget {
    Q_OBJECT
public:
    CalendarFilterSection(AppContext& context, int companyId, int selectedCalendarId,
                          std::function<void(int)> onCalendarChanged, QWidget* parent = nullptr);

    bool isLoading() const { return _choices.isLoading(); }
    QList<FilterRadioTile*> tiles() const { return _tiles; }
    QWidget* loader() const { return _loader; }

private:
    void _rebuild();

    CalendarChoices _choices;
    QVBoxLayout* _layout;
    QList<FilterRadioTile*> _tiles;
    QWidget* _loader = nullptr;
};
