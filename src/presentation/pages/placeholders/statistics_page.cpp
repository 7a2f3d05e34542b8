/*
 * Records the employee and the two optional opening choices, then frames the page. The choices are
 * stored as given and do not affect the frame, which depends on the employee alone.
 */
#include "presentation/pages/placeholders/statistics_page.h"

#include "presentation/pages/shell/framed_placeholder.h"
#include "presentation/pages/shell/menu_model.h"

StatisticsPage::StatisticsPage(AppContext& context, Employee employee, std::optional<EntityType> entityType,
                               std::optional<ViewType> viewType, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)), _entityType(entityType), _viewType(viewType) {
    _scaffold = FramedPlaceholder::build(this, context, _employee, QStringLiteral("Statistiche"), MenuIcons::barChart);
}
