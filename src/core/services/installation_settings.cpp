/*
 * Builds the settings by walking one table, kFields, that ties each name to the member it fills,
 * whether it is required and its default. candidateFiles lists the places for the ini file, load
 * takes the first that exists, and read does the work for both load and loadFrom: environment
 * first, then file, then default. instance keeps the result in one process-wide optional, filled
 * on first use unless setInstance filled it before.
 */
#include "core/services/installation_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

namespace {

// One row of the table. The name is used in two spellings: DATA_SERVICE_BASE is read from the
// variable FLOTTAXIS_DATA_SERVICE_BASE and from the ini key data_service_base.
struct Field {
    const char* name;
    // A pointer to member lets read assign every setting in one loop, with no branch for each
    // name.
    QString InstallationSettings::*member;
    bool required;
    const char* fallback; // public, non-secret defaults only
};

// A new setting needs a row here or read leaves it empty; sourceFile has none because read sets it
// directly. An address that is later joined with "/..." must also go into the list at the end of
// read that strips trailing slashes.
const Field kFields[] = {
    {"DATA_SERVICE_BASE", &InstallationSettings::dataServiceBase, true, nullptr},
    {"IMAGE_STORE_BASE", &InstallationSettings::imageStoreBase, true, nullptr},
    {"ACCESS_KEY", &InstallationSettings::accessKey, true, nullptr},
    {"SCRAMBLER_KEY", &InstallationSettings::scramblerKey, true, nullptr},
    {"HOLIDAY_BASE", &InstallationSettings::holidayBase, false, "https://date.nager.at"},
    // No echo host of our choosing: without one set, the login skips the lookup.
    {"PUBLIC_IP_BASE", &InstallationSettings::publicIpBase, false, nullptr},
    {"MAP_BASE", &InstallationSettings::mapBase, false, "https://www.google.com/maps/search/?api=1&query="},
    {"PRODUCT_WEB_SITE", &InstallationSettings::productWebSite, false, ""},
    {"DRIVE_CLIENT_ID", &InstallationSettings::driveClientId, false, ""},
    {"DRIVE_CLIENT_SECRET", &InstallationSettings::driveClientSecret, false, ""},
    {"DRIVE_AUTH_BASE", &InstallationSettings::driveAuthBase, false, "https://accounts.google.com"},
    {"DRIVE_TOKEN_BASE", &InstallationSettings::driveTokenBase, false, "https://oauth2.googleapis.com"},
    {"DRIVE_API_BASE", &InstallationSettings::driveApiBase, false, "https://www.googleapis.com"},
};

// A function-local static is built on the first call, so it is ready whatever the order of static
// initialisation. An empty optional means that nothing is loaded yet.
std::optional<InstallationSettings>& current() {
    static std::optional<InstallationSettings> settings;
    return settings;
}

} // namespace

QStringList InstallationSettings::candidateFiles() {
    QStringList files;
    const QString named = qEnvironmentVariable("FLOTTAXIS_INSTALLATION_FILE");
    if (!named.isEmpty())
        files << named;
    // applicationDirPath needs an application object, so this place is skipped when none exists
    // yet.
    if (QCoreApplication::instance())
        files << QDir(QCoreApplication::applicationDirPath()).filePath("installation.ini");
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!config.isEmpty())
        files << QDir(config).filePath("installation.ini");
    // The system folders are those ConfigLocation lists after the user's own.
    const QString userConfig = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    // The organization's name is preferred, then the application's. With neither, no system file
    // is listed, because a bare "/installation.ini" would be an absolute path at the root.
    QString folder = QCoreApplication::organizationName();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationName();
    for (const QString& system : QStandardPaths::standardLocations(QStandardPaths::ConfigLocation)) {
        if (system != userConfig && !folder.isEmpty())
            files << QDir(system).filePath(folder + QStringLiteral("/installation.ini"));
    }
    return files;
}

InstallationSettings InstallationSettings::load() {
    const QStringList candidates = candidateFiles();
    QString file;
    // Only the first existing file counts and files are not merged: a key missing there is not
    // looked up in a later one. A file named by the environment that does not exist is passed
    // over.
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            file = candidate;
            break;
        }
    }
    const auto env = [](const QString& name) { return qEnvironmentVariable(name.toUtf8().constData()); };
    // Without a file, the message says where one was looked for, so that it can be put in one of those places.
    const QString searched = QStringLiteral("no installation.ini was found in %1").arg(candidates.join(", "));
    return read(file, env, file.isEmpty() ? searched : file);
}

InstallationSettings InstallationSettings::loadFrom(const QString& iniPath,
                                                    const std::function<QString(const QString&)>& env) {
    return read(iniPath, env, iniPath.isEmpty() ? QStringLiteral("no installation.ini was found") : iniPath);
}

InstallationSettings InstallationSettings::read(const QString& iniPath,
                                                const std::function<QString(const QString&)>& env,
                                                const QString& where) {
    InstallationSettings settings;
    settings.sourceFile = iniPath;
    std::optional<QSettings> ini;
    if (!iniPath.isEmpty()) {
        ini.emplace(iniPath, QSettings::IniFormat);
        // QSettings does not throw, so its status must be asked. A path that does not exist is no
        // error to it; the file then reads as empty and the required settings are reported missing
        // below.
        if (ini->status() != QSettings::NoError)
            throw Error(QStringLiteral("Cannot read the installation file %1").arg(iniPath));
    }
    // Names are gathered over the whole table before throwing, so that one message lists them all.
    QStringList missing;
    for (const Field& field : kFields) {
        const QString key = QString::fromLatin1(field.name);
        // Each source is tried only while the value is still empty, so a variable set to an empty
        // text counts as unset and does not hide the file's value.
        QString value = env(QStringLiteral("FLOTTAXIS_") + key);
        if (value.isEmpty() && ini)
            value = ini->value(key.toLower()).toString();
        if (value.isEmpty() && field.fallback)
            value = QString::fromLatin1(field.fallback);
        if (value.isEmpty() && field.required)
            missing << key.toLower();
        settings.*field.member = value.trimmed();
    }
    if (!missing.isEmpty()) {
        throw Error(QStringLiteral("Missing installation setting(s) %1 (%2; set them in installation.ini or as "
                                   "FLOTTAXIS_<NAME> environment variables)")
                        .arg(missing.join(", "), where));
    }
    // Addresses are joined with "/..." later; a trailing slash would double it.
    for (QString* base :
         {&settings.dataServiceBase, &settings.imageStoreBase, &settings.holidayBase, &settings.publicIpBase,
          &settings.driveAuthBase, &settings.driveTokenBase, &settings.driveApiBase}) {
        // A loop, since there may be several: "host//" becomes "host". mapBase is left out of the
        // list because its text is a query prefix, not a base for paths.
        while (base->endsWith('/'))
            base->chop(1);
    }
    return settings;
}

const InstallationSettings& InstallationSettings::instance() {
    // If load throws, nothing is assigned, so the optional stays empty and the next call tries
    // again.
    if (!current())
        current() = load();
    return *current();
}

void InstallationSettings::setInstance(const InstallationSettings& settings) {
    // When settings are already held, this assigns into the same object, so references that
    // instance gave out earlier stay valid and show the new values.
    current() = settings;
}
