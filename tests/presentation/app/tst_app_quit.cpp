#include "core/services/window_persistence.h"
#include "data/engagement_changer.h"
#include "data/models/company.h"
#include "presentation/app/app_context.h"
#include "presentation/app/app_main.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page_factory.h"
#include "presentation/main_window.h"
#include "presentation/pages/shell/menu_model.h"
#include "support/app_child.h"
#include "support/editor_seed.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <QApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

// The app ended (SIGTERM, or its window closed) or logged out while its pages' reads and a save are held by the
// service: every task ends before the services it uses go, so the app ends with status 0 and, in the sanitized
// build, without a report; a save under way is waited out, so its rows are all stored.
namespace {

const char kChildFlag[] = "--run-the-app-with-held-work";

QCoro::Task<> save(AppContext* context) {
    auto repos = context->repositories();
    EngagementChanger changer(repos.api(), repos.database(), 5);
    EngagementDraft draft;
    draft.title = QStringLiteral("Salvato all'uscita");
    draft.start = QDateTime(QDate(2026, 3, 17), QTime(9, 0));
    draft.end = QDateTime(QDate(2026, 3, 17), QTime(10, 0));
    draft.employeeIds = {2};
    draft.vehicleIds = {20};
    auto saved = changer.saveEngagement(draft, std::nullopt);
    const EngagementChangeResult result = co_await saved;
    std::printf("SAVE ENDED\n");
    std::fflush(stdout);
}

// The child: the app's own start-up and way out. Once the window has shown, the session is set and the work of the
// mode starts; "close" on standard input closes the window as its user would.
int runTheApp(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Flottaxis");
    QApplication::setOrganizationName("Flottaxis");
    const QString mode = QString::fromLatin1(argv[2]);
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&poll, mode] {
        if (!WindowPersistence::isShown())
            return;
        MainWindow* window = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<MainWindow*>(widget))
                window = main;
        if (!window)
            return;
        poll.stop();
        AppContext& context = window->context();
        const Employee user = EditorSeed::user(true);
        context.setEmployee(user);
        context.setCompany(Company::fromJson(EditorSeed::company()));
        if (mode.startsWith(QLatin1String("board")))
            window->navigator().replaceAll(PageFactory::vehicleCalendarPage(context, user));
        else
            window->navigator().replaceAll(PageFactory::homePage(context, user));
        if (mode.startsWith(QLatin1String("save")))
            context.tasks().start(save(&context));
        if (mode.startsWith(QLatin1String("logout")))
            context.tasks().start(MenuModel::logout(context, MenuModel::LogoutKind::topMenuBar, window));
        std::printf("STARTED\n");
        std::fflush(stdout);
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
    return AppMain::run(app);
}

} // namespace

class TestAppQuit : public QObject {
    Q_OBJECT
private slots:
    void heldWorkEndsBeforeTheServices_data();
    void heldWorkEndsBeforeTheServices();
};

void TestAppQuit::heldWorkEndsBeforeTheServices_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("ending"); // "SIGTERM" or "close"
    QTest::newRow("SIGTERM during a dashboard load") << "dashboard"
                                                     << "SIGTERM";
    QTest::newRow("window closed during a dashboard load") << "dashboard"
                                                           << "close";
    QTest::newRow("SIGTERM during a board load") << "board"
                                                 << "SIGTERM";
    QTest::newRow("window closed during a board load") << "board"
                                                       << "close";
    QTest::newRow("logout during a dashboard load, then SIGTERM") << "logout"
                                                                  << "SIGTERM";
    QTest::newRow("SIGTERM during a save") << "save"
                                           << "SIGTERM";
}

void TestAppQuit::heldWorkEndsBeforeTheServices() {
    QFETCH(QString, mode);
    QFETCH(QString, ending);
    TestDataService service(EditorSeed::world());
    const bool saving = mode == QLatin1String("save");
    const QString engagements = QStringLiteral("EN01_ENGAGEMENTS");
    if (saving) {
        // The save's create arrives and is answered during the way out.
        service.faults().stall("POST", engagements, 1500);
        service.faults().keepBodies(true);
    } else {
        // Reads held for good: only their cancellation ends them.
        for (const QString& resource : EditorSeed::readResources())
            service.faults().stall(resource, 600000);
    }
    const int rowsBefore = int(service.rows(engagements).size());

    TempStore home;
    QProcessEnvironment environment;
    QVERIFY(AppChild::environment(home, service.baseUrl(), service.accessKey(), service.scramblerKey(), environment));
    QProcess app;
    QVERIFY(AppChild::start(app, environment, {kChildFlag, mode}));
    QByteArray output;
    AppChild::readUntil(app, "STARTED", output);
    QVERIFY2(output.contains("STARTED"), (output + app.readAllStandardError()).constData());
    // The held request has reached the service: the work is under way when the app is asked to end.
    const auto arrived = [&] {
        return saving ? !service.faults().lastBody("POST", engagements).isEmpty() : service.requestCount() > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(arrived() || app.state() != QProcess::Running, 30000);
    QCOMPARE(app.state(), QProcess::Running);

    if (ending == QLatin1String("SIGTERM"))
        QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
    else
        app.write("close\n");
    // The service keeps answering while the app ends (a save's create is waited out).
    QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, 60000);
    output += app.readAllStandardOutput();
    const QByteArray errors = app.readAllStandardError();
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY2(app.exitCode() == 0, (output + errors).constData());
    if (saving) {
        QVERIFY2(output.contains("SAVE ENDED"), (output + errors).constData());
        QCOMPARE(int(service.rows(engagements).size()), rowsBefore + 1);
    }
}

int main(int argc, char* argv[]) {
    if (argc > 2 && qstrcmp(argv[1], kChildFlag) == 0)
        return runTheApp(argc, argv);
    QCoreApplication app(argc, argv);
    TestAppQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_quit.moc"
