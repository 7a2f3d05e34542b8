/*
 * Shows one of two states for the calendar choices: a ring, or a column of tiles. The constructor
 * lays out the current state first and then starts the load, whose callback lays it out again. The
 * choices object holds the loading flag and builds the tiles.
 */
#include "presentation/pages/boards/calendar_filter_section.h"

#include "presentation/app/app_context.h"
#include "presentation/pages/boards/filter_radio_tile.h"
#include "presentation/utils/clear_layout.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"

#include <QCoro/QCoroTask>
#include <QVBoxLayout>

CalendarFilterSection::CalendarFilterSection(AppContext& context, int companyId, int selectedCalendarId,
                                             std::function<void(int)> onCalendarChanged, QWidget* parent)
    : QWidget(parent), _choices(context, companyId, selectedCalendarId, std::move(onCalendarChanged),
                                QStringLiteral("Errore nel caricamento dei calendari: ")) {
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(10, 0, 10, 0);
    _layout->setSpacing(0);
    _rebuild();
    context.tasks().start(_choices.load(this, [this] { _rebuild(); }));
}

void CalendarFilterSection::_rebuild() {
    clearLayout(_layout);
    // Forgotten together with the emptied layout, so tiles() and loader() never hand out a widget
    // of the state before.
    _tiles.clear();
    _loader = nullptr;
    if (_choices.isLoading()) {
        _loader = new NeumorphicCircularLoader(40);
        _layout->addSpacing(24);
        _layout->addWidget(_loader, 0, Qt::AlignHCenter);
        return;
    }
    _tiles = _choices.buildTiles();
    for (FilterRadioTile* tile : _tiles)
        _layout->addWidget(tile);
}
