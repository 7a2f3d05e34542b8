#include "presentation/pages/boards/employee_filter_drawer.h"

#include "core/api/app_exception.h"
#include "data/models/calendar.h"
#include "presentation/app/app_context.h"
#include "presentation/app/notices.h"
#include "presentation/pages/boards/filter_drawer_parts.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_switch.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

// The drawer's calendar list: "Default" and the company's calendars, read when the drawer opens.
class _CalendarFilterSection : public QWidget {
public:
    _CalendarFilterSection(AppContext& context, int companyId, int selectedCalendarId,
                           std::function<void(int)> onCalendarChanged)
        : _context(context), companyId(companyId), selectedCalendarId(selectedCalendarId),
          onCalendarChanged(std::move(onCalendarChanged)), _currentCalendarSelection(selectedCalendarId) {
        _layout = new QVBoxLayout(this);
        _layout->setContentsMargins(10, 0, 10, 0);
        _layout->setSpacing(4);
        _rebuild();
        auto load = _loadCalendars();
        Q_UNUSED(load);
    }

    QCoro::Task<> _loadCalendars() {
        QPointer<QWidget> self(this);
        _isLoading = true;
        _rebuild();
        std::exception_ptr failure;
        QList<Calendar> list;
        try {
            auto read = FilterDrawerParts::readCalendars(_context, companyId);
            list = co_await read;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            if (_context.hasWindow())
                _context.notices().show(QStringLiteral("Errore nel caricamento dei calendari: ") +
                                            AppException::describe(failure),
                                        Notices::red());
        } else {
            _calendars = list;
        }
        _isLoading = false;
        _rebuild();
    }

    FilterRadioTile* _buildNeumorphicRadioTile(int currentSelection, const std::function<void(int)>& onTap,
                                               const QString& label, int value) {
        auto* tile = new FilterRadioTile(label, value, value == currentSelection);
        QObject::connect(tile, &QAbstractButton::clicked, tile, [onTap, value] {
            if (onTap)
                onTap(value);
        });
        return tile;
    }

    bool isLoading() const { return _isLoading; }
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
        if (_isLoading) {
            _loader = new NeumorphicCircularLoader(40);
            _layout->addSpacing(24);
            _layout->addWidget(_loader, 0, Qt::AlignHCenter);
            return;
        }
        _tiles << _buildNeumorphicRadioTile(_currentCalendarSelection, onCalendarChanged, QStringLiteral("Default"), 0);
        for (const Calendar& calendar : _calendars)
            _tiles << _buildNeumorphicRadioTile(_currentCalendarSelection, onCalendarChanged, calendar.name,
                                                calendar.id);
        for (FilterRadioTile* tile : _tiles)
            _layout->addWidget(tile);
    }

    AppContext& _context;
    int companyId;
    int selectedCalendarId;
    std::function<void(int)> onCalendarChanged;

    QList<Calendar> _calendars;
    bool _isLoading = true;
    int _currentCalendarSelection;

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
