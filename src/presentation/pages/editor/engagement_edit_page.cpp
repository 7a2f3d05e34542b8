#include "presentation/pages/editor/engagement_edit_page.h"

#include "presentation/pages/shell/framed_placeholder.h"

EngagementEditPage::EngagementEditPage(AppContext& context, Employee employee, std::optional<int> engagementId,
                                       QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)), _engagementId(engagementId) {
    _scaffold = FramedPlaceholder::build(this, context, _employee, QStringLiteral("Intervento"), Icons::edit);
}
