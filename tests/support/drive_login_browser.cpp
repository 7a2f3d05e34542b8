/*
 * Builds a drive service whose addresses all lead to the fake drive, with an opener that fetches
 * the consent address in place of a real browser.
 */
#include "support/drive_login_browser.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

std::unique_ptr<GoogleDriveService> DriveLoginBrowser::driveService(std::chrono::milliseconds loginTimeout) {
    GoogleDriveService::Config config;
    config.clientId = _drive.clientId;
    config.clientSecret = _drive.clientSecret;
    config.authBase = config.tokenBase = config.apiBase = config.productWebSite = _drive.baseUrl();
    config.loopbackPort = loopbackPort;
    config.loginTimeout = loginTimeout;
    // The opener captures this, so the browser must outlive the service. It returns true even when
    // no visit follows, so the service takes the address as opened.
    return std::make_unique<GoogleDriveService>(config, [this](const QUrl& url) {
        ++opened;
        if (!_returns)
            return true;
        // On a turn of its own, not inside the service's call.
        QTimer::singleShot(0, [this, url] {
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            QNetworkReply* reply = _http.get(request);
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        });
        return true;
    });
}
