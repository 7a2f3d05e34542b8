#include "core/database/cache_worker.h"
#include "core/database/database_helper.h"
#include "data/models/company.h"
#include "presentation/app/app_context.h"
#include "presentation/app/app_main.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/window_persistence.h"
#include "presentation/main_window.h"
#include "presentation/pages/boards/board_state.h"
#include "presentation/pages/boards/planning_board_page.h"
#include "presentation/pages/dashboard/home_page.h"
#include "support/app_child.h"
#include "support/cache_conditions.h"
#include "support/editor_seed.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using CacheConditions::Kind;

// The app ended (SIGTERM, or its window closed) with a board or the dashboard loaded, over a cache file in each of
// the states a user's disk can leave it in: the cache never holds the way out. A long queue of write-throughs is
// under way when the app is asked to end, and no cache step waits for a lock past its bound however many are queued
// (a queue behind a locked file costs one bound in all).
namespace {

const char kChildFlag[] = "--run-the-app-over-a-troubled-cache";
constexpr int kQueuedWrites = 200;

// The child: the app's own start-up and way out, its cache in the state named (the parts of it that live in the
// cache's own connection); once the window has shown, the session is set and the page of the mode opened, and
// "LOADED" printed when its load has ended and more write-throughs are queued. "close" on standard input closes the
// window as its user would. After the way out, what the cache's steps waited for locks.
int runTheApp(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Flottaxis");
    QApplication::setOrganizationName("Flottaxis");
    const QString mode = QString::fromLatin1(argv[2]);
    const Kind kind = CacheConditions::named(QString::fromLatin1(argv[3]));
    if (const auto setup = CacheConditions::connectionSetup(kind))
        DatabaseHelper::instance().setConnectionSetup(setup);
    QPointer<Page> page;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&poll, &page, mode] {
        if (page) {
            bool loaded = false;
            if (auto* board = qobject_cast<PlanningBoardPage*>(page.data()))
                loaded = !board->state()->isLoading() && !board->state()->isFetching();
            else if (auto* home = qobject_cast<HomePage*>(page.data()))
                loaded = !home->isLoading();
            if (!loaded || page->runningTasks() > 0)
                return;
            poll.stop();
            // A long queue of write-throughs under way when the app is asked to end, as a burst of loads leaves it.
            for (int id = 1000; id < 1000 + kQueuedWrites; ++id) {
                nlohmann::ordered_json rows = nlohmann::ordered_json::array();
                rows.push_back({{"CM03_ID", id}, {"CM03_ID_CM01", 5}, {"CM03_NAME", "Festa"}});
                DatabaseHelper::instance().batchInsertLater(QStringLiteral("CM03_HOLIDAYS"), std::move(rows),
                                                            QStringLiteral("Errore caching getHolidaysByCompany: "));
            }
            std::printf("LOADED %s\n", qPrintable(DatabaseHelper::defaultFilePath()));
            std::fflush(stdout);
            return;
        }
        if (!WindowPersistence::isShown())
            return;
        MainWindow* window = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<MainWindow*>(widget))
                window = main;
        if (!window)
            return;
        AppContext& context = window->context();
        const Employee user = EditorSeed::user(true);
        context.setEmployee(user);
        context.setCompany(Company::fromJson(EditorSeed::company()));
        page = mode == QLatin1String("board") ? PageFactory::vehicleCalendarPage(context, user)
                                              : PageFactory::homePage(context, user);
        window->navigator().replaceAll(page);
    });
    poll.start();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char line[16] = {};
        if (::read(STDIN_FILENO, line, sizeof line - 1) <= 0) {
            input.setEnabled(false);
            return;
        }
        if (qstrncmp(line, "close", 5) == 0)
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<MainWindow*>(widget))
                    widget->close();
    });
    // The bound is far: the way out must end by itself, its cache steps run, however busy the machine is (the
    // bound itself is tst_app_quit's).
    AppMain::WayOut wayOut;
    wayOut.bound = std::chrono::milliseconds(60000);
    const int code = AppMain::run(app, {}, wayOut);
    const CacheWorker::BusyWaits waits = DatabaseHelper::instance().busyWaits();
    std::printf("WAITS %d %lld\n", waits.longestJobMs, static_cast<long long>(waits.totalMs));
    std::fflush(stdout);
    return code;
}

// The longest way out over a locked cache, for the note at the end.
qint64 longestLockedQuitMs = 0;

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestAppQuitOverATroubledCache : public QObject {
    Q_OBJECT
private slots:
    void theCacheNeverHoldsTheWayOut_data();
    void theCacheNeverHoldsTheWayOut();
    void cleanupTestCase();
};

void TestAppQuitOverATroubledCache::theCacheNeverHoldsTheWayOut_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("mode");   // "board" or "dashboard"
    QTest::addColumn<QString>("ending"); // "SIGTERM" or "close"
    for (const auto& [name, kind] : CacheConditions::all()) {
        QTest::addRow("%s, SIGTERM with the board loaded", name) << kind << "board"
                                                                 << "SIGTERM";
        QTest::addRow("%s, window closed with the dashboard loaded", name) << kind << "dashboard"
                                                                           << "close";
    }
}

void TestAppQuitOverATroubledCache::theCacheNeverHoldsTheWayOut() {
    QFETCH(Kind, kind);
    QFETCH(QString, mode);
    QFETCH(QString, ending);
    TestDataService service(EditorSeed::world());
    TempStore home;
    QProcessEnvironment environment;
    QVERIFY(AppChild::environment(home, service.baseUrl(), service.accessKey(), service.scramblerKey(), environment));
    const QString cacheFile = home.filePath("data/Flottaxis/Flottaxis/") + DatabaseHelper::fileName;
    std::unique_ptr<SqliteLocker> locker;
    QString failure;
    QVERIFY2(CacheConditions::makeForAnother(kind, cacheFile, locker, failure), qPrintable(failure));

    QProcess app;
    QVERIFY(AppChild::start(app, environment, {kChildFlag, mode, CacheConditions::nameOf(kind)}));
    QByteArray output;
    AppChild::readUntil(app, "LOADED", output);
    QVERIFY2(output.contains("LOADED " + cacheFile.toUtf8()), (output + app.readAllStandardError()).constData());

    QElapsedTimer quitting;
    qint64 quitMs = -1;
    QObject::connect(&app, &QProcess::finished, [&] { quitMs = quitting.elapsed(); });
    quitting.start();
    if (ending == QLatin1String("SIGTERM"))
        QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
    else
        app.write("close\n");
    QTRY_VERIFY_WITH_TIMEOUT(quitMs >= 0, 60000);
    output += app.readAllStandardOutput();
    const QByteArray errors = app.readAllStandardError();
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY2(app.exitCode() == 0, (output + errors).constData());

    // The way out took no cache step's 5 s, let alone a queue of them (the time is for the note; the bound checked
    // is the steps' own).
    qInfo("the way out took %lld ms", static_cast<long long>(quitMs));
    QVERIFY2(quitMs < 15000, qPrintable(QString::number(quitMs)));
    const qsizetype waitsAt = output.indexOf("WAITS ");
    QVERIFY2(waitsAt >= 0, (output + errors).constData());
    const QList<QByteArray> waits = output.mid(waitsAt).split('\n').first().split(' ');
    QCOMPARE(waits.size(), 3);
    QVERIFY2(waits[1].toInt() <= CacheWorker::kBusyBoundMs, waits[1].constData());
    if (kind == Kind::lockedWrites || kind == Kind::lockedWhole) {
        QVERIFY2(waits[2].toLongLong() <= CacheWorker::kBusyBoundMs, waits[2].constData());
        longestLockedQuitMs = std::max(longestLockedQuitMs, quitMs);
    }
}

void TestAppQuitOverATroubledCache::cleanupTestCase() {
    qInfo("the longest way out over a locked cache took %lld ms", static_cast<long long>(longestLockedQuitMs));
}

int main(int argc, char* argv[]) {
    if (argc > 3 && qstrcmp(argv[1], kChildFlag) == 0)
        return runTheApp(argc, argv);
    QCoreApplication app(argc, argv);
    TestAppQuitOverATroubledCache test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_quit_over_a_troubled_cache.moc"
