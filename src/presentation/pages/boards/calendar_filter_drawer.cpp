#include "presentation/pages/boards/calendar_filter_drawer.h"

#include "core/api/app_exception.h"
#include "presentation/app/app_context.h"
#include "presentation/app/notices.h"
#include "presentation/pages/boards/filter_drawer_parts.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_switch.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

CalendarFilterDrawer::CalendarFilterDrawer(AppContext& context, int companyId, bool showOnlyActive,
                                           int selectedCalendarId, std::function<void(int)> onCalendarChanged,
                                           std::function<void(bool)> onActiveChanged, QWidget* parent)
    : QWidget(parent), _context(context), _companyId(companyId), _showOnlyActive(showOnlyActive),
      _selectedCalendarId(selectedCalendarId), _onCalendarChanged(std::move(onCalendarChanged)),
      _onActiveChanged(std::move(onActiveChanged)), _currentCalendarSelection(selectedCalendarId) {
    setObjectName(QStringLiteral("CalendarFilterDrawer"));
    _column = FilterDrawerParts::scrollingColumn(this);
    _column->addWidget(FilterDrawerParts::header(QStringLiteral("Filtri Calendario")));
    _rebuild();
    auto load = _loadCalendars();
    Q_UNUSED(load);
}

QCoro::Task<> CalendarFilterDrawer::_loadCalendars() {
    QPointer<CalendarFilterDrawer> self(this);
    _isLoading = true;
    _rebuild();
    std::exception_ptr failure;
    QList<Calendar> list;
    try {
        auto read = FilterDrawerParts::readCalendars(_context, _companyId);
        list = co_await read;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (_context.hasWindow())
            _context.notices().show(QStringLiteral("Errore nel caricamento dei filtri: ") +
                                        AppException::describe(failure),
                                    Notices::red());
    } else {
        _calendars = list;
    }
    _isLoading = false;
    _rebuild();
}

FilterRadioTile* CalendarFilterDrawer::_buildNeumorphicRadioTile(int currentSelection,
                                                                 const std::function<void(int)>& onTap,
                                                                 const QString& label, int value) {
    auto* tile = new FilterRadioTile(label, value, value == currentSelection);
    connect(tile, &QAbstractButton::clicked, tile, [onTap, value] {
        if (onTap)
            onTap(value);
    });
    return tile;
}

void CalendarFilterDrawer::_rebuild() {
    if (_body) {
        // Out of the column at once: it goes on the event loop's next turn.
        _column->removeWidget(_body);
        _body->hide();
        _body->deleteLater();
    }
    _tiles.clear();
    _switch = nullptr;
    _loader = nullptr;
    _body = new QWidget;
    auto* layout = new QVBoxLayout(_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (_isLoading) {
        // While the calendars load only the header shows, over a centred ring.
        _loader = new NeumorphicCircularLoader(40);
        layout->addSpacing(40);
        layout->addWidget(_loader, 0, Qt::AlignHCenter);
    } else {
        layout->addWidget(FilterDrawerParts::activePanel(Icons::directions_car, QStringLiteral("Solo veicoli attivi"),
                                                         _showOnlyActive, _onActiveChanged, &_switch));
        layout->addWidget(FilterDrawerParts::divider());
        layout->addWidget(FilterDrawerParts::sectionTitle());
        auto* tiles = new QVBoxLayout;
        tiles->setContentsMargins(10, 0, 10, 0);
        tiles->setSpacing(4);
        _tiles << _buildNeumorphicRadioTile(_currentCalendarSelection, _onCalendarChanged, QStringLiteral("Default"),
                                            0);
        for (const Calendar& calendar : _calendars)
            _tiles << _buildNeumorphicRadioTile(_currentCalendarSelection, _onCalendarChanged, calendar.name,
                                                calendar.id);
        for (FilterRadioTile* tile : _tiles)
            tiles->addWidget(tile);
        layout->addLayout(tiles);
    }
    layout->addStretch(1);
    _column->addWidget(_body, 1);
}
