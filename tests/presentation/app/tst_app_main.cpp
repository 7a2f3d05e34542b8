#include "presentation/app/app_main.h"
#include "presentation/app/window_persistence.h"
#include "presentation/pages/login/login_page.h"
#include "presentation/utils/private_temp_folder.h"
#include "support/app_child.h"
#include "support/temp_store.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>

namespace {

const char kChildFlag[] = "--run-the-app";

// The child: the app's own start-up and quit path, with what a user would have left in the private temp folder by
// then (an opened document's copy and an exported workbook). Once the window shows it is moved and resized, and
// the parent is told the folder: the new geometry must be in the preferences after the end.
int runTheApp(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Flottaxis");
    QApplication::setOrganizationName("Flottaxis");
    const QString folder = PrivateTempFolder::path();
    for (const char* name : {"Fattura 12.pdf", "Stat. operatori - 03-2025.xlsx"}) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write("content") != 7)
            return 3;
    }
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&poll, folder] {
        if (!WindowPersistence::isShown())
            return;
        poll.stop();
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible())
                window->setGeometry(40, 50, 900, 700);
        }
        std::printf("READY %s\n", qPrintable(folder));
        std::fflush(stdout);
    });
    poll.start();
    return AppMain::run(app);
}

const char kDeferredChildFlag[] = "--run-the-app-and-watch-its-start";

// The child: the app's start-up, printing "ICON" once the window icon (held until the login page has painted) is set.
int runTheAppWatchingItsStart(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Flottaxis");
    QApplication::setOrganizationName("Flottaxis");
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        // Once the restore chain has settled too, so that none of its waits is left suspended when the test ends it.
        if (QApplication::windowIcon().isNull() || !WindowPersistence::isShown())
            return;
        poll.stop();
        std::printf("ICON\n");
        std::fflush(stdout);
    });
    poll.start();
    return AppMain::run(app);
}

const char kShowChildFlag[] = "--run-the-app-and-report-its-showing";

// Ends once the condition holds, looking at each turn of the event loop.
QCoro::Task<> until(std::function<bool()> holds) {
    while (!holds()) {
        auto turn = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await turn;
    }
}

LoginPage* theLoginPage() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* login = window->findChild<LoginPage*>())
            return login;
    return nullptr;
}

// The child: the app's start-up with its order held by the test ("keychain-first": the window shows only once the
// automatic login had the keychain's answer; "show-first": the keychain answers only once the window has shown and
// settled). It prints what the login page shows ("FORM" or "BUSY") when the window shows, "SETTLED" once the
// restore chain has settled, and "FORM" again when the busy ring gives way to the form later.
int runTheAppReportingItsShowing(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Flottaxis");
    QApplication::setOrganizationName("Flottaxis");
    const bool keychainFirst = argc > 2 && qstrcmp(argv[2], "keychain-first") == 0;
    static bool busyShown = false;
    static bool settled = false;
    struct ShowWatch : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::Show && widget && widget->isWindow()) {
                if (auto* login = widget->findChild<LoginPage*>()) {
                    qApp->removeEventFilter(this);
                    busyShown = login->isAutoLogin();
                    std::printf("%s\n", busyShown ? "BUSY" : "FORM");
                    std::fflush(stdout);
                }
            }
            return false;
        }
    } watch;
    app.installEventFilter(&watch);
    AppMain::StartUpWaits waits;
    if (keychainFirst) {
        waits.beforeShow = [] {
            return until([] {
                LoginPage* login = theLoginPage();
                return login && !login->isAutoLogin();
            });
        };
    } else {
        waits.keychainAnswer = [] { return until([] { return settled; }); };
    }
    // One watcher prints the later lines, so that their order is the order of what happened.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        if (!settled && WindowPersistence::isShown()) {
            settled = true;
            std::printf("SETTLED\n");
            std::fflush(stdout);
        }
        LoginPage* login = theLoginPage();
        if (settled && (!busyShown || (login && !login->isAutoLogin()))) {
            poll.stop();
            if (busyShown)
                std::printf("FORM\n");
            std::printf("DONE\n");
            std::fflush(stdout);
        }
    });
    poll.start();
    return AppMain::run(app, std::move(waits));
}

quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A home of its own for the app started as a child, its service on a closed port.
bool childEnvironment(const TempStore& home, QString& base, QProcessEnvironment& environment) {
    base = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    return AppChild::environment(home, base, "test-key", "test-scrambler-key-text", environment);
}

} // namespace

// The app ended by a signal takes the way a closed window takes.
class TestAppMain : public QObject {
    Q_OBJECT
private slots:
    void signalEndsTheAppThroughTheQuitPath_data();
    void signalEndsTheAppThroughTheQuitPath();
    void whatTheLoginPageDoesNotNeedFollowsItsFirstPaint_data();
    void whatTheLoginPageDoesNotNeedFollowsItsFirstPaint();
    void theLoginFormIsReadyWhenTheWindowShows_data();
    void theLoginFormIsReadyWhenTheWindowShows();
};

void TestAppMain::signalEndsTheAppThroughTheQuitPath_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT (Ctrl-C)") << int(SIGINT);
    QTest::newRow("SIGHUP (terminal closed)") << int(SIGHUP);
}

void TestAppMain::signalEndsTheAppThroughTheQuitPath() {
    QFETCH(int, signal);
    TempStore home;
    QString base;
    QProcessEnvironment environment;
    QVERIFY(childEnvironment(home, base, environment));
    environment.insert("FLOTTAXIS_PUBLIC_IP_BASE", base);
    environment.insert("FLOTTAXIS_HOLIDAY_BASE", base);

    QProcess app;
    QVERIFY(AppChild::start(app, environment, {kChildFlag}));
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += app.readAllStandardOutput()).contains('\n') || app.state() != QProcess::Running,
                             30000);
    QVERIFY2(output.startsWith("READY "), (output + app.readAllStandardError()).constData());
    const QString folder = QString::fromLocal8Bit(output.mid(6).trimmed());
    QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(home.filePath("tmp")).absoluteFilePath());
    QVERIFY(QFileInfo::exists(QDir(folder).filePath("Fattura 12.pdf")));

    QCOMPARE(::kill(pid_t(app.processId()), signal), 0);
    QVERIFY(app.waitForFinished(30000));
    const QByteArray errors = app.readAllStandardError();
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY2(app.exitCode() == 0, errors.constData());
    QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
    const QStringList left = QDir(home.filePath("tmp")).entryList({"flottaxis-*"}, QDir::AllEntries);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));

    // The window was closed, so its last geometry is in the preferences.
    QString preferences;
    QDirIterator found(home.filePath("config"), {"preferences.json"}, QDir::Files, QDirIterator::Subdirectories);
    if (found.hasNext())
        preferences = found.next();
    QVERIFY(!preferences.isEmpty());
    QFile file(preferences);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    QVERIFY2(stored.contains(WindowPersistence::widthKey), qPrintable(preferences));
    QCOMPARE(stored.value(WindowPersistence::widthKey).toObject().value("value").toDouble(), 900.0);
    QCOMPARE(stored.value(WindowPersistence::heightKey).toObject().value("value").toDouble(), 700.0);
}

void TestAppMain::whatTheLoginPageDoesNotNeedFollowsItsFirstPaint_data() {
    QTest::addColumn<bool>("exitAfterFirstPaint");
    QTest::newRow("the window icon and the keychain's read follow") << false;
    QTest::newRow("the start-up benchmark's exit") << true;
}

void TestAppMain::whatTheLoginPageDoesNotNeedFollowsItsFirstPaint() {
    QFETCH(bool, exitAfterFirstPaint);
    TempStore home;
    QString base;
    QProcessEnvironment environment;
    QVERIFY(childEnvironment(home, base, environment));
    if (exitAfterFirstPaint)
        environment.insert("FLOTTAXIS_EXIT_AFTER_FIRST_PAINT", "1");

    QProcess app;
    QVERIFY(AppChild::start(app, environment, {kDeferredChildFlag}));
    QByteArray output, errors;
    if (exitAfterFirstPaint) {
        // It paints, says so and ends by itself, before anything was deferred.
        QVERIFY(app.waitForFinished(30000));
        output = app.readAllStandardOutput();
        QCOMPARE(output, QByteArray("painted\n"));
        QCOMPARE(app.exitCode(), 0);
        return;
    }
    // The automatic login's read reaches the keychain (which, without a session bus, refuses it), and the icon is set.
    QTRY_VERIFY_WITH_TIMEOUT(((output += app.readAllStandardOutput()).contains("ICON") &&
                              (errors += app.readAllStandardError()).contains("CredentialStore: read of")) ||
                                 app.state() != QProcess::Running,
                             30000);
    QVERIFY2(output.contains("ICON"), (output + errors).constData());
    QVERIFY2(errors.contains("CredentialStore: read of"), (output + errors).constData());
    QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitCode(), 0);
}

void TestAppMain::theLoginFormIsReadyWhenTheWindowShows_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<QByteArray>("shown");
    // Nothing remembered: the automatic login ends at the keychain's answer.
    QTest::newRow("the keychain answers before the window shows: the form shows first")
        << "keychain-first" << QByteArray("FORM\nSETTLED\nDONE\n");
    QTest::newRow("the keychain answers after the window shows: the ring, then the form")
        << "show-first" << QByteArray("BUSY\nSETTLED\nFORM\nDONE\n");
}

void TestAppMain::theLoginFormIsReadyWhenTheWindowShows() {
    QFETCH(QString, order);
    QFETCH(QByteArray, shown);
    TempStore home;
    QString base;
    QProcessEnvironment environment;
    QVERIFY(childEnvironment(home, base, environment));

    QProcess app;
    QVERIFY(AppChild::start(app, environment, {kShowChildFlag, order}));
    QByteArray output;
    AppChild::readUntil(app, "DONE", output);
    QCOMPARE(output, shown);
    QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitCode(), 0);
}

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], kShowChildFlag) == 0)
        return runTheAppReportingItsShowing(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return runTheApp(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kDeferredChildFlag) == 0)
        return runTheAppWatchingItsStart(argc, argv);
    QCoreApplication app(argc, argv);
    TestAppMain test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_main.moc"
