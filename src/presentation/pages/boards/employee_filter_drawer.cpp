#include "presentation/pages/boards/employee_filter_drawer.h"

#include "presentation/pages/boards/calendar_choices.h"
#include "presentation/pages/boards/filter_drawer_parts.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_switch.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QVBoxLayout>

// The drawer's calendar list, below the switch, which stays usable while the list loads.
class _CalendarFilterSection : public QWidget {
public:
    _CalendarFilterSection(AppContext& context, int companyId, int selectedCalendarId,
                           std::function<void(int)> onCalendarChanged)
        : _choices(context, companyId, selectedCalendarId, std::move(onCalendarChanged),
                   QStringLiteral("Errore nel caricamento dei calendari: ")) {
        _layout = new QVBoxLayout(this);
        _layout->setContentsMargins(10, 0, 10, 0);
        _layout->setSpacing(0);
        _rebuild();
        auto load = _loadCalendars();
        Q_UNUSED(load);
    }

    QCoro::Task<> _loadCalendars() {
        return _choices.load(this, [this] { _rebuild(); });
    }

    bool isLoading() const { return _choices.isLoading(); }
    QList<FilterRadioTile*> tiles() const { return _tiles; }
    QWidget* loader() const { return _loader; }

private:
    void _rebuild() {
        while (QLayoutItem* item = _layout->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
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

    CalendarChoices _choices;
    QVBoxLayout* _layout;
    QList<FilterRadioTile*> _tiles;
    QWidget* _loader = nullptr;
};

EmployeeFilterDrawer::EmployeeFilterDrawer(AppContext& context, int companyId, bool showOnlyActive,
                                           int selectedCalendarId, std::function<void(bool)> onActiveChanged,
                                           std::function<void(int)> onCalendarChanged, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("EmployeeFilterDrawer"));
    QVBoxLayout* column = FilterDrawerParts::scrollingColumn(this);
    column->addWidget(FilterDrawerParts::header(QStringLiteral("Filtri Operatori")));
    column->addWidget(FilterDrawerParts::activePanel(FilterDrawerParts::personSearch,
                                                     QStringLiteral("Solo operatori attivi"), showOnlyActive,
                                                     onActiveChanged, &_switch));
    column->addWidget(FilterDrawerParts::divider());
    column->addWidget(FilterDrawerParts::sectionTitle());
    _section = new _CalendarFilterSection(context, companyId, selectedCalendarId, std::move(onCalendarChanged));
    column->addWidget(_section);
    column->addStretch(1);
}

bool EmployeeFilterDrawer::isLoading() const {
    return _section->isLoading();
}

QList<FilterRadioTile*> EmployeeFilterDrawer::tiles() const {
    return _section->tiles();
}

QWidget* EmployeeFilterDrawer::loader() const {
    return _section->loader();
}
