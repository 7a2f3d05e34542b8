#include "presentation/pages/boards/planning_board_page.h"

#include "app_version.h"
#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/page_factory.h"
#include "presentation/main_window.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/board_view.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

PlanningBoardPage::PlanningBoardPage(AppContext& context, Employee employee, BoardKind kind, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)) {
    const bool vehicle = kind == BoardKind::vehicle;
    _state = new BoardState(kind,
                            BoardEnvironment{_employee, &context.database(), &context.preferences(),
                                             &context.connectivity(), &context.theme(), &context.clock()},
                            this);
    _view = new BoardView(_state);
    _scaffold =
        new MainScaffold(context, _employee, _view,
                         vehicle ? QStringLiteral("Calendario Veicoli") : QStringLiteral("Calendario Operatori"),
                         vehicle ? Icons::directions_car : Icons::person, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    _action = new QStackedWidget;
    auto* add = new NeumorphicButton(Icons::add, QString());
    add->setObjectName(QStringLiteral("newEngagementAction"));
    add->setToolTip(QStringLiteral("Nuovo Intervento"));
    add->setContentColor(NeumorphicConstants::getIconColor());
    _action->addWidget(add);
    _action->addWidget(new NeumorphicCircularLoader(24));
    _action->setFixedSize(44, 44);
    _scaffold->setActions({_action});
    connect(add, &QAbstractButton::clicked, this, &PlanningBoardPage::_newEngagement);
    connect(&context.theme(), &ThemeProvider::changed, add,
            [add] { add->setContentColor(NeumorphicConstants::getIconColor()); });

    connect(_state, &BoardState::changed, this, &PlanningBoardPage::_updateAction);
    connect(_state, &BoardState::notice, this, [this](const QString& text, BoardState::NoticeKind kind) {
        if (kind == BoardState::NoticeKind::floating)
            notices().show(text, Notices::defaultColor(), std::chrono::seconds(3));
        else
            notices().show(text, Notices::red());
    });
    connect(_state, &BoardState::companyNameLoaded, this, &PlanningBoardPage::_setTitleWithCompany);
    connect(_state, &BoardState::closeEndDrawer, _scaffold, &MainScaffold::closeDrawers);
    BoardGrid* grid = _view->grid();
    connect(grid, &BoardGrid::filtersRequested, _scaffold, &MainScaffold::openEndDrawer);
    connect(grid, &BoardGrid::engagementTapped, this,
            [this](const Engagement& engagement) { run(_openEngagement(engagement.id)); });
    connect(grid, &BoardGrid::engagementDropped, this, &PlanningBoardPage::_onEngagementDrop);

    subscribeToRouteObserver();
    _updateAction();
}

void PlanningBoardPage::showEvent(QShowEvent* event) {
    // The board starts on the event loop's next turn after it first shows: a page that never reaches the screen, or
    // is gone before the loop runs again, reads nothing.
    QTimer::singleShot(0, _state, [state = _state] { state->initState(); });
    Page::showEvent(event);
}

PlanningBoardPage::~PlanningBoardPage() {
    // The grid goes before the state it reads.
    delete _scaffold;
}

void PlanningBoardPage::uncovered() {
    _state->didPopNext();
}

void PlanningBoardPage::_onEngagementDrop(const QVariantMap&, const QDate&, int) {
    // Moving a dropped engagement is handled by the drop's own owner; nothing happens here yet.
}

QCoro::Task<> PlanningBoardPage::_openEngagement(int engagementId) {
    auto alive = guard();
    std::optional<int> id = engagementId;
    Page* editor = PageFactory::engagementEditPage(context(), _employee, id);
    auto pushed = navigator().push(editor);
    const QVariant result = co_await pushed;
    if (!alive)
        co_return;
    if (result.toBool()) {
        auto load = _state->_loadData();
        Q_UNUSED(load);
    }
}

void PlanningBoardPage::_newEngagement() {
    // The board does not wait for the editor: it reloads when the user comes back to it.
    auto pushed = navigator().push(PageFactory::engagementEditPage(context(), _employee, std::nullopt));
    Q_UNUSED(pushed);
}

void PlanningBoardPage::_setTitleWithCompany(const QString& name) {
    if (!context().hasWindow())
        return;
    QString title = QStringLiteral("Flottaxis - Vers. ") + QStringLiteral(FLOTTAXIS_VERSION);
    if (!name.isEmpty())
        title += QStringLiteral(" - ") + name;
    context().window().setWindowTitle(title);
}

void PlanningBoardPage::_updateAction() {
    _action->setCurrentIndex(_state->_isMoving || _state->_isRefreshing ? 1 : 0);
}
