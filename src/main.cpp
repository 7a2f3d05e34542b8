#include "app_version.h"
#include "core/database/database_helper.h"
#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "core/services/image_cache_service.h"
#include "core/services/installation_settings.h"
#include "core/services/preferences_store.h"
#include "core/utils/clock.h"
#include "presentation/app/app_context.h"
#include "presentation/app/keychain_credential_store.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/url_opener.h"
#include "presentation/application_theme_binder.h"
#include "presentation/main_window.h"
#include "presentation/pages/shell/menu_model.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Flottaxis");
    QApplication::setOrganizationName("Flottaxis");
    QApplication::setApplicationVersion(FLOTTAXIS_VERSION);

    try {
        InstallationSettings::setInstance(InstallationSettings::load());
    } catch (const InstallationSettings::Error& error) {
        std::fprintf(stderr, "Flottaxis: %s\n", error.what());
        QMessageBox::critical(nullptr, "Flottaxis", QString::fromUtf8(error.what()));
        return 2;
    }

    ThemeProvider themeProvider;
    ThemeProvider::setInstance(&themeProvider);
    UrlOpener urlOpener;
    KeychainCredentialStore credentials;

    AppContext::Services services;
    services.database = &DatabaseHelper::instance();
    services.connectivity = &ConnectivityService::instance();
    services.theme = &themeProvider;
    services.preferences = &PreferencesStore::instance();
    services.clock = &Clock::instance();
    services.urlOpener = &urlOpener;
    services.credentials = &credentials;
    services.imageCache = &ImageCacheService::instance();
    services.installation = InstallationSettings::instance();
    AppContext context(std::move(services));

    // Every frame after login carries the top menu bar and the navigation drawer.
    MenuModel::installMenus();
    MainWindow window(context);
    // After the window, so that the theme cross-fade grabs the old look first.
    ApplicationThemeBinder themeBinder(themeProvider);
    window.navigator().replaceAll(PageFactory::loginPage(context));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
