/*
 * Runs a planning board for vehicles or operators: it joins the state's signals, the grid's
 * gestures and the scaffold's action, and carries out the move of a dragged engagement. A drop
 * passes the checks in _onEngagementDrop, which sets the state's moving flag and starts
 * _moveEngagement; that coroutine reports the outcome, reloads the board when needed and clears
 * the flag. Filter changes go straight to the state. Since the page can go away during a co_await,
 * the coroutines test their guard before they touch members again.
 */
#include "presentation/pages/boards/planning_board_page.h"

#include "app_version.h"
#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "data/engagement_changer.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/window_persistence.h"
#include "presentation/main_window.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/board_view.h"
#include "presentation/pages/boards/calendar_filter_drawer.h"
#include "presentation/pages/boards/employee_filter_drawer.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/dialogs/neumorphic_check_conflict.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

PlanningBoardPage::PlanningBoardPage(AppContext& context, Employee employee, BoardKind kind, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)) {
    const bool vehicle = kind == BoardKind::vehicle;
    _state = new BoardState(kind, context, _employee, this);
    // The board's reads go out first, before its widgets are made: the service answers while the window makes,
    // lays out and shows the page. The window keeps the page before on screen meanwhile, for a moment at most, and
    // then paints this one with its board, instead of empty first.
    _state->initState();
    waitForFirstLook(std::chrono::milliseconds(250));
    connect(_state, &BoardState::loadEnded, this, &PlanningBoardPage::firstLookDone);
    _view = new BoardView(_state);
    _scaffold =
        new MainScaffold(context, _employee, _view,
                         vehicle ? QStringLiteral("Calendario Veicoli") : QStringLiteral("Calendario Operatori"),
                         vehicle ? Icons::directions_car : Icons::person, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    // Index 0 is the button and index 1 the busy ring, in the order they are added; _updateAction
    // relies on it.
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
    // The content colour was set as a fixed value, so a new theme has to set it again. Naming the
    // button as receiver ends the connection with it.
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
    connect(grid, &BoardGrid::filtersRequested, this, &PlanningBoardPage::_openFilterDrawer);
    connect(grid, &BoardGrid::engagementTapped, this,
            [this](const Engagement& engagement) { run(_openEngagement(engagement.id)); });
    connect(grid, &BoardGrid::engagementDropped, this, &PlanningBoardPage::_onEngagementDrop);

    subscribeToRouteObserver();
    // initState ran before changed was connected, so the first choice between button and ring is
    // made here.
    _updateAction();
}

// Left to Qt, children are deleted in the order they were added, which would take _state, made
// first in the constructor, before the scaffold that holds the view.
PlanningBoardPage::~PlanningBoardPage() {
    // The grid goes before the state it reads.
    delete _scaffold;
}

void PlanningBoardPage::uncovered() {
    _state->didPopNext();
}

void PlanningBoardPage::_openFilterDrawer() {
    // A new drawer at each opening: it shows the board's current values and reads the calendars again.
    QPointer<BoardState> state(_state);
    // The callbacks hold no page pointer: the state is watched by a QPointer and the registry
    // comes from the context, so a late call after the board has gone does nothing.
    TaskRegistry* tasks = &context().tasks();
    auto onCalendar = [state, tasks](int calendarId) {
        if (state)
            tasks->start(state->changeCalendarFilter(calendarId));
    };
    auto onActive = [state, tasks](bool showOnlyActive) {
        if (state)
            tasks->start(state->changeActiveFilter(showOnlyActive));
    };
    QWidget* drawer = nullptr;
    // The two drawers take their callbacks in opposite order. As int and bool convert to each
    // other, a swap might still compile and pass a calendar id as the active switch.
    if (_state->kind() == BoardKind::vehicle)
        drawer = new CalendarFilterDrawer(context(), _employee.companyId, _state->showOnlyActive(),
                                          _state->selectedCalendarId(), onCalendar, onActive);
    else
        drawer = new EmployeeFilterDrawer(context(), _employee.companyId, _state->showOnlyActive(),
                                          _state->selectedCalendarId(), onActive, onCalendar);
    _scaffold->setEndDrawer(drawer);
    _scaffold->openEndDrawer();
}

// The first checks end the drop without a word: a payload with no engagement, an unknown resource,
// the card's own cell. Being offline and an inactive target come after them, so the user is told
// only about a drop that would really move something. The old cell is compared by resource and
// day, so the same resource on another day is a move.
void PlanningBoardPage::_onEngagementDrop(const QVariantMap& payload, const QDate& day, int resourceIndex) {
    const bool vehicle = _state->kind() == BoardKind::vehicle;
    if (!payload.contains(QStringLiteral("engagement")))
        return;
    const Engagement engagement = payload.value(QStringLiteral("engagement")).value<Engagement>();
    const int sourceId =
        payload.value(vehicle ? QStringLiteral("originalVehicleId") : QStringLiteral("originalEmployeeId")).toInt();
    const Vehicle* targetVehicle = vehicle ? _state->vehicleAt(resourceIndex) : nullptr;
    const Employee* targetEmployee = vehicle ? nullptr : _state->employeeAt(resourceIndex);
    if (!targetVehicle && !targetEmployee)
        return;
    const int targetId = vehicle ? targetVehicle->id : targetEmployee->id;
    // An unset isActive counts as not active, so such a target is refused further down.
    const bool targetActive =
        vehicle ? targetVehicle->isActive.value_or(false) : targetEmployee->isActive.value_or(false);

    // Back on its own cell: nothing to do.
    if (targetId == sourceId && engagement.dateIni && engagement.dateIni->date() == day)
        return;
    if (refuseWhenOffline(QStringLiteral("     Sei offline. Impossibile spostare gli interventi."),
                          std::chrono::seconds(4)))
        return;
    if (!targetActive) {
        notices().show(vehicle ? QStringLiteral("Non è possibile assegnare un intervento a un veicolo non attivo.")
                               : QStringLiteral("Non è possibile assegnare un intervento a un operatore non attivo."),
                       Notices::orange(), std::chrono::seconds(4));
        return;
    }
    // The grid takes no drop while a move runs; two moves checked side by side could book one resource twice.
    if (_state->isMoving())
        return;
    // Set before the coroutine starts, so that the next drop already meets it. From here each
    // ending of _moveEngagement with the page still there has to clear it, or further drops would
    // be turned away.
    _state->setMoving(true);
    run(_moveEngagement(engagement, sourceId, day, targetId),
        FailureNotice::withPrefix(QStringLiteral("Errore durante lo spostamento: ")));
}

// The arguments come by value because the coroutine outlives the drop that started it; references
// could dangle after the first co_await.
QCoro::Task<> PlanningBoardPage::_moveEngagement(Engagement engagement, int sourceId, QDate day, int targetId) {
    auto alive = guard();
    QPointer<BoardState> state(_state);
    auto repos = context().repositories();
    // Equality leaves the keys out. If moving card 7 from resource 3 to 5 failed, the same drop on
    // the same day takes over the keys of that attempt, while a drop on resource 6 starts with new
    // ones.
    FailedMove attempt{engagement.id, day, sourceId, targetId, CreateKeys()};
    if (_failedMove && *_failedMove == attempt)
        attempt.keys = _failedMove->keys;
    // Forgotten once compared: a different move in between ends the chance of a retry with the old
    // keys, and only the failed case below stores keys again.
    _failedMove.reset();
    EngagementChanger changer(repos.api(), repos.database(), 0, attempt.keys);
    EngagementChanger::Move move;
    move.resource = _state->kind() == BoardKind::vehicle ? EngagementChanger::Move::Resource::vehicle
                                                         : EngagementChanger::Move::Resource::employee;
    move.companyId = _employee.companyId;
    move.engagementId = engagement.id;
    move.targetDay = day;
    move.sourceResourceId = sourceId;
    move.targetResourceId = targetId;
    // The names as a sentence says them: an operator's label stands on two lines, name over surname.
    for (const BoardResource& resource : _state->resources()) {
        // A label of "A" over "B" becomes "A B"; skipping empty parts keeps an empty second line
        // from leaving a space at the end.
        const QString name = resource.label.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        if (resource.id == sourceId)
            move.sourceName = name;
        // No else here: a card moved to another day of the same resource has one id for both, and
        // both names are needed.
        if (resource.id == targetId)
            move.targetName = name;
    }
    auto moving = changer.moveEngagement(move);
    const EngagementChangeResult result = co_await moving;
    if (!alive)
        co_return;
    const bool vehicle = _state->kind() == BoardKind::vehicle;

    switch (result.outcome) {
    case EngagementChangeResult::Outcome::conflict: {
        // Colour and conflicts are copied into the coroutine's own frame, where they last as long
        // as the dialog does. The moving flag stays set meanwhile, so no second move starts under
        // it.
        const std::optional<QColor> color = _state->colors().confirmButtonText;
        const ConflictCheckResult conflicts = result.conflicts;
        auto shown = NeumorphicCheckConflict::showConflicts(this, conflicts, color);
        co_await shown;
        if (!alive)
            co_return;
        _state->setMoving(false);
        co_return;
    }
    case EngagementChangeResult::Outcome::alreadyAssigned:
        notices().show(vehicle ? QStringLiteral("L'intervento è già assegnato a questo veicolo.")
                               : QStringLiteral("L'intervento è già assegnato a questo operatore."),
                       Notices::orange(), std::chrono::seconds(4));
        _state->setMoving(false);
        co_return;
    case EngagementChangeResult::Outcome::failed: {
        QString text = QStringLiteral("Errore durante lo spostamento: ") + result.failureText();
        if (!result.storedText.isEmpty())
            text += QStringLiteral(". ") + result.storedText;
        _failedMove = attempt;
        notices().show(text, Notices::red());
        // Writes that stand (a second vehicle, the new time) are shown as the service holds them; a move taken
        // back whole leaves the board as it is.
        if (!result.done.isEmpty()) {
            auto reload = _state->loadData();
            co_await reload;
            if (!alive || !state)
                co_return;
        }
        _state->setMoving(false);
        co_return;
    }
    case EngagementChangeResult::Outcome::saved:
    case EngagementChangeResult::Outcome::unchanged:
        break;
    }
    // Reached for unchanged as well as saved, so both tell of success and both reload.
    notices().show(QStringLiteral("Intervento spostato con successo!"), Notices::green(), std::chrono::seconds(4));
    // The reload must see the move's end, so the flag goes only after it; a reload skipped because one is already
    // running still ends here.
    auto reload = _state->loadData();
    co_await reload;
    if (!alive || !state)
        co_return;
    _state->setMoving(false);
}

QCoro::Task<> PlanningBoardPage::_openEngagement(int engagementId) {
    auto alive = guard();
    std::optional<int> id = engagementId;
    auto edited = PageFactory::editEngagement(context(), _employee, id);
    const bool saved = co_await edited;
    if (alive && saved) {
        // The reload runs in the context's registry, so this coroutine need not stay for it.
        context().tasks().start(_state->loadData());
    }
}

void PlanningBoardPage::_newEngagement() {
    // The board does not wait for the editor: it reloads when the user comes back to it.
    auto pushed = navigator().push(PageFactory::engagementEditPage(context(), _employee, std::nullopt));
    Q_UNUSED(pushed);
}

void PlanningBoardPage::_setTitleWithCompany(const QString& name) {
    // The page can run in a context without a window; then there is no title to set.
    if (!context().hasWindow())
        return;
    context().window().setWindowTitle(WindowPersistence::titleWithCompany(name));
}

// While the ring shows, the add button lies on the hidden page of the stack and cannot be clicked.
void PlanningBoardPage::_updateAction() {
    _action->setCurrentIndex(_state->isMoving() || _state->isRefreshing() ? 1 : 0);
}
