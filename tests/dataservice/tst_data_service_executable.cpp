/*
 * Runs the built data service as a child process and checks it from outside: console output, exit
 * code, the files in its data folder, and its answers over HTTP or TLS. A test makes a folder,
 * starts the service on it with port 0, reads the output until an address is announced, and then
 * talks to that port. The access key and the base address come from the installation.ini the
 * service writes, so they can be read only after a start. Scope order matters: the folder is
 * declared before the process, so that the process is gone before its folder is deleted.
 */
#include "core/services/installation_settings.h"
#include "data_folder_lock.h"
#include "demo_credentials.h"
#include "support/http_probe.h"
#include "support/raw_client.h"
#include "support/temp_store.h"
#include "support/test_tls.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <set>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
// An empty key is replaced by a fixed text because an empty byte array is found in any output, so
// a search for it would report a match.
QByteArray settingsKeyOf(const QString& iniPath) {
    const QString key = InstallationSettings::loadFrom(iniPath, [](const QString&) { return QString(); }).accessKey;
    return key.isEmpty() ? QByteArray("no key written") : key.toLatin1();
}

// Resolved from the test's own binary, not from the working directory, so the tests may be run
// from anywhere. It needs the QCoreApplication that the main macro creates before any test runs.
QString serviceProgram() {
    // Tests are built in build/tests, the service next to it in build.
    return QDir(QCoreApplication::applicationDirPath()).filePath("../flottaxis-dataservice");
}

// A service started here goes when the test goes, however it goes (a failed check, a time-out, a kill or a
// sanitizer's abort, which run no destructor): the kernel sends it SIGKILL when the test's thread ends.
void diesWithTheTest(QProcess& process) {
    // Taken in the parent and captured by value: inside the modifier getpid() would give the
    // child's own id.
    const pid_t test = ::getpid();
    // The modifier runs in the child between fork and exec, so it must be set before start() and
    // may make only plain system calls: no allocation, no Qt. The death signal set here stays in
    // force across the exec.
    process.setChildProcessModifier([test] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test died before prctl took effect, no signal will ever come; the child then has
        // another parent, which this comparison shows. _exit skips the exit handlers and buffers
        // inherited from the test.
        if (::getppid() != test) // the test ended before the line above
            ::_exit(1);
    });
}

// The data folders of one run, under one folder named after the test's process id. A run that ended without its
// destructors leaves its folder behind; the next run removes every such folder whose process is gone.
class RunFolder {
public:
    // Used both to name this run's folder and to find old ones. Process 4711 gets a folder whose
    // name ends in "flottaxis-service-exec-4711".
    static QString prefix() { return QDir::tempPath() + QStringLiteral("/flottaxis-service-exec-"); }

    RunFolder() : _path(prefix() + QString::number(::getpid())) {
        const QFileInfo template_(prefix());
        const QDir parent(template_.absolutePath());
        // Matching is by name alone; whether a folder may really go is decided by the process id
        // at its end.
        for (const QString& name : parent.entryList({template_.fileName() + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            // The rest of the name after the prefix must be a whole number; a folder with any
            // other ending is left alone.
            const qint64 pid = name.mid(template_.fileName().size()).toLongLong(&number);
            // Signal 0 delivers nothing and only asks whether the process exists. ESRCH means it
            // does not; a process of another user gives EPERM instead, so the folder of a run
            // still going is kept.
            if (number && pid != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                QDir(parent.filePath(name)).removeRecursively();
        }
        // Succeeds as well when the folder already exists, as after an earlier run that had the
        // same process id.
        QDir().mkpath(_path);
        // The execute bit is what lets the owner enter the folder; everybody else is shut out of
        // all the data folders below.
        QFile::setPermissions(_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~RunFolder() { QDir(_path).removeRecursively(); }
    QString path() const { return _path; }

private:
    QString _path;
};

// Built on first use, so the sweep of old folders happens once per run, and destroyed at a normal
// exit of the program.
RunFolder& runFolder() {
    static RunFolder folder;
    return folder;
}

// One test's data folder, inside the run's folder.
class ServiceFolder {
public:
    // QTemporaryDir replaces the X's with a unique ending and deletes the folder with the object,
    // so several ServiceFolders in one test never share data.
    ServiceFolder() : _dir(runFolder().path() + QStringLiteral("/data-XXXXXX")) {}
    bool isValid() const { return _dir.isValid(); }
    QString path() const { return _dir.path(); }
    QString filePath(const QString& name) const { return _dir.filePath(name); }

private:
    QTemporaryDir _dir;
};

// The service is asked for port 0 and says the port the system gave it: a port found free here and bound there later
// could be taken in between by any other program.
const QString kAnyPort = QStringLiteral("0");

// The port of the address the service says it serves on, or 0 before it said so.
quint16 announcedPort(const QByteArray& output) {
    // The comma after the digits is required: output arrives in pieces, and a line cut off at
    // ":401" must not be taken for port 401 when the whole reads ":40123,". The greedy \S+ also
    // passes over the colons of an address.
    static const QRegularExpression line(QStringLiteral("Flottaxis data service on https?://\\S+:(\\d+),"));
    // Without a match captured(1) is empty and converts to 0, which callers read as "not announced
    // yet".
    return quint16(line.match(QString::fromUtf8(output)).captured(1).toUInt());
}

// Settings the service accepts, with keys of 70 and 12 characters. Tests of a bad store need them
// so that the refusal comes from the store and not from the settings.
const QByteArray kValidIni =
    "[General]\naccess_key=" + QByteArray(70, 'K') + "\nscrambler_key=" + QByteArray(12, 'S') + "\n";

// An absent file gives a text of its own rather than empty bytes, so a before-and-after comparison
// also notices a file that was created empty or removed.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(absent)");
}

// Makes the parent folders first. A failed QVERIFY returns from this helper only: the test is
// marked as failed, but its caller carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A started service: reads its output until it says it listens (or ends).
struct RunningService {
    QProcess process;
    // Everything read so far. readAll() empties the process's buffer, so later reads must be
    // appended here or the earlier text is lost.
    QByteArray output;
    quint16 port = 0;

    // options: more of the service's options; host: the address to listen on.
    bool start(const QString& dataDir, const QStringList& options = {},
               const QString& host = QStringLiteral("127.0.0.1")) {
        // Must come before start(), since the modifier is used when the child is forked.
        diesWithTheTest(process);
        // Both streams land in one buffer, so a check finds a message whichever of the two the
        // service wrote it to.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(serviceProgram(), QStringList{"--listen", host + u':' + kAnyPort, "--data", dataDir,
                                                    "--password-iterations", "1000"} +
                                            options);
        // False only when the program could not be launched. A service that launches and then
        // refuses its folder passes here and is caught below.
        if (!process.waitForStarted())
            return false;
        const bool said = waitUntil(
            [&] {
                // Each pass adds what is new and searches the whole text again, so an address
                // split over two reads is still found. The wait also stops when the process ends,
                // so a refusal does not cost the full 30 seconds.
                output += process.readAll();
                return announcedPort(output) != 0 || process.state() == QProcess::NotRunning;
            },
            30000);
        port = announcedPort(output);
        // All three are needed: a service that exits ends the wait too, and one may announce its
        // port and then stop. After false, callers read the rest of the output themselves, as some
        // may have come after the last pass.
        return said && port != 0 && process.state() == QProcess::Running;
    }
    // Kills without asking, since tests of a graceful stop call terminate() themselves. Waiting
    // for the end matters: the data folder, declared earlier in the test, is deleted right after
    // this.
    ~RunningService() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
    }
};
} // namespace

// QTest runs the private slots in the order declared; a slot ending in _data fills the table for
// the test of the same name, which then runs once per row. Each test makes its own folder, so any
// of them can be run alone.
class TestDataServiceExecutable : public QObject {
    Q_OBJECT

private slots:
    // Runs after the last test. The RunFolder's destructor comes later, at exit, and then finds
    // nothing left to remove.
    void cleanupTestCase() { QDir(runFolder().path()).removeRecursively(); }
    void startsSeedsAndAnswers();
    void refusesToStartOverABrokenFolder_data();
    void refusesToStartOverABrokenFolder();
    void picturesFollowNoLink();
    void stopsGracefullyOnSigterm();
    void secondServiceOnOneFolderIsRefused();
    void tlsFilesAtStart_data();
    void tlsFilesAtStart();
    void plainHttpOnTheNetworkIsWarnedOf();
};

// Follows one new installation from its first start to a login. The steps build on each other:
// installation.ini gives the address and both keys, the kept file gives the password, and the two
// together make the login. The writes to the administrator come last because they end that
// password.
void TestDataServiceExecutable::startsSeedsAndAnswers() {
    const QString program = serviceProgram();
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    const QString seed = QFINDTESTDATA("../../dataservice/demo/demo_seed.json");
    QVERIFY(!seed.isEmpty());

    ServiceFolder data;
    QProcess process;
    diesWithTheTest(process);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {"--listen", "127.0.0.1:" + kAnyPort, "--data", data.path(), "--seed", seed,
                            "--password-iterations", "1000"});
    QVERIFY(process.waitForStarted());
    // Runs on every way out, a failed check included, and before process and data are destroyed.
    // It asks first and kills only after 30 seconds without an end.
    const auto cleanup = qScopeGuard([&] {
        process.terminate();
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(30000);
        }
    });
    QByteArray output;
    // The macro evaluates its condition again and again, so the += inside it gathers the output
    // piece by piece. An early exit also ends the wait, and the next check then prints what the
    // service said.
    QTRY_VERIFY_WITH_TIMEOUT(announcedPort(output += process.readAll()) != 0 || process.state() != QProcess::Running,
                             30000);
    QVERIFY2(process.state() == QProcess::Running, output.constData());
    const quint16 port = announcedPort(output);
    QVERIFY2(output.contains("Loaded the seed"), output.constData());
    QVERIFY(!output.contains(settingsKeyOf(data.filePath("installation.ini")))); // the key is never printed

    const InstallationSettings settings =
        InstallationSettings::loadFrom(data.filePath("installation.ini"), [](const QString&) { return QString(); });
    // The service was asked for port 0, so this shows that it stored the port it really got.
    QCOMPARE(settings.dataServiceBase, QStringLiteral("http://127.0.0.1:%1").arg(port));
    HttpProbe http(settings.dataServiceBase, settings.accessKey);
    QCOMPARE(http.get("/").status, 200);

    // The demo's engagements sit around today.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // The same day stands at both ends of the range, so one row comes back only if the range
    // includes its ends.
    const auto todays =
        http.get("/api-new/v1/EN01_ENGAGEMENTS?EN01_ID_CM01=1&EN01_DATE_INI_between=" + today + "," + today);
    QCOMPARE(todays.status, 200);
    // The expected value is cast because QCOMPARE wants the same type on both sides.
    QCOMPARE(todays.json().size(), size_t(1));

    const auto created =
        http.post("/api-new/v1/CM03_HOLIDAYS",
                  {{"CM03_ID_CM01", 1}, {"CM03_NAME", "Santo Stefano"}, {"CM03_DAY", 26}, {"CM03_MONTH", 12}});
    QCOMPARE(created.status, 201);
    // The id comes from the service's answer, and the whole row is compared, so the answer to the
    // write must equal what a later read gives.
    const auto back = http.get("/api-new/v1/CM03_HOLIDAYS/" + QString::number(created.json()["CM03_ID"].get<int>()));
    QCOMPARE(back.json(), created.json());
    const auto admin = http.get("/api-new/v1/EM01_EMPLOYEES?EM01_ISADMIN=1");
    QCOMPARE(admin.json().size(), size_t(1));
    // Searches the raw body, so the column's name may not appear anywhere in the answer, not even
    // with an empty value.
    QVERIFY(!admin.body.contains("EM01_PASSWORD"));

    // The administrator's password is made at seed time and kept in an owner-only file, never on the console; it
    // logs in through the login view.
    const QString kept = DemoCredentials::filePath(data.path());
    QVERIFY2(output.contains(("Demo administrator's login: in " + kept).toUtf8()), output.constData());
    // Clears the owner's read and write bits and expects nothing to be left: mode 0600 passes,
    // while 0640 leaves ReadGroup and fails. Qt reports the owner's rights under both Owner and
    // User names, so both sets are masked.
    QCOMPARE(QFile::permissions(kept) &
                 ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::Permissions());
    QFile keptFile(kept);
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    const QString keptText = QString::fromUtf8(keptFile.readAll());
    const QRegularExpression shown("Demo administrator: mobile number 3330000001, password ([A-Za-z0-9]{16})");
    const auto match = shown.match(keptText);
    QVERIFY2(match.hasMatch(), qPrintable(keptText));
    QVERIFY(!output.contains(match.captured(1).toLatin1()));
    // The login sends the password scrambled with this installation's own key, so the one in clear
    // would not match. The result is percent-encoded below because it goes into a query string.
    const QString scrambled = DemoCredentials::scramble(match.captured(1), settings.scramblerKey);
    const auto login = http.get("/api-new/v1/VIEW_LOGIN_DETAILS?EM01_MOBILE_PHONE=3330000001&EM01_PASSWORD=" +
                                QUrl::toPercentEncoding(scrambled));
    QCOMPARE(login.json().size(), size_t(1));
    // The right number with a wrong password gives no row, which shows that the login above
    // succeeded through its password.
    QCOMPARE(http.get("/api-new/v1/VIEW_LOGIN_DETAILS?EM01_MOBILE_PHONE=3330000001&EM01_PASSWORD=x").json().size(),
             size_t(0));
    QFile seedFile(seed);
    QVERIFY(seedFile.open(QIODevice::ReadOnly));
    QVERIFY(!seedFile.readAll().contains(match.captured(1).toLatin1()));

    // Another write to the administrator keeps the file; a new password removes it. The service looks at the file
    // once it has answered the write, before it answers anything else: the next answer comes after that look.
    QCOMPARE(http.put("/api-new/v1/EM01_EMPLOYEES/1", {{"EM01_NAME", "Amministratore"}}).status, 200);
    QCOMPARE(http.get("/").status, 200);
    QVERIFY(QFile::exists(kept));
    const QString changed = DemoCredentials::scramble("cambiata", settings.scramblerKey);
    QCOMPARE(http.put("/api-new/v1/EM01_EMPLOYEES/1", {{"EM01_PASSWORD", changed.toStdString()}}).status, 200);
    QCOMPARE(http.get("/").status, 200);
    QVERIFY(!QFile::exists(kept));
}

void TestDataServiceExecutable::refusesToStartOverABrokenFolder_data() {
    QTest::addColumn<QString>("file");     // written into the data folder before the start ("" for none)
    QTest::addColumn<QByteArray>("bytes"); // its content
    QTest::addColumn<int>("exitCode");     // -1: the service starts
    QTest::addColumn<QString>("message");  // in the output

    // The accepted lengths, 70 and 12. Rows about one key give the other in good form or leave it
    // out, and expect the message to name the key at fault.
    const QByteArray key = "access_key=" + QByteArray(70, 'K') + "\n";
    const QByteArray scrambler = "scrambler_key=" + QByteArray(12, 'S') + "\n";
    QTest::newRow("no installation.ini: a new installation") << "" << QByteArray() << -1 << "data service on";
    QTest::newRow("empty installation.ini")
        << "installation.ini" << QByteArray() << 1 << "installation.ini: access_key";
    QTest::newRow("garbage installation.ini") << "installation.ini" << QByteArray("\x89PNG\r\n\x1a\n\0\0garbage=[[[\n")
                                              << 1 << "installation.ini: access_key";
    // 69 characters, one short of the accepted 70; the scrambler key is good, so only the length
    // can be the cause.
    QTest::newRow("access key of the wrong length")
        << "installation.ini"
        << "[General]\naccess_key=" + QByteArray(69, 'K') + "\n" + scrambler << 1 << "installation.ini: access_key";
    QTest::newRow("no scrambler key") << "installation.ini"
                                      << "[General]\n" + key << 1 << "installation.ini: scrambler_key";
    QTest::newRow("zero-byte store") << "flottaxis_service.db" << QByteArray() << 1 << "is missing or empty";
    QTest::newRow("store of garbage") << "flottaxis_service.db" << QByteArray(8192, 'g') << 1 << "is damaged";
    QTest::newRow("store whose journal was lost")
        << "flottaxis_service.db" << QByteArray() /* made below */ << 1 << "holds no tables";
    // "link" is a marker, not content: the test makes a symbolic link at this path instead of
    // writing a file.
    QTest::newRow("picture folder is a link") << "images/employees" << QByteArray("link") << 1 << "symbolic link";
}

void TestDataServiceExecutable::refusesToStartOverABrokenFolder() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    ServiceFolder data;
    const QString ini = data.filePath("installation.ini");
    // Without these settings the service could stop at installation.ini, or take the folder for a
    // new installation, before it looked at the store.
    if (file.startsWith("flottaxis_service.db"))
        writeFile(ini, kValidIni); // an installation set up before
    // The row is recognised by its tag, so this text must change together with the tag in the
    // table.
    if (QByteArray(QTest::currentDataTag()).contains("journal was lost")) {
        // An SQLite file in WAL mode whose rows and schema were all still in the lost -wal file.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "lost");
        db.setDatabaseName(data.filePath(file));
        QVERIFY(db.open());
        // Switching the journal mode makes SQLite write the file's header, so the file is not
        // empty and yet has no tables. That sets this row apart from the zero-byte one.
        QSqlQuery(db).exec("PRAGMA journal_mode=WAL");
        db.close();
        // The handle must be let go before removeDatabase, or Qt warns that the connection is
        // still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("lost");
        QVERIFY(QFileInfo(data.filePath(file)).size() > 0);
    } else if (bytes == "link") {
        // The link leads to a real folder, so a dangling target cannot be the reason for the
        // refusal.
        QVERIFY(QDir().mkpath(data.filePath("elsewhere")));
        QVERIFY(QDir().mkpath(data.filePath("images")));
        QVERIFY(QFile::link(data.filePath("elsewhere"), data.filePath(file)));
    } else if (!file.isEmpty()) {
        writeFile(data.filePath(file), bytes);
    }
    // Taken just before the start. In rows without an installation.ini this is "(absent)", and it
    // must still be so after a refusal: the service may not make new keys there.
    const QByteArray iniBefore = readFile(ini);
    const QStringList before = QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

    RunningService service;
    const bool running = service.start(data.path());
    service.output += service.process.readAll();
    // The one row that starts ends here, since a new installation is expected to write files.
    if (exitCode < 0) {
        QVERIFY2(running, service.output.constData());
        QVERIFY(service.output.contains(message.toUtf8()));
        return;
    }
    QVERIFY2(!running, service.output.constData());
    // A refusal is an orderly exit with a code; a crash would give CrashExit even if the message
    // had been printed.
    QCOMPARE(service.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.process.exitCode(), exitCode);
    QVERIFY2(service.output.contains(message.toUtf8()), service.output.constData());
    QVERIFY2(service.output.contains(data.path().toUtf8()), service.output.constData()); // names the file
    // Nothing was touched: no new keys, no new files but the folder's lock.
    QCOMPARE(readFile(ini), iniBefore);
    // Lists the names at the top of the folder, sorted, so the two lists can be compared directly.
    // removeOne does nothing if the lock file is not there.
    QStringList after = QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    after.removeOne(DataFolderLock::fileName());
    QCOMPARE(after, before);
}

// Puts a symbolic link to installation.ini where a picture belongs, then tries to read, overwrite
// and delete through it. Unlike a linked picture folder, a single linked picture does not keep the
// service from starting, so each request has to turn it away.
void TestDataServiceExecutable::picturesFollowNoLink() {
    ServiceFolder data;
    RunningService first; // sets up the store
    QVERIFY(first.start(data.path()));
    first.process.terminate();
    QVERIFY(first.process.waitForFinished(5000));
    QVERIFY(QDir().mkpath(data.filePath("images/employees")));
    QVERIFY(QFile::link(data.filePath("installation.ini"), data.filePath("images/employees/1.jpg")));

    RunningService service;
    QVERIFY2(service.start(data.path()), service.output.constData());
    // Read after the second start, so that anything the start itself wrote to the file does not
    // count as a change later.
    const QByteArray secret = readFile(data.filePath("installation.ini"));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(service.port);
    HttpProbe anonymous(base);
    // Asked without an access key. The answer is 404, as for a picture that does not exist.
    const auto read = anonymous.get("/images/employees/1.jpg");
    QCOMPARE(read.status, 404);
    QVERIFY(!read.body.contains("access_key"));

    HttpProbe http(base, settingsKeyOf(data.filePath("installation.ini")));
    // A real image, so a body that cannot be decoded is ruled out as the reason for the 409 below.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const nlohmann::ordered_json upload = {
        {"path", "/images/employees/"}, {"filename", "1.jpg"}, {"base64_image", png.toBase64().toStdString()}};
    QCOMPARE(http.post("/api-new/v1/IMAGES", upload).status, 409);
    QCOMPARE(http.del("/api-new/v1/IMAGES", R"({"filePath":"/images/employees/1.jpg"})").status, 404);
    QCOMPARE(readFile(data.filePath("installation.ini")), secret); // the link's target is untouched
    // The link itself is still there too: the upload did not replace it and the delete did not
    // remove it.
    QVERIFY(QFileInfo(data.filePath("images/employees/1.jpg")).isSymLink());

    // Files of the data folder are the owner's only.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // The empty name stands for the data folder itself. The check is made while the service runs,
    // since SQLite normally removes the -wal and -shm files when the last connection closes. Mode
    // 0700 passes; 0750 leaves ReadGroup and ExeGroup and fails.
    for (const char* name : {"", "flottaxis_service.db", "flottaxis_service.db-wal", "flottaxis_service.db-shm",
                             "installation.ini", "images", "images/employees"})
        QVERIFY2((QFile::permissions(data.filePath(name)) & others) == 0, name);
}

// Checks that a write answered with 201 survives a SIGTERM that comes under load. The ids of all
// such answers are collected and then looked up in a copy of the database file.
void TestDataServiceExecutable::stopsGracefullyOnSigterm() {
    ServiceFolder data;
    RunningService service;
    QVERIFY2(service.start(data.path()), service.output.constData());
    const QString key = InstallationSettings::loadFrom(data.filePath("installation.ini"), [](const QString&) {
                            return QString();
                        }).accessKey;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/api-new/v1/CM03_HOLIDAYS").arg(service.port));

    // Eight clients write one holiday after another; SIGTERM arrives in the middle of it.
    QNetworkAccessManager manager;
    std::set<int> acknowledged;
    int failed = 0;
    int sent = 0;
    bool stopped = false;
    // Sends one write, whose handler calls next again after a 201, so each chain has one request
    // under way and ends at its first other answer. It is a std::function because the lambda has
    // to call itself by name.
    std::function<void()> next = [&] {
        if (stopped)
            return;
        QNetworkRequest request(url);
        request.setRawHeader("X-Api-Key", key.toLatin1());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // The counter gives each holiday a name of its own, "Festa 1", "Festa 2" and so on, and
        // counts the requests at the same time.
        const QByteArray body = R"({"CM03_ID_CM01":1,"CM03_NAME":"Festa )" + QByteArray::number(++sent) + R"("})";
        QNetworkReply* reply = manager.post(request, body);
        // reply is captured by value because it is local to this call; the counters are captured
        // by reference and outlive it. Deletion is deferred because an object must not be deleted
        // inside its own signal.
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            reply->deleteLater();
            // A dropped connection has no status, which converts to 0 and counts as failed, like
            // any answer other than 201.
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 201) {
                const QByteArray answer = reply->readAll();
                acknowledged.insert(nlohmann::ordered_json::parse(answer.begin(), answer.end())["CM03_ID"].get<int>());
                next();
            } else {
                ++failed;
            }
        });
    };
    for (int i = 0; i < 8; ++i)
        next();
    // Waits for 200 acknowledged rows so that the signal meets a service in full work, with the
    // chains still sending.
    QVERIFY(waitUntil([&] { return acknowledged.size() >= 200; }, 30000));
    service.process.terminate(); // SIGTERM
    // Blocks without running the event loop, so no reply's handler runs meanwhile. stopped is set
    // right after, so late answers are still counted but start no new request.
    QVERIFY(service.process.waitForFinished(15000));
    stopped = true;
    // Answers the service gave before it stopped may still wait in the sockets: read every one.
    QTRY_COMPARE_WITH_TIMEOUT(int(acknowledged.size()) + failed, sent, 30000);
    service.output += service.process.readAll();
    // A process that SIGTERM simply killed would show CrashExit, so this proves that the service
    // handled the signal and left by itself.
    QCOMPARE(service.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.process.exitCode(), 0);
    QVERIFY2(service.output.contains("Stopped"), service.output.constData());

    // The .db file alone, copied elsewhere, holds every acknowledged row.
    ServiceFolder elsewhere;
    const QString copy = elsewhere.filePath("copy.db");
    // The -wal file is left behind on purpose: rows the service had not moved into the main file
    // before it ended would be missing from this copy.
    QVERIFY(QFile::copy(data.filePath("flottaxis_service.db"), copy));
    std::set<int> stored;
    {
        // The inner block destroys the queries and the handle before removeDatabase is called, as
        // Qt requires.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "copy");
        db.setDatabaseName(copy);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("SELECT CM03_ID FROM CM03_HOLIDAYS"));
        while (query.next())
            stored.insert(query.value(0).toInt());
        QSqlQuery check(db);
        QVERIFY(check.exec("PRAGMA integrity_check") && check.next());
        QCOMPARE(check.value(0).toString(), QString("ok"));
    }
    QSqlDatabase::removeDatabase("copy");
    // Checked in one direction only: the store may also hold rows whose answer never reached a
    // client.
    for (int id : acknowledged)
        QVERIFY2(stored.count(id), qPrintable(QString::number(id)));
    QVERIFY(acknowledged.size() >= 200);
}

void TestDataServiceExecutable::secondServiceOnOneFolderIsRefused() {
    TempStore data;
    RunningService first;
    QVERIFY2(first.start(data.path()), first.output.constData());
    const QByteArray ini = readFile(data.filePath("installation.ini"));
    const QByteArray firstAddress = QByteArray("http://127.0.0.1:") + QByteArray::number(first.port);
    // Makes sure that the address is really in the file, so the later comparison would notice a
    // second service putting its own port there.
    QVERIFY(ini.contains(firstAddress));

    RunningService second;
    QVERIFY(!second.start(data.path()));
    second.output += second.process.readAll();
    QCOMPARE(second.process.exitCode(), 1);
    QVERIFY2(second.output.contains(data.path().toUtf8()), second.output.constData());
    // The refusal tells the user where the running service answers, not just that the folder is
    // taken.
    QVERIFY2(second.output.contains(firstAddress), second.output.constData());
    // The running one's settings stay as they were, and it still serves.
    QCOMPARE(readFile(data.filePath("installation.ini")), ini);
    QCOMPARE(HttpProbe(QString::fromLatin1(firstAddress)).get("/").status, 200);

    // Once the first has stopped, the folder is free again.
    first.process.terminate();
    QVERIFY(first.process.waitForFinished(15000));
    RunningService third;
    // Starts on the same folder with nothing cleaned up in between, so the end of the first
    // process alone must free it.
    QVERIFY2(third.start(data.path()), third.output.constData());
}

void TestDataServiceExecutable::tlsFilesAtStart_data() {
    QTest::addColumn<QString>("certificate"); // a file of TestTls's, copied into a folder of the test's
    QTest::addColumn<QString>("key");         // the same; empty: --tls-key not given
    QTest::addColumn<QString>("change");      // of the key's copy: "absent", "folder", "0644", "0000"
    QTest::addColumn<int>("exitCode");        // -1: the service starts
    QTest::addColumn<QString>("message");     // in the output, {DIR} standing for the folder of the copies

    QTest::newRow("EC certificate and key") << "service.pem"
                                            << "service.key"
                                            << "" << -1 << "Flottaxis data service on https://127.0.0.1:";
    QTest::newRow("RSA certificate and key") << "service-rsa.pem"
                                             << "service-rsa.key"
                                             << "" << -1 << "Flottaxis data service on https://127.0.0.1:";
    // TestTls has no file of this name, so the test copies none and the path it passes leads
    // nowhere.
    QTest::newRow("no certificate file") << "absent.pem"
                                         << "service.key"
                                         << "" << 1 << "The certificate file {DIR}/absent.pem does not exist";
    QTest::newRow("no key file") << "service.pem"
                                 << "service.key"
                                 << "absent" << 1 << "The key file {DIR}/service.key does not exist";
    QTest::newRow("key file is a folder") << "service.pem"
                                          << "service.key"
                                          << "folder" << 1 << "The key file {DIR}/service.key is a folder";
    QTest::newRow("key file unreadable") << "service.pem"
                                         << "service.key"
                                         << "0000" << 1 << "Cannot read the key file {DIR}/service.key";
    QTest::newRow("key file readable by every user")
        << "service.pem"
        << "service.key"
        << "0644" << 1 << "The key file {DIR}/service.key can be read by every user of this machine (mode 0644)";
    QTest::newRow("key of another certificate")
        << "service.pem"
        << "other-name.key"
        << "" << 1 << "The key in {DIR}/other-name.key does not belong to the certificate in {DIR}/service.pem";
    QTest::newRow("expired certificate") << "expired.pem"
                                         << "expired.key"
                                         << "" << 1
                                         << "The certificate in {DIR}/expired.pem expired on 2001-12-31T00:00:00Z";
    QTest::newRow("certificate not valid yet")
        << "not-yet-valid.pem"
        << "not-yet-valid.key"
        << "" << 1 << "The certificate in {DIR}/not-yet-valid.pem is valid only from 2090-01-01T00:00:00Z on";
    QTest::newRow("key under a passphrase")
        << "service.pem"
        << "service-passphrase.key"
        << "" << 1 << "The key in {DIR}/service-passphrase.key is protected by a passphrase";
    // One name for both files: the test copies it twice, and the service gets the key file as its
    // certificate.
    QTest::newRow("no certificate in the certificate file")
        << "service.key"
        << "service.key"
        << "" << 1 << "The certificate file {DIR}/service.key holds no certificate";
    // Exit code 2 marks options that do not fit together, where the rows with a bad file expect 1.
    QTest::newRow("certificate without its key") << "service.pem"
                                                 << ""
                                                 << "" << 2 << "--tls-cert and --tls-key go together";
}

// The service starts over TLS with a good certificate and key, and refuses to start, saying why and touching nothing
// in its data folder, with any bad one. The key's text is never printed.
void TestDataServiceExecutable::tlsFilesAtStart() {
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(QString, change);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    if (change == "0000" && ::geteuid() == 0)
        QSKIP("root reads a file whatever its mode");
    ServiceFolder files;
    for (const QString& name : {certificate, key})
        if (!name.isEmpty() && QFile::exists(TestTls::filePath(name))) {
            // QFile::copy does not overwrite, so when both columns name one file the first copy
            // has to go before the second is made.
            QFile::remove(files.filePath(name));
            QVERIFY(QFile::copy(TestTls::filePath(name), files.filePath(name)));
            // A copy takes over the permissions of its source, which may let others read it; such
            // a key is refused, as the 0644 row shows. Each row therefore starts from 0600 and
            // changes only what it is about.
            QVERIFY(QFile::setPermissions(files.filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
    const QString keyPath = files.filePath(key);
    if (change == "absent")
        QVERIFY(QFile::remove(keyPath));
    else if (change == "folder")
        QVERIFY(QFile::remove(keyPath) && QDir().mkpath(keyPath));
    else if (change == "0644")
        QVERIFY(QFile::setPermissions(keyPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ReadOther));
    else if (change == "0000")
        QVERIFY(QFile::setPermissions(keyPath, {}));
    QStringList options{"--tls-cert", files.filePath(certificate)};
    if (!key.isEmpty())
        options << "--tls-key" << keyPath;

    ServiceFolder data;
    RunningService service;
    const bool running = service.start(data.path(), options);
    service.output += service.process.readAll();
    const QByteArray expected = QString(message).replace("{DIR}", files.path()).toUtf8();
    QVERIFY2(service.output.contains(expected), service.output.constData());
    // Not one line of the key's text (the key in the repository's copy, whatever was done to the test's).
    QFile keyText(TestTls::filePath(key.isEmpty() ? QStringLiteral("service.key") : key));
    QVERIFY(keyText.open(QIODevice::ReadOnly));
    for (const QByteArray& line : keyText.readAll().split('\n'))
        if (!line.startsWith("-----") && line.size() > 8)
            QVERIFY2(!service.output.contains(line), service.output.constData());
    if (exitCode >= 0) {
        QVERIFY2(!running, service.output.constData());
        QCOMPARE(service.process.exitCode(), exitCode);
        // A TLS refusal has to come before the data folder is set up, so a corrected start still
        // finds it new.
        QVERIFY(!QFile::exists(data.filePath("installation.ini")));
        return;
    }
    QVERIFY2(running, service.output.constData());
    QVERIFY2(!service.output.contains("Warning"), service.output.constData());
    const InstallationSettings settings =
        InstallationSettings::loadFrom(data.filePath("installation.ini"), [](const QString&) { return QString(); });
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(service.port);
    QCOMPARE(settings.dataServiceBase, base);
    QCOMPARE(settings.imageStoreBase, base);
    RawClient secure(service.port, 0, {}, RawClient::Transport::Tls);
    secure.send("GET / HTTP/1.1\r\nHost: t\r\n\r\n");
    const auto answer = secure.answer();
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
    // The same port answers nothing in clear.
    RawClient plain(service.port);
    plain.send("GET / HTTP/1.1\r\nHost: t\r\n\r\n");
    // The connection must also be closed, not left hanging, and what came before the close may
    // hold no HTTP answer, not even an error page.
    QVERIFY(plain.closedWithin(30000));
    QVERIFY(!plain.received().contains("HTTP/"));
}

// Plain HTTP on an address other machines reach still starts (a reverse proxy may do the TLS), with a warning.
void TestDataServiceExecutable::plainHttpOnTheNetworkIsWarnedOf() {
    ServiceFolder data;
    RunningService service;
    QVERIFY2(service.start(data.path(), {}, QStringLiteral("0.0.0.0")), service.output.constData());
    QVERIFY2(service.output.contains("Warning: serving plain HTTP on 0.0.0.0, which other machines reach: the access "
                                     "key and every login's password cross the network readable by anyone on it."),
             service.output.constData());
}

// Creates a QCoreApplication without a GUI, which is enough for processes, sockets and QImage. The
// .moc file is included after it because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestDataServiceExecutable)
#include "tst_data_service_executable.moc"
