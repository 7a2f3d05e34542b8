#include "support/page_test_context.h"

#include "presentation/app/page.h"
#include "presentation/widgets/controls/neumorphic_animations.h"

#include <QApplication>
#include <QElapsedTimer>

PageTestContext::PageTestContext(const nlohmann::ordered_json& seed)
    : prefs(dir.filePath("prefs.json")), service(seed), db(dir.filePath("cache/flottaxis_cache.db")),
      clock(std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 16), QTime(9, 30)))),
      imageCache(dir.filePath("documents")), theme(&prefs) {
    NeumorphicAnimations::setEnabled(false);
    MainWindow::setThemeFadeMilliseconds(0);
    PreferencesStore::setInstance(&prefs);
    prefs.setInt("api_timeout_seconds", 2);
    service.installSettings();
    DatabaseHelper::setInstance(&db);
    Clock::setInstance(clock);
    ImageCacheService::setInstance(&imageCache);
    ThemeProvider::setInstance(&theme);

    AppContext::Services services;
    services.database = &db;
    services.connectivity = &connectivity.service();
    services.theme = &theme;
    services.preferences = &prefs;
    services.clock = clock.get();
    services.urlOpener = &urlOpener;
    services.credentials = &credentials;
    services.imageCache = &imageCache;
    services.installation = service.installationSettings();
    services.installation.publicIpBase.clear(); // no lookups of outside hosts
    InstallationSettings::setInstance(services.installation);
    context = std::make_unique<AppContext>(std::move(services));
    window = std::make_unique<MainWindow>(*context);
    window->resize(1200, 800);
}

PageTestContext::~PageTestContext() {
    window.reset();
    // Pages deleted later go before the services they use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Reads a page started may still be on their way: with the service gone they fail at once and end on the
    // cache, which must still be there.
    service.stop();
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 60)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    context.reset();
    ThemeProvider::setInstance(nullptr);
    ImageCacheService::setInstance(nullptr);
    Clock::setInstance(nullptr);
    DatabaseHelper::setInstance(nullptr);
    PreferencesStore::setInstance(nullptr);
}

void PageTestContext::show(Page* page) {
    window->navigator().replaceAll(page);
    window->show();
    QCoreApplication::processEvents();
}

void PageTestContext::changeInstallation(const std::function<void(InstallationSettings&)>& change) {
    InstallationSettings settings = context->installation();
    change(settings);
    InstallationSettings::setInstance(settings);
    context->setInstallation(settings);
}
