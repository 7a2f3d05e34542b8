#include "core/services/installation_settings.h"
#include "support/temp_store.h"

#include <QFile>
#include <QHash>
#include <QTest>

class TestInstallationSettings : public QObject {
    Q_OBJECT
private slots:
    void readsFileAndEnvironmentOverrides();
    void missingRequiredSettingNamesIt_data();
    void missingRequiredSettingNamesIt();
};

namespace {
QString writeIni(const TempStore& dir, const QByteArray& text) {
    const QString path = dir.filePath("installation.ini");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}
} // namespace

void TestInstallationSettings::readsFileAndEnvironmentOverrides() {
    TempStore dir;
    const QString path = writeIni(dir, "data_service_base=http://127.0.0.1:9000/\n"
                                       "image_store_base=http://127.0.0.1:9000\n"
                                       "access_key=from-file\n"
                                       "scrambler_key=ABCDEFGHIJKL\n");
    QHash<QString, QString> env{{"FLOTTAXIS_ACCESS_KEY", "from-env"}};
    const auto settings = InstallationSettings::loadFrom(path, [&](const QString& name) { return env.value(name); });
    QCOMPARE(settings.dataServiceBase, QString("http://127.0.0.1:9000"));
    QCOMPARE(settings.accessKey, QString("from-env"));
    QCOMPARE(settings.scramblerKey, QString("ABCDEFGHIJKL"));
    QVERIFY(!settings.holidayBase.isEmpty());
    QVERIFY(settings.driveClientSecret.isEmpty());
    QVERIFY(settings.publicIpBase.isEmpty()); // no echo host is built in
    QCOMPARE(settings.driveAuthBase, QString("https://accounts.google.com"));
    QCOMPARE(settings.driveTokenBase, QString("https://oauth2.googleapis.com"));
    QCOMPARE(settings.driveApiBase, QString("https://www.googleapis.com"));
}

void TestInstallationSettings::missingRequiredSettingNamesIt_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("named");
    QTest::newRow("no key") << QByteArray("data_service_base=http://h\nimage_store_base=http://h\nscrambler_key=K\n")
                            << "access_key";
    QTest::newRow("empty base") << QByteArray("data_service_base=\nimage_store_base=http://h\naccess_key=k\n"
                                              "scrambler_key=K\n")
                                << "data_service_base";
}

void TestInstallationSettings::missingRequiredSettingNamesIt() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, named);
    TempStore dir;
    const QString path = writeIni(dir, ini);
    try {
        InstallationSettings::loadFrom(path, [](const QString&) { return QString(); });
        QFAIL("a missing setting was accepted");
    } catch (const InstallationSettings::Error& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(named), error.what());
    }
}

QTEST_GUILESS_MAIN(TestInstallationSettings)
#include "tst_installation_settings.moc"
