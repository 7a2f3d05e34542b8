/*
 * Checks how the installation settings are found and read: loadFrom reads one given file with an
 * environment lookup passed in, candidateFiles lists the places in order, and load takes the first
 * file that exists. The tests of loadFrom pass their own lookup and leave the process environment
 * alone. The others change real environment variables and application names, so they create a
 * LookupFolders first, which clears the ground and puts everything back when the test ends. Files
 * it writes carry their place as access key, so the key read back tells which file was used.
 */
#include "core/services/installation_settings.h"
#include "support/temp_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTest>

#include <optional>

class TestInstallationSettings : public QObject {
    Q_OBJECT
private slots:
    void readsFileAndEnvironmentOverrides();
    void missingRequiredSettingNamesIt_data();
    void missingRequiredSettingNamesIt();
    void looksInEachFolderInOrder_data();
    void looksInEachFolderInOrder();
    void firstFileFoundIsRead_data();
    void firstFileFoundIsRead();
    void noFileFoundNamesWhereItLooked();
};

namespace {
// The QFile closes when the function returns, which flushes the text before the caller reads the
// path.
QString writeIni(const TempStore& dir, const QByteArray& text) {
    const QString path = dir.filePath("installation.ini");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}
// The folders the lookup reads, each test's own: the user's (XDG_CONFIG_HOME), two system ones (XDG_CONFIG_DIRS)
// and a file named by FLOTTAXIS_INSTALLATION_FILE; the app's names as the app sets them. Restored after.
class LookupFolders {
public:
    // The order matters: save first, then unset all, then set the wanted ones. With
    // systemFoldersSet false, XDG_CONFIG_DIRS stays unset so that the default /etc/xdg applies.
    explicit LookupFolders(bool systemFoldersSet = true) {
        // An optional keeps "not set" apart from "set to an empty value", so that the destructor
        // can restore either.
        for (const char* name : kVariables)
            _saved.insert(name,
                          qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        // Values from the shell that starts the tests would otherwise override what the files say.
        for (const char* name : kVariables)
            qunsetenv(name);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(_root.filePath("home")));
        // The variable holds a colon-separated list, with the first folder taking precedence.
        if (systemFoldersSet)
            qputenv("XDG_CONFIG_DIRS", QFile::encodeName(_root.filePath("sys1") + ':' + _root.filePath("sys2")));
        _organization = QCoreApplication::organizationName();
        _application = QCoreApplication::applicationName();
        // Both names are part of the user's path, which is why it has the same folder twice
        // (home/Flottaxis/Flottaxis), while the system paths have it once.
        QCoreApplication::setOrganizationName("Flottaxis");
        QCoreApplication::setApplicationName("Flottaxis");
    }
    ~LookupFolders() {
        // Runs on early returns too, so a failed check does not pass its environment on to the
        // next test.
        for (auto it = _saved.cbegin(); it != _saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
        QCoreApplication::setOrganizationName(_organization);
        QCoreApplication::setApplicationName(_application);
    }

    QString named() const { return _root.filePath("named.ini"); }
    // Turns a short place name into its file; anything but "named" and "user" is taken as a system
    // folder under the root, so "sys1" gives sys1/Flottaxis/installation.ini.
    QString path(const QString& place) const {
        if (place == "named")
            return named();
        if (place == "user")
            return _root.filePath("home/Flottaxis/Flottaxis/installation.ini");
        return _root.filePath(place + "/Flottaxis/installation.ini");
    }
    // A whole file whose access key names its place.
    void write(const QString& place) const {
        const QString file = path(place);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        // Outside a test function QVERIFY only returns from write; the failure is recorded but the
        // calling test goes on.
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("data_service_base=http://127.0.0.1:9000\nimage_store_base=http://127.0.0.1:9000\n"
                  "scrambler_key=ABCDEFGHIJKL\naccess_key=" +
                  place.toUtf8() + "\n");
    }

private:
    // A variable that a test sets, or that can override a setting, has to be listed here, or it is
    // neither cleared before nor restored after.
    static constexpr const char* kVariables[] = {"XDG_CONFIG_HOME",
                                                 "XDG_CONFIG_DIRS",
                                                 "FLOTTAXIS_INSTALLATION_FILE",
                                                 "FLOTTAXIS_DATA_SERVICE_BASE",
                                                 "FLOTTAXIS_IMAGE_STORE_BASE",
                                                 "FLOTTAXIS_ACCESS_KEY",
                                                 "FLOTTAXIS_SCRAMBLER_KEY"};
    TempStore _root;
    QHash<QByteArray, std::optional<QByteArray>> _saved;
    QString _organization;
    QString _application;
};

} // namespace

void TestInstallationSettings::readsFileAndEnvironmentOverrides() {
    TempStore dir;
    // The slash at the end of the first base is deliberate: the value read back must be without
    // it, so that paths can be appended.
    const QString path = writeIni(dir, "data_service_base=http://127.0.0.1:9000/\n"
                                       "image_store_base=http://127.0.0.1:9000\n"
                                       "access_key=from-file\n"
                                       "scrambler_key=ABCDEFGHIJKL\n");
    // The access key stands in both places and the environment wins. For other names the lookup
    // gives an empty string, which must leave the file's value or the default in force.
    QHash<QString, QString> env{{"FLOTTAXIS_ACCESS_KEY", "from-env"}};
    const auto settings = InstallationSettings::loadFrom(path, [&](const QString& name) { return env.value(name); });
    QCOMPARE(settings.dataServiceBase, QString("http://127.0.0.1:9000"));
    QCOMPARE(settings.accessKey, QString("from-env"));
    QCOMPARE(settings.scramblerKey, QString("ABCDEFGHIJKL"));
    QVERIFY(!settings.holidayBase.isEmpty());
    // An absent client secret is allowed and stays empty, unlike the required settings tested
    // below.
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
    // A key that is present with nothing after the equals sign counts as missing too.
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
        // An empty environment, so nothing from outside can fill the gap in the file.
        InstallationSettings::loadFrom(path, [](const QString&) { return QString(); });
        // Reached only when nothing was thrown; QFAIL then ends the test.
        QFAIL("a missing setting was accepted");
    } catch (const InstallationSettings::Error& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(named), error.what());
    }
}

void TestInstallationSettings::looksInEachFolderInOrder_data() {
    QTest::addColumn<bool>("systemFoldersSet");
    QTest::addColumn<QStringList>("systemFiles");
    QTest::newRow("XDG_CONFIG_DIRS set") << true << QStringList{"sys1", "sys2"};
    // The fallback is an absolute path, not a place under the temporary root.
    QTest::newRow("XDG_CONFIG_DIRS unset: /etc/xdg") << false << QStringList{"/etc/xdg"};
}

// The override file, next to the executable, the user's, then every system folder in XDG_CONFIG_DIRS' order.
void TestInstallationSettings::looksInEachFolderInOrder() {
    QFETCH(bool, systemFoldersSet);
    QFETCH(QStringList, systemFiles);
    const LookupFolders folders(systemFoldersSet);
    qputenv("FLOTTAXIS_INSTALLATION_FILE", QFile::encodeName(folders.named()));
    // The whole list is compared, so an extra, missing or swapped place fails. None of the files
    // is created: the list does not depend on what exists.
    QStringList expected{folders.named(), QCoreApplication::applicationDirPath() + "/installation.ini",
                         folders.path("user")};
    for (const QString& system : systemFiles)
        expected << (system.startsWith('/') ? system + "/Flottaxis/installation.ini" : folders.path(system));
    QCOMPARE(InstallationSettings::candidateFiles(), expected);
}

void TestInstallationSettings::firstFileFoundIsRead_data() {
    QTest::addColumn<bool>("named");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("read");
    QTest::newRow("a system folder's alone") << false << QStringList{"sys1"} << "sys1";
    QTest::newRow("a later system folder's alone") << false << QStringList{"sys2"} << "sys2";
    // Written in the opposite order of the search, so the result cannot come from the order of
    // creation.
    QTest::newRow("the first system folder before the next") << false << QStringList{"sys2", "sys1"} << "sys1";
    QTest::newRow("the user's before the system's") << false << QStringList{"sys1", "sys2", "user"} << "user";
    QTest::newRow("the named file before all") << true << QStringList{"sys1", "user", "named"} << "named";
    // The variable points to a file that is not there; this must not be an error, and the search
    // goes on.
    QTest::newRow("a named file that is absent: the next found") << true << QStringList{"sys2"} << "sys2";
}

void TestInstallationSettings::firstFileFoundIsRead() {
    QFETCH(bool, named);
    QFETCH(QStringList, present);
    QFETCH(QString, read);
    // Redirects the user's and the system folders but not the one beside the executable, so the
    // rows count on no installation.ini lying there.
    const LookupFolders folders;
    if (named)
        qputenv("FLOTTAXIS_INSTALLATION_FILE", QFile::encodeName(folders.named()));
    for (const QString& place : present)
        folders.write(place);
    const InstallationSettings settings = InstallationSettings::load();
    // The path and the access key are checked separately: one is the reported source, the other
    // proves whose content was read.
    QCOMPARE(settings.sourceFile, folders.path(read));
    QCOMPARE(settings.accessKey, read);
}

// A desktop set up with no file at all is told every place where one is read.
void TestInstallationSettings::noFileFoundNamesWhereItLooked() {
    const LookupFolders folders;
    try {
        InstallationSettings::load();
        QFAIL("settings were made up without a file");
    } catch (const InstallationSettings::Error& error) {
        const QString message = error.message();
        // "named" is left out because the variable that would name a file is unset here.
        for (const char* place : {"user", "sys1", "sys2"})
            QVERIFY2(message.contains(folders.path(place)), qPrintable(message));
        // The message must also name a required setting, so that the reader learns what to put
        // into the file.
        QVERIFY2(message.contains("access_key"), qPrintable(message));
    }
}

QTEST_GUILESS_MAIN(TestInstallationSettings)
#include "tst_installation_settings.moc"
