/*
 * Shows the filters by replacing one body widget as a whole. _rebuild runs from the constructor
 * and again from the calendar load as that starts and ends, choosing ring or filters by the load's
 * flag.
 */
#include "presentation/pages/boards/calendar_filter_drawer.h"

#include "presentation/app/app_context.h"
#include "presentation/pages/boards/filter_radio_tile.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

CalendarFilterDrawer::CalendarFilterDrawer(AppContext& context, int companyId, bool showOnlyActive,
                                           int selectedCalendarId, std::function<void(int)> onCalendarChanged,
                                           std::function<void(bool)> onActiveChanged, QWidget* parent)
    : FilterDrawer(context.theme(), QStringLiteral("Filtri Calendario"), parent), _context(context),
      _showOnlyActive(showOnlyActive), _selectedCalendarId(selectedCalendarId),
      _onActiveChanged(std::move(onActiveChanged)),
      _choices(context, companyId, selectedCalendarId, std::move(onCalendarChanged),
               QStringLiteral("Errore nel caricamento dei filtri: ")) {
    setObjectName(QStringLiteral("CalendarFilterDrawer"));
    _rebuild();
    // Comes last because load calls _rebuild before its first wait, while the constructor is still
    // running. Passing the drawer as owner ties the load to its lifetime.
    context.tasks().start(_choices.load(this, [this] { _rebuild(); }));
}

void CalendarFilterDrawer::_rebuild() {
    if (_body) {
        // Out of the column at once: it goes on the event loop's next turn.
        column()->removeWidget(_body);
        // Leaving the layout does not change its parent, so until it is deleted the old body would
        // still show in the drawer.
        _body->hide();
        _body->deleteLater();
    }
    // These point into the old body and are dropped before it is deleted; during loading the tile
    // list stays empty and _switch null.
    _tiles.clear();
    _switch = nullptr;
    _loader = nullptr;
    _body = new QWidget;
    auto* layout = new QVBoxLayout(_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (_choices.isLoading()) {
        // While the calendars load only the header shows, over a centred ring.
        _loader = new NeumorphicCircularLoader(40);
        layout->addSpacing(40);
        layout->addWidget(_loader, 0, Qt::AlignHCenter);
    } else {
        layout->addWidget(activePanel(Icons::directions_car, QStringLiteral("Solo veicoli attivi"), _showOnlyActive,
                                      _onActiveChanged, &_switch));
        layout->addWidget(divider());
        layout->addWidget(sectionTitle());
        auto* tiles = new QVBoxLayout;
        tiles->setContentsMargins(10, 0, 10, 0);
        tiles->setSpacing(0);
        _tiles = _choices.buildTiles();
        for (FilterRadioTile* tile : _tiles)
            tiles->addWidget(tile);
        // The tiles are made without a parent; joining the body's layout makes them its children,
        // so they are deleted with it at the next rebuild.
        layout->addLayout(tiles);
    }
    // Takes the spare height, so the content stays at the top of the stretched body.
    layout->addStretch(1);
    column()->addWidget(_body, 1);
}
