#include "core/services/installation_settings.h"
#include "data_folder_lock.h"
#include "demo_credentials.h"
#include "support/http_probe.h"
#include "support/temp_store.h"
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
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <set>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
QByteArray settingsKeyOf(const QString& iniPath) {
    const QString key = InstallationSettings::loadFrom(iniPath, [](const QString&) { return QString(); }).accessKey;
    return key.isEmpty() ? QByteArray("no key written") : key.toLatin1();
}

QString serviceProgram() {
    // Tests are built in build/tests, the service next to it in build.
    return QDir(QCoreApplication::applicationDirPath()).filePath("../flottaxis-dataservice");
}

// A service started here goes when the test goes, however it goes (a failed check, a time-out, a kill or a
// sanitizer's abort, which run no destructor): the kernel sends it SIGKILL when the test's thread ends.
void diesWithTheTest(QProcess& process) {
    const pid_t test = ::getpid();
    process.setChildProcessModifier([test] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != test) // the test ended before the line above
            ::_exit(1);
    });
}

// The data folders of one run, under one folder named after the test's process id. A run that ended without its
// destructors leaves its folder behind; the next run removes every such folder whose process is gone.
class RunFolder {
public:
    static QString prefix() { return QDir::tempPath() + QStringLiteral("/flottaxis-service-exec-"); }

    RunFolder() : _path(prefix() + QString::number(::getpid())) {
        const QFileInfo template_(prefix());
        const QDir parent(template_.absolutePath());
        for (const QString& name : parent.entryList({template_.fileName() + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const qint64 pid = name.mid(template_.fileName().size()).toLongLong(&number);
            if (number && pid != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                QDir(parent.filePath(name)).removeRecursively();
        }
        QDir().mkpath(_path);
        QFile::setPermissions(_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~RunFolder() { QDir(_path).removeRecursively(); }
    QString path() const { return _path; }

private:
    QString _path;
};

RunFolder& runFolder() {
    static RunFolder folder;
    return folder;
}

// One test's data folder, inside the run's folder.
class ServiceFolder {
public:
    ServiceFolder() : _dir(runFolder().path() + QStringLiteral("/data-XXXXXX")) {}
    bool isValid() const { return _dir.isValid(); }
    QString path() const { return _dir.path(); }
    QString filePath(const QString& name) const { return _dir.filePath(name); }

private:
    QTemporaryDir _dir;
};

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

const QByteArray kValidIni =
    "[General]\naccess_key=" + QByteArray(70, 'K') + "\nscrambler_key=" + QByteArray(12, 'S') + "\n";

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(absent)");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A started service: reads its output until it says it listens (or ends).
struct RunningService {
    QProcess process;
    QByteArray output;
    quint16 port = 0;

    bool start(const QString& dataDir) {
        port = freePort();
        diesWithTheTest(process);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(serviceProgram(), {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--data", dataDir,
                                         "--password-iterations", "1000"});
        if (!process.waitForStarted())
            return false;
        return waitUntil(
                   [&] {
                       output += process.readAll();
                       return output.contains("Flottaxis data service on") || process.state() == QProcess::NotRunning;
                   },
                   10000) &&
               process.state() == QProcess::Running;
    }
    ~RunningService() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
    }
};
} // namespace

class TestDataServiceExecutable : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { QDir(runFolder().path()).removeRecursively(); }
    void startsSeedsAndAnswers();
    void refusesToStartOverABrokenFolder_data();
    void refusesToStartOverABrokenFolder();
    void picturesFollowNoLink();
    void stopsGracefullyOnSigterm();
    void secondServiceOnOneFolderIsRefused();
};

void TestDataServiceExecutable::startsSeedsAndAnswers() {
    const QString program = serviceProgram();
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    const QString seed = QFINDTESTDATA("../../dataservice/demo/demo_seed.json");
    QVERIFY(!seed.isEmpty());

    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    ServiceFolder data;
    QProcess process;
    diesWithTheTest(process);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--data", data.path(), "--seed", seed,
                            "--password-iterations", "1000"});
    QVERIFY(process.waitForStarted());
    const auto cleanup = qScopeGuard([&] {
        process.terminate();
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(30000);
        }
    });
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += process.readAll()).contains("Flottaxis data service on") ||
                                 process.state() != QProcess::Running,
                             10000);
    QVERIFY2(process.state() == QProcess::Running, output.constData());
    QVERIFY2(output.contains("Loaded the seed"), output.constData());
    QVERIFY(!output.contains(settingsKeyOf(data.filePath("installation.ini")))); // the key is never printed

    const InstallationSettings settings =
        InstallationSettings::loadFrom(data.filePath("installation.ini"), [](const QString&) { return QString(); });
    QCOMPARE(settings.dataServiceBase, QStringLiteral("http://127.0.0.1:%1").arg(port));
    HttpProbe http(settings.dataServiceBase, settings.accessKey);
    QCOMPARE(http.get("/").status, 200);

    // The demo's engagements sit around today.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const auto todays =
        http.get("/api-new/v1/EN01_ENGAGEMENTS?EN01_ID_CM01=1&EN01_DATE_INI_between=" + today + "," + today);
    QCOMPARE(todays.status, 200);
    QCOMPARE(todays.json().size(), size_t(1));

    const auto created =
        http.post("/api-new/v1/CM03_HOLIDAYS",
                  {{"CM03_ID_CM01", 1}, {"CM03_NAME", "Santo Stefano"}, {"CM03_DAY", 26}, {"CM03_MONTH", 12}});
    QCOMPARE(created.status, 201);
    const auto back = http.get("/api-new/v1/CM03_HOLIDAYS/" + QString::number(created.json()["CM03_ID"].get<int>()));
    QCOMPARE(back.json(), created.json());
    const auto admin = http.get("/api-new/v1/EM01_EMPLOYEES?EM01_ISADMIN=1");
    QCOMPARE(admin.json().size(), size_t(1));
    QVERIFY(!admin.body.contains("EM01_PASSWORD"));

    // The administrator's password is made at seed time and kept in an owner-only file, never on the console; it
    // logs in through the login view.
    const QString kept = DemoCredentials::filePath(data.path());
    QVERIFY2(output.contains(("Demo administrator's login: in " + kept).toUtf8()), output.constData());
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
    const QString scrambled = DemoCredentials::scramble(match.captured(1), settings.scramblerKey);
    const auto login = http.get("/api-new/v1/VIEW_LOGIN_DETAILS?EM01_MOBILE_PHONE=3330000001&EM01_PASSWORD=" +
                                QUrl::toPercentEncoding(scrambled));
    QCOMPARE(login.json().size(), size_t(1));
    QCOMPARE(http.get("/api-new/v1/VIEW_LOGIN_DETAILS?EM01_MOBILE_PHONE=3330000001&EM01_PASSWORD=x").json().size(),
             size_t(0));
    QFile seedFile(seed);
    QVERIFY(seedFile.open(QIODevice::ReadOnly));
    QVERIFY(!seedFile.readAll().contains(match.captured(1).toLatin1()));

    // Another write to the administrator keeps the file; a new password removes it.
    QCOMPARE(http.put("/api-new/v1/EM01_EMPLOYEES/1", {{"EM01_NAME", "Amministratore"}}).status, 200);
    QVERIFY(QFile::exists(kept));
    const QString changed = DemoCredentials::scramble("cambiata", settings.scramblerKey);
    QCOMPARE(http.put("/api-new/v1/EM01_EMPLOYEES/1", {{"EM01_PASSWORD", changed.toStdString()}}).status, 200);
    QVERIFY(!QFile::exists(kept));
}

void TestDataServiceExecutable::refusesToStartOverABrokenFolder_data() {
    QTest::addColumn<QString>("file");     // written into the data folder before the start ("" for none)
    QTest::addColumn<QByteArray>("bytes"); // its content
    QTest::addColumn<int>("exitCode");     // -1: the service starts
    QTest::addColumn<QString>("message");  // in the output

    const QByteArray key = "access_key=" + QByteArray(70, 'K') + "\n";
    const QByteArray scrambler = "scrambler_key=" + QByteArray(12, 'S') + "\n";
    QTest::newRow("no installation.ini: a new installation") << "" << QByteArray() << -1 << "data service on";
    QTest::newRow("empty installation.ini")
        << "installation.ini" << QByteArray() << 1 << "installation.ini: access_key";
    QTest::newRow("garbage installation.ini") << "installation.ini" << QByteArray("\x89PNG\r\n\x1a\n\0\0garbage=[[[\n")
                                              << 1 << "installation.ini: access_key";
    QTest::newRow("access key of the wrong length")
        << "installation.ini"
        << "[General]\naccess_key=" + QByteArray(69, 'K') + "\n" + scrambler << 1 << "installation.ini: access_key";
    QTest::newRow("no scrambler key") << "installation.ini"
                                      << "[General]\n" + key << 1 << "installation.ini: scrambler_key";
    QTest::newRow("zero-byte store") << "flottaxis_service.db" << QByteArray() << 1 << "is missing or empty";
    QTest::newRow("store of garbage") << "flottaxis_service.db" << QByteArray(8192, 'g') << 1 << "is damaged";
    QTest::newRow("store whose journal was lost")
        << "flottaxis_service.db" << QByteArray() /* made below */ << 1 << "holds no tables";
    QTest::newRow("picture folder is a link") << "images/employees" << QByteArray("link") << 1 << "symbolic link";
}

void TestDataServiceExecutable::refusesToStartOverABrokenFolder() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    ServiceFolder data;
    const QString ini = data.filePath("installation.ini");
    if (file.startsWith("flottaxis_service.db"))
        writeFile(ini, kValidIni); // an installation set up before
    if (QByteArray(QTest::currentDataTag()).contains("journal was lost")) {
        // An SQLite file in WAL mode whose rows and schema were all still in the lost -wal file.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "lost");
        db.setDatabaseName(data.filePath(file));
        QVERIFY(db.open());
        QSqlQuery(db).exec("PRAGMA journal_mode=WAL");
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("lost");
        QVERIFY(QFileInfo(data.filePath(file)).size() > 0);
    } else if (bytes == "link") {
        QVERIFY(QDir().mkpath(data.filePath("elsewhere")));
        QVERIFY(QDir().mkpath(data.filePath("images")));
        QVERIFY(QFile::link(data.filePath("elsewhere"), data.filePath(file)));
    } else if (!file.isEmpty()) {
        writeFile(data.filePath(file), bytes);
    }
    const QByteArray iniBefore = readFile(ini);
    const QStringList before = QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

    RunningService service;
    const bool running = service.start(data.path());
    service.output += service.process.readAll();
    if (exitCode < 0) {
        QVERIFY2(running, service.output.constData());
        QVERIFY(service.output.contains(message.toUtf8()));
        return;
    }
    QVERIFY2(!running, service.output.constData());
    QCOMPARE(service.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.process.exitCode(), exitCode);
    QVERIFY2(service.output.contains(message.toUtf8()), service.output.constData());
    QVERIFY2(service.output.contains(data.path().toUtf8()), service.output.constData()); // names the file
    // Nothing was touched: no new keys, no new files but the folder's lock.
    QCOMPARE(readFile(ini), iniBefore);
    QStringList after = QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    after.removeOne(DataFolderLock::fileName());
    QCOMPARE(after, before);
}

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
    const QByteArray secret = readFile(data.filePath("installation.ini"));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(service.port);
    HttpProbe anonymous(base);
    const auto read = anonymous.get("/images/employees/1.jpg");
    QCOMPARE(read.status, 404);
    QVERIFY(!read.body.contains("access_key"));

    HttpProbe http(base, settingsKeyOf(data.filePath("installation.ini")));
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
    QVERIFY(QFileInfo(data.filePath("images/employees/1.jpg")).isSymLink());

    // Files of the data folder are the owner's only.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    for (const char* name : {"", "flottaxis_service.db", "flottaxis_service.db-wal", "flottaxis_service.db-shm",
                             "installation.ini", "images", "images/employees"})
        QVERIFY2((QFile::permissions(data.filePath(name)) & others) == 0, name);
}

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
    std::function<void()> next = [&] {
        if (stopped)
            return;
        QNetworkRequest request(url);
        request.setRawHeader("X-Api-Key", key.toLatin1());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const QByteArray body = R"({"CM03_ID_CM01":1,"CM03_NAME":"Festa )" + QByteArray::number(++sent) + R"("})";
        QNetworkReply* reply = manager.post(request, body);
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            reply->deleteLater();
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
    QVERIFY(waitUntil([&] { return acknowledged.size() >= 200; }, 30000));
    service.process.terminate(); // SIGTERM
    QVERIFY(service.process.waitForFinished(15000));
    stopped = true;
    // Answers the service gave before it stopped may still wait in the sockets: read every one.
    QTRY_COMPARE_WITH_TIMEOUT(int(acknowledged.size()) + failed, sent, 30000);
    service.output += service.process.readAll();
    QCOMPARE(service.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.process.exitCode(), 0);
    QVERIFY2(service.output.contains("Stopped"), service.output.constData());

    // The .db file alone, copied elsewhere, holds every acknowledged row.
    ServiceFolder elsewhere;
    const QString copy = elsewhere.filePath("copy.db");
    QVERIFY(QFile::copy(data.filePath("flottaxis_service.db"), copy));
    std::set<int> stored;
    {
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
    QVERIFY(ini.contains(firstAddress));

    RunningService second;
    QVERIFY(!second.start(data.path()));
    second.output += second.process.readAll();
    QCOMPARE(second.process.exitCode(), 1);
    QVERIFY2(second.output.contains(data.path().toUtf8()), second.output.constData());
    QVERIFY2(second.output.contains(firstAddress), second.output.constData());
    // The running one's settings stay as they were, and it still serves.
    QCOMPARE(readFile(data.filePath("installation.ini")), ini);
    QCOMPARE(HttpProbe(QString::fromLatin1(firstAddress)).get("/").status, 200);

    // Once the first has stopped, the folder is free again.
    first.process.terminate();
    QVERIFY(first.process.waitForFinished(15000));
    RunningService third;
    QVERIFY2(third.start(data.path()), third.output.constData());
}

QTEST_GUILESS_MAIN(TestDataServiceExecutable)
#include "tst_data_service_executable.moc"
