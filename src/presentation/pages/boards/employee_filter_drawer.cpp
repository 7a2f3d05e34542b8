/*
 * Stacks the operator board's filters below the drawer's header: the switch panel, a divider, the
 * section title and the calendar list. The list is a widget of its own that starts loading in its
 * constructor, so the switch never waits for it. The drawer keeps no loading state and passes such
 * questions on to the list.
 */
#include "presentation/pages/boards/employee_filter_drawer.h"

#include "presentation/app/app_context.h"
#include "presentation/pages/boards/calendar_filter_section.h"
#include "presentation/pages/boards/filter_radio_tile.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"

#include <QLabel>
#include <QVBoxLayout>

EmployeeFilterDrawer::EmployeeFilterDrawer(AppContext& context, int companyId, bool showOnlyActive,
                                           int selectedCalendarId, std::function<void(bool)> onActiveChanged,
                                           std::function<void(int)> onCalendarChanged, QWidget* parent)
    : FilterDrawer(context.theme(), QStringLiteral("Filtri Operatori"), parent) {
    setObjectName(QStringLiteral("EmployeeFilterDrawer"));
    QVBoxLayout* column = this->column();
    // The panel writes the switch it creates into _switch, which activeSwitch() returns.
    column->addWidget(activePanel(Icons::person_search, QStringLiteral("Solo operatori attivi"), showOnlyActive,
                                  onActiveChanged, &_switch));
    column->addWidget(divider());
    column->addWidget(sectionTitle());
    _section = new CalendarFilterSection(context, companyId, selectedCalendarId, std::move(onCalendarChanged));
    column->addWidget(_section);
    // Takes the spare height, so the pieces above stay packed at the top.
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
