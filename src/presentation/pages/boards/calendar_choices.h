#pragma once

#include "data/models/calendar.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class AppContext;
class FilterRadioTile;

// The calendar list of a filter drawer: "Default" and the company's calendars, read when the drawer opens. The
// drawer shows its loader while the list loads and the tiles once it is read; a failed read shows the notice and
// leaves "Default" alone.
class CalendarChoices {
public:
    CalendarChoices(AppContext& context, int companyId, int currentSelection, std::function<void(int)> onChosen,
                    QString failurePrefix);

    // Reads the calendars. rebuild runs as the load starts and as it ends; after the read nothing is touched when
    // owner (the drawer that holds this list) is gone.
    QCoro::Task<> load(QPointer<QObject> owner, std::function<void()> rebuild);

    bool isLoading() const { return _isLoading; }
    const QList<Calendar>& calendars() const { return _calendars; }

    // New tiles, "Default" (0) first and then each calendar; the tile of the current selection is chosen, and a tap
    // reports the tile's value.
    QList<FilterRadioTile*> buildTiles() const;

private:
    FilterRadioTile* _buildNeumorphicRadioTile(const QString& label, int value) const;

    AppContext& _context;
    int _companyId;
    int _currentCalendarSelection;
    std::function<void(int)> _onChosen;
    QString _failurePrefix;

    QList<Calendar> _calendars;
    bool _isLoading = true;
};
