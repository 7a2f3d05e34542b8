#include "core/services/installation_settings.h"
#include "demo_credentials.h"
#include "support/http_probe.h"
#include "support/temp_store.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

namespace {
QByteArray settingsKeyOf(const QString& iniPath) {
    const QString key = InstallationSettings::loadFrom(iniPath, [](const QString&) { return QString(); }).accessKey;
    return key.isEmpty() ? QByteArray("no key written") : key.toLatin1();
}
} // namespace

class TestDataServiceExecutable : public QObject {
    Q_OBJECT

private slots:
    void startsSeedsAndAnswers();
};

void TestDataServiceExecutable::startsSeedsAndAnswers() {
    // Tests are built in build/tests, the service next to it in build.
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("../flottaxis-dataservice");
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    const QString seed = QFINDTESTDATA("../../dataservice/demo/demo_seed.json");
    QVERIFY(!seed.isEmpty());

    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    TempStore data;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--data", data.path(), "--seed", seed,
                            "--password-iterations", "1000"});
    QVERIFY(process.waitForStarted());
    const auto cleanup = qScopeGuard([&] {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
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

QTEST_GUILESS_MAIN(TestDataServiceExecutable)
#include "tst_data_service_executable.moc"
