#pragma once

#include "core/services/google_drive_service.h"
#include "core/services/preferences_store.h"
#include "support/fake_drive_server.h"
#include "support/temp_store.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <memory>
#include <optional>

// The drive service's tests' world: the fake drive, a browser that plays the user's, and the behaviour settings in a
// store of the test's own.
namespace DriveServiceWorld {

inline const QString kNoToken = QStringLiteral("Nessun metodo di autenticazione configurato. Refresh Token mancante.");
inline const QString kFolderType = QStringLiteral("application/vnd.google-apps.folder");
inline const QString kTimedOut =
    QStringLiteral("Google Drive non risponde: connessione lenta o assente. Riprova più tardi.");

// Plays the user's browser: when the service opens the authorization address it first sends the given requests
// to the loopback listener, then follows the address and its redirects to the end.
class TestBrowser {
public:
    QStringList earlyVisits; // queries sent straight to the listener before the real redirect
    bool follow = true;
    bool canOpen = true;

    QList<QUrl> opened;
    std::optional<QUrl> landedOn;

    GoogleDriveService::BrowserOpener opener() {
        return [this](const QUrl& url) {
            opened << url;
            if (!canOpen)
                return false;
            QTimer::singleShot(0, [this, url] { _visit(url); });
            return true;
        };
    }
    quint16 listenerPort() const {
        const QUrl redirect(QUrlQuery(opened.last()).queryItemValue("redirect_uri", QUrl::FullyDecoded));
        return quint16(redirect.port());
    }

private:
    void _visit(const QUrl& url) {
        for (const QString& query : earlyVisits) {
            QUrl early(QStringLiteral("http://127.0.0.1:%1/").arg(listenerPort()));
            early.setQuery(query);
            _http.get(QNetworkRequest(early));
        }
        if (!follow)
            return;
        // The requests above reach the listener first. The listener answers none of them (a wrong state is passed
        // over in silence), so nothing shows that it has read them: the wait is a pace, not a condition. Should the
        // redirect come first on a loaded machine, the login still ends as the row expects; only the early requests
        // then find the listener closed.
        QTimer::singleShot(earlyVisits.isEmpty() ? 0 : 150, [this, url] {
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            QNetworkReply* reply = _http.get(request);
            QObject::connect(reply, &QNetworkReply::finished, [this, reply] {
                landedOn = reply->url();
                reply->deleteLater();
            });
        });
    }

    QNetworkAccessManager _http;
};

inline QString decodedQuery(const QUrl& url) {
    QStringList items;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        items << key + '=' + value;
    return items.join('&');
}

inline FakeDriveServer::Answer json(int status, const QByteArray& body) {
    return {status, "application/json", body, {}};
}

// What every test of the service starts from and ends with: the fake drive and the test's own preferences.
class Fixture {
protected:
    void setUp();
    void tearDown();

    GoogleDriveService::Config config() const;
    std::unique_ptr<GoogleDriveService> service(TestBrowser* browser = nullptr) const;
    QString seedRoot(const QString& id = {});
    QString folderIn(const QString& parent, const QString& name) const;

    std::unique_ptr<FakeDriveServer> _drive;
    std::unique_ptr<TempStore> _dir;
    std::unique_ptr<PreferencesStore> _preferences;
};

inline void Fixture::setUp() {
    _drive = std::make_unique<FakeDriveServer>();
    // The time-out comes from the behaviour settings: the test's own store, never the user's.
    _dir = std::make_unique<TempStore>();
    _preferences = std::make_unique<PreferencesStore>(_dir->filePath("preferences.json"));
    PreferencesStore::setInstance(_preferences.get());
}

inline void Fixture::tearDown() {
    PreferencesStore::setInstance(nullptr);
    _preferences.reset();
    _dir.reset();
}

inline GoogleDriveService::Config Fixture::config() const {
    GoogleDriveService::Config config;
    config.clientId = _drive->clientId;
    config.clientSecret = _drive->clientSecret;
    config.authBase = _drive->baseUrl();
    config.tokenBase = _drive->baseUrl();
    config.apiBase = _drive->baseUrl();
    config.productWebSite = _drive->baseUrl();
    config.loopbackPort = 0;
    config.loginTimeout = std::chrono::seconds(10);
    return config;
}

inline std::unique_ptr<GoogleDriveService> Fixture::service(TestBrowser* browser) const {
    GoogleDriveService::BrowserOpener opener;
    if (browser)
        opener = browser->opener();
    return std::make_unique<GoogleDriveService>(config(), opener);
}

inline QString Fixture::seedRoot(const QString& id) {
    return _drive->addFile({id, "Flottaxis App", kFolderType, {}, false, {}});
}

// The id of the one folder of that name in the parent; empty when there is none, a failure when there are more.
inline QString Fixture::folderIn(const QString& parent, const QString& name) const {
    QStringList found;
    for (const auto& file : _drive->files()) {
        if (file.name == name && file.mimeType == kFolderType && file.parents == QStringList{parent})
            found << file.id;
    }
    if (found.size() > 1)
        qWarning() << "more than one folder" << name;
    return found.size() == 1 ? found.first() : QString();
}

} // namespace DriveServiceWorld
