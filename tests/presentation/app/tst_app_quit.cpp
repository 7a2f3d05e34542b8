#include "core/database/database_helper.h"
#include "data/engagement_changer.h"
#include "data/models/company.h"
#include "presentation/app/app_context.h"
#include "presentation/app/app_main.h"
#include "presentation/app/closing_note.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/window_persistence.h"
#include "presentation/main_window.h"
#include "presentation/pages/shell/menu_model.h"
#include "support/app_child.h"
#include "support/editor_seed.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

// The app's way out (its window closed, SIGTERM, SIGINT, SIGHUP, a logout and then a close) while the service holds
// what its pages read or what a save wrote. Reads are cancelled: the app ends before the service answers them, and no
// cancelled read is answered from the cache. A save is waited out with the window up and saying so: its row is
// stored once and the app ends with status 0 after it. Every task ends before the services it uses go, so in the
// sanitized build the child ends without a report; and whatever the cache does, the end is bounded.
namespace {

const char kChildFlag[] = "--run-the-app-with-held-work";
const QString kEngagements = QStringLiteral("EN01_ENGAGEMENTS");

// The save's own client runs under this time-out (the behaviour setting's part), so that a save the service never
// answers ends within the test.
constexpr std::chrono::milliseconds kUnansweredSaveTimeout{2000};

QCoro::Task<> save(AppContext* context, bool underShortTimeOut) {
    auto repos = context->repositories();
    if (underShortTimeOut)
        repos.api().setRequestTimeout(kUnansweredSaveTimeout);
    EngagementChanger changer(repos.api(), repos.database(), 5);
    EngagementDraft draft;
    draft.title = QStringLiteral("Salvato all'uscita");
    draft.start = QDateTime(QDate(2026, 3, 17), QTime(9, 0));
    draft.end = QDateTime(QDate(2026, 3, 17), QTime(10, 0));
    draft.employeeIds = {2};
    draft.vehicleIds = {20};
    auto saved = changer.saveEngagement(draft, std::nullopt);
    const EngagementChangeResult result = co_await saved;
    std::printf("SAVE ENDED %s\n", result.failure ? "failed" : "stored");
    std::fflush(stdout);
}

void say(const QByteArray& line) {
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

MainWindow* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<MainWindow*>(widget))
            return main;
    return nullptr;
}

// Says each close the window is asked for, whether it takes it or not.
class CloseCounter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close)
            say("CLOSE " + QByteArray::number(++_count));
        return QObject::eventFilter(watched, event);
    }

private:
    int _count = 0;
};

// The child: the app's own start-up and way out. Once the window has shown, the session is set and the work starts;
// "close" and "logout" on standard input do what the user's close and logout do. It says what the window shows on
// the way: the closing note's texts, the login page, the window's going.
int runTheApp(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Flottaxis");
    QApplication::setOrganizationName("Flottaxis");
    const QString work = QString::fromLatin1(argv[2]);
    AppMain::WayOut wayOut;
    wayOut.bound = std::chrono::milliseconds(QByteArray(argv[3]).toInt());
    if (work == QLatin1String("stuck cache")) {
        // The cache's thread never comes back from opening its file: every cache step waits for good.
        DatabaseHelper::instance().setConnectionSetup([](sqlite3*) {
            std::printf("CACHE STUCK\n");
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        });
    }
    CloseCounter closes;
    QPointer<MainWindow> window;
    bool started = false;
    QString note;
    bool loginSaid = false;
    bool titleSaid = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!started) {
            if (!WindowPersistence::isShown() || !(window = mainWindow()))
                return;
            started = true;
            window->installEventFilter(&closes);
            AppContext& context = window->context();
            const Employee user = EditorSeed::user(true);
            context.setEmployee(user);
            context.setCompany(Company::fromJson(EditorSeed::company()));
            if (work == QLatin1String("board"))
                window->navigator().replaceAll(PageFactory::vehicleCalendarPage(context, user));
            else
                window->navigator().replaceAll(PageFactory::homePage(context, user));
            if (work.startsWith(QLatin1String("save")))
                context.tasks().start(save(&context, work == QLatin1String("save unanswered")));
            say("STARTED");
            return;
        }
        if (!window)
            return;
        const auto* closing = window->findChild<ClosingNote*>();
        const QString shown = closing && closing->isVisible() && window->isVisible() ? closing->text() : QString();
        if (shown != note && !shown.isEmpty())
            say("NOTE " + shown.toUtf8());
        note = shown;
        Page* page = window->navigator().currentPage();
        if (!loginSaid && page && page->routeName() == QLatin1String("LoginPage")) {
            loginSaid = true;
            say("LOGIN");
        }
        // Once the login page shows, the title is the base one for as long as the window stays.
        const QString title = window->windowHandle() ? window->windowHandle()->title() : QString();
        if (loginSaid && !titleSaid && title != WindowPersistence::baseTitle()) {
            titleSaid = true;
            say("TITLE AFTER LOGOUT " + title.toUtf8());
        }
        if (!window->isVisible()) {
            say("WINDOW GONE");
            window = nullptr;
        }
    });
    poll.start();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input, &window] {
        char text[64] = {};
        if (::read(STDIN_FILENO, text, sizeof text - 1) <= 0) {
            input.setEnabled(false);
            return;
        }
        for (const QByteArray& line : QByteArray(text).split('\n')) {
            if (!window)
                return;
            if (line == "close")
                window->close();
            else if (line == "logout")
                window->context().tasks().start(
                    MenuModel::logout(window->context(), MenuModel::LogoutKind::topMenuBar, window.data()));
        }
    });
    return AppMain::run(app, {}, wayOut);
}

// The way out of a row: how the parent asks the child to end, and the second request of a kind that must not cut a
// save short (a close again; a signal of another kind, since a second one of a kind ends the process at once).
struct Way {
    QString name;
    void ask(QProcess& app) const {
        if (name == QLatin1String("close") || name == QLatin1String("logout"))
            app.write("close\n");
        else
            QCOMPARE(::kill(pid_t(app.processId()), signalNumber(name)), 0);
    }
    void askAgain(QProcess& app) const {
        if (name == QLatin1String("SIGTERM"))
            QCOMPARE(::kill(pid_t(app.processId()), SIGINT), 0);
        else if (name == QLatin1String("SIGINT"))
            QCOMPARE(::kill(pid_t(app.processId()), SIGHUP), 0);
        else if (name == QLatin1String("SIGHUP"))
            QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
        else
            app.write("close\n");
    }
    static int signalNumber(const QString& name) {
        if (name == QLatin1String("SIGINT"))
            return SIGINT;
        if (name == QLatin1String("SIGHUP"))
            return SIGHUP;
        return SIGTERM;
    }
};

// The last "NOTE ..." line of the output, without the marker.
QByteArray lastNote(const QByteArray& output) {
    QByteArray note;
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("NOTE "))
            note = line.mid(5);
    return note;
}

} // namespace

class TestAppQuit : public QObject {
    Q_OBJECT
private slots:
    void wayOutWithHeldWork_data();
    void wayOutWithHeldWork();
    void secondSignalOfAKindEndsASaveAtOnce();
    void wayOutIsBoundedWhateverTheCacheDoes_data();
    void wayOutIsBoundedWhateverTheCacheDoes();
};

void TestAppQuit::wayOutWithHeldWork_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("work");
    const QStringList ways = {"close", "SIGTERM", "SIGINT", "SIGHUP", "logout"};
    for (const QString& way : ways)
        for (const char* work : {"save", "board", "dashboard"})
            QTest::addRow("%s during a held %s", qPrintable(way), work) << way << QString::fromLatin1(work);
    // Never answered: the save ends by its time-out, and the note says the service did not confirm it.
    QTest::newRow("close during a save never answered") << "close"
                                                        << "save unanswered";
    QTest::newRow("SIGTERM during a save never answered") << "SIGTERM"
                                                          << "save unanswered";
}

void TestAppQuit::wayOutWithHeldWork() {
    QFETCH(QString, way);
    QFETCH(QString, work);
    const Way asked{way};
    const bool saving = work.startsWith(QLatin1String("save"));
    const bool answered = work == QLatin1String("save");
    TestDataService service(EditorSeed::world());
    if (saving) {
        service.faults().hold("POST", kEngagements);
        service.faults().keepBodies(true);
    } else {
        for (const QString& resource : EditorSeed::readResources())
            service.faults().hold("GET", resource);
    }
    const auto heldReads = [&service] {
        int held = 0;
        for (const QString& resource : EditorSeed::readResources())
            held += service.faults().heldCount("GET", resource);
        return held;
    };
    const int rowsBefore = int(service.rows(kEngagements).size());

    TempStore home;
    QProcessEnvironment environment;
    QVERIFY(AppChild::environment(home, service.baseUrl(), service.accessKey(), service.scramblerKey(), environment));
    QProcess app;
    // The bound is far: these ends must come by themselves, not by the bound.
    QVERIFY(AppChild::start(app, environment, {kChildFlag, work, "60000"}));
    QByteArray output;
    AppChild::readUntil(app, "STARTED", output);
    QVERIFY2(output.contains("STARTED"), (output + app.readAllStandardError()).constData());
    // The held request has reached the service: the work is under way when the app is asked to end.
    QTRY_VERIFY_WITH_TIMEOUT((saving ? service.faults().heldCount("POST", kEngagements) > 0 : heldReads() > 0) ||
                                 app.state() != QProcess::Running,
                             30000);
    QCOMPARE(app.state(), QProcess::Running);

    QByteArray errors;
    if (way == QLatin1String("logout")) {
        app.write("logout\n");
        AppChild::readUntil(app, "LOGIN", output);
        QVERIFY2(output.contains("LOGIN"), (output + app.readAllStandardError()).constData());
        errors += app.readAllStandardError();
        QCOMPARE(app.state(), QProcess::Running);
        if (!saving)
            QVERIFY2(heldReads() > 0, "the logout ended before the service answered");
    }
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    asked.ask(app);
    if (saving) {
        // The window stays and says that it is saving; asked again, it keeps waiting.
        AppChild::readUntil(app, "NOTE ", output);
        QVERIFY2(output.contains("NOTE " + ClosingNote::savingText.toUtf8()),
                 (output + app.readAllStandardError()).constData());
        asked.askAgain(app);
        AppChild::readUntil(app, "CLOSE 2", output);
        QVERIFY2(output.contains("CLOSE 2"), (output + app.readAllStandardError()).constData());
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY(!output.contains("WINDOW GONE"));
        QCOMPARE(service.faults().heldCount("POST", kEngagements), 1);
    }
    qint64 releasedAfter = -1;
    if (answered) {
        releasedAfter = sinceAsked.elapsed();
        service.faults().release("POST", kEngagements);
    }
    QElapsedTimer sinceReleased;
    sinceReleased.start();
    QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, 60000);
    const qint64 endedAfter = sinceAsked.elapsed();
    output += app.readAllStandardOutput();
    errors += app.readAllStandardError();
    const QByteArray everything = output + errors;
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY2(app.exitCode() == 0, everything.constData());
    QVERIFY2(!errors.contains("Chiusura forzata"), everything.constData());
    if (saving) {
        QVERIFY2(output.contains(answered ? "SAVE ENDED stored" : "SAVE ENDED failed"), everything.constData());
        QCOMPARE(lastNote(output), (answered ? ClosingNote::savedText : ClosingNote::unconfirmedText).toUtf8());
        QCOMPARE(int(service.rows(kEngagements).size()), rowsBefore + (answered ? 1 : 0));
        if (answered)
            std::printf("QUIT %s: save released %lld ms after the request, ended %lld ms after the release\n",
                        QTest::currentDataTag(), qint64(releasedAfter), qint64(sinceReleased.elapsed()));
        else
            std::printf("QUIT %s: ended %lld ms after the request\n", QTest::currentDataTag(), qint64(endedAfter));
    } else {
        // Ended before the service answered a single held read; none of them was answered from the cache.
        QVERIFY2(heldReads() > 0, everything.constData());
        QVERIFY2(!errors.contains("tento "), everything.constData());
        std::printf("QUIT %s: ended %lld ms after the request, the reads still held\n", QTest::currentDataTag(),
                    qint64(endedAfter));
    }
    if (way == QLatin1String("logout")) {
        QVERIFY(output.contains("LOGIN"));
        QVERIFY2(!output.contains("TITLE AFTER LOGOUT"), everything.constData());
    }
}

void TestAppQuit::secondSignalOfAKindEndsASaveAtOnce() {
    // The escape from a way out that waits: a second SIGTERM is not caught.
    TestDataService service(EditorSeed::world());
    service.faults().hold("POST", kEngagements);
    TempStore home;
    QProcessEnvironment environment;
    QVERIFY(AppChild::environment(home, service.baseUrl(), service.accessKey(), service.scramblerKey(), environment));
    QProcess app;
    QVERIFY(AppChild::start(app, environment, {kChildFlag, "save", "60000"}));
    QByteArray output;
    AppChild::readUntil(app, "STARTED", output);
    QVERIFY2(output.contains("STARTED"), (output + app.readAllStandardError()).constData());
    QTRY_VERIFY_WITH_TIMEOUT(service.faults().heldCount("POST", kEngagements) > 0 || app.state() != QProcess::Running,
                             30000);
    QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
    AppChild::readUntil(app, "NOTE ", output);
    QVERIFY2(output.contains("NOTE "), (output + app.readAllStandardError()).constData());
    QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, 30000);
    QCOMPARE(app.exitStatus(), QProcess::CrashExit);
}

void TestAppQuit::wayOutIsBoundedWhateverTheCacheDoes_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("window closed") << "close";
    QTest::newRow("SIGTERM") << "SIGTERM";
}

void TestAppQuit::wayOutIsBoundedWhateverTheCacheDoes() {
    QFETCH(QString, way);
    TestDataService service(EditorSeed::world());
    TempStore home;
    QProcessEnvironment environment;
    QVERIFY(AppChild::environment(home, service.baseUrl(), service.accessKey(), service.scramblerKey(), environment));
    QProcess app;
    // The app's own bound: nothing else ends it.
    const QString bound = QString::number(AppMain::WayOut().bound.count());
    QVERIFY(AppChild::start(app, environment, {kChildFlag, "stuck cache", bound}));
    QByteArray output;
    AppChild::readUntil(app, "STARTED", output);
    QVERIFY2(output.contains("STARTED"), (output + app.readAllStandardError()).constData());
    // A cache step is under way and never comes back: the way out cannot wait for it.
    AppChild::readUntil(app, "CACHE STUCK", output);
    QVERIFY2(output.contains("CACHE STUCK"), (output + app.readAllStandardError()).constData());
    QCOMPARE(app.state(), QProcess::Running);
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    Way{way}.ask(app);
    QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, 60000);
    const QByteArray everything = output + app.readAllStandardOutput() + app.readAllStandardError();
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY2(app.exitCode() == 0, everything.constData());
    QVERIFY2(everything.contains("Chiusura forzata"), everything.constData());
    std::printf("QUIT %s with a stuck cache: ended %lld ms after the request\n", QTest::currentDataTag(),
                qint64(sinceAsked.elapsed()));
}

int main(int argc, char* argv[]) {
    if (argc > 3 && qstrcmp(argv[1], kChildFlag) == 0)
        return runTheApp(argc, argv);
    QCoreApplication app(argc, argv);
    TestAppQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_quit.moc"
