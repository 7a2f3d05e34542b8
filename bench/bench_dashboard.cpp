// The home dashboard of a company with 1,000 operators and 1,000 vehicles, each with engagements this month, so that
// the six statistics cards hold 1,000 rows each: (a) from the end of its fifteen reads to the painted window, against
// a floor that paints the same tiles with their titles, values and the rows in view with plain QPainter calls; (b) what
// leaving it or a 1,000-resource vehicle board for Settings through the top menu, as a user does: from the click on
// "Impostazioni" to the first paint of the Settings page, against the same click from a light page (the company's
// data, under "Anagrafiche"). The old page's teardown after that paint is printed beside it.
#include "bench_common.h"
#include "core/utils/local_time_zone.h"

#include "presentation/app/page.h"
#include "presentation/app/page_factory.h"
#include "presentation/application_theme_binder.h"
#include "presentation/pages/boards/board_state.h"
#include "presentation/pages/boards/planning_board_page.h"
#include "presentation/pages/dashboard/dashboard_grid.h"
#include "presentation/pages/dashboard/home_page.h"
#include "presentation/pages/shell/hover_toolbar_button.h"
#include "presentation/pages/shell/menu_model.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {
using Json = nlohmann::ordered_json;

constexpr int kResources = 1000;
constexpr int kEngagements = 10000;
constexpr int kRounds = 7;

// The page test context's clock stands in March 2026: the engagements fall in that month.
Json seed() {
    Json employees = Json::array();
    Json vehicles = Json::array();
    for (int id = 1; id <= kResources; ++id) {
        employees.push_back({{"EM01_ID", id},
                             {"EM01_ID_CM01", 1},
                             {"EM01_NAME", "Nome" + std::to_string(id)},
                             {"EM01_SURNAME", "Cognome" + std::to_string(id)},
                             {"EM01_ISACTIVE", 1},
                             {"EM01_ISDELETED", 0}});
        vehicles.push_back({{"VE01_ID", id},
                            {"VE01_ID_CM01", 1},
                            {"VE01_NAME", "Furgone grande " + std::to_string(id)},
                            {"VE01_PLATE", "AB" + std::to_string(100000 + id)},
                            {"VE01_ISACTIVE", 1},
                            {"VE01_ISDELETED", 0},
                            {"VE01_POSITION", id},
                            {"VE01_ID_CM02", 0}});
    }
    Json engagements = Json::array();
    Json employeeLinks = Json::array();
    Json vehicleLinks = Json::array();
    const QDateTime monthStart(QDate(2026, 3, 1), QTime(8, 0));
    for (int id = 1; id <= kEngagements; ++id) {
        const QDateTime start = monthStart.addSecs(qint64(id % 700) * 3600);
        engagements.push_back({{"EN01_ID", id},
                               {"EN01_ID_CM01", 1},
                               {"EN01_TITLE", "Intervento " + std::to_string(id)},
                               {"EN01_DATE_INI", start.toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString()},
                               {"EN01_DATE_END", start.addSecs(7200).toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString()},
                               {"EN01_ISDELETED", 0}});
        employeeLinks.push_back({{"LK01_ID", id},
                                 {"LK01_ID_CM01", 1},
                                 {"LK01_ID_EN01", id},
                                 {"LK01_ID_EM01", 1 + id % kResources},
                                 {"LK01_ISDELETED", 0}});
        vehicleLinks.push_back({{"LK02_ID", id},
                                {"LK02_ID_CM01", 1},
                                {"LK02_ID_EN01", id},
                                {"LK02_ID_VE01", 1 + (id * 7) % kResources},
                                {"LK02_ISDELETED", 0}});
    }
    return {{"CM01", Json::array({{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Bench"}, {"CM01_ISDELETED", 0}}})},
            {"EM01", employees},
            {"VE01", vehicles},
            {"EN01", engagements},
            {"LK01", employeeLinks},
            {"LK02", vehicleLinks}};
}

Employee admin() {
    Employee e;
    e.id = 1;
    e.companyId = 1;
    e.isAdmin = true;
    return e;
}

// The floor of the painted dashboard: the same tiles in the same grid, each a rounded panel with its title, its value
// and as many rows of two texts as its body shows, drawn with plain QPainter calls into the window's size.
double floorPaint(const QSize& size, const HomePage& home, int columns, const QSize& cell) {
    QElapsedTimer timer;
    timer.start();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(0xE0, 0xE5, 0xEC));
    QFont title = QApplication::font();
    title.setPixelSize(14);
    title.setBold(true);
    QFont value = QApplication::font();
    value.setPixelSize(32);
    value.setWeight(QFont::ExtraBold);
    QFont row = QApplication::font();
    row.setPixelSize(13);
    const QFontMetrics rowMetrics(row);
    const QList<StatEmployeeTotal>& stats = home.employeeTotalStats();
    const QStringList keys = home.grid()->keys();
    for (int i = 0; i < keys.size(); ++i) {
        const QRect tile(12 + (i % columns) * (cell.width() + 8), 12 + (i / columns) * (cell.height() + 8),
                         cell.width(), cell.height());
        if (!tile.intersects(image.rect()))
            continue;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0xE5, 0xEC));
        p.drawRoundedRect(QRectF(tile).adjusted(4, 4, -4, -4), 6, 6);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::black);
        p.setFont(title);
        p.drawText(QRect(tile.left() + 20, tile.top() + 20, tile.width() - 72, 20), Qt::AlignLeft, keys[i]);
        p.setFont(value);
        p.drawText(QRect(tile.left() + 20, tile.top() + 48, tile.width() - 40, 40), Qt::AlignLeft, QString::number(i));
        p.setFont(row);
        const int rowHeight = rowMetrics.height() + 8;
        const int top = tile.top() + 100;
        const int shown = std::max(0, (tile.bottom() - 20 - top) / rowHeight);
        for (int r = 0; r < shown && r < stats.size(); ++r) {
            const QRect line(tile.left() + 28, top + r * rowHeight, tile.width() - 56, rowHeight);
            const QString left =
                rowMetrics.elidedText(stats[r].name.value_or(QString()) + u' ' + stats[r].surname.value_or(QString()),
                                      Qt::ElideRight, line.width() / 2);
            p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, left);
            p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("12 int. / 24.0h"));
        }
    }
    p.end();
    return BenchCommon::elapsedMs(timer);
}

// The first paint of the page on top once it is another than the one left, and when the page left was gone.
class LeaveWatch : public QObject {
public:
    LeaveWatch(PageTestContext& t, Page* left) : _t(t), _left(left) {
        _clock.start();
        qApp->installEventFilter(this);
    }
    ~LeaveWatch() override { qApp->removeEventFilter(this); }
    qint64 now() const { return _clock.nsecsElapsed(); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painted >= 0 || !watched->isWidgetType())
            return false;
        Page* top = _t.currentPage();
        auto* widget = static_cast<QWidget*>(watched);
        if (!top || top == _left || (widget != top && !top->isAncestorOf(widget)))
            return false;
        // Queued: it runs once the paint (and the flush it is part of) has returned to the event loop.
        QMetaObject::invokeMethod(
            this, [this] { painted = _clock.nsecsElapsed(); }, Qt::QueuedConnection);
        return false;
    }
    qint64 painted = -1;

private:
    PageTestContext& _t;
    QPointer<Page> _left;
    QElapsedTimer _clock;
};

struct Leave {
    double firstChangeMs = -1;
    double goneMs = -1;
};

// Clicks "Impostazioni" in the top menu of the page on screen, as a user does; gives the time to the first paint of
// the Settings page, and to the old page's deletion.
Leave leaveForSettings(PageTestContext& t) {
    QCoreApplication::sendPostedEvents();
    t.window->repaint();
    QPointer<Page> left(t.currentPage());
    auto* bar = left->findChild<TopMenuBar*>();
    // The bar shows its entries once it has read the menu's style.
    HoverToolbarButton* settings = nullptr;
    waitUntil([&] { return bar && (settings = bar->button(QStringLiteral("Impostazioni"))) && settings->isVisible(); });
    QCoreApplication::sendPostedEvents();
    t.window->repaint();
    if (!settings) {
        std::fprintf(stderr, "no Settings entry in the top menu\n");
        return {};
    }
    LeaveWatch watch(t, left);
    const qint64 start = watch.now();
    QTest::mouseClick(settings, Qt::LeftButton);
    Leave leave;
    if (waitUntil([&] { return watch.painted >= 0; }, 30000))
        leave.firstChangeMs = (watch.painted - start) / 1e6;
    if (waitUntil([&] { return left.isNull(); }, 30000))
        leave.goneMs = (watch.now() - start) / 1e6;
    if (t.currentPage()->routeName() != MenuModel::routeName(MenuDestination::settings))
        std::fprintf(stderr, "the click did not lead to Settings\n");
    return leave;
}

// Shows the page alone and waits for the condition and the painted window.
bool showAndWait(PageTestContext& t, Page* page, const std::function<bool()>& ready) {
    t.show(page);
    if (!waitUntil(ready, 60000))
        return false;
    QCoreApplication::sendPostedEvents();
    t.window->repaint();
    return true;
}

void printLeave(const char* from, const std::vector<Leave>& leaves, double lightMs) {
    std::vector<double> first, gone;
    for (const Leave& leave : leaves) {
        first.push_back(leave.firstChangeMs);
        gone.push_back(leave.goneMs);
    }
    const double firstMs = BenchCommon::median(first);
    std::printf("leaving %s for Settings by the menu: click to first paint %.1f ms, from a light page %.1f ms, %+.1f "
                "ms (target: at most +10 ms: %s); old page gone after %.1f ms\n",
                from, firstMs, lightMs, firstMs - lightMs, firstMs - lightMs <= 10 ? "OK" : "OVER TARGET",
                BenchCommon::median(gone));
}
} // namespace

int main(int argc, char* argv[]) {
    // As the app starts: its local-time conversions cost what they cost there.
    LocalTimeZone::loadOnce();
    QApplication app(argc, argv);
    ApplicationThemeBinder::installStyle(); // the app's own look, at the app's cost
    // The app's menus: the top bar of every framed page.
    MenuModel::installMenus();
    PageTestContext t(seed());
    t.prefs.setInt("api_timeout_seconds", 60);
    t.window->resize(1400, 900);

    std::vector<double> painted, floors;
    std::vector<Leave> fromHome, fromBoard, fromLight;
    qsizetype widgets = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto* home = qobject_cast<HomePage*>(PageFactory::homePage(*t.context, admin()));
        QElapsedTimer timer;
        bool readsEnded = false, loaded = false;
        QObject::connect(home, &HomePage::readsEnded, [&] {
            readsEnded = true;
            timer.start();
        });
        QObject::connect(home, &HomePage::dataLoaded, [&] { loaded = true; });
        t.show(home);
        if (!waitUntil([&] { return loaded; })) {
            std::fprintf(stderr, "the dashboard did not load\n");
            return 1;
        }
        QCoreApplication::sendPostedEvents();
        t.window->repaint();
        if (readsEnded)
            painted.push_back(BenchCommon::elapsedMs(timer));
        if (home->employeeTotalStats().size() != kResources)
            std::fprintf(stderr, "the dashboard holds %lld operator rows\n",
                         static_cast<long long>(home->employeeTotalStats().size()));
        widgets = home->findChildren<QWidget*>().size();
        floors.push_back(floorPaint(t.window->size(), *home, home->grid()->columns(), home->grid()->cellSize()));
        fromHome.push_back(leaveForSettings(t));

        auto* board = qobject_cast<PlanningBoardPage*>(PageFactory::vehicleCalendarPage(*t.context, admin()));
        if (!board ||
            !showAndWait(t, board, [board] { return !board->state()->isLoading() && !board->state()->isFetching(); })) {
            std::fprintf(stderr, "the board did not load\n");
            return 1;
        }
        if (round == 0)
            std::printf("vehicle board: %lld vehicles, %lld cells\n",
                        static_cast<long long>(board->state()->vehicles().size()),
                        static_cast<long long>(board->state()->engagementsByCell().cells().size()));
        fromBoard.push_back(leaveForSettings(t));

        // The same click from a light page.
        Page* light = MenuModel::makePage(*t.context, admin(), MenuDestination::companyData);
        if (!showAndWait(t, light, [] { return true; }))
            return 1;
        fromLight.push_back(leaveForSettings(t));
    }
    const double paintedMs = BenchCommon::median(painted);
    const double floorMs = BenchCommon::median(floors);
    std::printf("dashboard, %d operators and %d vehicles: reads done to painted %.1f ms, floor %.1f ms, ratio %.2f "
                "(target < 100 ms)\n",
                kResources, kResources, paintedMs, floorMs, paintedMs / floorMs);
    std::printf("dashboard, widgets on the page: %lld\n", static_cast<long long>(widgets));
    std::vector<double> light;
    for (const Leave& leave : fromLight)
        light.push_back(leave.firstChangeMs);
    const double lightMs = BenchCommon::median(light);
    printLeave("the dashboard", fromHome, lightMs);
    printLeave("the 1,000-vehicle board", fromBoard, lightMs);
    return 0;
}
