/*
 * Moves the user and the optional engagement id into the page first, then frames it using the
 * stored user, since the parameter has been emptied by the move.
 */
#include "presentation/pages/placeholders/engagement_edit_page.h"

#include "presentation/pages/shell/framed_placeholder.h"
#include "presentation/pages/shell/menu_model.h"

EngagementEditPage::EngagementEditPage(AppContext& context, Employee user, std::optional<int> engagementId,
                                       QWidget* parent)
    : Page(context, parent), _user(std::move(user)), _engagementId(engagementId) {
    _scaffold = FramedPlaceholder::build(this, context, _user, QStringLiteral("Intervento"), MenuIcons::addCircle);
}
