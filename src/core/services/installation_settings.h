#pragma once

#include "core/api/app_exception.h"

#include <QString>
#include <QStringList>
#include <functional>

// The settings an installation chooses: where the services are and the keys to reach them.
// Read once at start-up from the first installation.ini of candidateFiles(); each value can be overridden by
// FLOTTAXIS_<NAME>.
class InstallationSettings {
public:
    // Prints as its bare message, which names what is missing and where it was looked for.
    struct Error : AppException {
        using AppException::AppException;
        QString toString() const override { return message(); }
    };

    QString dataServiceBase;   // DATA_SERVICE_BASE, scheme and host of the data service
    QString imageStoreBase;    // IMAGE_STORE_BASE, scheme and host of the image store
    QString accessKey;         // ACCESS_KEY, sent as X-Api-Key
    QString holidayBase;       // HOLIDAY_BASE, the public-holiday service
    QString publicIpBase;      // PUBLIC_IP_BASE, the public-IP echo
    QString mapBase;           // MAP_BASE, map searches
    QString productWebSite;    // PRODUCT_WEB_SITE
    QString driveClientId;     // DRIVE_CLIENT_ID, cloud-drive OAuth client
    QString driveClientSecret; // DRIVE_CLIENT_SECRET
    QString driveAuthBase;     // DRIVE_AUTH_BASE, scheme and host of the drive's authorization endpoint
    QString driveTokenBase;    // DRIVE_TOKEN_BASE, scheme and host of the drive's token endpoint
    QString driveApiBase;      // DRIVE_API_BASE, scheme and host of the drive's REST interface
    QString scramblerKey;      // SCRAMBLER_KEY, key text of the password scrambler
    QString sourceFile;        // the file the values came from, empty when none was found

    // Reads the file (when one is found) and the environment. Throws Error naming every missing
    // required setting; never returns a half-filled object for those.
    static InstallationSettings load();
    // Same, from one given file (empty: no file) and an explicit environment lookup, for tests.
    static InstallationSettings loadFrom(const QString& iniPath, const std::function<QString(const QString&)>& env);

    // The process-wide settings; set once at start-up (tests set their own).
    static const InstallationSettings& instance();
    static void setInstance(const InstallationSettings& settings);

    // Where installation.ini is looked for, first found first: the file named by FLOTTAXIS_INSTALLATION_FILE, the
    // one next to the executable, the user's (the app config folder), then the system's: <organization>/ in each
    // system configuration folder (XDG_CONFIG_DIRS, /etc/xdg by default), so that one file serves every user of a
    // desktop while a user's own still wins.
    static QStringList candidateFiles();

private:
    // where: the file's path, or what the message says when there is none.
    static InstallationSettings read(const QString& iniPath, const std::function<QString(const QString&)>& env,
                                     const QString& where);
};
