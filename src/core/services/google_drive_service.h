#pragma once

#include "core/api/app_exception.h"

class InstallationSettings;

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A failure of a cloud-drive operation. It prints as its message alone: the sheets show it unchanged.
class GoogleDriveException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return message(); }
};

// The company's cloud drive: the browser login that connects it (OAuth 2.0 for installed applications, with
// the redirect received on the loopback address and PKCE), the company's folder tree, and the files of the four
// document kinds in it.
//
// Every user makes its own instance; it keeps nothing between operations but `refreshToken`. Each file operation
// starts with one token refresh and ends with the access token forgotten. An operation keeps running when the
// instance that started it is destroyed.
//
// Every request runs under the behaviour settings' API time-out (as the REST client clamps it): a request fails
// when its answer has not come within it, and a file's upload or download when no byte has moved for that long.
class GoogleDriveService {
public:
    // Opens an address in the user's browser; false when the system cannot open it.
    using BrowserOpener = std::function<bool(const QUrl&)>;

    struct Config {
        QString clientId;
        QString clientSecret;
        QString authBase;  // scheme and host of the authorization endpoint
        QString tokenBase; // scheme and host of the token endpoint
        QString apiBase;   // scheme and host of the drive's REST interface
        QString productWebSite;
        quint16 loopbackPort = 8080; // 0: any free port (tests)
        std::chrono::milliseconds loginTimeout{std::chrono::seconds(180)};

        // From the installation settings.
        static Config fromInstallation();
        static Config from(const InstallationSettings& settings);
    };

    // Keys of the login result.
    static const QString kFolderId;     // "folderId"
    static const QString kRefreshToken; // "refreshToken"
    using LoginResult = QMap<QString, QString>;

    // Installation settings; the browser is opened through the desktop's URL handler.
    GoogleDriveService();
    GoogleDriveService(Config config, BrowserOpener opener);
    ~GoogleDriveService();
    GoogleDriveService(const GoogleDriveService&) = delete;
    GoogleDriveService& operator=(const GoogleDriveService&) = delete;

    // The failure of every file operation of an instance without a refresh token.
    static QString noRefreshTokenMessage();

    // The company's refresh token, put here by the caller before any file operation. Never printed.
    std::optional<QString> refreshToken;

    // Connects a drive: browser login, then the folder tree. Never fails: absent on any failure, with the reason
    // on the console ("Errore login web: ..."). A login that grants no refresh token fails too.
    QCoro::Task<std::optional<LoginResult>> loginAndSetupDrive();

    // How a login ended: connected, or why not.
    enum class LoginEnd { connected, cancelled, timedOut, portTaken, refused, failed };
    struct LoginOutcome {
        std::optional<LoginResult> result; // connected only
        LoginEnd end = LoginEnd::failed;
        QString failure;  // the console's reason when it did not connect
        quint16 port = 0; // the loopback port it listened on, or could not have
        // What the user is told, in the app's words; none when connected.
        std::optional<QString> notice() const;
    };
    // loginAndSetupDrive, saying how it ended.
    QCoro::Task<LoginOutcome> loginWithOutcome();
    // Ends the login under way as cancelled by the user: at once while it waits for the browser, else after the
    // request that runs (whose result is then dropped). Nothing when no login runs.
    void cancelLogin();

    // Store a file in root / "Company", root / "Employees" / id, root / "Vehicles" / id, root / "Tasks" / id,
    // creating missing folders on the way; answer the new drive file's id. No content type: octet-stream.
    QCoro::Task<QString> uploadFile(QByteArray bytes, QString fileName, std::optional<QString> contentType,
                                    QString rootFolderId);
    QCoro::Task<QString> uploadEmployeeFile(int employeeId, QByteArray bytes, QString fileName,
                                            std::optional<QString> contentType, QString rootFolderId);
    QCoro::Task<QString> uploadVehicleFile(int vehicleId, QByteArray bytes, QString fileName,
                                           std::optional<QString> contentType, QString rootFolderId);
    QCoro::Task<QString> uploadEngagementFile(int engagementId, QByteArray bytes, QString fileName,
                                              std::optional<QString> contentType, QString rootFolderId);

    // The whole content of a drive file. An empty id (a record whose upload never ended) fails without a request.
    QCoro::Task<QByteArray> downloadFile(QString fileId);

    // Deletes a drive file and waits for the drive's answer. A file the drive no longer has (404, 410) counts as
    // deleted; an empty id sends nothing. Other refusals fail.
    QCoro::Task<> deleteFile(QString fileId);

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;
};
