#include "core/api/api_client.h"
#include "core/api/general_exception.h"
#include "data/repositories/calendar_repository.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/page.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/route_observer.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/pages/shell/side_drawer.h"
#include "presentation/widgets/controls/neumorphic_animations.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "support/page_test_context.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {
// A page that counts what it hears.
class ProbePage : public Page {
    Q_OBJECT
public:
    explicit ProbePage(AppContext& context) : Page(context) {}
    int uncoveredCount = 0;
    void uncovered() override { ++uncoveredCount; }
};

// A page that reads the calendars as soon as it is made and keeps them in the cache.
class LoadingPage : public Page {
    Q_OBJECT
public:
    explicit LoadingPage(AppContext& context) : Page(context) { run(_load()); }

private:
    QCoro::Task<> _load() {
        auto alive = guard();
        auto repos = context().repositories();
        auto calendars = repos.make<CalendarRepository>();
        const int companyId = 1;
        auto task = calendars.getCalendarsByCompany(companyId);
        auto list = co_await task;
        if (!alive)
            co_return;
    }
};

class OtherPage : public Page {
    Q_OBJECT
public:
    explicit OtherPage(AppContext& context) : Page(context) {}
};

// A page that waits for its first look, told by the test when it has it; it counts its paints.
class LookPage : public Page {
    Q_OBJECT
public:
    LookPage(AppContext& context, std::chrono::milliseconds wait) : Page(context) { waitForFirstLook(wait); }
    void lookDone() { firstLookDone(); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        Page::paintEvent(event);
    }
};

// Kept outside the test's stack frame: a coroutine's result must outlive the suspension.
struct FrameworkPushOutcome {
    bool done = false;
    QVariant result;
};

QCoro::Task<> frameworkPushInto(Navigator* navigator, Page* page, FrameworkPushOutcome* outcome) {
    auto pushed = navigator->push(page);
    QVariant value = co_await pushed;
    outcome->result = value;
    outcome->done = true;
}

// How a wait of a page's coroutine ended; kept outside the pages, which may be gone when it ends.
struct WaitRecord {
    bool resumed = false;
    bool pageAlive = false;
    QVariant result;
    std::optional<bool> answer;
};

// A page whose coroutines wait for a page pushed over it or a dialog shown over it, and then touch the page as a
// real page does (guarded).
class WaitingPage : public Page {
    Q_OBJECT
public:
    explicit WaitingPage(AppContext& context) : Page(context) {}
    int touches = 0;
    QPointer<NeumorphicConfirmAlert> dialog;

    void pushOnto(Navigator* navigator, Page* page, WaitRecord* record) { run(_push(navigator, page, record)); }
    void ask(WaitRecord* record) { run(_ask(record)); }

private:
    QCoro::Task<> _push(Navigator* navigator, Page* page, WaitRecord* record) {
        auto alive = guard();
        auto pushed = navigator->push(page);
        QVariant result = co_await pushed;
        record->resumed = true;
        record->result = result;
        record->pageAlive = alive.objectExists();
        if (!alive)
            co_return;
        ++touches;
    }

    QCoro::Task<> _ask(WaitRecord* record) {
        auto alive = guard();
        NeumorphicConfirmAlert::Options o;
        o.title = QStringLiteral("Elimina");
        o.message = QStringLiteral("Sicuro?");
        o.confirmText = QStringLiteral("Elimina");
        o.cancelText = QStringLiteral("Annulla");
        dialog = new NeumorphicConfirmAlert(o, this);
        auto shown = dialog->showAsync();
        std::optional<bool> answer = co_await shown;
        record->resumed = true;
        record->answer = answer;
        record->pageAlive = alive.objectExists();
        if (!alive)
            co_return;
        ++touches;
    }
};

// A task that fails after one turn of the event loop, or touches its page when it resumes.
QCoro::Task<> failLater(QString message, int ms = 10) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    // QCoro's timer wait, not qCoro(&timer, &QTimer::timeout): awaiting a signal with a private tag binds a
    // reference to the null tag, which the undefined-behaviour sanitizer reports.
    auto waiter = qCoro(&timer);
    auto fired = waiter.waitForTimeout();
    co_await fired;
    throw GeneralException(message);
}
} // namespace

class TestPageFramework : public QObject {
    Q_OBJECT

private slots:
    void pushCompletesWithTheResultOfPop_data();
    void pushCompletesWithTheResultOfPop();
    void closeTakesOnlyThePagesOwnRoute();
    void replaceAllLeavesOnlyTheNewPage();
    void aPageWaitingForItsLookHoldsTheWindowsPaint_data();
    void aPageWaitingForItsLookHoldsTheWindowsPaint();
    void thePageLeftGoesAfterTheHeldPagesPaint_data();
    void thePageLeftGoesAfterTheHeldPagesPaint();
    void pushesStillWaitingEndWhenTheNavigatorGoes_data();
    void pushesStillWaitingEndWhenTheNavigatorGoes();
    void dialogGoneUnansweredEndsItsAwait_data();
    void dialogGoneUnansweredEndsItsAwait();
    void routeNames();
    void uncoveredOnPopAndDialogCloseNotOnDrawer();
    void disposedPageIsUnsubscribed();
    void runShowsFailuresOnlyWhileThePageLives();
    void noticesQueueInOrderAndOutliveThePage();
    void noticesFloatAboveWhatMustStayInView();
    void urlOpenerAllowsOnlyKnownSchemes_data();
    void urlOpenerAllowsOnlyKnownSchemes();
    void themeChangeCrossFades();
    void workOfAGonePageEndsBeforeItsServices();
};

void TestPageFramework::pushCompletesWithTheResultOfPop_data() {
    QTest::addColumn<QVariant>("popped");
    QTest::newRow("result true") << QVariant(true);
    QTest::newRow("plain back") << QVariant();
}

void TestPageFramework::pushCompletesWithTheResultOfPop() {
    QFETCH(QVariant, popped);
    PageTestContext t;
    auto* home = new ProbePage(*t.context);
    t.show(home);
    FrameworkPushOutcome outcome;
    QPointer<Page> editor = new OtherPage(*t.context);
    auto task = frameworkPushInto(&t.navigator(), editor, &outcome);
    QCOMPARE(t.currentPage(), editor);
    QCOMPARE(t.navigator().depth(), 2);
    QVERIFY(!outcome.done);
    t.navigator().pop(popped);
    QCOMPARE(t.currentPage(), home);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 30000);
    QCOMPARE(outcome.result, popped);
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), 30000);
    // The last page never pops.
    t.navigator().pop();
    QCOMPARE(t.navigator().depth(), 1);
}

void TestPageFramework::closeTakesOnlyThePagesOwnRoute() {
    PageTestContext t;
    auto* home = new ProbePage(*t.context);
    t.show(home);
    home->subscribeToRouteObserver();
    FrameworkPushOutcome first, second;
    QPointer<Page> editor = new OtherPage(*t.context);
    QPointer<Page> over = new OtherPage(*t.context);
    auto te = frameworkPushInto(&t.navigator(), editor, &first);
    auto to = frameworkPushInto(&t.navigator(), over, &second);
    // The editor under another page closes itself: only its route goes, with its result; the page over it stays.
    t.navigator().close(editor, true);
    QCOMPARE(t.navigator().pages(), (QList<Page*>{home, over}));
    QCOMPARE(t.currentPage(), over.data());
    QTRY_VERIFY_WITH_TIMEOUT(first.done, 30000);
    QCOMPARE(first.result, QVariant(true));
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), 30000);
    QVERIFY(!second.done);
    QCOMPARE(home->uncoveredCount, 0);
    // On top it pops as pop() does; the last route and a page not on the stack stay as they are.
    t.navigator().close(over, 7);
    QCOMPARE(t.currentPage(), home);
    QTRY_VERIFY_WITH_TIMEOUT(second.done, 30000);
    QCOMPARE(second.result, QVariant(7));
    QCOMPARE(home->uncoveredCount, 1);
    t.navigator().close(home, true);
    OtherPage stray(*t.context);
    t.navigator().close(&stray, true);
    QCOMPARE(t.navigator().pages(), QList<Page*>{home});
}

void TestPageFramework::replaceAllLeavesOnlyTheNewPage() {
    PageTestContext t;
    t.show(new ProbePage(*t.context));
    FrameworkPushOutcome first, second;
    QPointer<Page> a = new OtherPage(*t.context);
    QPointer<Page> b = new OtherPage(*t.context);
    auto ta = frameworkPushInto(&t.navigator(), a, &first);
    auto tb = frameworkPushInto(&t.navigator(), b, &second);
    QCOMPARE(t.navigator().depth(), 3);
    auto* home = PageFactory::homePage(*t.context, Employee{});
    t.navigator().replaceAll(home);
    QCOMPARE(t.navigator().depth(), 1);
    QCOMPARE(t.currentPage(), home);
    // The removed routes end without a result and their pages go.
    QTRY_VERIFY_WITH_TIMEOUT(first.done && second.done, 30000);
    QVERIFY(!first.result.isValid() && !second.result.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(a.isNull() && b.isNull(), 30000);
    // replace swaps only the top.
    auto* other = new OtherPage(*t.context);
    t.navigator().replace(other);
    QCOMPARE(t.navigator().pages(), QList<Page*>{other});
}

void TestPageFramework::aPageWaitingForItsLookHoldsTheWindowsPaint_data() {
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<QString>("ending");
    QTest::newRow("its look comes") << 60000 << "look";
    QTest::newRow("its wait is over") << 150 << "time";
    QTest::newRow("it is replaced while it waits") << 60000 << "replaced";
    QTest::newRow("it is popped while it waits") << 60000 << "popped";
    QTest::newRow("its look came before it was shown") << 60000 << "early";
    QTest::newRow("it does not wait") << 0 << "none";
}

// The page before stays on screen while the new one waits, and the window paints again, the page whole, as soon as
// the look is there, the wait is over or the page left: a hold never outlives what it waits for.
void TestPageFramework::aPageWaitingForItsLookHoldsTheWindowsPaint() {
    QFETCH(int, waitMs);
    QFETCH(QString, ending);
    PageTestContext t;
    t.show(new ProbePage(*t.context));
    QWidget* window = t.window.get();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QPointer<LookPage> page = new LookPage(*t.context, std::chrono::milliseconds(waitMs));
    if (ending == "early")
        page->lookDone();
    FrameworkPushOutcome pushed;
    auto task = frameworkPushInto(&t.navigator(), page, &pushed);
    const bool holds = ending != "none" && ending != "early";
    QCOMPARE(window->updatesEnabled(), !holds);
    if (holds) {
        QTest::qWait(50);
        QCOMPARE(page->paints, 0);
        QVERIFY(!window->updatesEnabled());
    }
    if (ending == "look")
        page->lookDone();
    else if (ending == "replaced")
        t.navigator().replace(new LookPage(*t.context, std::chrono::milliseconds(0)));
    else if (ending == "popped")
        t.navigator().pop();
    QTRY_VERIFY_WITH_TIMEOUT(window->updatesEnabled(), 5000);
    if (ending == "replaced" || ending == "popped") {
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 5000);
        // What is on top now is painted.
        auto* top = qobject_cast<LookPage*>(t.currentPage());
        if (top)
            QTRY_VERIFY_WITH_TIMEOUT(top->paints > 0, 5000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(page->paints > 0, 5000);
        // Shown again later (a page over it popped), it does not wait again.
        FrameworkPushOutcome over;
        auto overTask = frameworkPushInto(&t.navigator(), new OtherPage(*t.context), &over);
        t.navigator().pop();
        QVERIFY(window->updatesEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(over.done, 5000);
    }
}

void TestPageFramework::thePageLeftGoesAfterTheHeldPagesPaint_data() {
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<QString>("ending");
    QTest::newRow("its look comes") << 60000 << "look";
    QTest::newRow("its wait is over") << 150 << "time";
    QTest::newRow("it is replaced while it waits") << 60000 << "replaced";
    QTest::newRow("it does not wait") << 0 << "none";
}

// A page replaced by one that waits for its look is torn down after the window has painted again, not while the
// next page's reads are answered; by one that does not wait, as before, at once.
void TestPageFramework::thePageLeftGoesAfterTheHeldPagesPaint() {
    QFETCH(int, waitMs);
    QFETCH(QString, ending);
    PageTestContext t;
    QPointer<Page> left = new ProbePage(*t.context);
    t.show(left);
    QWidget* window = t.window.get();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QPointer<LookPage> page = new LookPage(*t.context, std::chrono::milliseconds(waitMs));
    int paintsWhenLeftWent = -1;
    // Gone before what the watch writes to: a row that fails early leaves the page to the context's end.
    QObject watch;
    connect(left, &QObject::destroyed, &watch, [&] { paintsWhenLeftWent = page ? page->paints : -1; });
    t.navigator().replace(page);
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (ending == "none") {
        QVERIFY(left.isNull());
        return;
    }
    QVERIFY2(!left.isNull(), "the page left went while the next one was held");
    if (ending == "look")
        page->lookDone();
    else if (ending == "replaced")
        t.navigator().replace(new LookPage(*t.context, std::chrono::milliseconds(0)));
    QTRY_VERIFY_WITH_TIMEOUT(left.isNull(), 5000);
    QVERIFY(window->updatesEnabled());
    if (ending != "replaced")
        QVERIFY2(paintsWhenLeftWent > 0, "the page left went before the next one was painted");
}

void TestPageFramework::pushesStillWaitingEndWhenTheNavigatorGoes_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("callersLive");
    QTest::newRow("window closes") << "window" << false;
    QTest::newRow("navigator alone goes") << "navigator" << false;
    // The routes were removed, their pages are only waiting to be deleted when the window closes.
    QTest::newRow("replaced, window closes at once") << "replaced" << true;
}

// A page pushed and still on the stack (or removed, its task not completed yet) when the window closes must not
// keep its push task, and the coroutine of the page awaiting it, waiting forever; the coroutines resume with no
// result once their pages are gone, and leave them alone.
void TestPageFramework::pushesStillWaitingEndWhenTheNavigatorGoes() {
    QFETCH(QString, ending);
    QFETCH(bool, callersLive);
    WaitRecord first, second;
    FrameworkPushOutcome plain;
    auto t = std::make_unique<PageTestContext>();
    QStackedWidget stack;
    RouteObserver observer;
    auto alone = std::make_unique<Navigator>(&stack, observer);
    Navigator* navigator = ending == "navigator" ? alone.get() : &t->navigator();

    auto* home = new WaitingPage(*t->context);
    navigator->replaceAll(home);
    auto* middle = new WaitingPage(*t->context);
    home->pushOnto(navigator, middle, &first);
    QPointer<Page> top = new OtherPage(*t->context);
    middle->pushOnto(navigator, top, &second);
    QPointer<Page> last = new OtherPage(*t->context);
    auto task = frameworkPushInto(navigator, last, &plain);
    QCOMPARE(navigator->depth(), 4);
    QPointer<WaitingPage> homeAlive = home, middleAlive = middle;

    if (ending == "navigator") {
        alone.reset();
    } else {
        if (ending == "replaced")
            navigator->replaceAll(new OtherPage(*t->context));
        t->window.reset();
    }
    QVERIFY(first.resumed && second.resumed && plain.done);
    QVERIFY(!first.result.isValid() && !second.result.isValid() && !plain.result.isValid());
    QCOMPARE(first.pageAlive, callersLive);
    QCOMPARE(second.pageAlive, callersLive);
    QVERIFY(task.isReady());
    QVERIFY(homeAlive.isNull() && middleAlive.isNull() && top.isNull() && last.isNull());
    t.reset();
}

void TestPageFramework::dialogGoneUnansweredEndsItsAwait_data() {
    QTest::addColumn<QString>("gone");
    QTest::newRow("its page is deleted") << "page";
    QTest::newRow("the dialog is deleted") << "dialog";
    QTest::newRow("the window closes") << "window";
}

// A dialog destroyed without an answer ends the await of its caller with no result, from the event loop: a caller
// whose page went with the dialog finds the page gone and leaves it alone.
void TestPageFramework::dialogGoneUnansweredEndsItsAwait() {
    QFETCH(QString, gone);
    WaitRecord record;
    auto t = std::make_unique<PageTestContext>();
    t->show(new ProbePage(*t->context));
    QPointer<WaitingPage> page = new WaitingPage(*t->context);
    auto pushed = t->navigator().push(page);
    page->ask(&record);
    QTRY_VERIFY_WITH_TIMEOUT(page->dialog && page->dialog->isVisible(), 30000);
    QPointer<NeumorphicConfirmAlert> dialog = page->dialog;

    if (gone == "page")
        delete page.data();
    else if (gone == "dialog")
        delete dialog.data();
    else
        t->window.reset();
    QVERIFY(dialog.isNull());
    // Never from inside the destructors.
    QVERIFY(!record.resumed);
    QTRY_VERIFY_WITH_TIMEOUT(record.resumed, 30000);
    QVERIFY(!record.answer.has_value());
    QCOMPARE(record.pageAlive, gone == "dialog");
    QCOMPARE(page.isNull(), gone != "dialog");
    if (page)
        QCOMPARE(page->touches, 1);
    t.reset();
}

void TestPageFramework::routeNames() {
    PageTestContext t;
    Page* home = PageFactory::homePage(*t.context, Employee{});
    QCOMPARE(home->routeName(), QStringLiteral("HomePage"));
    t.show(home);
    QCOMPARE(t.navigator().currentRouteName(), QString()); // unnamed
    Page* board = PageFactory::vehicleCalendarPage(*t.context, Employee{});
    t.navigator().replace(board, board->routeName());
    QCOMPARE(t.navigator().currentRouteName(), QStringLiteral("VehicleCalendarPage"));
    // Pages never pushed have no owner but the test.
    const std::unique_ptr<Page> operators(PageFactory::employeeCalendarPage(*t.context, Employee{}));
    QCOMPARE(operators->routeName(), QStringLiteral("EmployeeCalendarPage"));
    const std::unique_ptr<Page> monthly(PageFactory::monthlyCalendarPage(*t.context, Employee{}));
    QCOMPARE(monthly->routeName(), QStringLiteral("MonthlyCalendarPage"));
}

void TestPageFramework::uncoveredOnPopAndDialogCloseNotOnDrawer() {
    PageTestContext t;
    auto* board = new ProbePage(*t.context);
    t.show(board);
    board->subscribeToRouteObserver();
    QSignalSpy heard(board, &Page::routeUncovered);

    // A page over it pops.
    auto over = t.navigator().push(new OtherPage(*t.context));
    QCOMPARE(board->uncoveredCount, 0);
    t.navigator().pop();
    QCOMPARE(board->uncoveredCount, 1);
    QCOMPARE(heard.count(), 1);

    // A modal dialog over it closes, whatever its answer.
    NeumorphicConfirmAlert::Options o;
    o.title = "Elimina";
    o.message = "Sicuro?";
    o.confirmText = "Elimina";
    o.cancelText = "Annulla";
    auto* dialog = new NeumorphicConfirmAlert(o, board);
    auto answer = dialog->showAsync();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 30000);
    QCOMPARE(board->uncoveredCount, 1);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(board->uncoveredCount, 2, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(answer.isReady(), 30000); // the dialog's task ends before its page goes

    // A drawer is not a route.
    t.window->resize(600, 800);
    auto* scaffold = new MainScaffold(*t.context, Employee{}, new QWidget, "Prova", Icons::person, board);
    scaffold->resize(600, 700);
    scaffold->show();
    scaffold->openDrawer();
    QVERIFY(scaffold->isDrawerOpen());
    QTest::mouseClick(scaffold->drawer(), Qt::LeftButton, {}, QPoint(590, 300));
    QVERIFY(!scaffold->isDrawerOpen());
    QCOMPARE(board->uncoveredCount, 2);

    // Not subscribed: nothing.
    board->unsubscribeFromRouteObserver();
    auto again = t.navigator().push(new OtherPage(*t.context));
    t.navigator().pop();
    QCOMPARE(board->uncoveredCount, 2);
}

void TestPageFramework::disposedPageIsUnsubscribed() {
    PageTestContext t;
    t.show(new OtherPage(*t.context));
    QPointer<ProbePage> page = new ProbePage(*t.context);
    auto pushed = t.navigator().push(page);
    page->subscribeToRouteObserver();
    QVERIFY(t.window->routeObserver().isSubscribed(page));
    t.navigator().pop();
    QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 30000);
    // Nothing dangles: a later pop over the home page is fine.
    auto again = t.navigator().push(new OtherPage(*t.context));
    t.navigator().pop();
    QCOMPARE(t.navigator().depth(), 1);
}

void TestPageFramework::runShowsFailuresOnlyWhileThePageLives() {
    PageTestContext t;
    auto* page = new ProbePage(*t.context);
    t.show(page);
    page->run(failLater("Servizio non raggiungibile"), Page::FailureNotice::withPrefix("Errore caricamento: "));
    QCOMPARE(page->runningTasks(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(page->runningTasks(), 0, 30000);
    QCOMPARE(t.notices().historyTexts(), QStringList{"Errore caricamento: Exception: Servizio non raggiungibile"});
    QCOMPARE(t.notices().current()->background, Notices::red());

    page->run(failLater("Credenziali errate."), {.prefix = {}, .dropExceptionPrefix = true});
    QTRY_COMPARE_WITH_TIMEOUT(page->runningTasks(), 0, 30000);
    QCOMPARE(t.notices().historyTexts().last(), QStringLiteral("Credenziali errate."));

    // The page goes while its task waits: the failure is not shown and nothing touches the page.
    t.notices().clearHistory();
    auto* gone = new ProbePage(*t.context);
    auto pushed = t.navigator().push(gone);
    gone->run(failLater("tardi"));
    delete gone;
    // A later failure on the page that stays: once it shows, the gone page's task has ended too.
    page->run(failLater("dopo", 100), {.prefix = {}, .dropExceptionPrefix = true});
    QTRY_COMPARE_WITH_TIMEOUT(page->runningTasks(), 0, 30000);
    QCOMPARE(t.notices().historyTexts(), QStringList{"dopo"});
}

void TestPageFramework::noticesQueueInOrderAndOutliveThePage() {
    PageTestContext t;
    t.show(new ProbePage(*t.context));
    t.window->show();
    Notices& notices = t.notices();
    notices.show("Primo", Notices::orange(), std::chrono::milliseconds(80));
    notices.show("Secondo");
    QCOMPARE(notices.current()->text, QStringLiteral("Primo"));
    QCOMPARE(notices.current()->background, Notices::orange());
    QCOMPARE(notices.queued().size(), 1);
    QVERIFY(notices.bar()->isVisible());
    // 16 px from the window's sides and bottom.
    const QRect bar = notices.bar()->geometry();
    QCOMPARE(bar.left(), 16);
    QCOMPARE(notices.bar()->parentWidget()->width() - bar.right() - 1, 16);
    QCOMPARE(notices.bar()->parentWidget()->height() - bar.bottom() - 1, 16);
    // A page change keeps the notice.
    t.navigator().replaceAll(new OtherPage(*t.context));
    QCOMPARE(notices.current()->text, QStringLiteral("Primo"));
    QTRY_COMPARE_WITH_TIMEOUT(notices.current()->text, QStringLiteral("Secondo"), 30000);
    QCOMPARE(notices.current()->background, Notices::defaultColor());
    QCOMPARE(notices.current()->duration, std::chrono::milliseconds(4000));
    QCOMPARE(notices.historyTexts(), (QStringList{"Primo", "Secondo"}));
}

// A page's action bar at the bottom of the window stays in view and in reach: the notice floats above it.
void TestPageFramework::noticesFloatAboveWhatMustStayInView() {
    PageTestContext t;
    auto* page = new ProbePage(*t.context);
    t.show(page);
    t.window->show();
    QTRY_VERIFY_WITH_TIMEOUT(page->height() > 200, 30000);
    auto* actions = new QWidget(page);
    actions->setGeometry(0, page->height() - 60, page->width(), 60);
    actions->show();
    Notices::keepClearOf(actions);
    Notices& notices = t.notices();
    notices.show("Salvato");
    QVERIFY(notices.bar()->isVisible());
    QWidget* host = notices.bar()->parentWidget();
    const QRect bar = notices.bar()->geometry();
    const QRect kept(actions->mapTo(host, QPoint(0, 0)), actions->size());
    QVERIFY2(!bar.intersects(kept),
             qPrintable(QString("notice bottom %1, bar top %2").arg(bar.bottom()).arg(kept.top())));
    QCOMPARE(bar.left(), 16);
    // Gone, the bar no longer lifts the next notice.
    notices.dismissCurrent();
    actions->hide();
    notices.show("Di nuovo");
    QCOMPARE(host->height() - notices.bar()->geometry().bottom() - 1, 16);
}

void TestPageFramework::urlOpenerAllowsOnlyKnownSchemes_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("handedOn");
    QTest::newRow("https") << "https://flottaxis.example/termini-e-condizioni/" << true;
    QTest::newRow("http") << "http://example.org" << true;
    QTest::newRow("tel") << "tel:+393331112222" << true;
    QTest::newRow("mailto") << "mailto:info@example.org" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("no host") << "https:///path" << false;
    QTest::newRow("relative") << "/termini-e-condizioni/" << false;
}

void TestPageFramework::urlOpenerAllowsOnlyKnownSchemes() {
    QFETCH(QString, url);
    QFETCH(bool, handedOn);
    RecordingUrlOpener opener;
    QCOMPARE(opener.open(QUrl(url)), handedOn);
    QCOMPARE(opener.opened.size(), handedOn ? 1 : 0);
    opener.answer = false;
    QVERIFY(!opener.open(QUrl(url)));
}

void TestPageFramework::themeChangeCrossFades() {
    PageTestContext t;
    t.show(new ProbePage(*t.context));
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    const auto snapshots = [&t] {
        return t.window->centralWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    };
    // Off in tests: the theme changes at once.
    t.theme.setTheme(AppCustomTheme::carbon);
    QVERIFY(snapshots().isEmpty());
    // On: the old look lies over the window for 200 ms, then goes.
    MainWindow::setThemeFadeMilliseconds(200);
    NeumorphicAnimations::setEnabled(true);
    t.theme.setTheme(AppCustomTheme::white);
    const int during = int(snapshots().size());
    MainWindow::setThemeFadeMilliseconds(0);
    NeumorphicAnimations::setEnabled(false);
    QCOMPARE(during, 1);
    QTRY_VERIFY_WITH_TIMEOUT(snapshots().isEmpty(), 30000);
}

// A read under way when the test's world is torn down ends while the cache it writes to still exists, so it cannot
// touch a destroyed store in a later test.
void TestPageFramework::workOfAGonePageEndsBeforeItsServices() {
    {
        PageTestContext t;
        t.service.faults().stall(QStringLiteral("CM02_CALENDARS"), 3000);
        t.show(new LoadingPage(*t.context));
        QTRY_COMPARE_WITH_TIMEOUT(ApiClient::exchangesInFlight(), 1, 30000);
    }
    QCOMPARE(ApiClient::exchangesInFlight(), 0);
    PageTestContext next;
    // A whole read in the next world: anything left of the gone one has run by the time it ends.
    auto* page = new LoadingPage(*next.context);
    next.show(page);
    QTRY_COMPARE_WITH_TIMEOUT(page->runningTasks(), 0, 30000);
    QCOMPARE(next.service.requestCount("CM02_CALENDARS"), 1);
}

QTEST_MAIN(TestPageFramework)
#include "tst_page_framework.moc"
