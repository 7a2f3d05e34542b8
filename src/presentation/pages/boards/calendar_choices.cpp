#include "presentation/pages/boards/calendar_choices.h"

#include "core/api/app_exception.h"
#include "presentation/app/app_context.h"
#include "presentation/app/notices.h"
#include "presentation/pages/boards/filter_drawer_parts.h"

#include <exception>

CalendarChoices::CalendarChoices(AppContext& context, int companyId, int currentSelection,
                                 std::function<void(int)> onChosen, QString failurePrefix)
    : _context(context), _companyId(companyId), _currentCalendarSelection(currentSelection),
      _onChosen(std::move(onChosen)), _failurePrefix(std::move(failurePrefix)) {}

QCoro::Task<> CalendarChoices::load(QPointer<QObject> owner, std::function<void()> rebuild) {
    _isLoading = true;
    rebuild();
    std::exception_ptr failure;
    QList<Calendar> list;
    try {
        auto read = FilterDrawerParts::readCalendars(_context, _companyId);
        list = co_await read;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!owner)
        co_return;
    if (failure) {
        if (_context.hasWindow())
            _context.notices().show(_failurePrefix + AppException::describe(failure), Notices::red());
    } else {
        _calendars = list;
    }
    _isLoading = false;
    rebuild();
}

QList<FilterRadioTile*> CalendarChoices::buildTiles() const {
    QList<FilterRadioTile*> tiles;
    tiles << _buildNeumorphicRadioTile(_currentCalendarSelection, _onChosen, QStringLiteral("Default"), 0);
    for (const Calendar& calendar : _calendars)
        tiles << _buildNeumorphicRadioTile(_currentCalendarSelection, _onChosen, calendar.name, calendar.id);
    return tiles;
}

FilterRadioTile* CalendarChoices::_buildNeumorphicRadioTile(int currentSelection, const std::function<void(int)>& onTap,
                                                            const QString& label, int value) {
    auto* tile = new FilterRadioTile(label, value, value == currentSelection);
    QObject::connect(tile, &QAbstractButton::clicked, tile, [onTap, value] {
        if (onTap)
            onTap(value);
    });
    return tile;
}
