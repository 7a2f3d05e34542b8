#include "support/temp_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include <cerrno>
#include <csignal>

namespace {

// The port of the address the service said it serves on, or 0 before it said so.
quint16 announcedPort(const QByteArray& output) {
    static const QRegularExpression line(QStringLiteral("Flottaxis data service on http://127\\.0\\.0\\.1:(\\d+),"));
    return quint16(line.match(QString::fromUtf8(output)).captured(1).toUInt());
}

bool listening(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(500);
}

// A child of run.sh once it has become the executable of that name (the app or the service).
qint64 childRunning(qint64 script, const QByteArray& executable) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(script));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& pid : children.readAll().split(' ')) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(pid.trimmed())));
        if (!pid.trimmed().isEmpty() && command.open(QIODevice::ReadOnly) &&
            command.readAll().split('\0').value(0).endsWith("/" + executable))
            return pid.trimmed().toLongLong();
    }
    return 0;
}

bool gone(qint64 pid) {
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

// tools/run.sh, the newcomer's `make run` after the build: the service and the app, the demo login at every start,
// and a clean end when the user stops the app.
class TestRunScript : public QObject {
    Q_OBJECT

private slots:
    void startsShowsTheLoginAndEndsCleanly();
};

void TestRunScript::startsShowsTheLoginAndEndsCleanly() {
    const QString script = QFINDTESTDATA("../../tools/run.sh");
    QVERIFY(!script.isEmpty());
    const QDir root = QFileInfo(script).dir().filePath("..");
    // Tests are built in build/tests, the executables next to it in build.
    const QString build = QDir(QCoreApplication::applicationDirPath()).filePath("..");
    if (!QFileInfo(QDir(build).filePath("flottaxis")).isExecutable())
        QSKIP("the app is not built");

    TempStore home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FLOTTAXIS_SERVICE_DATA", home.filePath("data"));
    // Port 0: the system gives the service a port no other program holds, and the script learns it from the service.
    environment.insert("FLOTTAXIS_SERVICE_LISTEN", "127.0.0.1:0");
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("share"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");

    const QString loginLine = QStringLiteral("Demo administrator: mobile number 3330000001, password ");
    // Ctrl-C reaches the app alone (run.sh gives it its own process group); a window manager's close ends it too.
    for (const int signal : {SIGINT, SIGTERM}) {
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setWorkingDirectory(root.absolutePath());
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start("bash", {script, build});
        QVERIFY(run.waitForStarted());
        QByteArray output;
        // The first start hashes the demo's passwords at their full strength.
        QTRY_VERIFY_WITH_TIMEOUT((output += run.readAll()).contains("(kept in") || run.state() != QProcess::Running,
                                 60000);
        QVERIFY2(run.state() == QProcess::Running, output.constData());
        // At every start, while the service keeps the file.
        QVERIFY2(output.contains(loginLine.toUtf8()), output.constData());
        const quint16 port = announcedPort(output);
        QVERIFY2(port != 0, output.constData());
        const qint64 service = childRunning(run.processId(), "flottaxis-dataservice");
        QVERIFY(service != 0);
        qint64 app = 0;
        QTRY_VERIFY_WITH_TIMEOUT((app = childRunning(run.processId(), "flottaxis")) != 0, 30000);
        QVERIFY(listening(port));

        QCOMPARE(::kill(pid_t(-app), signal), 0);
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.exitCode() == 0, (output + run.readAll()).constData());
        QVERIFY(gone(service)); // the service went with it
    }
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_run_script.moc"
