#include "support/temp_store.h"
#include "support/wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <csignal>

namespace {

quint16 unusedLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// What an installed program gets: none of the build's or the caller's variables, only a home of the test's.
QProcessEnvironment bareEnvironment(const QString& home) {
    QProcessEnvironment environment;
    environment.insert("PATH", "/usr/bin:/bin");
    environment.insert("HOME", home);
    environment.insert("LC_ALL", "C.UTF-8");
    environment.insert("TZ", "Europe/Rome");
    // A sanitizer build's settings, which its programs read.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(name))
            environment.insert(name, qEnvironmentVariable(name));
    return environment;
}

// The output of a tool run to its end; empty when it could not run.
QByteArray outputOf(const QString& program, const QStringList& arguments, const QString& home, int* status = nullptr) {
    QProcess process;
    process.setProcessEnvironment(bareEnvironment(home));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {};
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAll();
}

bool isElf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == "\x7f"
                                                             "ELF";
}

} // namespace

// The copy that `cmake --install` makes into a prefix of its own runs from there alone: its programs and libraries
// name no path of the build (run paths relative to themselves, every library found, no build path inside), and the
// installed service with the installed demo rows serves the installed app, which logs in reading the system-wide
// installation.ini.
class TestInstalledCopy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installsWhatThePackagesShip_data();
    void installsWhatThePackagesShip();
    void everyProgramAndLibraryStandsOnItsOwn_data();
    void everyProgramAndLibraryStandsOnItsOwn();
    void theInstalledServiceServesTheInstalledApp();
    void theUnitPassesSystemdsCheck();

private:
    QString prefix() const { return _root.filePath("usr"); }
    QString home() const { return _root.filePath("home"); }

    TempStore _root;
    QStringList _elfFiles;
};

void TestInstalledCopy::initTestCase() {
    for (const char* tool : {"readelf", "ldd"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (binutils, libc-bin)").arg(tool)));
    QVERIFY(QDir().mkpath(home()));
    int status = -1;
    // Stripped, as a package ships them: a build with debug information then passes too.
    const QByteArray output = outputOf(
        FLOTTAXIS_CMAKE_COMMAND, {"--install", FLOTTAXIS_BINARY_DIR, "--strip", "--prefix", prefix()}, home(), &status);
    QVERIFY2(status == 0, output.constData());
    QDirIterator files(prefix(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (isElf(file))
            _elfFiles << QDir(prefix()).relativeFilePath(file);
    }
    _elfFiles.sort();
}

void TestInstalledCopy::installsWhatThePackagesShip_data() {
    QTest::addColumn<QString>("file");
    for (const char* file :
         {"bin/flottaxis", "bin/flottaxis-dataservice", "lib/flottaxis/libflottaxis_core.so",
          "lib/flottaxis/libflottaxis_ui.so", "lib/flottaxis/libflottaxis_dataservice.so",
          "share/applications/org.example.flottaxis.desktop", "share/metainfo/org.example.flottaxis.metainfo.xml",
          "share/icons/hicolor/scalable/apps/org.example.flottaxis.svg", "share/man/man1/flottaxis.1",
          "share/man/man1/flottaxis-dataservice.1", "share/flottaxis-dataservice/demo_seed.json",
          "share/doc/flottaxis/examples/installation.ini", "lib/systemd/system/flottaxis-dataservice.service"})
        QTest::newRow(file) << QString::fromLatin1(file);
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString icon = QStringLiteral("share/icons/hicolor/%1x%1/apps/org.example.flottaxis.png").arg(size);
        QTest::newRow(qPrintable(icon)) << icon;
    }
}

void TestInstalledCopy::installsWhatThePackagesShip() {
    QFETCH(QString, file);
    QVERIFY2(QFileInfo(QDir(prefix()).filePath(file)).isFile(), qPrintable(file));
}

void TestInstalledCopy::everyProgramAndLibraryStandsOnItsOwn_data() {
    QTest::addColumn<QString>("file");
    // Every ELF file found, so that one added later is checked too; the two programs at least.
    QVERIFY(_elfFiles.contains("bin/flottaxis") && _elfFiles.contains("bin/flottaxis-dataservice"));
    for (const QString& file : _elfFiles)
        QTest::newRow(qPrintable(file)) << file;
}

void TestInstalledCopy::everyProgramAndLibraryStandsOnItsOwn() {
    QFETCH(QString, file);
    const QString path = QDir(prefix()).filePath(file);

    // Each run path entry is relative to the file itself.
    const QByteArray dynamic = outputOf("readelf", {"-d", "-W", path}, home());
    QVERIFY2(dynamic.contains("NEEDED"), dynamic.constData());
    const QRegularExpression runPath(QStringLiteral("\\((?:RUNPATH|RPATH)\\).*\\[(.*)\\]"));
    for (auto match = runPath.globalMatch(QString::fromUtf8(dynamic)); match.hasNext();) {
        for (const QString& entry : match.next().captured(1).split(u':'))
            QVERIFY2(entry.startsWith(QStringLiteral("$ORIGIN")), qPrintable(file + ": run path " + entry));
    }

    // Every library is found, ours in the prefix.
    const QByteArray libraries = outputOf("ldd", {path}, home());
    QVERIFY2(!libraries.isEmpty() && !libraries.contains("not found"), libraries.constData());
    for (const QByteArray& line : libraries.split('\n')) {
        if (line.contains("libflottaxis"))
            QVERIFY2(line.contains(prefix().toUtf8()), line.constData());
    }

#if defined(__SANITIZE_ADDRESS__)
    QSKIP("a sanitizer build names its source files in its programs");
#else
    // Nor any path of the source or build tree inside (the sources' folder holds the build's).
    QFile binary(path);
    QVERIFY(binary.open(QIODevice::ReadOnly));
    const QByteArray bytes = binary.readAll();
    for (const char* tree : {FLOTTAXIS_SOURCE_DIR, FLOTTAXIS_BINARY_DIR})
        QVERIFY2(!bytes.contains(tree), qPrintable(file + " names " + tree));
#endif
}

void TestInstalledCopy::theInstalledServiceServesTheInstalledApp() {
    const QString data = _root.filePath("data");
    const quint16 port = unusedLoopbackPort();
    QProcess service;
    service.setProcessEnvironment(bareEnvironment(home()));
    service.setProcessChannelMode(QProcess::MergedChannels);
    // Few password rounds: the login's hashing is not what this test looks at.
    service.start(QDir(prefix()).filePath("bin/flottaxis-dataservice"),
                  {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--data", data, "--seed",
                   QDir(prefix()).filePath("share/flottaxis-dataservice/demo_seed.json"), "--password-iterations",
                   "1000"});
    QVERIFY(service.waitForStarted());
    const auto stop = qScopeGuard([&] {
        if (service.state() != QProcess::NotRunning) {
            service.kill();
            service.waitForFinished();
        }
    });
    QByteArray said;
    QVERIFY2(waitUntil([&] {
                 return (said += service.readAll()).contains("Flottaxis data service on") ||
                        service.state() != QProcess::Running;
             }),
             said.constData());
    QVERIFY2(service.state() == QProcess::Running && said.contains("Loaded the seed"), said.constData());
    QFile maps(QStringLiteral("/proc/%1/maps").arg(service.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(mapped.contains(QDir(prefix()).filePath("lib/flottaxis/libflottaxis_dataservice.so").toUtf8()),
             mapped.constData());

    // The demo administrator's login, as `make run` shows it.
    QFile demo(QDir(data).filePath("demo_administrator.txt"));
    QVERIFY(demo.open(QIODevice::ReadOnly));
    const auto login = QRegularExpression(QStringLiteral("mobile number (\\d+), password (\\S+)"))
                           .match(QString::fromUtf8(demo.readAll()));
    QVERIFY(login.hasMatch());

    // One installation.ini for every user of the desktop, in the system folder: the service's keys, its address,
    // and a closed port for the public holidays, so that nothing leaves this machine.
    QSettings keys(QDir(data).filePath("installation.ini"), QSettings::IniFormat);
    const QString systemFolder = _root.filePath("etc/xdg");
    QVERIFY(QDir().mkpath(systemFolder + "/Flottaxis"));
    QFile system(systemFolder + "/Flottaxis/installation.ini");
    QVERIFY(system.open(QIODevice::WriteOnly));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    system.write(QStringLiteral("data_service_base=%1\nimage_store_base=%1\naccess_key=%2\nscrambler_key=%3\n"
                                "holiday_base=http://127.0.0.1:%4\n")
                     .arg(base, keys.value("access_key").toString(), keys.value("scrambler_key").toString())
                     .arg(unusedLoopbackPort())
                     .toUtf8());
    system.close();

    QProcessEnvironment environment = bareEnvironment(home());
    for (const char* folder : {"config", "data", "cache", "runtime", "tmp"})
        QVERIFY(QDir().mkpath(_root.filePath(folder)));
    QFile::setPermissions(_root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert("XDG_CONFIG_HOME", _root.filePath("config"));
    environment.insert("XDG_DATA_HOME", _root.filePath("data"));
    environment.insert("XDG_CACHE_HOME", _root.filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", _root.filePath("runtime"));
    environment.insert("TMPDIR", _root.filePath("tmp"));
    environment.insert("XDG_CONFIG_DIRS", systemFolder);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The login is typed by a plugin of the test's, the app being the installed one unchanged.
    environment.insert("QT_PLUGIN_PATH", QStringLiteral(FLOTTAXIS_BINARY_DIR "/tests/plugins"));
    environment.insert("QT_QPA_GENERIC_PLUGINS", "flottaxis_scripted_login");
    environment.insert("FLOTTAXIS_SCRIPTED_LOGIN", login.captured(1) + u':' + login.captured(2));
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QDir(prefix()).filePath("bin/flottaxis"));
    QVERIFY(app.waitForStarted());
    QByteArray shown;
    QVERIFY2(waitUntil([&] { return (shown += app.readAll(), app.state() == QProcess::NotRunning); }, 180000),
             shown.constData());
    shown += app.readAll();
    QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0, shown.constData());
    QVERIFY2(shown.contains("LOGGED IN "), shown.constData());
    const QByteArray installed = QFileInfo(prefix()).canonicalFilePath().toUtf8();
    QVERIFY2(shown.contains("LOADED " + installed + "/lib/flottaxis/libflottaxis_ui.so\n"), shown.constData());
    for (const QByteArray& line : shown.split('\n'))
        if (line.startsWith("LOADED "))
            QVERIFY2(line.startsWith("LOADED " + installed + '/'), line.constData());

    // The service's graceful stop.
    QCOMPARE(::kill(pid_t(service.processId()), SIGTERM), 0);
    QVERIFY(service.waitForFinished(30000));
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), 0);
}

// What systemd makes of the installed unit (its settings, the program it starts, the credentials it loads), as
// `systemctl daemon-reload` would on the service machine. The unit names the program where the build's prefix puts
// it; here it starts the copy in this prefix. Its documentation is a man page, not installed here.
void TestInstalledCopy::theUnitPassesSystemdsCheck() {
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        QSKIP("systemd-analyze is not installed");
    QFile installed(QDir(prefix()).filePath("lib/systemd/system/flottaxis-dataservice.service"));
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(installed.readAll());
    const QRegularExpression program(QStringLiteral("^ExecStart=\\S+/flottaxis-dataservice "),
                                     QRegularExpression::MultilineOption);
    QVERIFY(text.contains(program));
    text.replace(program, "ExecStart=" + QDir(prefix()).filePath("bin/flottaxis-dataservice") + u' ');
    QVERIFY(QDir().mkpath(_root.filePath("unit")));
    QFile unit(_root.filePath("unit/flottaxis-dataservice.service"));
    QVERIFY(unit.open(QIODevice::WriteOnly) && unit.write(text.toUtf8()) > 0);
    unit.close();
    int status = -1;
    const QByteArray said = outputOf(analyze, {"verify", "--man=no", unit.fileName()}, home(), &status);
    QVERIFY2(status == 0 && said.trimmed().isEmpty(), said.constData());
}

QTEST_GUILESS_MAIN(TestInstalledCopy)
#include "tst_installed_copy.moc"
