/*
 * Starts one asynchronous write, holds it, logs the user out around it, lets it go and checks that
 * the window title, the notice history and the preferences file show nothing of it. Each data row
 * carries a StartWriter, which shows a page in a fresh PageTestContext, brings its work to a
 * standstill and hands back the HeldWriter that resumes it. The test body runs a row three times:
 * in a standing session, during a logout stalled on the credential store, and after the login page
 * has come up. The baseline is read after the writer is held and before the logout, so only later
 * changes count.
 */
#include "core/api/api_client.h"
#include "presentation/app/credential_store.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/window_persistence.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/board_state.h"
#include "presentation/pages/boards/board_view.h"
#include "presentation/pages/boards/planning_board_page.h"
#include "presentation/pages/dashboard/dashboard_layout.h"
#include "presentation/pages/dashboard/home_page.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/pages/settings/settings_page.h"
#include "presentation/pages/settings/settings_tile.h"
#include "presentation/pages/shell/hover_toolbar_button.h"
#include "presentation/pages/shell/menu_model.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"
#include "support/editor_seed.h"
#include "support/engagement_edit_page_test_access.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"
#include "support/window_titled.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

#include <functional>

namespace {

// One writer of what the next user at the desk would see, with its work started and held: a service answer held
// by the service, or a dialog the user has not answered yet. release() lets the work go on.
struct HeldWriter {
    // Must tolerate a target that is gone, since in the last pass the session's pages are
    // destroyed before it is called.
    std::function<void()> release;
};

using StartWriter = std::function<HeldWriter(PageTestContext&)>;

// A file that cannot be opened reads as empty, so preferences not yet on disk equal themselves and
// differ once something is stored.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool heldAnswerArrives(PageTestContext& t) {
    return waitUntil([&] { return t.service.faults().heldCount() > 0; }, 30000);
}

// The lambda keeps a reference to the context, so the result must not outlive it; in the test body
// the context is declared first and dies last.
HeldWriter releaseAnswers(PageTestContext& t) {
    return {[&t] { t.service.faults().release(); }};
}

// Faults have to be set before this call, because showing the page sends the requests. A timeout
// only warns, and the verdict is left to the checks in the test body.
HeldWriter showHeld(PageTestContext& t, Page* page) {
    t.show(page);
    if (!heldAnswerArrives(t))
        qWarning("no held answer arrived");
    return releaseAnswers(t);
}

// Searches the window's children anew on each poll, as the dialog may be created some time after
// the click. On a timeout the last find comes back, null or not visible, so callers test the
// pointer.
template <class Dialog> Dialog* shownDialog(PageTestContext& t, const char* name = nullptr) {
    Dialog* found = nullptr;
    waitUntil(
        [&] {
            found = name ? t.window->findChild<Dialog*>(name) : t.window->findChild<Dialog*>();
            return found && found->isVisible();
        },
        30000);
    return found;
}

} // namespace

// Nothing a page, state, sheet or menu started writes the window's title, the preferences or a notice once the
// session it was started in has ended: each writer below is held, the user logs out from the top bar, the writer is
// let go. Its twin without a logout shows that the writer does write.
class TestSessionEnd : public QObject {
    Q_OBJECT
private slots:
    // Runs before the first page is built: a default locale reaches only QLocale objects made
    // after it is set.
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        MenuModel::installMenus();
    }

    void nothingStartedBeforeALogoutWritesAfterIt_data() {
        QTest::addColumn<StartWriter>("start");
        QTest::addColumn<QString>("writes"); // "title", "notice" or "preferences"

        const Employee user = EditorSeed::user(true);
        // The starters capture the user by value, since this function has returned by the time the
        // test body calls them.
        const StartWriter dashboardTitle = [user](PageTestContext& t) {
            t.service.faults().hold("GET", "CM01_COMPANY");
            return showHeld(t, PageFactory::homePage(*t.context, user));
        };
        const StartWriter dashboardFailure = [user](PageTestContext& t) {
            // Hold and failure work together: the request hangs first and, once released, fails
            // with 500, which is what raises the notice.
            t.service.faults().hold("GET", "CM01_COMPANY");
            t.service.faults().failWith("GET", "CM01_COMPANY", 500);
            return showHeld(t, PageFactory::homePage(*t.context, user));
        };
        const StartWriter boardTitle = [user](PageTestContext& t) {
            t.service.faults().hold("GET", "CM01_COMPANY");
            return showHeld(t, PageFactory::vehicleCalendarPage(*t.context, user));
        };
        const StartWriter filterDrawerFailure = [user](PageTestContext& t) {
            auto* board = qobject_cast<PlanningBoardPage*>(PageFactory::vehicleCalendarPage(*t.context, user));
            t.show(board);
            // Waits out the board's own loading, so the hold set below meets a read made after the
            // click and not one of the board's.
            waitUntil([board] { return !board->state()->isLoading() && !board->state()->isFetching(); }, 30000);
            // Nothing cached: the drawer's failed read of the calendars is told.
            t.service.faults().hold("GET", "CM02_CALENDARS");
            t.service.faults().failWith("GET", "CM02_CALENDARS", 500);
            BoardGrid* grid = board->view()->grid();
            // The filter button is found as a rectangle of the grid's layout, not as a widget, so
            // the click goes to the viewport at its centre.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->layout().filterButtonRect().center().toPoint());
            if (!heldAnswerArrives(t))
                qWarning("the drawer read no calendars");
            return releaseAnswers(t);
        };
        const StartWriter editorSave = [user](PageTestContext& t) {
            t.show(new Page(*t.context));
            auto* editor = new EngagementEditPage(*t.context, user, 100);
            auto pushed = t.navigator().push(editor);
            // The editor must be settled before the click, and only the PUT is held, so its
            // loading passes unhindered.
            waitUntil([editor] { return EngagementEditPageTestAccess::isSettled(editor); }, 30000);
            t.service.faults().hold("PUT", "EN01_ENGAGEMENTS");
            QTest::mouseClick(EngagementEditPageTestAccess::saveButton(editor), Qt::LeftButton);
            if (!heldAnswerArrives(t))
                qWarning("the save did not reach the service");
            return releaseAnswers(t);
        };
        const StartWriter dashboardCard = [user](PageTestContext& t) {
            // The card is hidden before the page is built, so that the dialog has a row to bring
            // it back. This write precedes the baseline and does not count as the writer's.
            t.prefs.setStringList(DashboardLayout::hiddenKey, {"bollo"});
            auto* home = qobject_cast<HomePage*>(PageFactory::homePage(*t.context, user));
            t.show(home);
            waitUntil([home] { return !home->isLoading() && home->runningTasks() == 0; }, 30000);
            QTest::mouseClick(home->addButton(), Qt::LeftButton);
            auto* dialog = shownDialog<NeumorphicDialogBase>(t, "addWidgetDialog");
            // The pending work here is the open dialog, and the release is the click on its row.
            // The QPointer turns null if the dialog dies with the session, and the release then
            // does nothing.
            QPointer<QWidget> row = dialog ? dialog->findChild<QWidget*>("addRow_bollo") : nullptr;
            return HeldWriter{[row] {
                if (row)
                    QTest::mouseClick(row, Qt::LeftButton);
            }};
        };
        const StartWriter settingsColour = [user](PageTestContext& t) {
            auto* settings = static_cast<SettingsPage*>(PageFactory::settingsPage(*t.context, user));
            t.show(settings);
            waitUntil([settings] { return settings->isLoaded() && settings->runningTasks() == 0; }, 30000);
            QTest::mouseClick(settings->tile("Colore giorno corrente"), Qt::LeftButton);
            QPointer<NeumorphicColorPickerDialog> dialog = shownDialog<NeumorphicColorPickerDialog>(t);
            return HeldWriter{[dialog] {
                if (dialog)
                    dialog->closeWith(QColor("#112233"));
            }};
        };

        // The second column picks what the standing session must see change; after a logout the
        // title, the notices and the preferences are all checked, whatever the row.
        QTest::newRow("dashboard: the company in the title") << dashboardTitle << "title";
        QTest::newRow("dashboard: a failed load's notice") << dashboardFailure << "notice";
        QTest::newRow("vehicle board: the company in the title") << boardTitle << "title";
        QTest::newRow("vehicle board's filter drawer: a failed read's notice") << filterDrawerFailure << "notice";
        QTest::newRow("engagement editor: the saved notice") << editorSave << "notice";
        QTest::newRow("dashboard: a card shown from its dialog") << dashboardCard << "preferences";
        QTest::newRow("settings: a colour picked") << settingsColour << "preferences";
    }

    void nothingStartedBeforeALogoutWritesAfterIt() {
        QFETCH(StartWriter, start);
        QFETCH(QString, writes);
        // Let go in a session that stands (the writer does write), while the logout still waits for the desktop's
        // store to forget the password (the session's pages are still there), and once the login page shows.
        enum class Release { sessionStands, duringLogout, afterLogout };
        for (const Release when : {Release::sessionStands, Release::duringLogout, Release::afterLogout}) {
            // A context of its own for each pass, so no title, notice or preference carries over
            // from the one before.
            PageTestContext t(EditorSeed::world());
            // A failed check leaves nothing waiting that the context's end would wait for.
            const auto letGo = qScopeGuard([&t] {
                t.credentials.releaseRemovals();
                t.service.faults().release();
            });
            WindowTitled titled(t);
            QWindow* window = t.window->windowHandle();
            HeldWriter held = start(t);
            QVERIFY(held.release);
            // Read after the start, because a starter may write preferences itself, as the
            // dashboard card's does.
            const QByteArray preferences = fileBytes(t.prefs.filePath());
            const QString title = window->title();
            // Drops notices raised while the page was loading, so the history lists only later
            // ones.
            t.notices().clearHistory();
            const bool logout = when != Release::sessionStands;
            if (logout) {
                // Set before the click, so that the logout stalls at the store; the count of one
                // running task further down relies on it.
                t.credentials.holdRemovals();
                auto* bar = t.currentPage()->findChild<TopMenuBar*>();
                QVERIFY(bar && bar->button("Logout"));
                // A click reaches the button even under an open dialog: the session may end while one waits.
                bar->button("Logout")->click();
            }
            if (when == Release::afterLogout) {
                t.credentials.releaseRemovals();
                QTRY_COMPARE_WITH_TIMEOUT(t.currentPage()->routeName(), QStringLiteral("LoginPage"), 30000);
                // Flushes the pending deleteLater() calls, so that the session's pages are really
                // destroyed before the writer goes on.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            held.release();
            // The writer's work has ended; only a logout still waiting for the store may be left.
            const int waiting = when == Release::duringLogout ? 1 : 0;
            // An unchanged title or file means something only once the work has run out. Checked
            // earlier, it would pass merely because the write had not happened yet.
            QVERIFY(waitUntil(
                [&] {
                    return t.context->tasks().running() == waiting && ApiClient::exchangesInFlight() == 0 &&
                           t.db.idle();
                },
                30000));
            if (when == Release::sessionStands) {
                if (writes == "title")
                    QTRY_COMPARE_WITH_TIMEOUT(window->title(), WindowPersistence::baseTitle() + " - Trasporti Rossi",
                                              30000);
                else if (writes == "notice")
                    QTRY_VERIFY_WITH_TIMEOUT(!t.notices().historyTexts().isEmpty(), 30000);
                else
                    QTRY_VERIFY_WITH_TIMEOUT(fileBytes(t.prefs.filePath()) != preferences, 30000);
                continue;
            }
            // The session's page is still up while the logout is stalled, so the title must equal
            // the one read before, company and all, and not yet the base title.
            if (when == Release::duringLogout) {
                QCOMPARE(window->title(), title);
                QCOMPARE(t.notices().historyTexts(), QStringList());
                QCOMPARE(fileBytes(t.prefs.filePath()), preferences);
                // Lets the stalled logout finish, so that this pass goes through the same final
                // checks as the third.
                t.credentials.releaseRemovals();
                QVERIFY(waitUntil([&] { return t.context->tasks().running() == 0; }, 30000));
            }
            QTRY_COMPARE_WITH_TIMEOUT(t.currentPage()->routeName(), QStringLiteral("LoginPage"), 30000);
            QCOMPARE(window->title(), WindowPersistence::baseTitle());
            QCOMPARE(fileBytes(t.prefs.filePath()), preferences);
            QCOMPARE(t.notices().historyTexts(), QStringList());
        }
    }
};

QTEST_MAIN(TestSessionEnd)
#include "tst_session_end.moc"
