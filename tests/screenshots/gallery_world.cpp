#include "gallery_world.h"

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"

#include <QElapsedTimer>
#include <QEventLoop>

namespace Gallery {

AppContext::Services services(DatabaseHelper& db, ConnectivityService& connectivity, Clock& clock, UrlOpener& urlOpener,
                              CredentialStore& credentials, ImageCacheService& imageCache) {
    AppContext::Services services;
    services.database = &db;
    services.connectivity = &connectivity;
    services.theme = &ThemeProvider::instance();
    services.preferences = &PreferencesStore::instance();
    services.clock = &clock;
    services.urlOpener = &urlOpener;
    services.credentials = &credentials;
    services.imageCache = &imageCache;
    return services;
}

World::World(const nlohmann::ordered_json& seed, Clock& clock, bool urlsOpen)
    : service(seed), db(dir.filePath("cache.db")), urlOpener([urlsOpen](const QUrl&) { return urlsOpen; }),
      imageCache(dir.filePath("documents")) {
    service.installSettings();
    AppContext::Services given = services(db, connectivity.service(), clock, urlOpener, credentials, imageCache);
    given.installation = service.installationSettings();
    context = std::make_unique<AppContext>(std::move(given));
}

void settle(const std::function<bool()>& done) {
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        loop.processEvents(QEventLoop::AllEvents, 20);
    loop.processEvents();
}

} // namespace Gallery
