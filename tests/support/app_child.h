#pragma once

#include "support/temp_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// The app run as a child process of its test (the test program started again with a flag of its own), so that its
// way out, signals included, is the real one. The child gets a home of its own (temporary, config, data and cache
// folders under the given one), no session bus (the keychain gives up at once instead of reaching a real one), no
// installation file, and the data service's settings from the environment.
namespace AppChild {

// False when a folder of the home cannot be made.
inline bool environment(const TempStore& home, const QString& serviceBase, const QString& accessKey,
                        const QString& scramblerKey, QProcessEnvironment& environment) {
    for (const char* folder : {"tmp", "config", "data", "cache"})
        if (!QDir(home.path()).mkpath(folder))
            return false;
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", home.filePath("tmp"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    environment.insert("FLOTTAXIS_INSTALLATION_FILE", home.filePath("none.ini"));
    environment.insert("FLOTTAXIS_DATA_SERVICE_BASE", serviceBase);
    environment.insert("FLOTTAXIS_IMAGE_STORE_BASE", serviceBase);
    environment.insert("FLOTTAXIS_ACCESS_KEY", accessKey);
    environment.insert("FLOTTAXIS_SCRAMBLER_KEY", scramblerKey);
    return true;
}

// Starts this test program with the arguments; false when it did not start.
inline bool start(QProcess& app, const QProcessEnvironment& environment, const QStringList& arguments) {
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.start(QCoreApplication::applicationFilePath(), arguments);
    return app.waitForStarted();
}

// What the child printed until the marker came (or it ended, or 30 s passed), added to output.
inline void readUntil(QProcess& app, const QByteArray& marker, QByteArray& output) {
    (void)QTest::qWaitFor(
        [&] { return (output += app.readAllStandardOutput()).contains(marker) || app.state() != QProcess::Running; },
        30000);
}

} // namespace AppChild
