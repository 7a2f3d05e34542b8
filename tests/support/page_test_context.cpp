#include "support/page_test_context.h"
#include "support/context_services.h"

#include "core/utils/password_hasher.h"
#include "presentation/app/page.h"
#include "presentation/widgets/controls/neumorphic_animations.h"

#include <QApplication>

PageTestContext::PageTestContext(const nlohmann::ordered_json& seed)
    : prefs(dir.filePath("prefs.json")), service(seed), db(dir.filePath("cache/flottaxis_cache.db")),
      clock(std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 16), QTime(9, 30)))),
      imageCache(dir.filePath("documents")), theme(&prefs) {
    NeumorphicAnimations::setEnabled(false);
    MainWindow::setThemeFadeMilliseconds(0);
    // The strong default would make every login of a page test take a second of hashing.
    PasswordHasher::setIterations(1000);
    PreferencesStore::setInstance(&prefs);
    // Far above what a loaded machine or a sanitizer needs; a test of time-outs sets a short one itself.
    prefs.setInt("api_timeout_seconds", 30);
    service.installSettings();
    DatabaseHelper::setInstance(&db);
    Clock::setInstance(clock);
    ImageCacheService::setInstance(&imageCache);
    ThemeProvider::setInstance(&theme);

    AppContext::Services services =
        contextServices(db, connectivity.service(), theme, prefs, *clock, urlOpener, credentials, imageCache);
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
    // Work that a page started goes on after the page is gone: its reads are cut short, and the service stops so
    // that its writes end at once too; every task ends while the cache and the services it uses still exist.
    service.stop();
    context->endTasks();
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
