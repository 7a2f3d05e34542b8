/*
 * Builds the pictures of the planning boards, the calendars page and their drawers and dialogs.
 * The window entries share one world, seeded once with rows dated around a fixed day, so the clock
 * has to be installed before the seed is made; world() keeps that order. board() opens the main
 * window on a board page, pumps events until the first load ends and hands the window to the
 * entries, which then tap, press keys, start a move or show a notice. Where the look hangs on
 * passing focus or a faded notice, the pixels are copied into a label and the window is deleted.
 */
#include "gallery.h"
#include "gallery_world.h"

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/utils/clock.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/page_factory.h"
#include "presentation/main_window.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/board_state_test_access.h"
#include "presentation/pages/boards/board_view.h"
#include "presentation/pages/boards/calendar_filter_drawer.h"
#include "presentation/pages/boards/employee_filter_drawer.h"
#include "presentation/pages/boards/planning_board_page.h"
#include "presentation/pages/calendar_register/calendar_edit_dialog.h"
#include "presentation/pages/calendar_register/calendars_page.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/pages/shell/side_drawer.h"
#include "presentation/widgets/dialogs/neumorphic_check_conflict.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

using Json = nlohmann::ordered_json;

// Local time with milliseconds and no zone suffix: 5 March 2025 at hour 7 gives
// "2025-03-05T07:00:00.000".
std::string stamp(const QDate& day, int hour, int minute = 0) {
    return QDateTime(day, QTime(hour, minute)).toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString();
}

// A company with eight vehicles and six operators and a month of engagements around today.
Json boardSeed() {
    // Read from the installed clock, so fixClock() must have run first; otherwise the rows would
    // not lie around the day the boards show.
    const QDate today = Clock::instance().today();
    Json vehicles = Json::array(), employees = Json::array(), engagements = Json::array(), vehicleLinks = Json::array(),
         employeeLinks = Json::array();
    const char* vehicleNames[] = {"Iveco Daily",  "Fiat Ducato", "Gru 30 t",  "Renault Master",
                                  "Ford Transit", "Scania R450", "Furgone 7", "Piattaforma aerea"};
    // Ids are the index plus one. Index 6 is the inactive vehicle, and the engagement loop below
    // passes over it.
    for (int i = 0; i < 8; ++i)
        vehicles.push_back({{"VE01_ID", i + 1},
                            {"VE01_ID_CM01", 1},
                            {"VE01_NAME", vehicleNames[i]},
                            {"VE01_ISDELETED", 0},
                            {"VE01_ISACTIVE", i == 6 ? 0 : 1},
                            {"VE01_POSITION", i},
                            {"VE01_ID_CM02", 0}});
    const char* names[][2] = {{"Mario", "Rossi"},
                              {"Luca", "Bianchi"},
                              {"Giulia", "Verdi"},
                              {"Anna", "Neri"},
                              {"Pierfrancesco", "Bartolomei Castellammare"},
                              {"Sara", "Conti"}};
    // Operators get the ids 11 to 16. Index 3, id 14, is the inactive one and gets no engagement
    // below.
    for (int i = 0; i < 6; ++i)
        employees.push_back({{"EM01_ID", 11 + i},
                             {"EM01_ID_CM01", 1},
                             {"EM01_NAME", names[i][0]},
                             {"EM01_SURNAME", names[i][1]},
                             {"EM01_ISDELETED", 0},
                             {"EM01_HIDDEN", 0},
                             {"EM01_ISADMIN", 0},
                             {"EM01_ISACTIVE", i == 3 ? 0 : 1},
                             {"EM01_POSITION", i},
                             {"EM01_ID_CM02", 0},
                             {"EM01_MOBILE_PHONE", "33300000" + std::to_string(i)}});
    const char* titles[] = {"Trasloco ufficio", "Consegna materiale", "Montaggio gru",
                            "Ritiro pallet",    "Sopralluogo",        "Manutenzione"};
    const char* colors[] = {"&h001E88E5", "&h0043A047", "&h00FB8C00", "&h00E53935", "&h008E24AA", "#FFEB3B"};
    int id = 100, link = 1;
    // Sixteen days with up to three slots each, starting two days before today. Nothing is random:
    // the choices hang on day, k and id alone. Ids 100 and 101 fall on day -2, 102 and 103 on day
    // -1, 104 and 105 on today. A change to the skip rule or to the loops renumbers the rows after
    // it, and board() names 102.
    for (int day = -2; day < 14; ++day) {
        for (int k = 0; k < 3; ++k) {
            // The 16 keeps the sum positive, since % of a negative number is negative in C++ and
            // would give an id that no vehicle has. Day -2 with k 0 gives -6 + 0 + 16 = 10, so
            // index 2, vehicle id 3.
            const int vehicle = (day * 3 + k * 5 + 16) % 8;
            // Besides the inactive vehicle, this leaves gaps in the board: today's first slot has
            // (0 + 0) % 4 == 0 and stays empty. The skip comes before ++id, so the ids have no
            // holes.
            if (vehicle == 6 || (day + k) % 4 == 0)
                continue;
            // Slots start at 7, 11 and 15. A one-day engagement lasts three hours, so it ends an
            // hour before the next slot and by 18 at the latest.
            const int start = 7 + k * 4;
            const QDate date = today.addDays(day);
            // The first multiple of seven is 105, in today's last slot: it runs from 15:00 today
            // to 17:00 tomorrow.
            const bool twoDays = (id % 7) == 0;
            Json row{{"EN01_ID", id},
                     {"EN01_ID_CM01", 1},
                     {"EN01_TITLE", titles[id % 6]},
                     {"EN01_DATE_INI", stamp(date, start)},
                     {"EN01_DATE_END", stamp(twoDays ? date.addDays(1) : date, twoDays ? start + 2 : start + 3)},
                     {"EN01_DEST_NAME", "Cliente " + std::to_string(id % 9 + 1)},
                     {"EN01_ISDELETED", 0},
                     {"EN01_COLOR_ENG", colors[id % 6]},
                     {"EN01_ID_DUPLICA", 0}};
            // Rows without a note lack the key altogether. Of the first six, 102 and 105 have one.
            if (id % 3 == 0)
                row["EN01_NOTE"] = "Portare il carrello grande e i documenti di trasporto firmati dal cliente";
            engagements.push_back(row);
            vehicleLinks.push_back({{"LK02_ID", link},
                                    {"LK02_ID_CM01", 1},
                                    {"LK02_ID_EN01", id},
                                    {"LK02_ID_VE01", vehicle + 1},
                                    {"LK02_ISDELETED", 0}});
            // Remainder 3 would pick the inactive operator 14, so index 4 stands in: engagement
            // 105 goes to operator 15, who also gets the engagements with remainder 4.
            employeeLinks.push_back({{"LK01_ID", link},
                                     {"LK01_ID_CM01", 1},
                                     {"LK01_ID_EN01", id},
                                     {"LK01_ID_EM01", 11 + (id % 6 == 3 ? 4 : id % 6)},
                                     {"LK01_ISDELETED", 0}});
            // Both link tables use the same number for an engagement, and it moves in step with id
            // (link is id - 99), so each engagement has exactly one vehicle and one operator.
            ++link;
            ++id;
        }
    }
    // The holiday has a day and a month but no year; four days after 5 March gives 9 and 3.
    // Calendar 4, "Officina", is the one calendarDialog() edits.
    return Json{{"CM01", {{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}, {"CM01_ISDELETED", 0}}}},
                {"CM02",
                 {{{"CM02_ID", 4}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Officina"}},
                  {{"CM02_ID", 5}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Traslochi"}}}},
                {"CM03",
                 {{{"CM03_ID", 1},
                   {"CM03_ID_CM01", 1},
                   {"CM03_NAME", "Festa"},
                   {"CM03_DAY", today.addDays(4).day()},
                   {"CM03_MONTH", today.addDays(4).month()}}}},
                {"VE01", vehicles},
                {"EM01", employees},
                {"EN01", engagements},
                {"LK02", vehicleLinks},
                {"LK01", employeeLinks}};
}

// The boards' pictures are taken on Wednesday 5 March 2025 at 10:00.
std::shared_ptr<FixedClock>& boardClock() {
    // One clock object for the whole process: the global Clock and the world are given the same
    // one, so they agree on the time.
    static auto clock = std::make_shared<FixedClock>(QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
    return clock;
}
void fixClock() {
    Clock::setInstance(boardClock());
}

// The clock is installed on each call, since it is process-wide and other pictures can install
// their own, and before the static, whose seed reads today's date. The world is built once and
// never deleted, so the context handed to the windows stays valid until the process ends.
Gallery::World& world() {
    fixClock();
    static auto* created = new Gallery::World(boardSeed(), *boardClock());
    return *created;
}

AppContext& context() {
    return *world().context;
}

// The board page, framed, in a window of 1200 x 700 once its first load has ended.
// onScreen: a real (offscreen) window whose own pixels can be read back, not only rendered anew.
QWidget* board(BoardKind kind, bool unfold, bool onScreen = false, bool offline = false) {
    world().service.installSettings();
    // The world outlives each picture, so without this an earlier offline picture would leave the
    // next board offline.
    world().connectivity.service().setLogicalOffline(false);
    Employee user;
    user.id = 7;
    user.companyId = 1;
    user.name = QStringLiteral("Anna");
    user.surname = QStringLiteral("Neri");
    MainWindow::setThemeFadeMilliseconds(0);
    auto* window = new MainWindow(context());
    Page* page = kind == BoardKind::vehicle ? PageFactory::vehicleCalendarPage(context(), user)
                                            : PageFactory::employeeCalendarPage(context(), user);
    auto* boardPage = qobject_cast<PlanningBoardPage*>(page);
    BoardState* state = boardPage->state();
    // In boardSeed, 102 is yesterday's engagement at 7:00, one of those with a note.
    if (unfold)
        state->toggleExpanded(102);
    window->navigator().replaceAll(page);
    window->setFixedSize(1200, 700);
    // Has to be set before show(), which acts on it. With onScreen it is left out, because
    // grabWindow() needs a window that is really painted.
    if (!onScreen)
        window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    // Waits for both flags to clear, for ten seconds at most; after that the board is returned as
    // it stands, with no error raised. The 20 ms cap lets the time limit be checked even while
    // events keep coming.
    while ((state->isLoading() || state->isFetching()) && timer.elapsed() < 10000)
        loop.processEvents(QEventLoop::AllEvents, 20);
    BoardStateTestAccess::showLoadMoreButton(*state);
    // Lets the change just made reach the widgets before the window is handed on.
    loop.processEvents();
    // Gone offline after the board loaded, as a user finds it.
    if (offline) {
        world().connectivity.service().setLogicalOffline(true);
        loop.processEvents();
    }
    return window;
}

// The board with its filter drawer open, once the drawer has read the calendars.
QWidget* boardWithDrawer(BoardKind kind) {
    auto* window = qobject_cast<MainWindow*>(board(kind, false));
    auto* page = qobject_cast<PlanningBoardPage*>(window->navigator().currentPage());
    // The corner's "Filtri", tapped.
    BoardGrid* grid = page->view()->grid();
    // A scroll area takes its mouse events on the viewport, so the click goes there and not to the
    // grid itself. The button's place comes from the grid's layout, which is why board() has to
    // finish first.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->layout().filterButtonRect().center().toPoint());
    QWidget* drawer = page->scaffold()->endDrawer()->content();
    // The content must be one of the two drawer types: whatever is not a CalendarFilterDrawer is
    // taken for an EmployeeFilterDrawer without a further test.
    Gallery::settle([drawer] {
        if (auto* v = qobject_cast<CalendarFilterDrawer*>(drawer))
            return !v->isLoading();
        return !qobject_cast<EmployeeFilterDrawer*>(drawer)->isLoading();
    });
    return window;
}

// Follows the order of board(): page into the navigator, size and attribute before show(), then a
// wait for the load. Here the user is an administrator.
QWidget* calendarsWindow() {
    world().service.installSettings();
    Employee admin;
    admin.id = 7;
    admin.companyId = 1;
    admin.isAdmin = true;
    admin.name = QStringLiteral("Anna");
    MainWindow::setThemeFadeMilliseconds(0);
    auto* window = new MainWindow(context());
    auto* page = qobject_cast<CalendarsPage*>(PageFactory::calendarsPage(context(), admin));
    window->navigator().replaceAll(page);
    window->setFixedSize(1000, 640);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    Gallery::settle([page] { return !page->isLoading(); });
    return window;
}

// The rename dialog, photographed alone over its barrier like the other dialogs.
QWidget* calendarDialog() {
    Calendar calendar;
    calendar.id = 4;
    calendar.companyId = 1;
    calendar.name = QStringLiteral("Officina");
    const CalendarsPage::ButtonColors colors =
        CalendarsPage::readButtonColors(PreferencesStore::instance(), ThemeProvider::instance().isDark());
    auto* dialog = new CalendarEditDialog(context(), 1, calendar, colors.confirm, colors.cancel);
    // With Qt::Widget the dialog is no longer a window of its own and can be placed inside another
    // widget. The size is the panel's width plus 80 and the hinted height plus 40, so that some
    // barrier shows around the panel.
    dialog->setWindowFlags(Qt::Widget);
    dialog->setFixedSize(dialog->panelWidth() + 80, dialog->sizeHint().height() + 40);
    return dialog;
}

// One conflict in each list: an operator busy from 8:00 to 12:30 and a vehicle from 22:00 to 2:00
// the next day, so the dialog shows a span within one day and one across midnight. The objects are
// built by hand and need no world and no load.
ConflictCheckResult sampleConflicts() {
    Employee mario;
    mario.id = 11;
    mario.name = QStringLiteral("Mario");
    mario.surname = QStringLiteral("Rossi");
    Vehicle van;
    van.id = 2;
    van.name = QStringLiteral("Furgone Iveco");
    Engagement move;
    move.title = QStringLiteral("Trasloco Bianchi");
    move.dateIni = QDateTime(QDate(2025, 3, 5), QTime(8, 0));
    move.dateEnd = QDateTime(QDate(2025, 3, 5), QTime(12, 30));
    Engagement night;
    night.title = QStringLiteral("Consegna notturna");
    night.dateIni = QDateTime(QDate(2025, 3, 5), QTime(22, 0));
    night.dateEnd = QDateTime(QDate(2025, 3, 6), QTime(2, 0));
    return ConflictCheckResult({{mario, move}}, {{van, night}});
}

} // namespace

GALLERY_ENTRY(VehicleCalendarPage_moving) {
    auto* window = qobject_cast<MainWindow*>(board(BoardKind::vehicle, false));
    auto* page = qobject_cast<PlanningBoardPage*>(window->navigator().currentPage());
    // Set only after board() has finished loading; the event turn that follows lets the page react
    // before the picture.
    page->state()->setMoving(true);
    QEventLoop().processEvents();
    return window;
}

GALLERY_ENTRY(VehicleCalendarPage_filterDrawer) {
    return boardWithDrawer(BoardKind::vehicle);
}
GALLERY_ENTRY(EmployeeCalendarPage_filterDrawer) {
    return boardWithDrawer(BoardKind::employee);
}
GALLERY_ENTRY(CalendarsPage) {
    return calendarsWindow();
}
GALLERY_ENTRY(CalendarsPage_editDialog) {
    return calendarDialog();
}
GALLERY_ENTRY(NeumorphicCheckConflict) {
    auto* dialog = new NeumorphicCheckConflict(sampleConflicts(), {}, QColor::fromRgba(0xFF495AB9));
    dialog->setWindowFlags(Qt::Widget);
    // The height is fixed at 480 and does not follow the size hint as in calendarDialog().
    dialog->setFixedSize(dialog->panelWidth() + 80, 480);
    return dialog;
}

GALLERY_ENTRY(VehicleCalendarPage_board) {
    return board(BoardKind::vehicle, true);
}
GALLERY_ENTRY(EmployeeCalendarPage_board) {
    return board(BoardKind::employee, false);
}
// Offline: the badge on a strip of its own, the last row's labels readable above it.
GALLERY_ENTRY(VehicleCalendarPage_board_offline) {
    return board(BoardKind::vehicle, false, false, true);
}
GALLERY_ENTRY(EmployeeCalendarPage_board_offline) {
    return board(BoardKind::employee, false, false, true);
}

// A notice over the board, gone again: what the window's pixels show afterwards.
GALLERY_ENTRY(VehicleCalendarPage_noticeFaded) {
    auto* window = qobject_cast<MainWindow*>(board(BoardKind::vehicle, false, true));
    // Pumps events for at least the given time, so timers and animations go on running; a plain
    // sleep would hold them still.
    const auto run = [](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    // The notice gets 300 ms to appear and, once dismissed, 300 ms to go. Reading the pixels
    // sooner could catch it halfway.
    window->notices().show(QStringLiteral("Intervento spostato"), Notices::red());
    run(300);
    window->notices().dismissCurrent();
    run(300);
    // The window's pixels as they stand: only the strip the notice left was painted again.
    const QPixmap shown = QGuiApplication::primaryScreen()->grabWindow(window->winId());
    // A null pixmap means the platform could not read the window back; the live window is returned
    // in its place.
    if (shown.isNull())
        return window;
    auto* picture = new QLabel;
    picture->setPixmap(shown);
    picture->setFixedSize(shown.size());
    // The label holds its own pixels by now, so the window can go, and the label is the only
    // widget handed out.
    delete window;
    return picture;
}

namespace {

// The board as the keyboard finds it: the grid has the focus and its cursor stands on today's second card, ringed.
QWidget* boardByKeys(BoardKind kind) {
    auto* window = qobject_cast<MainWindow*>(board(kind, false));
    auto* page = qobject_cast<PlanningBoardPage*>(window->navigator().currentPage());
    BoardGrid* grid = page->view()->grid();
    // Keyboard focus needs an active window, so this precedes setFocus(). The key is sent last, as
    // the cursor moves in the grid that has the focus.
    QApplication::setActiveWindow(window);
    grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(grid, Qt::Key_Down);
    QEventLoop().processEvents();
    // Rendered at once, while the grid still has the focus: in a live window the ring could vanish
    // as soon as another window became active.
    const QPixmap shown = window->grab();
    auto* picture = new QLabel;
    picture->setPixmap(shown);
    picture->setFixedSize(shown.size());
    delete window;
    return picture;
}

} // namespace

GALLERY_ENTRY(VehicleCalendarPage_keyboard) {
    return boardByKeys(BoardKind::vehicle);
}
GALLERY_ENTRY(EmployeeCalendarPage_keyboard) {
    return boardByKeys(BoardKind::employee);
}
