#include "presentation/pages/dashboard/home_page.h"

#include "presentation/pages/shell/framed_placeholder.h"
#include "presentation/pages/shell/page_icons.h"

HomePage::HomePage(AppContext& context, Employee employee, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)) {
    _scaffold = FramedPlaceholder::build(this, context, _employee, QStringLiteral("Dashboard"), PageIcons::dashboard);
}
