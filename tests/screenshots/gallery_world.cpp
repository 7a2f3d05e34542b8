/*
 * Builds the World that page entries read from, and provides the wait and the folder clean-up that
 * go with it. The constructor installs the service's settings and hands its installation to the
 * context, which comes last because it needs all the rest.
 */
#include "gallery_world.h"

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "support/context_services.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>

#include <cstdlib>

namespace Gallery {

AppContext::Services services(DatabaseHelper& db, ConnectivityService& connectivity, Clock& clock, UrlOpener& urlOpener,
                              CredentialStore& credentials, ImageCacheService& imageCache) {
    return contextServices(db, connectivity, ThemeProvider::instance(), PreferencesStore::instance(), clock, urlOpener,
                           credentials, imageCache);
}

World::World(const nlohmann::ordered_json& seed, Clock& clock, bool urlsOpen)
    : service(seed), db(dir.filePath("cache.db")), urlOpener([urlsOpen](const QUrl&) { return urlsOpen; }),
      imageCache(dir.filePath("documents")) {
    removeAtExit(dir.path());
    removeAtExit(service.dataDir());
    service.installSettings();
    AppContext::Services given = services(db, connectivity.service(), clock, urlOpener, credentials, imageCache);
    given.installation = service.installationSettings();
    context = std::make_unique<AppContext>(std::move(given));
}

namespace {
QStringList& leftFolders() {
    // Never deleted, so the list is still there when the exit handler reads it, whatever static
    // objects are gone by then.
    static QStringList* folders = new QStringList;
    return *folders;
}
} // namespace

void removeAtExit(const QString& folder) {
    // Only the first folder registers the handler, which then removes all that were added.
    if (leftFolders().isEmpty())
        std::atexit([] {
            for (const QString& path : std::as_const(leftFolders()))
                QDir(path).removeRecursively();
        });
    leftFolders().append(folder);
}

void settle(const std::function<bool()>& done) {
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    // When the time runs out the caller is not told; it has to check its condition itself.
    while (!done() && timer.elapsed() < 10000)
        loop.processEvents(QEventLoop::AllEvents, 20);
    loop.processEvents();
}

} // namespace Gallery
