/*
 * Holds the calendar list apart from any widget and makes tiles from it on request. load sets
 * _isLoading before each call of rebuild, so the callback can ask isLoading and buildTiles for the
 * new state.
 */
#include "presentation/pages/boards/calendar_choices.h"

#include "core/api/app_exception.h"
#include "core/utils/task_group.h"
#include "data/repositories/calendar_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/notices.h"
#include "presentation/pages/boards/filter_radio_tile.h"

CalendarChoices::CalendarChoices(AppContext& context, int companyId, int currentSelection,
                                 std::function<void(int)> onChosen, QString failurePrefix)
    : _context(context), _companyId(companyId), _currentCalendarSelection(currentSelection),
      _onChosen(std::move(onChosen)), _failurePrefix(std::move(failurePrefix)) {}

QCoro::Task<> CalendarChoices::load(QPointer<QObject> owner, std::function<void()> rebuild) {
    // Taken before the first suspension. This object may go together with its owner, so no member
    // may be touched after the wait until the guard has been checked.
    const auto alive = _context.guard(owner.data());
    _isLoading = true;
    rebuild();
    // The repository falls back on the cache when the service cannot be reached.
    auto read = settle(_context.call<CalendarRepository>(&CalendarRepository::getCalendarsByCompany, _companyId));
    const Settled<QList<Calendar>> list = co_await read;
    if (!alive)
        co_return;
    // A failure leaves _calendars as it was and still reaches the end of loading below, so the
    // ring does not stay. Without a window the failure passes without a notice.
    if (list.ok())
        _calendars = *list.value;
    else if (_context.hasWindow())
        _context.notices().show(_failurePrefix + AppException::describe(list.failure), Notices::red());
    _isLoading = false;
    rebuild();
}

QList<FilterRadioTile*> CalendarChoices::buildTiles() const {
    QList<FilterRadioTile*> tiles;
    tiles << _buildNeumorphicRadioTile(QStringLiteral("Default"), 0);
    for (const Calendar& calendar : _calendars)
        tiles << _buildNeumorphicRadioTile(calendar.name, calendar.id);
    return tiles;
}

FilterRadioTile* CalendarChoices::_buildNeumorphicRadioTile(const QString& label, int value) const {
    auto* tile = new FilterRadioTile(_context.theme(), label, value, value == _currentCalendarSelection);
    // The tile carries its own copy of the callback and value, so a tap does not reach back into
    // this object.
    QObject::connect(tile, &QAbstractButton::clicked, tile, [onTap = _onChosen, value] {
        if (onTap)
            onTap(value);
    });
    return tile;
}
