/*
 * Assembles the dashboard page and turns user actions into changes of layout, data or page. The
 * constructor builds the loader and the grid, connects to DashboardState and starts
 * _initializeDashboard, which reads the stored layout before the first data load. After that, new
 * data and every hide or show go through _rebuildGrid, which makes the cells again from the
 * layout's visible keys and the state's cards, while a drag only moves a cell in place. The add
 * button is kept in step with the layout's hidden keys, and its dialog hands the chosen key back
 * to showWidget.
 */
#include "presentation/pages/dashboard/home_page.h"

#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/dashboard/dashboard_card.h"
#include "presentation/pages/dashboard/dashboard_grid.h"
#include "presentation/pages/dashboard/dashboard_pressable.h"
#include "presentation/pages/dashboard/dashboard_state.h"
#include "presentation/pages/dashboard/employee_stats_details.h"
#include "presentation/pages/dashboard/expiring_employees_details.h"
#include "presentation/pages/dashboard/expiring_vehicles_details.h"
#include "presentation/pages/dashboard/monthly_stats_details.h"
#include "presentation/pages/dashboard/upcoming_engagements_details.h"
#include "presentation/pages/dashboard/vehicle_stats_details.h"
#include "presentation/pages/dashboard/yearly_stats_details.h"
#include "presentation/pages/page_labels.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/vertical_scroll_area.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The floating "+" that offers the hidden cards again.
class AddButton : public DashboardPressable {
public:
    explicit AddButton(std::function<void()> onPressed)
        : DashboardPressable(QStringLiteral("addWidgetButton"), std::move(onPressed)) {
        setFixedSize(64, 64);
        setToolTip(QStringLiteral("Aggiungi widget"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        SoftShadowStyle style = raisedStyle(3, NeumorphicConstants::accentColor);
        style.shape = SoftShadowStyle::Shape::Circle;
        style.surface = SoftShadowStyle::Surface::Concave;
        paintFace(style, 6, Icons::add, Qt::white, 26);
    }
};

// One hidden card in the add dialog: its icon, its title and an add sign, all painted, with the
// whole row acting as the button.
class AddDialogRow : public DashboardPressable {
public:
    AddDialogRow(const QString& key, std::function<void()> onPressed, QWidget* parent)
        : DashboardPressable(QStringLiteral("addRow_") + key, std::move(onPressed), parent), _key(key) {
        setFixedHeight(52);
    }
    // A key without a title shows as itself, so the row never goes blank for an unknown card.
    QString title() const { return DashboardLayout::titlesByKey().value(_key, _key); }
    // The title is painted rather than held by a label, so it has to be given to assistive tools
    // here.
    QString accessibleLabel() const override { return title(); }

protected:
    // Up and Down go through the dialog's rows.
    void keyPressEvent(QKeyEvent* event) override {
        // Keys that do not move the focus go on to the base class.
        if (!Accessibility::moveFocusInList(this, event, Qt::Vertical))
            DashboardPressable::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        SoftShadowStyle style;
        style.depth = 0;
        style.color = NeumorphicConstants::getBaseColor();
        style.radius = 6;
        SoftShadowPainter::paint(p, QRectF(rect()).adjusted(2, 2, -2, -2), style);
        const auto icons = DashboardLayout::iconsByKey();
        const IconData icon = icons.value(_key, Icons::apps);
        const QColor color = DashboardLayout::colorsByKey().value(_key, DashboardColors::grey);
        MaterialIcons::paint(p, QRectF(12, 14, 24, 24), icon, color, 24);
        QFont f = font();
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(NeumorphicConstants::getTextColor());
        // The 96 px are 48 for the icon on the left and 48 for the add sign on the right. In a 320
        // px row the text runs from 48 to 272 and the sign starts at 280. The eliding width has to
        // equal the rectangle's width, or the text would be clipped or cut too early.
        p.drawText(QRectF(48, 0, width() - 96, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(title(), Qt::ElideRight, width() - 96));
        MaterialIcons::paint(p, QRectF(width() - 40, 14, 24, 24), Icons::add_circle_outline,
                             NeumorphicConstants::accentColor, 24);
    }

private:
    QString _key;
};

// The add dialog: closes with the key of the card to show again, nothing for "Annulla" or a tap outside.
class AddWidgetDialog : public NeumorphicDialog<QString> {
public:
    AddWidgetDialog(const QStringList& hidden, int windowWidth, int windowHeight, QWidget* parent)
        : NeumorphicDialog<QString>(parent) {
        setObjectName(QStringLiteral("addWidgetDialog"));
        // Nine tenths of the window up to 400 px: a 400 px window gives 360, a 1000 px one gives
        // 400.
        setPanelWidth(qMin(400, int(windowWidth * 0.9)));
        QVBoxLayout* layout = panelLayout();
        layout->setSpacing(12);
        auto* header = new QHBoxLayout;
        auto* icon = new QLabel(MaterialIcons::text(Icons::dashboard_customize));
        icon->setFont(MaterialIcons::font(24));
        QPalette iconPalette = icon->palette();
        iconPalette.setColor(QPalette::WindowText, NeumorphicConstants::accentColor);
        icon->setPalette(iconPalette);
        header->addWidget(icon);
        header->addWidget(PageLabels::textLabel(QStringLiteral("Aggiungi Widget"), 22, true), 1);
        layout->addLayout(header);
        if (hidden.isEmpty()) {
            auto* none = new QLabel(QStringLiteral("Tutti i widget sono già visibili."));
            none->setAlignment(Qt::AlignCenter);
            QPalette palette = none->palette();
            palette.setColor(QPalette::WindowText, NeumorphicConstants::getSubtitleColor());
            none->setPalette(palette);
            layout->addWidget(none);
        } else {
            auto* scroll = new VerticalScrollArea;
            // Its rows take the focus, and the list follows the one that has it.
            scroll->setFocusPolicy(Qt::NoFocus);
            auto* list = new BaseColorWidget;
            auto* rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(6);
            for (const QString& key : hidden) {
                // The key is captured by value because the press comes long after the loop and
                // this constructor have ended.
                auto* row = new AddDialogRow(
                    key, [this, key] { closeWith(key); }, list);
                _rows << row;
                rows->addWidget(row);
            }
            scroll->setWidget(list);
            // 58 is the row height of 52 plus the spacing of 6, so this has to change along with
            // either of them. Three rows ask for 174 px; in a 600 px window the cap is 300, and
            // from the sixth row on (348) the list scrolls.
            const int wanted = int(hidden.size()) * 58;
            scroll->setFixedHeight(qMin(wanted, windowHeight / 2));
            layout->addWidget(scroll);
        }
        auto* cancelButton = new CancelButton([this] { dismiss(); });
        auto* bottom = new QHBoxLayout;
        bottom->addStretch(1);
        bottom->addWidget(cancelButton);
        layout->addLayout(bottom);
    }
    QList<QWidget*> rows() const { return _rows; }

private:
    class CancelButton : public DashboardPressable {
    public:
        explicit CancelButton(std::function<void()> onPressed)
            : DashboardPressable(QStringLiteral("addDialogCancel"), std::move(onPressed)) {
            setFixedSize(120, 40);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            MaterialIcons::paint(p, QRectF(8, 8, 24, 24), Icons::close, DashboardColors::blueGrey, 20);
            QFont f = font();
            f.setBold(true);
            f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
            p.setFont(f);
            p.setPen(DashboardColors::blueGrey);
            p.drawText(QRectF(36, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft,
                       QStringLiteral("Annulla"));
        }
    };
    QList<QWidget*> _rows;
};
} // namespace

// _state is given _employee and not the parameter, which has already been moved from. This relies
// on _employee being declared before _state in the class, since members are initialised in
// declaration order.
HomePage::HomePage(AppContext& context, Employee employee, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)), _state(new DashboardState(context, _employee, this)),
      _layout(std::make_unique<DashboardLayout>(context.preferences())) {
    // F5 reaches the page from any of its controls, and a click on its ground gives it the keys; Tab passes it by.
    setFocusPolicy(Qt::ClickFocus);
    auto* body = new BaseColorWidget;
    _stack = new QStackedLayout(body);
    auto* loaderBox = new BaseColorWidget;
    auto* loaderLayout = new QVBoxLayout(loaderBox);
    _loader = new NeumorphicCircularLoader(40, loaderBox);
    loaderLayout->addWidget(_loader, 0, Qt::AlignCenter);
    // The order of the two addWidget calls matters: _showLoading picks index 0 for the loader and
    // index 1 for the grid.
    _stack->addWidget(loaderBox);
    _scroll = new VerticalScrollArea;
    auto* gridBox = new BaseColorWidget;
    auto* gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(12, 12, 12, 12);
    _grid = new DashboardGrid(gridBox);
    gridLayout->addWidget(_grid);
    // Takes up the spare height, so a short grid stays at the top.
    gridLayout->addStretch(1);
    _scroll->setWidget(gridBox);
    _stack->addWidget(_scroll);
    // The same two indexes are applied to the layout and to the grid, so the order of the visible
    // keys and the order of the cells have to match at all times.
    connect(_grid, &DashboardGrid::moveRequested, this, [this](int from, int to) {
        _layout->move(from, to);
        // The cells change places; made again they would lose the scroll position.
        _grid->moveCell(from, to);
    });
    connect(_grid, &DashboardGrid::refreshRequested, this, &HomePage::refresh);

    connect(_state, &DashboardState::loadingChanged, this, &HomePage::_showLoading);
    connect(_state, &DashboardState::dataChanged, this, &HomePage::_rebuildGrid);
    connect(_state, &DashboardState::loadFailed, this, [this](const QString& notice) {
        // A failure without a window is not announced, as there is nowhere to show the notice.
        if (this->context().hasWindow())
            notices().show(notice, Notices::red(), std::chrono::seconds(4));
    });
    // These two are passed on as the page's own signals, with no work in between.
    connect(_state, &DashboardState::readsEnded, this, &HomePage::readsEnded);
    connect(_state, &DashboardState::dataLoaded, this, &HomePage::dataLoaded);

    // Both lines come before the scaffold takes the body, so the resizes that follow from its
    // layout already reach eventFilter and give the grid its width.
    _body = body;
    body->installEventFilter(this);

    _scaffold = new MainScaffold(context, _employee, body, QStringLiteral("Dashboard"), Icons::dashboard, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);
    // Called once by hand because a loadingChanged sent before the connections above would have
    // been missed.
    _showLoading();
    // Has to stay last: a QCoro task runs at once up to its first wait, and that stretch already
    // uses _grid and _scaffold.
    run(_initializeDashboard());
}

HomePage::~HomePage() = default;

// Defined here because the header only forward-declares the loader's class, and the conversion to
// QWidget needs the full type.
QWidget* HomePage::loader() const {
    return _loader;
}

bool HomePage::isLoading() const {
    return _state->isLoading();
}

const DashboardData& HomePage::data() const {
    return _state->data();
}

void HomePage::_showLoading() {
    _stack->setCurrentIndex(_state->isLoading() ? 0 : 1);
}

QCoro::Task<> HomePage::_initializeDashboard() {
    // Taken before the wait, since the page may be destroyed while the data loads. Any step added
    // after the co_await has to stand behind the check of this guard.
    auto alive = guard();
    // The layout is read (and written back) before the first data load.
    _layout->load();
    // The cells are made once from the state's values before the load; dataChanged makes them
    // again when data arrive.
    _rebuildGrid();
    _updateAddButton();
    auto load = _state->loadData();
    co_await load;
    if (!alive)
        co_return;
}

// F5 and the grid's refreshRequested both end here. Nothing is rebuilt directly: the ring and the
// new cells follow from the state's signals.
void HomePage::refresh() {
    run(_state->loadData());
}

bool HomePage::eventFilter(QObject* watched, QEvent* event) {
    // The columns follow the width the body is given, not what is left inside its margins and scroll bar.
    if (watched == _body && event->type() == QEvent::Resize)
        _grid->setBreakpointWidth(_body->width());
    // The resize is only observed here, not consumed, so the body still has to handle it itself.
    return Page::eventFilter(watched, event);
}

void HomePage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        // Returning without the base call leaves the event accepted, so F5 does not travel on to
        // the parent widget.
        refresh();
        return;
    }
    Page::keyPressEvent(event);
}

void HomePage::_rebuildGrid() {
    QList<QWidget*> cells;
    // One copy of the keys serves the whole rebuild. buildWidgetByKey returns a widget for any
    // key, so cells[i] belongs to keys[i] throughout.
    const QStringList keys = _layout->visible();
    for (const QString& key : keys)
        cells << buildWidgetByKey(key);
    _grid->setCells(keys, cells);
    // The widgets are new after each rebuild, so drag tracking has to be set up for them again.
    for (int i = 0; i < keys.size(); ++i)
        _grid->trackDrag(cells[i], keys[i]);
}

// Has to run after each change of the hidden list. The button is removed when the list is empty
// and made again at the next hide; while it exists, hiding further cards keeps the same one.
void HomePage::_updateAddButton() {
    if (_layout->hidden().isEmpty()) {
        _scaffold->setFloatingActionButton(nullptr);
        // Cleared together with the scaffold's button, as the test below decides by this pointer
        // whether a new one is needed.
        _addButton = nullptr;
        return;
    }
    if (!_addButton) {
        _addButton = new AddButton([this] { showHiddenWidgetsDialog(); });
        _scaffold->setFloatingActionButton(_addButton);
    }
}

void HomePage::_push(Page* page) {
    // Pushed over the dashboard; coming back shows it as it was.
    auto pushed = navigator().push(page);
}

// Returns a closure, so the target page is built at the tap and not with the card. Whatever it
// needs from the card is copied first: the card belongs to a list local to buildWidgetByKey, gone
// by the time of the tap.
std::function<void()> HomePage::_opener(const DashboardState::Card& card) {
    AppContext& ctx = context();
    const Employee user = _employee;
    switch (card.opens) {
    case DashboardState::Opens::vehicleList:
        return [this, &ctx, user] { _push(PageFactory::vehicleListPage(ctx, user)); };
    case DashboardState::Opens::employeeList:
        return [this, &ctx, user] { _push(PageFactory::employeeListPage(ctx, user)); };
    case DashboardState::Opens::vehicleCalendar:
        return [this, &ctx, user] { _push(PageFactory::vehicleCalendarPage(ctx, user)); };
    case DashboardState::Opens::statistics:
        // Statistics leaves the switch because it alone needs the entity and the view, read from
        // the card below.
        break;
    }
    const EntityType entity = card.statisticsEntity;
    const ViewType view = card.statisticsView;
    return [this, &ctx, user, entity, view] { _push(PageFactory::statisticsPage(ctx, user, entity, view)); };
}

// The widget comes back without a parent; buildWidgetByKey passes it on in the card's options.
QWidget* HomePage::_detailsFor(const QString& key) const {
    const DashboardData& d = _state->data();
    // Read once, so all rows of a list are judged against the same moment.
    const QDateTime now = context().clock().now();
    // The type texts passed below are matched literally by ExpiringVehiclesDetails, and a changed
    // spelling would silently show the insurance dates.
    if (key == QLatin1String("revisions"))
        return new ExpiringVehiclesDetails(d.expiringRevisions, "revisione", now);
    if (key == QLatin1String("ispesl"))
        return new ExpiringVehiclesDetails(d.expiringIspesl, "ispesl", now);
    if (key == QLatin1String("bollo"))
        return new ExpiringVehiclesDetails(d.expiringBollo, "bollo", now);
    if (key == QLatin1String("insurance"))
        return new ExpiringVehiclesDetails(d.expiringInsurance, "insurance", now);
    if (key == QLatin1String("engagements"))
        return new UpcomingEngagementsDetails(d.upcomingEngagements);
    if (key == QLatin1String("licenses"))
        return new ExpiringEmployeesDetails(d.expiringLicenses, now);
    if (key == QLatin1String("medical_visits"))
        return new ExpiringEmployeesDetails(d.expiringMedicalVisits, now);
    if (key == QLatin1String("employee_stats"))
        return new EmployeeStatsDetails(d.employeeTotalStats);
    if (key == QLatin1String("vehicle_stats"))
        return new VehicleStatsDetails(d.vehicleTotalStats);
    if (key == QLatin1String("employee_yearly_stats"))
        return new YearlyStatsDetails(d.employeeYearlyStats);
    if (key == QLatin1String("vehicle_yearly_stats"))
        return new YearlyStatsDetails(d.vehicleYearlyStats);
    if (key == QLatin1String("employee_monthly_stats"))
        return new MonthlyStatsDetails(d.employeeMonthlyStats);
    if (key == QLatin1String("vehicle_monthly_stats"))
        return new MonthlyStatsDetails(d.vehicleMonthlyStats);
    // Keys without a list get no details, and their card shows the number alone.
    return nullptr;
}

QWidget* HomePage::buildWidgetByKey(const QString& key) {
    // Has to live until the end of the method, as the card references below point into it.
    const QList<DashboardState::Card> cards = _state->cards(key);
    // An empty widget instead of null keeps the cells in line with the keys in _rebuildGrid.
    if (cards.isEmpty())
        return new QWidget;
    // Holds its own copy of the key, as the close button is pressed after this call has returned.
    auto hide = [this, key] { hideWidget(key); };
    if (key != DashboardLayout::comboKey) {
        const DashboardState::Card& card = cards.first();
        DashboardCard::Options o;
        o.title = card.title;
        o.value = card.value;
        o.icon = card.icon;
        o.iconColor = card.color;
        // Left unset otherwise, so the card falls back on its own value colour.
        if (card.valueColored)
            o.valueColor = card.color;
        o.onTap = _opener(card);
        o.onClose = hide;
        o.details = _detailsFor(key);
        return new DashboardCard(context().theme(), std::move(o));
    }
    // Two cards in one cell; the first one's close button hides both.
    auto* panel = new VerticalScrollArea;
    panel->setObjectName(DashboardLayout::comboKey);
    auto* column = new BaseColorWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const DashboardState::Card& card : cards) {
        DashboardCard::Options o;
        o.title = card.title;
        o.value = card.value;
        o.icon = card.icon;
        o.iconColor = card.color;
        o.valueColor = card.color;
        o.valueFontSize = 44;
        o.valueSpacing = 0;
        o.onTap = _opener(card);
        // Compares addresses, which works only because the loop variable is a reference into the
        // list; a copy would never match and no card would get the close button. Both cards share
        // one key, so a single button is enough.
        if (&card == &cards.first())
            o.onClose = hide;
        auto* total = new DashboardCard(context().theme(), std::move(o), column);
        // Two cards need at least 130 + 8 + 130 = 268 px; the equal stretch factors below share
        // out any height beyond that evenly.
        total->setMinimumHeight(130);
        layout->addWidget(total, 1);
    }
    panel->setWidget(column);
    return panel;
}

// The layout changes first because both calls after it read its lists. The key may be the copy
// held by the card's own close handler, so it is used before _rebuildGrid replaces that card.
void HomePage::hideWidget(const QString& key) {
    _layout->hide(key);
    _rebuildGrid();
    _updateAddButton();
}

// Showing the last hidden card empties the hidden list, and _updateAddButton then takes the button
// away.
void HomePage::showWidget(const QString& key) {
    _layout->show(key);
    _rebuildGrid();
    _updateAddButton();
}

void HomePage::showHiddenWidgetsDialog() {
    // Parent and size come from the window, not from this page, so the dialog's limits follow the
    // whole window.
    auto* dialog = new AddWidgetDialog(_layout->hidden(), window()->width(), window()->height(), window());
    // The page may go away while the dialog is open, so the coroutine below gets a guard instead
    // of a bare pointer.
    auto self = context().guard(this);
    auto shown = dialog->showAsync();
    // Captures nothing and receives the guard and the task as parameters. A coroutine keeps its
    // parameters in its own frame, but captures stay in the lambda object, which is gone when this
    // method returns while the dialog is still open.
    auto handle = [](SessionGuard<HomePage> page, QCoro::Task<std::optional<QString>> task) -> QCoro::Task<> {
        std::optional<QString> key = co_await task;
        // Acts only if the page still exists and a card was chosen; "Annulla" or a tap outside
        // gives no key and changes nothing.
        if (page && key)
            page->showWidget(*key);
    };
    // The task can only be moved, not copied, so the coroutine becomes its sole owner. This method
    // returns while the dialog is still waiting for an answer.
    context().tasks().start(handle(self, std::move(shown)));
}
