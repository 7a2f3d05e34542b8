#include "board_fixture.h"

#include "core/api/api_client.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/board_view.h"
#include "presentation/pages/boards/planning_board_page.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/dialogs/neumorphic_check_conflict.h"
#include "support/fault_proxy.h"
#include "support/page_test_context.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using BoardFixture::Json;
using BoardFixture::showBoard;

namespace {

// The page context's clock stands on Monday 16 March 2026; summer time begins on Sunday the 29th.
const QDate kToday(2026, 3, 16);

std::string at(const QDate& day, int hour, int minute = 0, int second = 0) {
    return QDateTime(day, QTime(hour, minute, second)).toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString();
}

Json engagement(int id, const std::string& start, const std::string& end, const char* title) {
    return Json{{"EN01_ID", id},        {"EN01_ID_CM01", 1},   {"EN01_TITLE", title}, {"EN01_DATE_INI", start},
                {"EN01_DATE_END", end}, {"EN01_NOTE", "nota"}, {"EN01_ISDELETED", 0}, {"EN01_COLOR_ENG", "&h001E88E5"},
                {"EN01_ID_DUPLICA", 0}};
}

// Vehicles 1 and 2 active, 3 with its active flag unset, 4 inactive; operators 11 and 12 active, 13 unset, 14
// inactive. Engagement 107 is on vehicles 1 and 2 and operators 11 and 12; 108 runs over three days.
Json dropSeed() {
    using namespace BoardFixture;
    Json unsetVehicle = vehicle(3, 0, 1, 3);
    unsetVehicle.erase("VE01_ISACTIVE");
    Json unsetEmployee = employee(13, "Gino", "Verdi", 1, 3);
    unsetEmployee.erase("EM01_ISACTIVE");
    return Json{
        {"CM01", {{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}, {"CM01_ISDELETED", 0}}}},
        {"VE01", {vehicle(1, 0, 1, 1), vehicle(2, 0, 1, 2), unsetVehicle, vehicle(4, 0, 0, 4)}},
        {"EM01",
         {employee(11, "Mario", "Rossi", 1, 1), employee(12, "Luca", "Bianchi", 1, 2), unsetEmployee,
          employee(14, "Ugo", "Neri", 0, 4)}},
        {"EN01",
         {engagement(100, at(kToday, 8), at(kToday, 10), "Trasloco"),
          engagement(101, at(kToday.addDays(1), 8), at(kToday.addDays(1), 10), "Occupato"),
          engagement(102, at(kToday.addDays(2), 22), at(kToday.addDays(3), 6), "Notte"),
          engagement(103, at(kToday.addDays(4), 8, 0, 30), at(kToday.addDays(4), 9, 15, 30), "Secondi"),
          engagement(104, at(kToday.addDays(5), 10), at(kToday.addDays(5), 12), "Dopo"),
          engagement(105, at(kToday.addDays(1), 22), at(kToday.addDays(2), 6), "Cambio ora"),
          engagement(107, at(kToday, 14), at(kToday, 16), "Doppio"),
          engagement(108, at(kToday.addDays(10), 8), at(kToday.addDays(12), 9), "Tre giorni")}},
        {"LK02",
         {linkRow("LK02", 1, 1, 100, 1), linkRow("LK02", 2, 1, 101, 2), linkRow("LK02", 3, 1, 102, 1),
          linkRow("LK02", 4, 1, 103, 1), linkRow("LK02", 5, 1, 104, 2), linkRow("LK02", 6, 1, 105, 1),
          linkRow("LK02", 7, 1, 107, 1), linkRow("LK02", 8, 1, 107, 2), linkRow("LK02", 9, 1, 108, 1)}},
        {"LK01",
         {linkRow("LK01", 1, 1, 100, 11), linkRow("LK01", 2, 1, 101, 12), linkRow("LK01", 3, 1, 102, 11),
          linkRow("LK01", 4, 1, 103, 11), linkRow("LK01", 5, 1, 104, 12), linkRow("LK01", 6, 1, 105, 11),
          linkRow("LK01", 7, 1, 107, 11), linkRow("LK01", 8, 1, 107, 12), linkRow("LK01", 9, 1, 108, 13)}},
    };
}

// The grid cell of a resource and day: row and column, or -1.
std::pair<int, int> cellOf(PlanningBoardPage* board, int resourceId, const QDate& day) {
    const BoardLayout& layout = board->view()->grid()->layout();
    for (int row = 1; row < layout.rowCount(); ++row)
        for (int column = 1; column < layout.columnCount(); ++column) {
            const CalendarEntry& entry = board->state()->calendarEntries()[layout.entryIndex(row, column)];
            if (!entry.isSeparator && entry.day == day &&
                board->state()->resources()[layout.resourceIndex(row, column)].id == resourceId)
                return {row, column};
        }
    return {-1, -1};
}

// Scrolls the cell into view and gives a point inside it (below its cards, or its middle).
QPoint cellPoint(PlanningBoardPage* board, int resourceId, const QDate& day) {
    BoardGrid* grid = board->view()->grid();
    const auto [row, column] = cellOf(board, resourceId, day);
    if (row < 0)
        return {};
    const BoardLayout& layout = grid->layout();
    grid->verticalScrollBar()->setValue(int(layout.rowOffset(row) - layout.headerHeight()));
    grid->horizontalScrollBar()->setValue(int(layout.columnOffset(column) - layout.headerWidth()));
    const QRectF cell = layout.cellRect(row, column);
    return layout.toViewport(row, column, cell, grid->scrollOffset()).center().toPoint();
}

QPoint cardPoint(PlanningBoardPage* board, int engagementId, int resourceId, const QDate& day) {
    BoardGrid* grid = board->view()->grid();
    if (cellPoint(board, resourceId, day).isNull())
        return {};
    const auto [row, column] = cellOf(board, resourceId, day);
    const BoardLayout& layout = grid->layout();
    const QList<Engagement>* cards = layout.engagementsAt(row, column);
    const QList<QRectF> rects = layout.cardRects(row, column);
    for (int i = 0; cards && i < cards->size() && i < rects.size(); ++i)
        if ((*cards)[i].id == engagementId)
            return layout.toViewport(row, column, rects[i], grid->scrollOffset()).center().toPoint();
    return {};
}

// A real drag: press on the card, hold 500 ms until it lifts, move over the target cell, release. beforeDrop runs
// while the card hovers over the target. Answers whether the target took the card.
struct DragOutcome {
    bool started = false;
    bool hoverAccepted = false;
    bool dropAccepted = false;
    int litRow = -1;
    // Right after the drop: the move's flag and the frame's action (0 the "+", 1 the busy ring).
    bool movingAfterDrop = false;
    int actionAfterDrop = -1;
};
DragOutcome drag(PlanningBoardPage* board, int engagementId, int fromResource, const QDate& fromDay, int toResource,
                 const QDate& toDay, const std::function<void()>& beforeDrop = {}) {
    DragOutcome outcome;
    BoardGrid* grid = board->view()->grid();
    const QPoint from = cardPoint(board, engagementId, fromResource, fromDay);
    if (from.isNull())
        return outcome;
    BoardGrid::setDragRunner([&](QDrag* d) {
        outcome.started = true;
        const QPoint to = cellPoint(board, toResource, toDay);
        QDragEnterEvent enter(to, Qt::MoveAction, d->mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(grid->viewport(), &enter);
        QDragMoveEvent move(to, Qt::MoveAction, d->mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(grid->viewport(), &move);
        outcome.hoverAccepted = move.isAccepted();
        outcome.litRow = grid->dropTargetRow();
        if (beforeDrop)
            beforeDrop();
        QDropEvent drop(to, Qt::MoveAction, d->mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(grid->viewport(), &drop);
        outcome.dropAccepted = drop.isAccepted();
        outcome.movingAfterDrop = board->state()->isMoving();
        outcome.actionAfterDrop = board->action()->currentIndex();
        d->deleteLater();
    });
    const QList<QTimer*> timers = grid->findChildren<QTimer*>();
    QList<QTimer*> idle;
    for (QTimer* timer : timers)
        if (!timer->isActive())
            idle << timer;
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
    // The card lifts after the long press, timed by the one timer the press started; the test holds the press for
    // that whole time at once. The whole drag runs inside the lift.
    QList<QTimer*> pressTimers;
    for (QTimer* timer : std::as_const(idle))
        if (timer->isActive())
            pressTimers << timer;
    if (pressTimers.size() == 1)
        pressTimers.first()->start(0);
    (void)waitUntil([&] { return outcome.started; });
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, from);
    BoardGrid::setDragRunner({});
    return outcome;
}

Json row(PageTestContext& t, const QString& table, const char* idKey, int id) {
    for (const Json& r : t.service.rows(table))
        if (r[idKey].get<int>() == id)
            return r;
    return Json();
}

QString startOf(PageTestContext& t, int id) {
    return QString::fromStdString(row(t, "EN01_ENGAGEMENTS", "EN01_ID", id)["EN01_DATE_INI"].get<std::string>());
}
QString endOf(PageTestContext& t, int id) {
    return QString::fromStdString(row(t, "EN01_ENGAGEMENTS", "EN01_ID", id)["EN01_DATE_END"].get<std::string>());
}

QList<int> resourcesOf(PageTestContext& t, bool vehicle, int engagementId) {
    const char* table = vehicle ? "LK02_LINKS_EN01_VE01" : "LK01_LINKS_EN01_EM01";
    const char* key = vehicle ? "LK02_ID_VE01" : "LK01_ID_EM01";
    const char* engagement = vehicle ? "LK02_ID_EN01" : "LK01_ID_EN01";
    const char* deleted = vehicle ? "LK02_ISDELETED" : "LK01_ISDELETED";
    QList<int> ids;
    for (const Json& r : t.service.rows(table))
        // A link without its deleted flag is missed by every read: it does not count.
        if (r[engagement].get<int>() == engagementId && !r[deleted].is_null() && r[deleted].get<int>() == 0)
            ids << r[key].get<int>();
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool moveEnded(PlanningBoardPage* board) {
    return BoardFixture::World::waitFor(
        [board] { return !board->state()->isMoving() && !board->state()->isFetching() && board->runningTasks() == 0; });
}

QString stamp(const QDate& day, int hour, int minute = 0) {
    return QString::fromStdString(at(day, hour, minute));
}

} // namespace

class TestBoardDrop : public QObject {
    Q_OBJECT
private slots:
    void dropMovesTheEngagement_data();
    void dropMovesTheEngagement();
    void refusedDrops_data();
    void refusedDrops();
    void inactiveTargetNeverLightsUp();
    void clashShowsTheDialogAndSavesNothing();
    void failedLinkMovePutsTheDatesBack_data();
    void failedLinkMovePutsTheDatesBack();
    void halfDoneMoveSaysWhatIsStored_data();
    void halfDoneMoveSaysWhatIsStored();
    void halfDoneOperatorMoveShowsWhereItStands();
    void changeMadeSinceTheLoadSurvives();
    void noDropWhileAMoveRuns();
    void resourceAlreadyHoldingTheEngagement_data();
    void resourceAlreadyHoldingTheEngagement();
    void moveShowsProgressInEveryWidth_data();
    void moveShowsProgressInEveryWidth();
};

void TestBoardDrop::dropMovesTheEngagement_data() {
    QTest::addColumn<bool>("vehicle");
    QTest::addColumn<int>("engagement");
    QTest::addColumn<int>("from");
    QTest::addColumn<QDate>("fromDay");
    QTest::addColumn<int>("to");
    QTest::addColumn<QDate>("toDay");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QList<int>>("resources"); // of the board's kind, after the move
    QTest::addColumn<QList<int>>("others");    // of the other kind, untouched

    const QDate d = kToday;
    QTest::newRow("vehicle, same vehicle, other day")
        << true << 100 << 1 << d << 1 << d.addDays(3) << stamp(d.addDays(3), 8) << stamp(d.addDays(3), 10)
        << QList<int>{1} << QList<int>{11};
    QTest::newRow("vehicle, other vehicle") << true << 100 << 1 << d << 2 << d.addDays(3) << stamp(d.addDays(3), 8)
                                            << stamp(d.addDays(3), 10) << QList<int>{2} << QList<int>{11};
    QTest::newRow("vehicle, across midnight")
        << true << 102 << 1 << d.addDays(2) << 1 << d.addDays(6) << stamp(d.addDays(6), 22) << stamp(d.addDays(7), 6)
        << QList<int>{1} << QList<int>{11};
    // The second day's card moves the start to the target day.
    QTest::newRow("vehicle, second day's card")
        << true << 108 << 1 << d.addDays(11) << 1 << d.addDays(14) << stamp(d.addDays(14), 8) << stamp(d.addDays(16), 9)
        << QList<int>{1} << QList<int>{13};
    QTest::newRow("vehicle, seconds dropped, length kept")
        << true << 103 << 1 << d.addDays(4) << 1 << d.addDays(6) << stamp(d.addDays(6), 8)
        << QString::fromStdString(at(d.addDays(6), 9, 15, 0)) << QList<int>{1} << QList<int>{11};
    // Eight hours of winter time become eight hours over the change: the end's clock time is an hour later.
    QTest::newRow("vehicle, across summer time")
        << true << 105 << 1 << d.addDays(1) << 1 << QDate(2026, 3, 28) << stamp(QDate(2026, 3, 28), 22)
        << stamp(QDate(2026, 3, 29), 7) << QList<int>{1} << QList<int>{11};
    // 08:00-10:00 next to vehicle 2's 10:00-12:00: touching ends do not clash.
    QTest::newRow("vehicle, touching ends") << true << 100 << 1 << d << 2 << d.addDays(5) << stamp(d.addDays(5), 8)
                                            << stamp(d.addDays(5), 10) << QList<int>{2} << QList<int>{11};
    QTest::newRow("operator, same operator, other day")
        << false << 100 << 11 << d << 11 << d.addDays(3) << stamp(d.addDays(3), 8) << stamp(d.addDays(3), 10)
        << QList<int>{11} << QList<int>{1};
    QTest::newRow("operator, other operator") << false << 100 << 11 << d << 12 << d.addDays(3) << stamp(d.addDays(3), 8)
                                              << stamp(d.addDays(3), 10) << QList<int>{12} << QList<int>{1};
}

void TestBoardDrop::dropMovesTheEngagement() {
    QFETCH(bool, vehicle);
    QFETCH(int, engagement);
    QFETCH(int, from);
    QFETCH(QDate, fromDay);
    QFETCH(int, to);
    QFETCH(QDate, toDay);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QList<int>, resources);
    QFETCH(QList<int>, others);

    PageTestContext t(dropSeed());
    PlanningBoardPage* board = showBoard(t, vehicle);
    QVERIFY(board);
    const DragOutcome outcome = drag(board, engagement, from, fromDay, to, toDay, [board] {
        // While the card hovers the "+" action is still there.
        QCOMPARE(board->action()->currentIndex(), 0);
    });
    QVERIFY(outcome.started);
    QVERIFY(outcome.dropAccepted);
    QVERIFY(outcome.movingAfterDrop);
    QCOMPARE(outcome.actionAfterDrop, 1);
    QVERIFY(moveEnded(board));

    QCOMPARE(startOf(t, engagement), start);
    QCOMPARE(endOf(t, engagement), end);
    QCOMPARE(resourcesOf(t, vehicle, engagement), resources);
    QCOMPARE(resourcesOf(t, !vehicle, engagement), others);
    QVERIFY(t.notices().historyTexts().contains("Intervento spostato con successo!"));
    // The board reloaded and shows the card on its new cell; the "+" is back.
    QVERIFY2(board->state()->engagementsByCell().contains(CellMap::key(to, toDay)),
             qPrintable(board->state()->engagementsByCell().keys().join(' ')));
    QCOMPARE(board->action()->currentIndex(), 0);
}

void TestBoardDrop::refusedDrops_data() {
    QTest::addColumn<bool>("vehicle");
    QTest::addColumn<int>("to");
    QTest::addColumn<QDate>("toDay");
    QTest::addColumn<bool>("offlineDuringDrag");
    QTest::addColumn<QString>("notice"); // empty: none

    QTest::newRow("vehicle, own cell") << true << 1 << kToday << false << QString();
    QTest::newRow("vehicle, own cell, offline") << true << 1 << kToday << true << QString();
    QTest::newRow("vehicle, offline") << true << 2 << kToday.addDays(3) << true
                                      << "     Sei offline. Impossibile spostare gli interventi.";
    QTest::newRow("vehicle, active flag unset") << true << 3 << kToday.addDays(3) << false
                                                << "Non è possibile assegnare un intervento a un veicolo non attivo.";
    QTest::newRow("operator, own cell, offline") << false << 11 << kToday << true << QString();
    QTest::newRow("operator, offline") << false << 12 << kToday.addDays(3) << true
                                       << "     Sei offline. Impossibile spostare gli interventi.";
    QTest::newRow("operator, active flag unset")
        << false << 13 << kToday.addDays(3) << false
        << "Non è possibile assegnare un intervento a un operatore non attivo.";
}

void TestBoardDrop::refusedDrops() {
    QFETCH(bool, vehicle);
    QFETCH(int, to);
    QFETCH(QDate, toDay);
    QFETCH(bool, offlineDuringDrag);
    QFETCH(QString, notice);

    PageTestContext t(dropSeed());
    PlanningBoardPage* board = showBoard(t, vehicle);
    QVERIFY(board);
    t.notices().clearHistory();
    t.service.faults().resetCounts();
    const DragOutcome outcome = drag(board, 100, vehicle ? 1 : 11, kToday, to, toDay, [&] {
        if (offlineDuringDrag)
            t.connectivity.service().setLogicalOffline(true);
    });
    QVERIFY(outcome.started);
    QVERIFY(outcome.dropAccepted);
    // A refused drop decides inside the drop: no move runs and nothing is on its way.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!board->state()->isMoving());
    QCOMPARE(ApiClient::exchangesInFlight(), 0);
    QCOMPARE(t.service.requestCount(), 0);
    QCOMPARE(t.notices().historyTexts(), notice.isEmpty() ? QStringList() : QStringList{notice});
    QCOMPARE(startOf(t, 100), stamp(kToday, 8));
}

void TestBoardDrop::inactiveTargetNeverLightsUp() {
    PageTestContext t(dropSeed());
    PlanningBoardPage* board = showBoard(t, true);
    QVERIFY(board);
    t.service.faults().resetCounts();
    const DragOutcome outcome = drag(board, 100, 1, kToday, 4, kToday.addDays(3));
    QVERIFY(outcome.started);
    QVERIFY(!outcome.hoverAccepted);
    QCOMPARE(outcome.litRow, -1);
    QVERIFY(!outcome.dropAccepted);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ApiClient::exchangesInFlight(), 0);
    QCOMPARE(t.service.requestCount(), 0);
    QVERIFY(t.notices().historyTexts().isEmpty());
}

void TestBoardDrop::clashShowsTheDialogAndSavesNothing() {
    PageTestContext t(dropSeed());
    PlanningBoardPage* board = showBoard(t, true);
    QVERIFY(board);
    // 100 (08:00-10:00) onto vehicle 2 tomorrow, where 101 holds it from 08:00 to 10:00.
    const DragOutcome outcome = drag(board, 100, 1, kToday, 2, kToday.addDays(1));
    QVERIFY(outcome.dropAccepted);
    NeumorphicCheckConflict* dialog = nullptr;
    QVERIFY(BoardFixture::World::waitFor([&] { return (dialog = t.window->findChild<NeumorphicCheckConflict*>()); }));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 30000);
    QCOMPARE(dialog->entries().size(), 1);
    QVERIFY(dialog->entries().first()->text().contains("Furgone 2"));
    QVERIFY(dialog->entries().first()->text().contains("Occupato"));
    // The board's confirm colour (the default of the mode).
    QCOMPARE(dialog->buttonColor(), QColor::fromRgba(BoardColors::defaultConfirmButtonText));
    QVERIFY(board->state()->isMoving());
    QCOMPARE(startOf(t, 100), stamp(kToday, 8));
    QCOMPARE(resourcesOf(t, true, 100), QList<int>{1});

    const int readsBefore = t.service.requestCount("EN01_ENGAGEMENTS");
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QVERIFY(moveEnded(board));
    // Closing the dialog is a return to the board: it reloads.
    QTRY_VERIFY_WITH_TIMEOUT(t.service.requestCount("EN01_ENGAGEMENTS") > readsBefore, 30000);
    QVERIFY(moveEnded(board));
    QCOMPARE(startOf(t, 100), stamp(kToday, 8));
    QVERIFY(!t.notices().historyTexts().contains("Intervento spostato con successo!"));
}

namespace {
// The process-wide service address pointed at the proxy, so that the board's requests pass it.
void routeThrough(const FaultProxy& proxy) {
    InstallationSettings settings = InstallationSettings::instance();
    settings.dataServiceBase = proxy.baseUrl();
    InstallationSettings::setInstance(settings);
}
} // namespace

// The new vehicle link cannot be made, or the old one cannot be removed and the new one is taken back: the move ends
// with the engagement where and when it was.
void TestBoardDrop::failedLinkMovePutsTheDatesBack_data() {
    QTest::addColumn<QString>("failingMethod"); // for the vehicle links
    QTest::addColumn<bool>("byTheNetwork");     // refused once on the way; else answered 500 by the service
    QTest::newRow("the new link fails") << "POST" << false;
    QTest::newRow("the old link stays") << "DELETE" << true;
}

void TestBoardDrop::failedLinkMovePutsTheDatesBack() {
    QFETCH(QString, failingMethod);
    QFETCH(bool, byTheNetwork);
    PageTestContext t(dropSeed());
    FaultProxy proxy("127.0.0.1", t.service.port());
    routeThrough(proxy);
    PlanningBoardPage* board = showBoard(t, true);
    QVERIFY(board);
    const QByteArray links = "/api-new/v1/" + LinkEngagementVehicleRepository::resource.toLatin1();
    if (byTheNetwork)
        proxy.add({FaultProxy::Kind::refuse, failingMethod.toLatin1(), links, 0, 0, 1, 0});
    else
        t.service.faults().failWith(failingMethod.toLatin1(), LinkEngagementVehicleRepository::resource, 500);
    const DragOutcome outcome = drag(board, 100, 1, kToday, 2, kToday.addDays(3));
    QVERIFY(outcome.dropAccepted);
    QVERIFY(moveEnded(board));
    QCOMPARE(startOf(t, 100), stamp(kToday, 8));
    QCOMPARE(endOf(t, 100), stamp(kToday, 10));
    QCOMPARE(resourcesOf(t, true, 100), QList<int>{1});
    const QStringList texts = t.notices().historyTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY(texts.first().startsWith("Errore durante lo spostamento: "));
    QVERIFY(!texts.first().contains("cambiato"));
    QCOMPARE(proxy.faulted(), byTheNetwork ? 1 : 0);
}

// A move that stops half-way, with its taking back failing too: the notice names the vehicles as the board shows
// them and says in one sentence how the engagement stands, which is what the service holds; the board reads it anew
// and shows the card where it stands, so that the next drop of it meets what the user sees.
void TestBoardDrop::halfDoneMoveSaysWhatIsStored_data() {
    QTest::addColumn<QString>("failingMethod"); // answered 500 by the service for the vehicle links
    QTest::addColumn<bool>("restoreRefused");   // the dates cannot be written back
    QTest::addColumn<QString>("targetName");    // vehicle 2's
    QTest::addColumn<QList<int>>("vehicles");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QDate>("cardDay"); // where the board shows the card once the move ended
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("again"); // the notice of the same drop once more, the faults gone
    const QDate target = kToday.addDays(3);
    const QString already = "L'intervento è già assegnato a questo veicolo.";
    QTest::newRow("on both vehicles, at the old time")
        << "DELETE" << false << "Furgone 2" << QList<int>{1, 2} << stamp(kToday, 8) << kToday
        << "L'intervento «Trasloco» è ora assegnato sia a Furgone 1 sia a Furgone 2, con l'orario di prima." << already;
    QTest::newRow("on both vehicles, one named with a vowel")
        << "DELETE" << false << "Autocarro" << QList<int>{1, 2} << stamp(kToday, 8) << kToday
        << "L'intervento «Trasloco» è ora assegnato sia a Furgone 1 sia ad Autocarro, con l'orario di prima."
        << already;
    QTest::newRow("on both vehicles, at the new time")
        << "DELETE" << true << "Furgone 2" << QList<int>{1, 2} << stamp(target, 8) << target
        << "L'intervento «Trasloco» è ora assegnato sia a Furgone 1 sia a Furgone 2, ma con il nuovo orario, "
           "19/03/2026 alle 08:00."
        << already;
    QTest::newRow("on the old vehicle, at the new time")
        << "POST" << true << "Furgone 2" << QList<int>{1} << stamp(target, 8) << target
        << "L'intervento «Trasloco» è ancora assegnato a Furgone 1, ma con il nuovo orario, 19/03/2026 alle 08:00."
        << "Intervento spostato con successo!";
}

void TestBoardDrop::halfDoneMoveSaysWhatIsStored() {
    QFETCH(QString, failingMethod);
    QFETCH(bool, restoreRefused);
    QFETCH(QString, targetName);
    QFETCH(QList<int>, vehicles);
    QFETCH(QString, start);
    QFETCH(QDate, cardDay);
    QFETCH(QString, stored);
    QFETCH(QString, again);
    PageTestContext t(dropSeed());
    t.service.exec(QString("UPDATE VE01_VEHICLES SET VE01_NAME = '%1' WHERE VE01_ID = 2").arg(targetName));
    FaultProxy proxy("127.0.0.1", t.service.port());
    routeThrough(proxy);
    PlanningBoardPage* board = showBoard(t, true);
    QVERIFY(board);
    t.service.faults().failWith(failingMethod.toLatin1(), LinkEngagementVehicleRepository::resource, 500);
    if (restoreRefused) {
        const QByteArray engagements = "/api-new/v1/" + EngagementRepository::resource.toLatin1();
        proxy.add({FaultProxy::Kind::refuse, "PUT", engagements, 0, 0, 1, 1}); // the move's own PUT passes
    }
    const DragOutcome outcome = drag(board, 100, 1, kToday, 2, kToday.addDays(3));
    QVERIFY(outcome.dropAccepted);
    QVERIFY(moveEnded(board));

    QCOMPARE(resourcesOf(t, true, 100), vehicles);
    QCOMPARE(startOf(t, 100), start);
    const QStringList texts = t.notices().historyTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().startsWith("Errore durante lo spostamento: Exception: "), qPrintable(texts.first()));
    QVERIFY2(texts.first().endsWith(". " + stored), qPrintable(texts.first()));
    QVERIFY2(!texts.first().contains("veicolo 1") && !texts.first().contains("veicolo 2"), qPrintable(texts.first()));
    // The board shows what the service holds: the card on each vehicle it stands on, at its stored day, and
    // nowhere else.
    for (int vehicle : {1, 2}) {
        QCOMPARE(!cardPoint(board, 100, vehicle, cardDay).isNull(), vehicles.contains(vehicle));
        if (cardDay != kToday)
            QVERIFY(cardPoint(board, 100, vehicle, kToday).isNull());
    }

    // The same drop again, from the card the board now shows.
    t.service.faults().clear();
    proxy.clear();
    const DragOutcome second = drag(board, 100, 1, cardDay, 2, cardDay);
    QVERIFY(second.started);
    QVERIFY(moveEnded(board));
    QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts().size(), 2, 30000);
    QCOMPARE(t.notices().historyTexts().last(), again);
    QVERIFY(!cardPoint(board, 100, 2, cardDay).isNull());
    const QList<int> after = vehicles.size() == 2 ? QList<int>{1, 2} : QList<int>{2};
    QCOMPARE(resourcesOf(t, true, 100), after);
}

// On the operator board: the new time went through, the operator's link did not and the old time could not be put
// back. The notice says so, and the board, read anew, shows the card on its old operator at its new day.
void TestBoardDrop::halfDoneOperatorMoveShowsWhereItStands() {
    PageTestContext t(dropSeed());
    FaultProxy proxy("127.0.0.1", t.service.port());
    routeThrough(proxy);
    PlanningBoardPage* board = showBoard(t, false);
    QVERIFY(board);
    t.service.faults().failWith("PUT", LinkEngagementEmployeeRepository::resource, 500);
    const QByteArray engagements = "/api-new/v1/" + EngagementRepository::resource.toLatin1();
    proxy.add({FaultProxy::Kind::refuse, "PUT", engagements, 0, 0, 1, 1}); // the move's own PUT passes
    const QDate target = kToday.addDays(3);
    const DragOutcome outcome = drag(board, 100, 11, kToday, 12, target);
    QVERIFY(outcome.dropAccepted);
    QVERIFY(moveEnded(board));

    QCOMPARE(resourcesOf(t, false, 100), QList<int>{11});
    QCOMPARE(startOf(t, 100), stamp(target, 8));
    const QStringList texts = t.notices().historyTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().startsWith("Errore durante lo spostamento: Exception: "), qPrintable(texts.first()));
    QVERIFY2(texts.first().endsWith(". L'intervento «Trasloco» è ancora assegnato a Mario Rossi, ma con il nuovo "
                                    "orario, 19/03/2026 alle 08:00."),
             qPrintable(texts.first()));
    QTRY_VERIFY_WITH_TIMEOUT(!cardPoint(board, 100, 11, target).isNull(), 30000);
    QVERIFY(cardPoint(board, 100, 11, kToday).isNull());
    QVERIFY(cardPoint(board, 100, 12, target).isNull());
}

void TestBoardDrop::changeMadeSinceTheLoadSurvives() {
    PageTestContext t(dropSeed());
    PlanningBoardPage* board = showBoard(t, true);
    QVERIFY(board);
    t.service.exec(
        "UPDATE EN01_ENGAGEMENTS SET EN01_TITLE = 'Rinominato', EN01_NOTE = 'nuova nota' WHERE EN01_ID = 100");
    const DragOutcome outcome = drag(board, 100, 1, kToday, 1, kToday.addDays(3));
    QVERIFY(outcome.dropAccepted);
    QVERIFY(moveEnded(board));
    const Json moved = row(t, "EN01_ENGAGEMENTS", "EN01_ID", 100);
    QCOMPARE(moved["EN01_TITLE"].get<std::string>(), std::string("Rinominato"));
    QCOMPARE(moved["EN01_NOTE"].get<std::string>(), std::string("nuova nota"));
    QCOMPARE(startOf(t, 100), stamp(kToday.addDays(3), 8));
}

void TestBoardDrop::noDropWhileAMoveRuns() {
    PageTestContext t(dropSeed());
    PlanningBoardPage* board = showBoard(t, true);
    QVERIFY(board);
    // The move's write waits on the service until the second drag is over.
    t.service.faults().hold("PUT", EngagementRepository::resource);
    const DragOutcome first = drag(board, 100, 1, kToday, 2, kToday.addDays(3));
    QVERIFY(first.dropAccepted);
    QVERIFY(first.movingAfterDrop);
    QTRY_COMPARE_WITH_TIMEOUT(t.service.faults().heldCount("PUT", EngagementRepository::resource), 1, 30000);
    QVERIFY(board->state()->isMoving());
    // A second card onto the same vehicle and time while the first move waits: no cell takes it.
    const DragOutcome second = drag(board, 107, 1, kToday, 2, kToday.addDays(3));
    QVERIFY(second.started);
    QVERIFY(!second.hoverAccepted);
    QVERIFY(!second.dropAccepted);
    t.service.faults().release();
    QVERIFY(moveEnded(board));
    t.service.faults().clear();
    QCOMPARE(startOf(t, 100), stamp(kToday.addDays(3), 8));
    QCOMPARE(startOf(t, 107), stamp(kToday, 14));
}

void TestBoardDrop::resourceAlreadyHoldingTheEngagement_data() {
    QTest::addColumn<bool>("vehicle");
    QTest::addColumn<QString>("notice");
    QTest::newRow("vehicle") << true << "L'intervento è già assegnato a questo veicolo.";
    QTest::newRow("operator") << false << "L'intervento è già assegnato a questo operatore.";
}

void TestBoardDrop::resourceAlreadyHoldingTheEngagement() {
    QFETCH(bool, vehicle);
    QFETCH(QString, notice);
    PageTestContext t(dropSeed());
    PlanningBoardPage* board = showBoard(t, vehicle);
    QVERIFY(board);
    const DragOutcome outcome = drag(board, 107, vehicle ? 1 : 11, kToday, vehicle ? 2 : 12, kToday.addDays(3));
    QVERIFY(outcome.dropAccepted);
    QVERIFY(moveEnded(board));
    QCOMPARE(t.notices().historyTexts(), QStringList{notice});
    QCOMPARE(startOf(t, 107), stamp(kToday, 14));
    QCOMPARE(resourcesOf(t, vehicle, 107), (vehicle ? QList<int>{1, 2} : QList<int>{11, 12}));
}

void TestBoardDrop::moveShowsProgressInEveryWidth_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1200;
    QTest::newRow("narrow") << 600;
}

void TestBoardDrop::moveShowsProgressInEveryWidth() {
    QFETCH(int, width);
    PageTestContext t(dropSeed());
    t.window->resize(width, 800);
    PlanningBoardPage* board = showBoard(t, true);
    QVERIFY(board);
    QTRY_COMPARE_WITH_TIMEOUT(board->scaffold()->isWide(), width >= 700, 30000);
    BoardMoveBar* bar = board->view()->moveBar();
    QVERIFY(!bar->isVisible());
    // The move's write waits on the service: the sign must show meanwhile.
    t.service.faults().hold("PUT", EngagementRepository::resource);
    const DragOutcome outcome = drag(board, 100, 1, kToday, 2, kToday.addDays(3));
    QVERIFY(outcome.dropAccepted);
    QTRY_COMPARE_WITH_TIMEOUT(t.service.faults().heldCount("PUT", EngagementRepository::resource), 1, 30000);
    QVERIFY(board->state()->isMoving());
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->geometry(), QRect(0, 0, board->view()->width(), BoardMoveBar::barHeight));
    QVERIFY(bar->mapTo(board, QPoint(0, 0)).y() >= 0 && board->rect().contains(bar->mapTo(board, QPoint(0, 0))));
    QCOMPARE(board->action()->currentIndex(), 1);
    t.service.faults().release();
    QVERIFY(moveEnded(board));
    t.service.faults().clear();
    // Gone with the reload, which shows the board again.
    QVERIFY(!bar->isVisible());
    QVERIFY(board->view()->grid()->isVisible());
    QCOMPARE(resourcesOf(t, true, 100), QList<int>{2});
    QCOMPARE(board->action()->currentIndex(), 0);
}

QTEST_MAIN(TestBoardDrop)
#include "tst_board_drop.moc"
