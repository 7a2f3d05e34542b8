#include "presentation/pages/dashboard/home_page.h"

#include "core/api/app_exception.h"
#include "core/services/window_persistence.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "core/utils/task_group.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/statistics_repository.h"
#include "data/repositories/vehicle_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/dashboard/dashboard_card.h"
#include "presentation/pages/dashboard/dashboard_grid.h"
#include "presentation/pages/dashboard/dashboard_pressable.h"
#include "presentation/pages/dashboard/detail_bodies.h"
#include "presentation/pages/page_labels.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/vertical_scroll_area.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {
using namespace DashboardColors;

// Runs a read, prints how long it took and gives its result; a failure is printed too and, when no read failed
// before it, kept in first. A failed read gives an empty value.
template <class T>
QCoro::Task<T> measured(QCoro::Task<T> read, QString label, std::shared_ptr<std::exception_ptr> first) {
    QElapsedTimer timer;
    timer.start();
    auto settled = settle(std::move(read));
    Settled<T> outcome = co_await settled;
    if (outcome.failure) {
        qInfo().noquote() << QStringLiteral("--- PERF [") + label + QStringLiteral("] FAILED after ") +
                                 QString::number(timer.elapsed()) + QStringLiteral("ms: ") +
                                 AppException::describe(outcome.failure);
        if (!*first)
            *first = outcome.failure;
    } else {
        qInfo().noquote() << QStringLiteral("--- PERF [") + label + QStringLiteral("]: ") +
                                 QString::number(timer.elapsed()) + QStringLiteral("ms ---");
    }
    T result = std::move(outcome.value).value_or(T{});
    co_return result;
}

// A statistics read whose failure counts as an empty list.
template <class T> QCoro::Task<QList<T>> orEmpty(QCoro::Task<QList<T>> read) {
    auto settled = settle(std::move(read));
    Settled<QList<T>> outcome = co_await settled;
    QList<T> result = std::move(outcome.value).value_or(QList<T>());
    co_return result;
}

template <class T> void sortByEngagements(QList<T>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const T& a, const T& b) { return a.totalEngagements > b.totalEngagements; });
}

enum class DueKind { revision, ispesl, bollo, insurance };

template <class Row> QList<Vehicle> toVehicles(const QList<Row>& rows, DueKind kind) {
    QList<Vehicle> vehicles;
    for (const Row& row : rows) {
        Vehicle v;
        v.id = row.id;
        v.companyId = row.companyId;
        v.name = row.name;
        v.plate = row.plate;
        v.imageExtension = row.imageExtension;
        switch (kind) {
        case DueKind::revision:
            v.dateNextRevision = row.expirationDate;
            break;
        case DueKind::ispesl:
            v.dateNextIspesl = row.expirationDate;
            break;
        case DueKind::bollo:
            v.dateNextBollo = row.expirationDate;
            break;
        case DueKind::insurance:
            v.dateNextInsurance = row.expirationDate;
            break;
        }
        vehicles << v;
    }
    // No due date counts as 1 January 2100, so those vehicles come last.
    const QDateTime never(QDate(2100, 1, 1), QTime(0, 0));
    auto due = [kind, &never](const Vehicle& v) {
        const std::optional<QDateTime>& d = kind == DueKind::revision ? v.dateNextRevision
                                            : kind == DueKind::ispesl ? v.dateNextIspesl
                                            : kind == DueKind::bollo  ? v.dateNextBollo
                                                                      : v.dateNextInsurance;
        return d && d->isValid() ? *d : never;
    };
    std::stable_sort(vehicles.begin(), vehicles.end(),
                     [&due](const Vehicle& a, const Vehicle& b) { return due(a) < due(b); });
    return vehicles;
}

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

class AddDialogRow : public DashboardPressable {
public:
    AddDialogRow(const QString& key, std::function<void()> onPressed, QWidget* parent)
        : DashboardPressable(QStringLiteral("addRow_") + key, std::move(onPressed), parent), _key(key) {
        setFixedHeight(52);
    }
    QString title() const { return DashboardLayout::titlesByKey().value(_key, _key); }

protected:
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
        const QColor color = DashboardLayout::colorsByKey().value(_key, grey);
        MaterialIcons::paint(p, QRectF(12, 14, 24, 24), icon, color, 24);
        QFont f = font();
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(NeumorphicConstants::getTextColor());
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
            auto* list = new BaseColorWidget;
            auto* rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(6);
            for (const QString& key : hidden) {
                auto* row = new AddDialogRow(
                    key, [this, key] { closeWith(key); }, list);
                _rows << row;
                rows->addWidget(row);
            }
            scroll->setWidget(list);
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
            MaterialIcons::paint(p, QRectF(8, 8, 24, 24), Icons::close, blueGrey, 20);
            QFont f = font();
            f.setBold(true);
            f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
            p.setFont(f);
            p.setPen(blueGrey);
            p.drawText(QRectF(36, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft,
                       QStringLiteral("Annulla"));
        }
    };
    QList<QWidget*> _rows;
};
} // namespace

HomePage::HomePage(AppContext& context, Employee employee, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)),
      _layout(std::make_unique<DashboardLayout>(context.preferences())) {
    setFocusPolicy(Qt::StrongFocus);
    auto* body = new BaseColorWidget;
    _stack = new QStackedLayout(body);
    auto* loaderBox = new BaseColorWidget;
    auto* loaderLayout = new QVBoxLayout(loaderBox);
    _loader = new NeumorphicCircularLoader(40, loaderBox);
    loaderLayout->addWidget(_loader, 0, Qt::AlignCenter);
    _stack->addWidget(loaderBox);
    _scroll = new VerticalScrollArea;
    auto* gridBox = new BaseColorWidget;
    auto* gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(12, 12, 12, 12);
    _grid = new DashboardGrid(gridBox);
    gridLayout->addWidget(_grid);
    gridLayout->addStretch(1);
    _scroll->setWidget(gridBox);
    _stack->addWidget(_scroll);
    connect(_grid, &DashboardGrid::moveRequested, this, [this](int from, int to) {
        _layout->move(from, to);
        // The cells change places; made again they would lose the scroll position.
        _grid->moveCell(from, to);
    });
    connect(_grid, &DashboardGrid::refreshRequested, this, &HomePage::refresh);

    _body = body;
    body->installEventFilter(this);

    _scaffold = new MainScaffold(context, _employee, body, QStringLiteral("Dashboard"), Icons::dashboard, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);
    _setLoading(true);
    run(_initializeDashboard());
}

HomePage::~HomePage() = default;

QWidget* HomePage::loader() const {
    return _loader;
}

void HomePage::_setLoading(bool loading) {
    _isLoading = loading;
    _stack->setCurrentIndex(loading ? 0 : 1);
}

QCoro::Task<> HomePage::_initializeDashboard() {
    auto alive = guard();
    // The layout is read (and written back) before the first data load.
    _layout->load();
    _rebuildGrid();
    _updateAddButton();
    auto load = _loadDashboardData();
    co_await load;
    if (!alive)
        co_return;
}

void HomePage::refresh() {
    if (_loadRunning)
        return;
    run(_loadDashboardData());
}

bool HomePage::eventFilter(QObject* watched, QEvent* event) {
    // The columns follow the width the body is given, not what is left inside its margins and scroll bar.
    if (watched == _body && event->type() == QEvent::Resize)
        _grid->setBreakpointWidth(_body->width());
    return Page::eventFilter(watched, event);
}

void HomePage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    Page::keyPressEvent(event);
}

QCoro::Task<> HomePage::_loadDashboardData() {
    auto alive = guard();
    _loadRunning = true;
    _setLoading(true);
    const int companyId = _employee.companyId;
    const QDate today = context().clock().today();
    const int year = today.year();
    const int month = today.month();
    std::optional<int> yearArg = year;
    std::optional<int> monthArg = month;
    auto first = std::make_shared<std::exception_ptr>();

    auto repos = context().repositories();
    auto engagements = repos.make<EngagementRepository>();
    auto employees = repos.make<EmployeeRepository>();
    auto vehicles = repos.make<VehicleRepository>();
    auto statistics = repos.make<StatisticsRepository>();
    auto companies = repos.make<CompanyRepository>();

    // All fifteen start before any is awaited.
    auto t1 = measured(engagements.getUpcomingEngagements(companyId), "UpcomingEngagements", first);
    auto t2 = measured(statistics.getCompanyTotals(companyId), "TotalCounts", first);
    auto t3 = measured(orEmpty(statistics.getEmployeeTotalStats(companyId)), "EmpTotalStats", first);
    auto t4 = measured(orEmpty(statistics.getVehicleTotalStats(companyId)), "VehTotalStats", first);
    auto t5 = measured(orEmpty(statistics.getEmployeeYearlyStats(companyId, yearArg)), "EmpYearlyStats", first);
    auto t6 = measured(orEmpty(statistics.getVehicleYearlyStats(companyId, yearArg)), "VehYearlyStats", first);
    auto t7 =
        measured(orEmpty(statistics.getEmployeeMonthlyStats(companyId, monthArg, yearArg)), "EmpMonthlyStats", first);
    auto t8 =
        measured(orEmpty(statistics.getVehicleMonthlyStats(companyId, monthArg, yearArg)), "VehMonthlyStats", first);
    auto t9 = measured(companies.getCompanyById(companyId), "CompanyInfo", first);
    auto t10 = measured(vehicles.getExpiringRevisions(companyId), "ExpRevisions", first);
    auto t11 = measured(vehicles.getExpiringIspesl(companyId), "ExpIspesl", first);
    auto t12 = measured(vehicles.getExpiringBollo(companyId), "ExpBollo", first);
    auto t13 = measured(vehicles.getExpiringInsurance(companyId), "ExpInsurance", first);
    auto t14 = measured(employees.getExpiringLicenses(companyId), "ExpLicenses", first);
    auto t15 = measured(employees.getExpiringMedicalVisits(companyId), "ExpMedical", first);

    QList<Engagement> upcoming = co_await t1;
    QList<TotalCounts> totals = co_await t2;
    QList<StatEmployeeTotal> empTotal = co_await t3;
    QList<StatVehicleTotal> vehTotal = co_await t4;
    QList<StatEmployeeYearly> empYearly = co_await t5;
    QList<StatVehicleYearly> vehYearly = co_await t6;
    QList<StatEmployeeMonthly> empMonthly = co_await t7;
    QList<StatVehicleMonthly> vehMonthly = co_await t8;
    Company company = co_await t9;
    QList<VehicleExpiration> revisions = co_await t10;
    QList<VehicleExpirationIspesl> ispesl = co_await t11;
    QList<VehicleExpirationBollo> bollo = co_await t12;
    QList<VehicleExpirationInsurance> insurance = co_await t13;
    QList<EmployeeExpirationLicense> licenses = co_await t14;
    QList<EmployeeExpirationMedical> medical = co_await t15;
    if (alive)
        emit readsEnded();
    std::exception_ptr failure = *first;

    bool stored = false;
    if (!failure) {
        qint64 totalEmployees = 0;
        qint64 totalVehicles = 0;
        for (const TotalCounts& row : std::as_const(totals)) {
            if (row.recordType == QLatin1String("EMPLOYEES"))
                totalEmployees = row.totalCount;
            else if (row.recordType == QLatin1String("VEHICLES"))
                totalVehicles = row.totalCount;
        }
        sortByEngagements(empTotal);
        sortByEngagements(vehTotal);
        sortByEngagements(empYearly);
        sortByEngagements(vehYearly);
        sortByEngagements(empMonthly);
        sortByEngagements(vehMonthly);

        DashboardData data;
        data.upcomingEngagements = upcoming;
        data.totalEmployees = totalEmployees;
        data.totalVehicles = totalVehicles;
        data.expiringRevisions = toVehicles(revisions, DueKind::revision);
        data.expiringIspesl = toVehicles(ispesl, DueKind::ispesl);
        data.expiringBollo = toVehicles(bollo, DueKind::bollo);
        data.expiringInsurance = toVehicles(insurance, DueKind::insurance);
        data.expiringLicenses = licenses;
        data.expiringMedicalVisits = medical;
        data.employeeTotalStats = empTotal;
        data.vehicleTotalStats = vehTotal;
        data.employeeYearlyStats = empYearly;
        data.vehicleYearlyStats = vehYearly;
        data.employeeMonthlyStats = empMonthly;
        data.vehicleMonthlyStats = vehMonthly;
        if (alive) {
            _data = std::move(data);
            _loadRunning = false;
            _setLoading(false);
            _rebuildGrid();
            stored = true;
        }

        // The title takes the company's name also when the page has gone meanwhile.
        std::optional<QString> name = company.companyName.value_or(QString());
        auto titled = settle(WindowPersistence::updateTitleWithCompany(name));
        const Settled<void> retitled = co_await titled;
        failure = retitled.failure;
    }
    if (!failure) {
        if (alive && stored)
            emit dataLoaded();
        co_return;
    }
    if (!alive)
        co_return;
    qInfo().noquote() << QStringLiteral("--- ERRORE CARICAMENTO DASHBOARD ---");
    qInfo().noquote() << AppException::describe(failure);
    qInfo().noquote() << QStringLiteral("------------------------------------");
    if (context().hasWindow())
        notices().show(QStringLiteral("Errore nel caricamento della dashboard: ") + Page::failureText(failure, true),
                       Notices::red(), std::chrono::seconds(4));
    _data = DashboardData();
    _loadRunning = false;
    _setLoading(false);
    _rebuildGrid();
    emit dataLoaded();
}

void HomePage::_rebuildGrid() {
    QList<QWidget*> cells;
    const QStringList keys = _layout->visible();
    for (const QString& key : keys)
        cells << buildWidgetByKey(key);
    _grid->setCells(keys, cells);
    for (int i = 0; i < keys.size(); ++i)
        _grid->trackDrag(cells[i], keys[i]);
}

void HomePage::_updateAddButton() {
    if (_layout->hidden().isEmpty()) {
        _scaffold->setFloatingActionButton(nullptr);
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

QWidget* HomePage::buildWidgetByKey(const QString& key) {
    const QDateTime now = context().clock().now();
    const QString year = QString::number(now.date().year());
    const QString yearMonth = now.toString(QStringLiteral("yyyy/MM"));
    AppContext& ctx = context();
    const Employee user = _employee;
    auto hide = [this, key] { hideWidget(key); };
    auto vehicleList = [this, &ctx, user] { _push(PageFactory::vehicleListPage(ctx, user)); };
    auto employeeList = [this, &ctx, user] { _push(PageFactory::employeeListPage(ctx, user)); };
    auto statistics = [this, &ctx, user](EntityType entity, ViewType view) {
        return [this, &ctx, user, entity, view] { _push(PageFactory::statisticsPage(ctx, user, entity, view)); };
    };
    auto count = [](qint64 n) { return QString::number(n); };
    auto make = [&](QString title, QString value, IconData icon, QColor color, std::function<void()> onTap,
                    QWidget* details, bool valueColored) {
        DashboardCard::Options o;
        o.title = std::move(title);
        o.value = std::move(value);
        o.icon = icon;
        o.iconColor = color;
        if (valueColored)
            o.valueColor = color;
        o.onTap = std::move(onTap);
        o.onClose = hide;
        o.details = details;
        return new DashboardCard(context().theme(), std::move(o));
    };
    if (key == "revisions")
        return make("Revisioni in Scadenza", count(_data.expiringRevisions.size()), Icons::warning, red, vehicleList,
                    new ExpiringVehiclesDetails(_data.expiringRevisions, "revisione", now), true);
    if (key == "ispesl")
        return make("Scadenze ISPESL", count(_data.expiringIspesl.size()), Icons::warning, orange, vehicleList,
                    new ExpiringVehiclesDetails(_data.expiringIspesl, "ispesl", now), true);
    if (key == "bollo")
        return make("Bolli in Scadenza", count(_data.expiringBollo.size()), Icons::euro, brown, vehicleList,
                    new ExpiringVehiclesDetails(_data.expiringBollo, "bollo", now), true);
    if (key == "insurance")
        return make("Assicurazioni in Scadenza", count(_data.expiringInsurance.size()), Icons::shield, teal,
                    vehicleList, new ExpiringVehiclesDetails(_data.expiringInsurance, "insurance", now), true);
    if (key == "engagements")
        return make(
            "Prossimi Interventi", count(_data.upcomingEngagements.size()), Icons::calendar_month, purple,
            [this, &ctx, user] { _push(PageFactory::vehicleCalendarPage(ctx, user)); },
            new UpcomingEngagementsDetails(_data.upcomingEngagements), true);
    if (key == "licenses")
        return make("Patenti in Scadenza", count(_data.expiringLicenses.size()), Icons::badge, purple, employeeList,
                    new ExpiringEmployeesDetails(_data.expiringLicenses, now), true);
    if (key == "medical_visits")
        return make("Visite Mediche in Scadenza", count(_data.expiringMedicalVisits.size()), Icons::medical_services,
                    grey, employeeList, new ExpiringEmployeesDetails(_data.expiringMedicalVisits, now), true);
    if (key == "employee_stats")
        return make("Statistiche Operatori", {}, Icons::leaderboard, teal,
                    statistics(EntityType::employee, ViewType::total),
                    new EmployeeStatsDetails(_data.employeeTotalStats), false);
    if (key == "vehicle_stats")
        return make("Statistiche Veicoli", {}, Icons::leaderboard, indigo,
                    statistics(EntityType::vehicle, ViewType::total), new VehicleStatsDetails(_data.vehicleTotalStats),
                    false);
    if (key == "employee_yearly_stats")
        return make("Statistiche Operatori (" + year + ")", {}, Icons::leaderboard, teal300,
                    statistics(EntityType::employee, ViewType::yearly),
                    new YearlyStatsDetails(_data.employeeYearlyStats), false);
    if (key == "vehicle_yearly_stats")
        return make("Statistiche Veicoli (" + year + ")", {}, Icons::leaderboard, indigo300,
                    statistics(EntityType::vehicle, ViewType::yearly), new YearlyStatsDetails(_data.vehicleYearlyStats),
                    false);
    if (key == "employee_monthly_stats")
        return make("Stat. Operatori (" + yearMonth + ")", {}, Icons::stacked_bar_chart, teal200,
                    statistics(EntityType::employee, ViewType::monthly),
                    new MonthlyStatsDetails(_data.employeeMonthlyStats), false);
    if (key == "vehicle_monthly_stats")
        return make("Stat. Veicoli (" + yearMonth + ")", {}, Icons::stacked_bar_chart, indigo200,
                    statistics(EntityType::vehicle, ViewType::monthly),
                    new MonthlyStatsDetails(_data.vehicleMonthlyStats), false);
    if (key == DashboardLayout::comboKey) {
        // Two cards in one cell; the first one's close button hides both.
        auto* panel = new VerticalScrollArea;
        panel->setObjectName(DashboardLayout::comboKey);
        auto* column = new BaseColorWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto total = [&](QString title, qint64 n, IconData icon, QColor color, std::function<void()> onTap) {
            DashboardCard::Options o;
            o.title = std::move(title);
            o.value = count(n);
            o.icon = icon;
            o.iconColor = color;
            o.valueColor = color;
            o.valueFontSize = 44;
            o.valueSpacing = 0;
            o.onTap = std::move(onTap);
            return o;
        };
        DashboardCard::Options employees =
            total("Totale Operatori", _data.totalEmployees, Icons::people, green, employeeList);
        employees.onClose = hide;
        DashboardCard::Options vehiclesCard =
            total("Totale Veicoli", _data.totalVehicles, Icons::directions_car, blue, vehicleList);
        auto* first = new DashboardCard(context().theme(), std::move(employees), column);
        auto* second = new DashboardCard(context().theme(), std::move(vehiclesCard), column);
        first->setMinimumHeight(130);
        second->setMinimumHeight(130);
        layout->addWidget(first, 1);
        layout->addWidget(second, 1);
        panel->setWidget(column);
        return panel;
    }
    return new QWidget;
}

void HomePage::hideWidget(const QString& key) {
    _layout->hide(key);
    _rebuildGrid();
    _updateAddButton();
}

void HomePage::showWidget(const QString& key) {
    _layout->show(key);
    _rebuildGrid();
    _updateAddButton();
}

void HomePage::showHiddenWidgetsDialog() {
    auto* dialog = new AddWidgetDialog(_layout->hidden(), window()->width(), window()->height(), window());
    QPointer<HomePage> self(this);
    auto shown = dialog->showAsync();
    auto handle = [](QPointer<HomePage> page, QCoro::Task<std::optional<QString>> task) -> QCoro::Task<> {
        std::optional<QString> key = co_await task;
        if (page && key)
            page->showWidget(*key);
    };
    context().tasks().start(handle(self, std::move(shown)));
}
